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

// Why a local-protocol profile must not open `path`, or empty when it may.
// The embedded engine opens a file directly, beside any server that serves
// it: a "host:path" name (a server's database, written for TCP/IP) or a file
// that belongs to the Firebird server's own account ("firebird") is the
// server's, and is reached through the server, never opened beside it.
QString localProtocolProblem(ServerProtocolKind protocol, const QString& path);

// Why `value`, the setting [<alias>] `key` of a server profile, names no
// path of the profile's server in the server's own form, or empty when it
// does (and for the local protocol, whose paths are this computer's). The
// server's form is that of the profile's database path: "/..." on a Unix
// server, "C:\..." or "\\..." on a Windows one; with an alias for the
// database either absolute form passes. Nothing is sent to the server: a
// path the server would take as relative (its own working folder) is
// refused before any job starts.
QString serverSettingProblem(ServerProtocolKind protocol, const QString& alias, const QString& key,
                             const QString& value, const QString& databasePath);

// Why a command that reads or writes the server's folders (its backups, the
// set files, the logs of the shared home) cannot run on this computer: the
// profile's server is another computer, whose folders this one cannot reach
// (a program here would write them on its own disk instead). It names the
// server where the command is to be run. Empty for the local protocol and a
// server that is this computer.
QString serverFoldersOutOfReach(ServerProtocolKind protocol, const QString& server, const QString& serverHome);

// A path on a profile's server (its database, a folder under ServerHome) as
// a path of this computer, when this computer reaches it: the mapped path
// for the local protocol, the server's own path when the server is this
// computer; empty otherwise.
QString reachablePath(ServerProtocolKind protocol, const QString& server, const QString& path);

} // namespace qm
