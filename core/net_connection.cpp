/*
 * Maps network error codes to messages and connects a share through a replaceable Mounter.
 * TNetConnection checks its settings as they are set: a local name cannot go with rtAny, and
 * reconnect at logon needs a local name. Connect() asks the mounter to mount RemoteName and turns
 * a non-zero code into EConnectError. On success it records the folder where the share appears.
 * GioMounter, the default, runs `gio mount` and `gio info` through the office process runner and
 * turns their results into the same codes.
 */
#include "core/net_connection.h"

#include "platform/office/process_runner.h"

#include <QDir>

namespace qm {

QString netErrorText(int code)
{
    switch (code) {
    case 5: return QStringLiteral("Access to network resource denied");
    case 53: return QStringLiteral("Network path not found");
    case 66: return QStringLiteral("Local device type does not match network resource type");
    case 67: return QStringLiteral("Network resource name is invalid or unlocatable");
    case 85: return QStringLiteral("Local device already assigned");
    case 86: return QStringLiteral("Invalid password");
    case 170: return QStringLiteral("Provider is busy");
    case 1200: return QStringLiteral("Local device is invalid");
    case 1202: return QStringLiteral("Connection already remembered");
    case 1203: return QStringLiteral("Network not started or name could not be handled");
    case 1204: return QStringLiteral("Provider property does not match any provider");
    case 1205: return QStringLiteral("Cannot save reconnect at logon information");
    case 1206: return QStringLiteral("User profile is in an incorrect format");
    case 1208: return QStringLiteral("A network specific error occurred");
    case 1222: return QStringLiteral("No network present");
    case 1223: return QStringLiteral("Connection attempt cancelled");
    case 1326: return QStringLiteral("User name or password incorrect");
    case 2250: return QStringLiteral("Not connected to specified resource or on specified device");
    case 2401: return QStringLiteral("Files are open on resource and force disconnect not specified");
    case 2404: return QStringLiteral("Device in use by active process, cannot disconnect");
    // An unknown code keeps its number, so 999 gives "999: Unhandled Error".
    default: return QString::number(code) + QStringLiteral(": Unhandled Error");
    }
}

TNetConnection::TNetConnection(std::shared_ptr<Mounter> mounter)
    : m_mounter(mounter ? std::move(mounter) : std::make_shared<GioMounter>())
{
}

void TNetConnection::setResourceType(ResourceKind t)
{
    // A whitespace-only local name counts as unset. setLocalName enforces the same pairing from
    // the other side.
    if (t == rtAny && !m_local.trimmed().isEmpty())
        throw EParameterError(QStringLiteral("Cannot be rtAny when LocalName is set"));
    m_type = t;
}

void TNetConnection::setLocalName(const QString& name)
{
    // Clearing the local name also clears reconnect, which keeps the rule that reconnect needs a
    // local name.
    if (name.trimmed().isEmpty()) {
        m_local.clear();
        m_reconnect = false;
        return;
    }
    if (m_type == rtAny)
        throw EParameterError(QStringLiteral("Cannot be set when ResourseType is rtAny"));
    m_local = name;
}

void TNetConnection::setReconnectAtLogon(bool on)
{
    if (on && m_local.trimmed().isEmpty())
        throw EParameterError(QStringLiteral("No local resource assigned"));
    m_reconnect = on;
}

void TNetConnection::Connect()
{
    // Cleared first, so a failed Connect leaves MountedFolder() empty instead of naming an earlier
    // share.
    m_folder.clear();
    const int code = m_mounter->mount(RemoteName, m_local, UserName, Password, m_reconnect);
    if (code != 0)
        throw EConnectError(QStringLiteral("ERROR: ") + netErrorText(code));
    // Asked only after a successful mount; the result may still be empty.
    m_folder = m_mounter->mountedFolder(RemoteName);
}

namespace {
const QString kGio = QStringLiteral("gio");

// \\server\share\path -> smb://server/share/path; empty without a server.
QString smbUri(const QString& remoteName)
{
    QString unc = remoteName;
    unc.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (unc.startsWith(QLatin1Char('/')))
        unc.remove(0, 1);
    return unc.isEmpty() ? QString() : QStringLiteral("smb://") + unc;
}
} // namespace

int GioMounter::mount(const QString& remoteName, const QString&, const QString& user, const QString& password, bool)
{
    const QString uri = smbUri(remoteName);
    // A name without a server is reported as 67, which netErrorText calls an invalid or
    // unlocatable name, and gio is not run.
    if (uri.isEmpty())
        return 67;
    // gio asks for the user, the domain and the password in turn.
    const office::ProcessResult r = office::ProcessRunner::instance().runWithInput(
        kGio, {QStringLiteral("mount"), uri}, user.toUtf8() + "\n\n" + password.toUtf8() + "\n", 30000);
    // A gio that could not start counts as 1222 ("No network present"). A run that times out
    // counts as 1208.
    if (!r.started)
        return 1222;
    if (r.timedOut)
        return 1208;
    // Matching uses lower-cased output. "already mounted" is tested before the failure words, so a
    // share that is mounted already is a success even when gio exits non-zero.
    const QString err = QString::fromUtf8(r.output).toLower();
    if (r.exitCode == 0 || err.contains(QLatin1String("already mounted")))
        return 0;
    // This is tested before the not-found test, so output that mentions both a password and a
    // missing path gives 1326.
    if (err.contains(QLatin1String("permission")) || err.contains(QLatin1String("password")))
        return 1326;
    if (err.contains(QLatin1String("not found")) || err.contains(QLatin1String("resolve")))
        return 53;
    return 1208;
}

QString GioMounter::mountedFolder(const QString& remoteName)
{
    const QString uri = smbUri(remoteName);
    if (uri.isEmpty())
        return {};
    const office::ProcessResult r =
        office::ProcessRunner::instance().run(kGio, {QStringLiteral("info"), uri}, 10000);
    if (!r.ok())
        return {};
    // The first line whose trimmed text starts with this key gives the folder, which is the rest
    // of that line, trimmed. No such line gives an empty result.
    const QLatin1String key("local path: ");
    for (const QString& line : QString::fromUtf8(r.output).split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(key))
            return t.mid(key.size()).trimmed();
    }
    return {};
}

bool GioMounter::isMountPoint(const QString& folder) const
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Without XDG_RUNTIME_DIR, no folder counts as a mount point.
    if (runtime.isEmpty())
        return false;
    // Both paths are cleaned so doubled slashes or ".." cannot defeat the prefix test. The
    // trailing slash means only something inside gvfs counts. With runtime "/run/user/5",
    // "/run/user/5/gvfs/x" gives true, but "/run/user/5/gvfs" gives false.
    return QDir::cleanPath(folder).startsWith(QDir::cleanPath(runtime) + QStringLiteral("/gvfs/"));
}

} // namespace qm
