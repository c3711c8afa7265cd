#pragma once
// The embedded engine for several processes on one database file.
//
// By default the embedded engine (SuperServer mode) opens a database file
// exclusively: a second process gets "Database already opened with engine
// instance, incompatible with current". In Classic mode every process runs
// its own engine and they share the file through a lock manager, so several
// processes can post into one database at once, as several workstations do,
// and Quillmar and the maintenance program work on one embedded database at
// the same time.
//
// A private Firebird root folder selects Classic mode without touching the
// system's configuration:
//   ROOT/firebird.conf   ServerMode = Classic, Providers = Remote, Engine12
//   ROOT/plugins, ROOT/intl, ROOT/firebird.msg, ROOT/plugins.conf
//                        links to the system's Firebird folder
//   ROOT/lock/           the lock manager's files (FIREBIRD_LOCK)
// Every process that opens the database must have FIREBIRD=ROOT and
// FIREBIRD_LOCK=ROOT/lock in its environment before its first database call
// (processes it starts inherit them). The office's root is
// <data folder>/engine; every program finds it with startEmbeddedEngine().
//
// The lock folder is never the machine-wide /tmp/firebird: the engine's
// user-mapping cache there is guarded by a process-shared mutex that is not
// robust, and one process killed while holding it hangs every later attach
// on the machine. Each program holds a shared flock on a marker in its lock
// folder while it runs; the first one to start while no other holds it
// removes the engine's left-over shared-memory files that no live process
// uses (a database tool of the same root keeps its own), so a crash is
// healed at the next start. Every attach to a local file claims the file
// for its lock folder (DatabaseFileClaim): a second root is refused.
#include "platform/db/firebird.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace qm::db {

// The system's Firebird folder (plugins, intl, firebird.msg): the folder
// "firebird/3.0" beside the client library, else the Debian path;
// QUILLMAR_FIREBIRD_SYSTEM_ROOT overrides both.
QString systemFirebirdRoot();

// Makes (or completes) `root` as a private Firebird root in Classic mode.
// Returns false with `error` set when the system folder cannot be found or
// the folder cannot be written.
bool makeClassicEngineRoot(const QString& root, QString* error = nullptr);

// Why `root` may not be used as an engine root, empty when it may: the
// folder, its firebird.conf, plugins.conf, plugins, intl and firebird.msg
// (and what links among them lead to) must be owned by this user or root
// and not writable by others, since the engine loads what they name.
QString engineRootProblem(const QString& root);

// Sets FIREBIRD and FIREBIRD_LOCK for this process and the processes it
// starts. Call before the first database call of the process.
void useFirebirdRoot(const QString& root);

// The office's data folder: $QUILLMAR_DATA_DIR, else
// $XDG_DATA_HOME/quillmar (~/.local/share/quillmar).
QString officeDataFolder();
// The office's engine root: "engine" in the data folder.
QString officeEngineRoot();

// What every program of the system calls before its first database call.
// The engine root is $FIREBIRD when set, else the office's engine root (made
// when missing, its items made afresh when another user's); either is
// refused when engineRootProblem() finds fault with it. The lock folder is $FIREBIRD_LOCK when set and not the
// machine-wide one, else ROOT/lock. Both are set in the environment, and the
// lock folder is held (EngineLockFolder) until the process ends. Returns
// false with `error` set when the root cannot be made or the folder held.
bool startEmbeddedEngine(QString* error = nullptr);

// Holds the engine's lock folder until the process ends: $FIREBIRD_LOCK when
// set and not the machine-wide one, else `fallback` (then set as
// FIREBIRD_LOCK). Call before the first database call.
bool holdEngineLockFolder(const QString& fallback, QString* error = nullptr);

// Whether `name` is one of the engine's shared-memory files in a lock folder
// (fb_lock_*, fb_event_*, fb_user_mapping, fb12_monitor_*, fb_init...).
bool isEngineLockFile(const QString& name);

// A shared hold on the marker "quillmar.lock" of a lock folder, for as long
// as the object lives (or the process, whichever ends first). When no other
// process holds the folder, the engine's left-over files there that no live
// process locks or maps are removed before the hold is taken.
class EngineLockFolder {
public:
    explicit EngineLockFolder(const QString& folder);
    ~EngineLockFolder();
    EngineLockFolder(const EngineLockFolder&) = delete;
    EngineLockFolder& operator=(const EngineLockFolder&) = delete;

    bool held() const { return m_fd >= 0; }
    const QString& error() const { return m_error; }
    // The left-over files removed when the hold was taken.
    const QStringList& removed() const { return m_removed; }

private:
    int m_fd = -1;
    QString m_error;
    QStringList m_removed;
};

// A process's claim on a database file of this computer, for as long as the
// object lives: a shared flock on ".<file name>.engine" beside the file,
// whose text names the engine root and the lock folder of the processes
// that hold it. The record is this user's alone (0600): nobody else can hold
// it or write advice into it. Two lock folders on one file would be two lock managers,
// each blind to the other's locks (lost updates, a maintenance guard that
// sees no other users), so a process whose lock folder differs from the
// holders' is refused. The first holder writes its own root; the last one
// removes the file as it lets go.
class DatabaseFileClaim {
public:
    // `database` is a local path; `root` and `lockFolder` are this process's
    // (FIREBIRD and FIREBIRD_LOCK, the engine's defaults when empty).
    DatabaseFileClaim(const QString& database, const QString& root, const QString& lockFolder);
    ~DatabaseFileClaim();
    DatabaseFileClaim(const DatabaseFileClaim&) = delete;
    DatabaseFileClaim& operator=(const DatabaseFileClaim&) = delete;

    // False with refusal() set when another root's processes hold the file,
    // or the claim cannot be taken: the record cannot be made (a folder this
    // user cannot write), is a link or no plain file, is another user's, is
    // held past a bounded wait, or the database has more than one name.
    bool granted() const { return m_refusal.isEmpty(); }
    const QString& refusal() const { return m_refusal; }

private:
    int m_fd = -1;
    QByteArray m_path;
    QString m_refusal;
};

// The claim file of a database file: ".<name>.engine" in its folder (after
// links are followed, so two paths of one file meet).
QString databaseClaimFile(const QString& database);

// A claim refused: the text says why and what to do.
class ClaimRefused : public DbError {
public:
    using DbError::DbError;
};

// This process's claim on `database` when it is a path of this computer
// (nothing for "server:path"). Throws ClaimRefused with the refusal.
std::shared_ptr<DatabaseFileClaim> claimDatabaseFile(const QString& database);

// Lets the client library set its own handlers for SIGTERM, SIGINT and
// SIGHUP, as it does at its first attach (this one is refused at once and
// reaches no file or server); handlers set afterwards replace them for the
// rest of the run.
void settleEngineSignalHandlers();

} // namespace qm::db
