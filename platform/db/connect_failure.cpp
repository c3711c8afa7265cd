#include "platform/db/connect_failure.h"

#include "platform/db/firebird.h"

namespace qm::db {

namespace {
constexpr long kLogin = 335544472;       // user name or password not defined
constexpr long kNoPrivilege = 335544352; // no permission for ... access
constexpr long kNetworkError = 335544721; // unable to complete network request
constexpr long kIoError = 335544344;     // I/O error during open (no such file)
} // namespace

ConnectFailure connectFailure(const std::exception& e)
{
    const auto* dbe = dynamic_cast<const DbError*>(&e);
    const QString text = errorText(e).simplified();
    // The embedded engine's file lock: a process of the engine's default
    // mode (a tool started without the office's engine settings) holds the file.
    if (text.contains(QStringLiteral("incompatible with current"), Qt::CaseInsensitive))
        return {ConnectFailureKind::OtherEngine,
                QStringLiteral("Another program has the database open with an engine of its own (\"%1\"): close that "
                               "program (for example isql, gbak or a report tool started without the office's engine "
                               "settings), then try again.")
                    .arg(text)};
    if (dbe && dbe->hasCode(kLogin))
        return {ConnectFailureKind::LoginRefused,
                QStringLiteral("The server refused the user name or password of this profile (the server's login, kept "
                               "in quillmar-secrets.ini).")};
    if (dbe && dbe->hasCode(kNoPrivilege))
        return {ConnectFailureKind::NoPermission,
                QStringLiteral("The server's login may not read the office's tables (\"%1\"): use the login of the "
                               "office database's owner.")
                    .arg(text)};
    if (dbe && dbe->hasCode(kIoError)) {
        // The server answered (or the embedded engine looked): the file is
        // the trouble, not the server.
        if (text.contains(QStringLiteral("No such file"), Qt::CaseInsensitive))
            return {ConnectFailureKind::MissingFile,
                    QStringLiteral("The database file is not there: check the database path of this profile (the file "
                                   "may have been moved or renamed).")};
        return {ConnectFailureKind::MissingFile,
                QStringLiteral("The database file cannot be opened there (\"%1\"): check the database path of this "
                               "profile and who may read the file.")
                    .arg(text)};
    }
    // A refusal of this system's own (the claim of another engine root on
    // the file) carries no engine status: its text is all there is to say.
    if (dbe && dbe->codes().empty() && !text.isEmpty())
        return {ConnectFailureKind::Refused, text};
    if (!dbe || dbe->hasCode(kNetworkError) || dbe->codes().empty())
        return {};
    return {ConnectFailureKind::Other, QStringLiteral("The engine said: \"%1\"").arg(text)};
}

QString connectFailureText(const QString& head, const QString& unreachable, const ConnectFailure& f)
{
    switch (f.kind) {
    case ConnectFailureKind::Unreachable:
        return head + unreachable;
    case ConnectFailureKind::MissingFile:
    case ConnectFailureKind::LoginRefused:
    case ConnectFailureKind::Refused:
        return head + QLatin1Char(' ') + f.reason;
    case ConnectFailureKind::OtherEngine:
    case ConnectFailureKind::NoPermission:
    case ConnectFailureKind::Other:
        break;
    }
    return head + unreachable + QLatin1Char(' ') + f.reason;
}

} // namespace qm::db
