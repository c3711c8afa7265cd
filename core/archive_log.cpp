#include "core/archive_log.h"

#include "core/globals.h"
#include "platform/ini/path_mapping.h"
#include "platform/seams/seams.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace qm {

void appendArchiveLog(const QString& title, const QStringList& lines)
{
    if (lines.isEmpty() || globals::ServerHome.isEmpty())
        return;
    const QString folder = localPath(globals::ServerHome + QStringLiteral("upgrade\\"));
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return;
    QFile log(QDir(folder).filePath(QStringLiteral("archive.txt")));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        return;
    QTextStream out(&log);
    out << '\n'
        << title << ": " << Clock::instance().now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) << '\n';
    for (const QString& l : lines)
        out << l << '\n';
}

} // namespace qm
