#include "core/archive_log.h"

#include "core/globals.h"
#include "platform/ini/path_mapping.h"
#include "platform/seams/seams.h"
#include "platform/security/folder_file.h"

#include <QDir>

namespace qm {

std::optional<QString> appendArchiveLog(const QString& title, const QStringList& lines)
{
    if (lines.isEmpty() || globals::ServerHome.isEmpty())
        return std::nullopt;
    const QString folder = localPath(globals::ServerHome + QStringLiteral("upgrade\\"));
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return QStringLiteral("Could not write archive.txt: the upgrade folder %1 cannot be made").arg(folder);
    QString text = QLatin1Char('\n') + title + QStringLiteral(": ") +
                   Clock::instance().now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1Char('\n');
    for (const QString& l : lines)
        text += l + QLatin1Char('\n');
    // The upgrade folder is shared: a link standing at the log's name is
    // refused, never appended through.
    return security::appendToFile(QDir(folder).filePath(QStringLiteral("archive.txt")), text.toUtf8());
}

} // namespace qm
