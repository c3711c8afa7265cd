/*
 * Turns a server profile's protocol, server and path into the database name the client library
 * takes, and judges whether the profile's paths can be used from this computer. The local protocol
 * goes through localPath, TCP/IP gives "server:path", and NetBEUI and Novell give an empty name.
 * serverIsThisComputer is the shared test that lets reachablePath and serverFoldersOutOfReach
 * treat the server's own paths as this computer's paths. The problem functions return a sentence
 * for the user, or empty when all is well, and none of them contacts the server.
 */
#include "platform/db/connection_string.h"

#include "platform/ini/path_mapping.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

// An unknown name returns false and leaves `out` untouched.
bool protocolFromName(const QString& name, ServerProtocolKind& out)
{
    if (name == QLatin1String("cpLocal"))
        out = ServerProtocolKind::Local;
    else if (name == QLatin1String("cpNetBEUI"))
        out = ServerProtocolKind::NetBEUI;
    else if (name == QLatin1String("cpTCP_IP"))
        out = ServerProtocolKind::TcpIp;
    else if (name == QLatin1String("cpNovell"))
        out = ServerProtocolKind::Novell;
    else
        return false;
    return true;
}

QString connectionString(ServerProtocolKind protocol, const QString& server, const QString& path)
{
    switch (protocol) {
    case ServerProtocolKind::Local: {
        // When localPath gives nothing, the path is handed on unchanged rather than as an empty
        // name.
        const QString local = localPath(path);
        return local.isEmpty() ? path : local;
    }
    case ServerProtocolKind::TcpIp:
        // Only the server is trimmed; for example " db1 " and "/srv/x.fdb" give "db1:/srv/x.fdb".
        return server.trimmed() + QLatin1Char(':') + path;
    case ServerProtocolKind::NetBEUI:
    case ServerProtocolKind::Novell:
        break;
    }
    return QString();
}

bool serverIsThisComputer(const QString& server)
{
    QString host = server.trimmed();
    // A port suffix ("db1/3050") is cut off and the brackets of an IPv6 literal ("[::1]") are
    // stripped before comparing.
    if (const qsizetype slash = host.indexOf(QLatin1Char('/')); slash >= 0)
        host.truncate(slash);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (host.isEmpty())
        return false;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || host == QLatin1String("::1") ||
        host.startsWith(QLatin1String("127.")))
        return true;
    const QString self = QSysInfo::machineHostName();
    // The host matches this computer's name in full or by its first label, so "ws1.office.lan"
    // matches a machine named "ws1"; an empty own name matches nothing.
    return !self.isEmpty() && (host.compare(self, Qt::CaseInsensitive) == 0 ||
                               host.section(QLatin1Char('.'), 0, 0).compare(self, Qt::CaseInsensitive) == 0);
}

QString localProtocolProblem(ServerProtocolKind protocol, const QString& path)
{
    if (protocol != ServerProtocolKind::Local)
        return {};
    const QString typed = path.trimmed();
    // "host:path" or "host/port:path"; a drive letter ("C:\...") is a stored
    // Windows path of this computer.
    static const QRegularExpression serverForm(QStringLiteral("^([^:/\\\s]{2,}(/\\d+)?):(.+)$"));
    // The host part needs at least two characters, so a drive letter ("C:\data\x.fdb") is never
    // taken for a server; "db1/3050:/srv/x.fdb" gives server "db1/3050" and path "/srv/x.fdb".
    if (const auto m = serverForm.match(typed); m.hasMatch())
        return QStringLiteral("The Server Path %1 names a database on the server %2: it is opened through that "
                              "server. Choose the Server Protocol cpTCP_IP, the Server %2 and the Server Path %3.")
            .arg(typed, m.captured(1), m.captured(3));
    const QString local = localPath(typed);
    struct stat st {};
    // A path that cannot be mapped or stat'ed raises no problem here.
    if (local.isEmpty() || ::stat(QFile::encodeName(local).constData(), &st) != 0)
        return {};
    const passwd* server = ::getpwnam("firebird");
    // Only a file owned by the "firebird" account is refused, and not when this process itself
    // runs as that account; with no such account nothing is refused.
    if (server && st.st_uid == server->pw_uid && ::geteuid() != server->pw_uid)
        return QStringLiteral("The database %1 belongs to the Firebird server (its account \"firebird\"): it is "
                              "opened through the server, never directly. Choose the Server Protocol cpTCP_IP and "
                              "the server's name as Server.")
            .arg(local);
    return {};
}

namespace {
enum class PathForm { None, Unix, Windows };

// The path is trimmed first. A leading '/' is Unix; a leading "\\" or a drive letter followed by a
// slash or backslash is Windows; a relative path or "C:x" is None.
PathForm pathForm(const QString& path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:[\\\\/]"));
    const QString p = path.trimmed();
    if (p.startsWith(QLatin1Char('/')))
        return PathForm::Unix;
    if (p.startsWith(QStringLiteral("\\\\")) || drive.match(p).hasMatch())
        return PathForm::Windows;
    return PathForm::None;
}
} // namespace

QString serverSettingProblem(ServerProtocolKind protocol, const QString& alias, const QString& key,
                             const QString& value, const QString& databasePath)
{
    if (protocol == ServerProtocolKind::Local)
        return {};
    const PathForm server = pathForm(databasePath);
    const PathForm given = pathForm(value);
    // The value must be absolute, and its form must match the database path's form unless that
    // form is unknown (an alias). With database "/srv/q/office.fdb", "/srv/q/" passes and "D:\Q\"
    // is refused; an empty or relative value is always refused.
    if (given != PathForm::None && (server == PathForm::None || server == given))
        return {};
    // The example follows the database path's form: a Unix folder for a Unix path or an alias.
    const QString example = server == PathForm::Windows ? QStringLiteral("D:\\Quillmar\\")
                                                        : QStringLiteral("/srv/quillmar/");
    const QString shown = value.trimmed().isEmpty() ? QStringLiteral("(none)") : value.trimmed();
    return QStringLiteral("The setting [%1] %2 of QUILLMAR.INI is %3, which is not a path of the database server "
                          "in the server's own form (like %4, as the database path %5 is). Give [%1] %2 as the "
                          "server's shared folder (scripts/workstation-settings.sh writes it); nothing was sent to "
                          "the server.")
        .arg(alias, key, shown, example, databasePath);
}

QString serverFoldersOutOfReach(ServerProtocolKind protocol, const QString& server, const QString& serverHome)
{
    // Only a TCP/IP profile whose server is another computer gets a message; the local protocol,
    // NetBEUI and Novell give empty.
    if (protocol != ServerProtocolKind::TcpIp || serverIsThisComputer(server))
        return {};
    QString host = server.trimmed();
    // The port is dropped from the name shown, so "db1/3050" is shown as "db1".
    if (const qsizetype slash = host.indexOf(QLatin1Char('/')); slash >= 0)
        host.truncate(slash);
    return QStringLiteral("This command works on the server's own folders (%1 on %2), which this computer cannot "
                          "reach: run it in the maintenance program on the server %2. Nothing was done.")
        .arg(serverHome.trimmed().isEmpty() ? QStringLiteral("its shared home") : serverHome.trimmed(), host);
}

QString reachablePath(ServerProtocolKind protocol, const QString& server, const QString& path)
{
    switch (protocol) {
    case ServerProtocolKind::Local:
        return localPath(path);
    case ServerProtocolKind::TcpIp:
        // A TCP/IP server that is this computer has its paths mapped like local ones; another
        // server's paths stay out of reach.
        return serverIsThisComputer(server) ? localPath(path) : QString();
    case ServerProtocolKind::NetBEUI:
    case ServerProtocolKind::Novell:
        break;
    }
    return QString();
}

} // namespace qm
