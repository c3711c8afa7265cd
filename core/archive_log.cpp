#include "core/archive_log.h"

#include "core/globals.h"
#include "platform/db/connection_string.h"
#include "platform/ini/path_mapping.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/security/folder_file.h"

#include <QDir>

namespace qm {

namespace {

QByteArray logText(const QString& title, const QStringList& lines)
{
    QString text = QLatin1Char('\n') + title + QStringLiteral(": ") +
                   Clock::instance().now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) + QLatin1Char('\n');
    for (const QString& l : lines)
        text += l + QLatin1Char('\n');
    return text.toUtf8();
}

} // namespace

std::optional<QString> appendArchiveLog(const QString& title, const QStringList& lines)
{
    if (lines.isEmpty() || globals::ServerHome.isEmpty())
        return std::nullopt;
    // A server's shared home on another computer is not reached from here: the
    // log never goes to a folder of the same name on this computer's disk.
    ServerProtocolKind protocol = ServerProtocolKind::Local;
    if (!protocolFromName(globals::ServerProtocol, protocol))
        protocol = ServerProtocolKind::Local;
    if (!serverFoldersOutOfReach(protocol, globals::Server, globals::ServerHome).isEmpty())
        return std::nullopt;
    const QString folder = localPath(globals::ServerHome + QStringLiteral("upgrade\\"));
    if (folder.isEmpty())
        return std::nullopt; // the home folder is not reached from this workstation
    std::optional<QString> failure;
    if (!QDir().mkpath(folder))
        failure = QStringLiteral("Could not write archive.txt: the upgrade folder %1 cannot be made").arg(folder);
    else
        failure = security::appendToFile(QDir(folder).filePath(QStringLiteral("archive.txt")), logText(title, lines));
    if (failure)
        Prompter::instance().warning(*failure);
    return failure;
}

} // namespace qm
