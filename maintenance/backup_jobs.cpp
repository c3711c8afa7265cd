#include "maintenance/backup_jobs.h"

#include "platform/db/connection_string.h"
#include "platform/db/restore_leftovers.h"
#include "platform/ini/path_mapping.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::maint {

JobRunner defaultJobRunner()
{
    return [](TSchedule& job) { return job.RunJob(); };
}

QString reachableFile(const QString& entry)
{
    const JobPath p = parseJobPath(entry, GetLocalComputerName());
    if (p.server != GetLocalComputerName() && !serverIsThisComputer(p.server))
        return {};
    const QString local = localPath(p.path);
    if (local.isEmpty() || !QFileInfo(QFileInfo(local).absolutePath()).isDir())
        return {};
    return local;
}

QString entryOnServer(const QString& typed, unsigned char protocol, const QString& server)
{
    const QString text = typed.trimmed();
    if (protocol != ProtocolTCP || server.trimmed().isEmpty() || text.isEmpty())
        return text;
    if (!parseJobPath(text, QString()).server.isEmpty())
        return text; // names its server already
    return server.trimmed() + QLatin1Char(':') + text;
}

bool databaseThere(const QString& entry, unsigned char protocol, const QString& user, const QString& password)
{
    if (const QString file = reachableFile(entry); !file.isEmpty())
        return QFileInfo(file).isFile();
    const JobPath p = parseJobPath(entry, GetLocalComputerName());
    try {
        return databaseExists(serviceLocation(p.server, p.path, user, protocol, password));
    } catch (const std::exception&) {
        return false;
    }
}

QString archiveBackupEntry(const QString& backupEntry) { return siblingEntry(backupEntry, QStringLiteral("ARCHIVE")); }

unsigned backupFileMode(const QString& databaseFile)
{
    unsigned mode = S_IRUSR | S_IWUSR;
    struct stat st {};
    if (!databaseFile.isEmpty() && ::stat(QFile::encodeName(databaseFile).constData(), &st) == 0)
        mode &= static_cast<unsigned>(st.st_mode);
    return mode;
}

bool restrictBackupFile(const QString& file, const QString& databaseFile, QString* error)
{
    if (::chmod(QFile::encodeName(file).constData(), static_cast<mode_t>(backupFileMode(databaseFile))) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

bool createPrivateFile(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

namespace {

bool removeIfThere(const QString& file) { return !QFileInfo::exists(file) || QFile::remove(file); }

// Renames `from` over `to` in one step: `to` names the old file or the new
// one, never nothing.
bool replaceFile(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

QString stampNow() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss")); }

db::ConnectParams entryParams(const QString& entry, unsigned char protocol, const QString& user, const QString& password)
{
    const JobPath p = parseJobPath(entry, GetLocalComputerName());
    const ServiceLocation loc = serviceLocation(p.server, p.path, user, protocol, password);
    db::ConnectParams params;
    params.database = loc.target.server.isEmpty() ? loc.database : loc.target.server + QLatin1Char(':') + loc.database;
    params.user = user;
    params.password = password;
    return params;
}

} // namespace

JobOutcome runBackup(const BackupRequest& r, const JobRunner& runner)
{
    const QString failed = QStringLiteral("The backup failed, the previous backup is unchanged");
    const QString finalFile = reachableFile(r.backupFile);
    // Where this computer reaches the backup's folder the service writes a
    // new file, which replaces the old one only once it is whole.
    const QString entry = finalFile.isEmpty() ? r.backupFile : siblingEntry(r.backupFile, QStringLiteral("new"));
    const QString newFile = finalFile.isEmpty() ? QString() : reachableFile(entry);
    if (!newFile.isEmpty() && !removeIfThere(newFile))
        return {false, QStringLiteral("Could not remove the unfinished backup %1").arg(newFile)};
    // The embedded engine writes the backup in this process: the file is made
    // readable by its owner only before a byte of the books goes into it.
    if (!newFile.isEmpty() && r.protocol == ProtocolLocal && !createPrivateFile(newFile))
        return {false, QStringLiteral("The backup %1 could not be created").arg(newFile)};

    TSchedule job;
    job.JobType = TSchedule::Backup;
    job.setJobName(r.jobName);
    if (!job.setFileName(1, r.database) || !job.setFileName(2, entry)) {
        if (!newFile.isEmpty())
            QFile::remove(newFile);
        return {false, QStringLiteral("The file name is longer than %1 characters.").arg(TSchedule::kFileNameLength)};
    }
    job.setDbUserName(r.user);
    job.setDbPassword(r.password);
    job.setJobProtocol(r.protocol);
    for (int i = 1; i <= 7; ++i)
        job.setJobOption(i, r.options[static_cast<size_t>(i - 1)]);
    job.ShutdownAroundJob = r.shutdown;
    job.WriteLogFile = true;
    if (!runner(job)) {
        if (!newFile.isEmpty())
            QFile::remove(newFile);
        return {false, failed};
    }
    if (newFile.isEmpty())
        return {true, QStringLiteral("The backup has completed successfully"), 1};
    if (QFileInfo(newFile).size() == 0) {
        QFile::remove(newFile);
        return {false, failed};
    }
    QString error;
    if (!restrictBackupFile(newFile, reachableFile(r.database), &error)) {
        // A server's backup belongs to the server's account: say so rather
        // than leave it readable unnoticed.
        LogLine(QStringLiteral("The backup %1 could not be made readable by its owner only: %2").arg(finalFile, error));
    }
    if (!replaceFile(newFile, finalFile))
        return {false, QStringLiteral("The backup was written to %1 but could not replace %2").arg(newFile, finalFile)};
    return {true, QStringLiteral("The backup has completed successfully"), 1};
}

JobOutcome runRestore(const RestoreRequest& r, const LiveDatabase& live, const JobRunner& runner)
{
    const QString unchanged = r.kind == db::DatabaseKind::Archive ? QStringLiteral("the archive database is unchanged")
                                                                   : QStringLiteral("the database is unchanged");
    auto othersAttached = [&]() -> int {
        if (!live.isTarget || !live.attachedUsers)
            return 0;
        return live.attachedUsers() - 1;
    };
    const QString target = reachableFile(r.database);
    const bool exists = target.isEmpty() ? databaseThere(r.database, r.protocol, r.user, r.password)
                                         : QFileInfo::exists(target);
    // No database there yet means nobody is attached to it: counting would
    // only fail to attach.
    try {
        if (const int others = exists ? othersAttached() : 0; others > 0)
            return {false, kRestoreOthersAttached.arg(others)};
    } catch (const std::exception&) {
        return {false, QStringLiteral("The number of users in Quillmar cannot be counted, nothing was restored")};
    }
    const QString stamp = stampNow();
    // Beside a file this computer reaches, the new database gets a name of its
    // own; on a server out of reach it is made where it was asked for when no
    // database is there yet, else beside the one that is.
    QString entry;
    if (!target.isEmpty()) {
        // A restore cut off earlier left its file: it stays, this one takes the next name.
        int n = 1;
        while (QFileInfo::exists(reachableFile(db::restoringEntry(r.database, n))))
            ++n;
        entry = db::restoringEntry(r.database, n);
    }
    else if (!exists)
        entry = r.database;
    else
        entry = siblingEntry(r.database, QStringLiteral("restored") + stamp);
    const QString newFile = target.isEmpty() ? QString() : reachableFile(entry);

    TSchedule job;
    job.JobType = TSchedule::Restore;
    job.setJobName(QStringLiteral("RESTORE OPERATION"));
    if (!job.setFileName(1, r.backupFile) || !job.setFileName(2, entry))
        return {false, QStringLiteral("The file name is longer than %1 characters.").arg(TSchedule::kFileNameLength)};
    job.setDbUserName(r.user);
    job.setDbPassword(r.password);
    job.setJobProtocol(r.protocol);
    for (int i = 1; i <= 7; ++i)
        job.setJobOption(i, r.options[static_cast<size_t>(i - 1)]);
    // The new file's name is free: nothing there may be replaced (were a
    // database there after all, the service refuses instead of overwriting it).
    job.setJobOption(5, false);
    job.ShutdownAroundJob = false; // nobody uses the new file yet
    // What this restore made goes again when it is not put in place: the file
    // beside the target, or the database it made on a server.
    auto discard = [&] {
        if (!newFile.isEmpty()) {
            QFile::remove(newFile);
            return;
        }
        try {
            db::Connection::attach(entryParams(entry, r.protocol, r.user, r.password))->dropDatabase();
        } catch (const std::exception&) {
            // Nothing was made, or it cannot be reached: nothing to take back.
        }
    };
    // The caller shows the outcome; "Schedule.log" keeps it beside the job's summary.
    auto fail = [&](const QString& text) {
        if (job.WriteLogFile)
            appendToScheduleLog({text});
        return JobOutcome{false, text};
    };
    if (!runner(job) || (!newFile.isEmpty() && !QFileInfo::exists(newFile))) {
        discard();
        return fail(QStringLiteral("The restore failed, ") + unchanged);
    }

    // The new database takes the place of nothing until it is known whole.
    QStringList counts;
    try {
        counts = db::checkDatabaseFile(entryParams(entry, r.protocol, r.user, r.password), r.kind);
    } catch (const std::exception& e) {
        discard();
        return fail(QStringLiteral("The restored database is not whole (%1), it was not put in place: ")
                        .arg(db::errorText(e)) +
                    unchanged);
    }
    QStringList checked{QStringLiteral("Restored database checked: %1").arg(parseJobPath(entry, {}).displayName)};
    checked << counts;
    for (const QString& line : checked)
        LogLine(line);
    if (job.WriteLogFile)
        appendToScheduleLog(checked);

    if (target.isEmpty()) {
        if (!exists)
            return {true, QStringLiteral("The restore has completed successfully, the database %1 was made on its "
                                         "server")
                              .arg(r.database)};
        return {true, QStringLiteral("The database file cannot be reached from this computer: the backup was "
                                     "restored to %1. Ask your server's administrator to put it in place of %2.")
                          .arg(entry, r.database)};
    }

    // Someone may have come in while the restore ran.
    try {
        if (const int others = exists ? othersAttached() : 0; others > 0) {
            discard();
            return fail(kRestoreOthersAttached.arg(others));
        }
    } catch (const std::exception&) {
        discard();
        return fail(QStringLiteral("The number of users in Quillmar cannot be counted, nothing was restored"));
    }
    const JobPath where = parseJobPath(r.database, GetLocalComputerName());
    const bool present = QFileInfo::exists(target);
    // This program's own connection goes first: the shutdown then cuts
    // nobody off but a late comer.
    if (live.isTarget && live.closeConnection)
        live.closeConnection();
    if (present && !StopDatabase(where.server, where.path, r.user, r.protocol, r.password)) {
        discard();
        return fail(QStringLiteral("The database could not be shut down, it is unchanged"));
    }
    const QString copyEntry = siblingEntry(r.database, QStringLiteral("before-restore-") + stamp);
    const QString copy = reachableFile(copyEntry);
    auto restart = [&] {
        if (present)
            StartDatabase(where.server, where.path, r.user, r.protocol, r.password);
    };
    // The old file gets its dated name beside the one it has (a second link
    // to it, or a copy where links cannot be made): the target's path keeps
    // naming it until the new file is renamed over it in one step.
    if (present) {
        QString error;
        if (::link(QFile::encodeName(target).constData(), QFile::encodeName(copy).constData()) != 0 &&
            !copyFileSafely(target, copy, &error)) {
            restart();
            discard();
            return fail(QStringLiteral("The copy of the database could not be made (%1), it is unchanged").arg(error));
        }
    }
    if (!replaceFile(newFile, target)) {
        if (present)
            QFile::remove(copy);
        restart();
        discard();
        return fail(QStringLiteral("The database could not be replaced, it is unchanged"));
    }
    if (present) {
        if (r.keepCopy) {
            const JobPath old = parseJobPath(copyEntry, GetLocalComputerName());
            StartDatabase(old.server, old.path, r.user, r.protocol, r.password);
        } else {
            QFile::remove(copy);
        }
    }
    QString text = QStringLiteral("The restore has completed successfully");
    if (present && r.keepCopy)
        text += QStringLiteral(", the previous database was kept as ") + copy;
    return {true, text};
}

QString upgradeFolder(const QString& upgradeDir)
{
    const QString folder = localPath(upgradeDir);
    if (folder.isEmpty())
        throw std::runtime_error(
            QStringLiteral("The upgrade folder %1 is not mapped to a folder of this computer").arg(upgradeDir).toStdString());
    QDir().mkpath(folder);
    return folder;
}

BackupRequest liveDatabaseBackup(const JobWindowContext& c, const QString& backupFile, const QString& jobName)
{
    BackupRequest r;
    r.database = c.database;
    r.backupFile = backupFile;
    r.protocol = c.protocol;
    r.options[1] = true; // ignore limbo transactions
    r.user = c.user;
    r.password = c.password;
    r.jobName = jobName;
    return r;
}

JobOutcome keepingLog(const std::function<JobOutcome()>& job)
{
    const QStringList before = LogView ? LogView->lines() : QStringList();
    const JobOutcome outcome = job();
    if (LogView && !before.isEmpty()) {
        const QStringList after = LogView->lines();
        LogView->clear();
        for (const QString& line : before + after)
            LogView->addLine(line);
    }
    return outcome;
}

JobOutcome backupDatabases(const JobWindowContext& c, const QString& backupFile, const QString& jobName,
                           const JobRunner& runner)
{
    if (!c.settingsProblem.isEmpty())
        return {false, c.settingsProblem};
    const JobOutcome live = runBackup(liveDatabaseBackup(c, backupFile, jobName), runner);
    if (!live.ok || c.archiveDatabase.isEmpty() ||
        !databaseThere(c.archiveDatabase, c.protocol, c.user, c.password))
        return live;
    BackupRequest a = liveDatabaseBackup(c, archiveBackupEntry(backupFile), jobName + QStringLiteral(" ARCHIVE"));
    a.database = c.archiveDatabase;
    const JobOutcome archive = keepingLog([&] {
        return runBackup(a, runner);
    });
    if (!archive.ok)
        return {false, live.text + QStringLiteral(". The archive database %1 was not backed up: %2")
                                       .arg(c.archiveDatabase, archive.text),
                live.files};
    const QString text = live.text + QStringLiteral(". The archive database %1 was backed up to %2")
                                         .arg(c.archiveDatabase, a.backupFile);
    LogLine(text);
    return {true, text, live.files + archive.files};
}

} // namespace qm::maint
