#pragma once
// The compressed backup of the shared home folder: every file of the folder
// except database files (a copy of a database in use is no copy) and the
// zip's own temporary folder, with a fresh backup of the database made by
// the database server in their place (the archive database's too, when the
// backup makes one beside it). The zip is written under a new name in the
// destination (the writable CD's folder), readable by its owner only, and
// replaces the previous zip of that name only once it is whole.
#include "maintenance/backup_jobs.h"

#include <QDate>

#include <functional>

namespace qm::maint {

// What the compression reports while it runs (the window's ZipMasterProgress).
struct ZipEvents {
    std::function<void(qint64 total)> totalSize;
    std::function<void(const QString& name, qint64 size)> fileBegins;
    std::function<void(qint64 bytes)> progress;
};

// "Quillmar-yyyyMMdd.zip" of the day.
QString homeZipName(const QDate& day);
// The name the database's fresh backup has inside the zip.
inline const QString kZipBackupName = QStringLiteral("QUILLMAR.FBK");

// Files with these suffixes are stored as they are: compressing them gains nothing.
bool storedWithoutCompression(const QString& fileName);

// Zips `home` into `destination`, working in `tempFolder`; `backup` writes
// the fresh database backup to the file it is given, and may write more
// backups beside it: every file it leaves in that folder goes into the zip.
// With `serverWrites` the backups are written by a database server of this
// computer under its own account: the work folder is then shared with the
// group of `tempFolder` (the server's folder dbSQLBackup), which the server
// can write, rather than private to this program's user.
JobOutcome zipHomeFolder(const QString& home, const QString& tempFolder, const QString& destination, const QDate& day,
                         const std::function<JobOutcome(const QString& backupFile)>& backup,
                         const ZipEvents& events = {}, bool serverWrites = false);

} // namespace qm::maint
