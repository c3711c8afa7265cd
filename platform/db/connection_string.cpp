#include "platform/db/connection_string.h"

#include "platform/ini/path_mapping.h"

#include <QSysInfo>

namespace qm {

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
        const QString local = localPath(path);
        return local.isEmpty() ? path : local;
    }
    case ServerProtocolKind::TcpIp:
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
    return !self.isEmpty() && (host.compare(self, Qt::CaseInsensitive) == 0 ||
                               host.section(QLatin1Char('.'), 0, 0).compare(self, Qt::CaseInsensitive) == 0);
}

QString reachablePath(ServerProtocolKind protocol, const QString& server, const QString& path)
{
    switch (protocol) {
    case ServerProtocolKind::Local:
        return localPath(path);
    case ServerProtocolKind::TcpIp:
        return serverIsThisComputer(server) ? localPath(path) : QString();
    case ServerProtocolKind::NetBEUI:
    case ServerProtocolKind::Novell:
        break;
    }
    return QString();
}

} // namespace qm
