#include "maintenance/backup_jobs.h"

#include "platform/ini/path_mapping.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qm::maint {

JobRunner defaultJobRunner()
{
    return [](TSchedule& job) { return job.RunJob(); };
}

QString siblingEntry(const QString& entry, const QString& tag)
{
    const qsizetype nameStart =
        std::max({entry.lastIndexOf(QLatin1Char('/')), entry.lastIndexOf(QLatin1Char('\\')),
                  entry.lastIndexOf(QLatin1Char(':'))}) + 1;
    const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
    if (dot <= nameStart)
        return entry + QLatin1Char('.') + tag;
    return entry.left(dot) + QLatin1Char('.') + tag + entry.mid(dot);
}

QString reachableFile(const QString& entry)
{
    const JobPath p = parseJobPath(entry, GetLocalComputerName());
    if (p.server != GetLocalComputerName())
        return {};
    const QString local = localPath(p.path);
    if (local.isEmpty() || !QFileInfo(QFileInfo(local).absolutePath()).isDir())
        return {};
    return local;
}

namespace {

bool removeIfThere(const QString& file) { return !QFileInfo::exists(file) || QFile::remove(file); }

} // namespace

JobOutcome runBackup(const BackupRequest& r, const JobRunner& runner)
{
    const QString finalFile = reachableFile(r.backupFile);
    // Where this computer reaches the backup's folder the service writes a
    // new file, which replaces the old one only once it is whole.
    const QString entry = finalFile.isEmpty() ? r.backupFile : siblingEntry(r.backupFile, QStringLiteral("new"));
    const QString newFile = finalFile.isEmpty() ? QString() : reachableFile(entry);
    if (!newFile.isEmpty() && !removeIfThere(newFile))
        return {false, QStringLiteral("Could not remove the unfinished backup %1").arg(newFile)};

    TSchedule job;
    job.JobType = TSchedule::Backup;
    job.setJobName(r.jobName);
    if (!job.setFileName(1, r.database) || !job.setFileName(2, entry))
        return {false, QStringLiteral("The file name is longer than %1 characters.").arg(TSchedule::kFileNameLength)};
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
        return {false, QStringLiteral("The backup failed, the previous backup is unchanged")};
    }
    if (!newFile.isEmpty()) {
        if (!QFileInfo::exists(newFile))
            return {false, QStringLiteral("The backup failed, the previous backup is unchanged")};
        if (!removeIfThere(finalFile) || !QFile::rename(newFile, finalFile))
            return {false, QStringLiteral("The backup was written to %1 but could not replace %2")
                               .arg(newFile, finalFile)};
    }
    return {true, QStringLiteral("The backup has completed successfully")};
}

JobOutcome runRestore(const RestoreRequest& r, const LiveDatabase& live, const JobRunner& runner)
{
    auto othersAttached = [&]() -> int {
        if (!live.isTarget || !live.attachedUsers)
            return 0;
        return live.attachedUsers() - 1;
    };
    try {
        if (const int others = othersAttached(); others > 0)
            return {false, kRestoreOthersAttached.arg(others)};
    } catch (const std::exception&) {
        return {false, QStringLiteral("The number of users in Quillmar cannot be counted, nothing was restored")};
    }

    const QString target = reachableFile(r.database);
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmmss"));
    const QString entry = siblingEntry(r.database, target.isEmpty() ? QStringLiteral("restored") + stamp
                                                                   : QStringLiteral("restoring"));
    const QString newFile = target.isEmpty() ? QString() : reachableFile(entry);
    if (!newFile.isEmpty() && !removeIfThere(newFile))
        return {false, QStringLiteral("Could not remove the unfinished restore %1").arg(newFile)};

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
    job.ShutdownAroundJob = false; // nobody uses the new file yet
    if (!runner(job) || (!newFile.isEmpty() && !QFileInfo::exists(newFile))) {
        if (!newFile.isEmpty())
            QFile::remove(newFile);
        return {false, QStringLiteral("The restore failed, the database is unchanged")};
    }
    if (target.isEmpty())
        return {true, QStringLiteral("The database file cannot be reached from this computer: the backup was "
                                     "restored to %1. Ask your server's administrator to put it in place of %2.")
                          .arg(entry, r.database)};

    // Someone may have come in while the restore ran.
    try {
        if (const int others = othersAttached(); others > 0) {
            QFile::remove(newFile);
            return {false, kRestoreOthersAttached.arg(others)};
        }
    } catch (const std::exception&) {
        QFile::remove(newFile);
        return {false, QStringLiteral("The number of users in Quillmar cannot be counted, nothing was restored")};
    }
    const JobPath where = parseJobPath(r.database, GetLocalComputerName());
    const bool exists = QFileInfo::exists(target);
    // This program's own connection goes first: the shutdown then cuts
    // nobody off but a late comer.
    if (live.isTarget && live.closeConnection)
        live.closeConnection();
    if (exists && !StopDatabase(where.server, where.path, r.user, r.protocol, r.password)) {
        QFile::remove(newFile);
        return {false, QStringLiteral("The database could not be shut down, it is unchanged")};
    }
    const QString copy = siblingEntry(target, QStringLiteral("before-restore-") + stamp);
    if (exists && !QFile::rename(target, copy)) {
        StartDatabase(where.server, where.path, r.user, r.protocol, r.password);
        QFile::remove(newFile);
        return {false, QStringLiteral("The database could not be replaced, it is unchanged")};
    }
    if (!QFile::rename(newFile, target)) {
        if (exists)
            QFile::rename(copy, target);
        StartDatabase(where.server, where.path, r.user, r.protocol, r.password);
        return {false, QStringLiteral("The database could not be replaced, it is unchanged")};
    }
    if (exists) {
        if (r.keepCopy) {
            const JobPath old = parseJobPath(copy, GetLocalComputerName());
            StartDatabase(old.server, old.path, r.user, r.protocol, r.password);
        } else {
            QFile::remove(copy);
        }
    }
    QString text = QStringLiteral("The restore has completed successfully");
    if (exists && r.keepCopy)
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

} // namespace qm::maint
