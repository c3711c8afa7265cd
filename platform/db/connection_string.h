#pragma once
// The database name handed to the client library for a server profile.
#include <QString>

namespace qm {

enum class ServerProtocolKind { Local, NetBEUI, TcpIp, Novell };

// "cpLocal", "cpNetBEUI", "cpTCP_IP", "cpNovell"; anything else: nothing
// (the connection keeps the protocol it has).
bool protocolFromName(const QString& name, ServerProtocolKind& out);

// Local: the path alone (the embedded engine), a stored Windows path mapped
// through [DriveMap]. TCP/IP: "server:path". NetBEUI and Novell do not exist
// on this platform: they yield an empty name, which fails to connect like an
// unreachable server.
QString connectionString(ServerProtocolKind protocol, const QString& server, const QString& path);

// True when a server name ("host" or "host/port", as a connection string
// holds it) names this computer: its own name, "localhost" or a loopback
// address.
bool serverIsThisComputer(const QString& server);

// A path on a profile's server (its database, a folder under ServerHome) as
// a path of this computer, when this computer reaches it: the mapped path
// for the local protocol, the server's own path when the server is this
// computer; empty otherwise.
QString reachablePath(ServerProtocolKind protocol, const QString& server, const QString& path);

} // namespace qm
