#pragma once
// The embedded engine for several processes on one database file.
//
// By default the embedded engine (SuperServer mode) opens a database file
// exclusively: a second process gets "Database already opened with engine
// instance, incompatible with current". In Classic mode every process runs
// its own engine and they share the file through a lock manager, so several
// processes can post into one database at once, as several workstations do.
//
// A private Firebird root folder selects Classic mode without touching the
// system's configuration:
//   ROOT/firebird.conf   ServerMode = Classic, Providers = Engine12
//   ROOT/plugins, ROOT/intl, ROOT/firebird.msg, ROOT/plugins.conf
//                        links to the system's Firebird folder
//   ROOT/lock/           the lock manager's files (FIREBIRD_LOCK)
// Every process that opens the database must have FIREBIRD=ROOT and
// FIREBIRD_LOCK=ROOT/lock in its environment before its first database call
// (processes it starts inherit them).
#include <QString>

namespace qm::db {

// The system's Firebird folder (plugins, intl, firebird.msg): the folder
// "firebird/3.0" beside the client library, else the Debian path;
// QUILLMAR_FIREBIRD_SYSTEM_ROOT overrides both.
QString systemFirebirdRoot();

// Makes (or completes) `root` as a private Firebird root in Classic mode.
// Returns false with `error` set when the system folder cannot be found or
// the folder cannot be written.
bool makeClassicEngineRoot(const QString& root, QString* error = nullptr);

// Sets FIREBIRD and FIREBIRD_LOCK for this process and the processes it
// starts. Call before the first database call of the process.
void useFirebirdRoot(const QString& root);

} // namespace qm::db
