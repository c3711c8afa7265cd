#pragma once
// The maintenance window's backups and restores, without widgets: each runs
// a job of the job runner and keeps what was there until the new file is
// whole.
//
// A backup writes to a new name beside the backup file and replaces the old
// backup only after the service reported success; it is readable by its
// owner only. A restore writes a new database under a temporary name
// ("<name>.restoring.<when>") and checks it (it attaches, every table of its
// schema is there, an office database has its CONTROL row, the main tables'
// rows are counted into the log); only then is the target shut down, this
// program's connection closed and the new file swapped in: the old file is
// linked to its dated copy and the new one renamed over it, so the target's
// path names a whole database at every instant. The copy is kept, or removed
// when no copy was asked for. Where the target's file cannot be reached from
// this computer, the restore keeps the new database under its new name and
// says so, or, when there is no database there yet, makes it there. Nothing
// is written through a link standing at any of these names.
//
// The live database's backup and the archive database's backup beside it
// are one set: both new files are made before either old one is replaced,
// and a set file beside them ("<backup>.set") records the moment and each
// backup's size and digest, so the restore can tell whether the two backups
// it finds belong together.
#include "maintenance/job_runner.h"
#include "platform/db/database_check.h"
#include "platform/db/restore_leftovers.h"
#include "platform/db/set_mark.h"

#include <array>
#include <functional>

namespace qm::maint {

// How a job is carried out; tests and the windows share the real one.
using JobRunner = std::function<bool(TSchedule&)>;
JobRunner defaultJobRunner();

struct JobOutcome {
    bool ok = false;
    QString text; // what to tell the user
    int files = 0; // the backup files written
};

using db::siblingEntry;
// The local file an entry stands for, when this computer reaches it (a
// local path, or a path on a server that is this computer); empty otherwise.
QString reachableFile(const QString& entry);
// The entry a name typed in a job window stands for: with TCP, a plain path
// lies on the profile's `server`, not on this computer's own name.
QString entryOnServer(const QString& typed, unsigned char protocol, const QString& server);
// Whether the database an entry names is there (see databaseExists).
bool databaseThere(const QString& entry, unsigned char protocol, const QString& user, const QString& password);

// The backup of the archive database beside a backup of the live one:
// "office.FBK" -> "office.ARCHIVE.FBK".
QString archiveBackupEntry(const QString& backupEntry);

// The mode a backup of `databaseFile` gets: 0600, or the database file's own
// mode where that is stricter.
unsigned backupFileMode(const QString& databaseFile);
// Gives the file that mode; false with `error` set when it cannot.
bool restrictBackupFile(const QString& file, const QString& databaseFile, QString* error = nullptr);
// A new empty file readable by its owner only, for a service or library of
// this process to write into (they keep the mode of a file they overwrite);
// false when it cannot be made or already stands (a link at the name is
// never followed).
bool createPrivateFile(const QString& file);
// Copies `source` to a new file at `destination`, as private as a backup of
// it and never through a link; false with `error` set (and nothing left at
// `destination`) when it cannot.
bool copyToPrivateFile(const QString& source, const QString& destination, QString* error = nullptr);

// A test's hook, told of each step of a backup or restore
// (kBackupCrashVariable) first (for example to start another program
// there). Null by default.
void setBackupStepHook(std::function<void(const char* step)> hook);

// Why a backup or restore failed, when the reason is plain: the folder it
// writes to is missing, there is no room left on its disk, or no permission
// to write there (from the lines of its log and the folder itself). A
// sentence, or empty when no reason is plain.
QString plainFailureReason(const QStringList& log, const QString& folder);

// The set file beside a live database's backup.
QString backupSetEntry(const QString& backupEntry);

// Whether the live database's backup and the archive database's backup
// beside it belong to one set.
struct BackupSetCheck {
    enum class State { NoArchiveBackup, Together, Apart, Unknown };
    State state = State::Unknown;
    db::SetMark mark; // the set's moment, when known
    QString text;     // Apart: what was found
};
// `liveBackup` a local file; its archive backup is archiveBackupEntry(liveBackup).
BackupSetCheck checkBackupSet(const QString& liveBackup);

struct BackupRequest {
    QString database;   // job path of the database
    QString backupFile; // job path of the backup
    unsigned char protocol = ProtocolLocal;
    std::array<bool, 7> options{}; // the backup window's boxes in order
    bool shutdown = false;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString jobName = QStringLiteral("BACKUP OPERATION");
};
JobOutcome runBackup(const BackupRequest& r, const JobRunner& runner);

struct RestoreRequest {
    QString backupFile; // job path of the backup
    QString database;   // job path of the database to restore
    unsigned char protocol = ProtocolLocal;
    std::array<bool, 7> options{}; // the restore window's boxes in order
    bool keepCopy = true;           // "Make a copy of the database first."
    QString user = QStringLiteral("SYSDBA");
    QString password;
    db::DatabaseKind kind = db::DatabaseKind::Office; // what the restored file is checked as
    // Written into the restored file before it takes the target's place; a
    // mark of its own when empty. Two restores of one set share theirs.
    db::SetMark mark;
};

// What a restore needs of the program holding the live database.
struct LiveDatabase {
    // True when the restore's target is the database this program works on.
    bool isTarget = false;
    // Users attached to it, this program counted once; throws when it cannot count.
    std::function<int()> attachedUsers;
    // Closes this program's connection before the swap.
    std::function<void()> closeConnection;
};

inline const QString kRestoreOthersAttached =
    QStringLiteral("%1 other users are still in Quillmar, all users must be out of Quillmar before a restore!");

JobOutcome runRestore(const RestoreRequest& r, const LiveDatabase& live, const JobRunner& runner);

inline const QString kReplaceUnticked =
    QStringLiteral("A database already exists at %1: it was left as it is and nothing was restored. To restore over "
                   "it, tick \"Replace\" and begin the restore again.");

// Restores the live database and, when `archive` is given, the archive
// database with it, both marked as restored together: both new databases
// are made and checked before either takes its place, so a set is put back
// whole or not at all (short of a kill between the two swaps, which the next
// start finds by their marks).
JobOutcome restoreDatabases(const RestoreRequest& live, const LiveDatabase& liveDb, const RestoreRequest* archive,
                            const LiveDatabase& archiveDb, const JobRunner& runner);

// What both windows start from and work with.
struct JobWindowContext {
    QString database;   // job path of the live database
    QString backupFile; // job path of the backup in BackupDir
    QString server;     // the profile's server: where a plain path typed with TCP lies
    unsigned char protocol = ProtocolLocal;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString upgradeDir;  // where "backuplog.txt" is kept (a stored path)
    LiveDatabase live;   // the live database and this program's hold on it
    // Job path of the archive database; empty when the profile names none.
    QString archiveDatabase;
    LiveDatabase archiveLive; // the users attached to the archive database
    // Why the profile's home folder or archive path names nothing on its
    // server (see serverSettingProblem); a backup is refused with it.
    QString settingsProblem;
    JobRunner runner = defaultJobRunner();
};

// The upgrade folder (a stored path) on this computer, made when missing,
// where the logs "backuplog.txt" and "archive.txt" are kept; throws
// std::runtime_error when no folder of this computer maps it.
QString upgradeFolder(const QString& upgradeDir);

// A backup of the context's live database to `backupFile` with nobody shut
// out (limbo transactions ignored): the quick, zip and pre-upgrade backups.
BackupRequest liveDatabaseBackup(const JobWindowContext& c, const QString& backupFile, const QString& jobName);

// The live database backed up to `backupFile` and, when there is one, the
// archive database beside it (archiveBackupEntry), both named in the log.
JobOutcome backupDatabases(const JobWindowContext& c, const QString& backupFile, const QString& jobName,
                           const JobRunner& runner);

// Runs `job` keeping what the log view already shows: each job clears the
// view as it starts, so the second of two jobs would hide the first.
JobOutcome keepingLog(const std::function<JobOutcome()>& job);

} // namespace qm::maint
