#pragma once
// The maintenance window's backups and restores, without widgets: each runs
// a job of the job runner and keeps what was there until the new file is
// whole.
//
// A backup writes to a new name beside the backup file and replaces the old
// backup only after the service reported success. A restore writes a new
// database under a temporary name; only after success is the target shut
// down, this program's connection closed and the new file swapped in, the
// old file kept as the copy (or removed when no copy was asked for). Where
// the target's file cannot be reached from this computer, the restore keeps
// the new database under its new name and says so.
#include "maintenance/job_runner.h"

#include <array>
#include <functional>

namespace qm::maint {

// How a job is carried out; tests and the windows share the real one.
using JobRunner = std::function<bool(TSchedule&)>;
JobRunner defaultJobRunner();

struct JobOutcome {
    bool ok = false;
    QString text; // what to tell the user
};

// The entry (a job path: local, "server:path" or "\\server\C$\...") with
// `tag` put before the file name's extension: "office.fdb" -> "office.tag.fdb".
QString siblingEntry(const QString& entry, const QString& tag);
// The local file an entry stands for, when this computer reaches it; empty otherwise.
QString reachableFile(const QString& entry);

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

// What both windows start from and work with.
struct JobWindowContext {
    QString database;   // job path of the live database
    QString backupFile; // job path of the backup in BackupDir
    unsigned char protocol = ProtocolLocal;
    QString user = QStringLiteral("SYSDBA");
    QString password;
    QString upgradeDir;  // where "backuplog.txt" is kept (a stored path)
    LiveDatabase live;   // the live database and this program's hold on it
    JobRunner runner = defaultJobRunner();
};

// The upgrade folder (a stored path) on this computer, made when missing,
// where the logs "backuplog.txt" and "archive.txt" are kept; throws
// std::runtime_error when no folder of this computer maps it.
QString upgradeFolder(const QString& upgradeDir);

// A backup of the context's live database to `backupFile` with nobody shut
// out (limbo transactions ignored): the quick, zip and pre-upgrade backups.
BackupRequest liveDatabaseBackup(const JobWindowContext& c, const QString& backupFile, const QString& jobName);

} // namespace qm::maint
