#include "platform/db/connection_string.h"

#include "platform/ini/path_mapping.h"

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

} // namespace qm
