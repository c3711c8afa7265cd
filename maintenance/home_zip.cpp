/*
 * Builds the day's zip of the home folder. First it checks the home and destination folders. It
 * then has the caller's backup write into a work folder of this run's own. It gathers that
 * folder's files and every non-database file under home, and reports the total and then each file
 * through the ZipEvents callbacks. The zip goes to a fresh name beside its final one and is
 * renamed over that name only after libzip has closed it without error. Any earlier failure
 * discards the archive and deletes the partial file. Folders are compared by canonical path, so
 * links and relative spellings still match.
 */
#include "maintenance/home_zip.h"

#include "maintenance/backup_jobs.h"
#include "platform/office/work_folder.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace qm::maint {

namespace {

// Compared with the lower-cased suffix, so "DATA.GDB" is left out just like "data.gdb". The fresh
// backup made by the callback takes the place of these files in the zip.
const QStringList kDatabaseSuffixes = {QStringLiteral("gdb"), QStringLiteral("fdb"), QStringLiteral("ib")};
const QStringList kStoredSuffixes = {QStringLiteral("gif"), QStringLiteral("png"), QStringLiteral("z"),
                                     QStringLiteral("zip"), QStringLiteral("zoo"), QStringLiteral("arc"),
                                     QStringLiteral("lzh"), QStringLiteral("arj"), QStringLiteral("taz"),
                                     QStringLiteral("tgz"), QStringLiteral("lha")};

// True when path is the folder itself or lies under it. The added slash keeps "/srv/q2/a" from
// counting as inside "/srv/q". An empty folder matches nothing.
bool inside(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + QLatin1Char('/')));
}

// canonicalFilePath resolves links and "..", but it is empty for a path that does not exist. The
// absolute path is used then, so such a path still compares.
QString canonical(const QString& path)
{
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? QFileInfo(path).absoluteFilePath() : c;
}

// One zip member: file is the path read from disk, name is the member's name inside the zip, and
// size is the byte count fed to the total and to the progress events.
struct Entry {
    QString file;
    QString name;
    qint64 size;
};

} // namespace

// The yyyyMMdd date puts the year first with zero-padded month and day, so the zips of different
// days sort by day. A second zip on the same day gets the same name and replaces the first one.
QString homeZipName(const QDate& day)
{
    return QStringLiteral("Quillmar-") + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".zip");
}

// Only the text after the last dot counts, compared case-folded. "Photo.PNG" is stored as it is,
// while "photo.png.bak" is compressed.
bool storedWithoutCompression(const QString& fileName)
{
    return kStoredSuffixes.contains(QFileInfo(fileName).suffix().toLower());
}

JobOutcome zipHomeFolder(const QString& home, const QString& tempFolder, const QString& destination, const QDate& day,
                         const std::function<JobOutcome(const QString& backupFile)>& backup, const ZipEvents& events,
                         bool serverWrites)
{
    // Canonical, so that the skip tests against the canonical temp and destination roots work, and
    // so that member names carry no link parts.
    const QString homeRoot = canonical(home);
    if (!QFileInfo(homeRoot).isDir())
        return {false, QStringLiteral("The Quillmar directory %1 does not exist").arg(home)};
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(destination))
        return {false, QStringLiteral("The CD drive %1 cannot be written to").arg(destination)};
    // The backups wait for the zip in a fresh folder of this run's own,
    // readable by its owner only: the temporary folder may be shared, and
    // nothing that stands in it (another user's link) is ever touched.
    QDir().mkpath(tempFolder);
    // It goes, with everything in it, however the zip ends.
    const office::WorkFolder folder(tempFolder);
    if (!folder.isValid())
        return {false, QStringLiteral("The temporary directory %1 cannot be written to").arg(tempFolder)};
    // With serverWrites, the work folder keeps its owner (uid -1), takes the group of tempFolder
    // and gets mode 0770, so the server's account in that group can write the backup. If the stat,
    // the chown or the chmod fails, the run stops before any backup is made.
    if (serverWrites) {
        struct stat st {};
        const QByteArray path = QFile::encodeName(folder.path());
        if (::stat(QFile::encodeName(tempFolder).constData(), &st) != 0 ||
            ::chown(path.constData(), static_cast<uid_t>(-1), st.st_gid) != 0 || ::chmod(path.constData(), 0770) != 0)
            return {false, QStringLiteral("The folder %1 cannot be shared with the database server's account")
                               .arg(folder.path())};
    }
    // These roots are taken only now, after the work folder exists, so the canonical temp root
    // resolves to a real folder.
    const QDir work(folder.path());
    const QString tempRoot = canonical(tempFolder);
    const QString destinationRoot = canonical(destination);

    const QString backupFile = work.filePath(kZipBackupName);
    const JobOutcome saved = backup(backupFile);
    // Both a reported success and the file's presence are needed. A backup that claims success
    // without writing the file still stops the zip.
    if (!saved.ok || !QFileInfo::exists(backupFile))
        return {false, QStringLiteral("The database backup for the zip failed, nothing was written: ") + saved.text};

    // The work folder's files come first, sorted by name, at the zip's top level. Every extra
    // backup the callback left beside the main one is picked up this way.
    std::vector<Entry> entries;
    for (const QFileInfo& f : work.entryInfoList(QDir::Files, QDir::Name))
        entries.push_back({f.absoluteFilePath(), f.fileName(), f.size()});
    // Hidden files are included. Links are not listed, and the iterator is not asked to follow
    // them into linked folders.
    QDirIterator it(homeRoot, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        const QString path = canonical(file);
        // If the temp or destination folder lies inside home, its files are skipped, so neither
        // the work folder's backups nor earlier zips end up under "Quillmar/".
        if (inside(path, tempRoot) || inside(path, destinationRoot) ||
            kDatabaseSuffixes.contains(QFileInfo(file).suffix().toLower()))
            continue;
        // The name is relative to the canonical home; for example, home/docs/a.txt becomes
        // "Quillmar/docs/a.txt". The data is read from the path the iterator gave.
        entries.push_back({file, QStringLiteral("Quillmar/") + QDir(homeRoot).relativeFilePath(path),
                           QFileInfo(file).size()});
    }
    // The total is summed before any member is added, so totalSize comes before the first
    // fileBegins.
    qint64 total = 0;
    for (const Entry& e : entries)
        total += e.size;
    if (events.totalSize)
        events.totalSize(total);

    const QString finalPath = QDir(destination).filePath(homeZipName(day));
    // The destination may be shared: the zip is written under a name fresh
    // for this run, so nothing another user put at a fixed name stops it or
    // is removed or written through. Made first, readable by its owner only:
    // the zip library keeps the mode of the file it replaces.
    const QDateTime started = QDateTime::currentDateTime();
    const QString newPath = freshNewEntry(finalPath);
    if (!createPrivateFile(newPath))
        return {false, QStringLiteral("The zip %1 cannot be written").arg(newPath)};
    int error = 0;
    // ZIP_TRUNCATE makes libzip treat the empty file just created as a new archive instead of
    // reading it as an existing one.
    zip_t* za = zip_open(QFile::encodeName(newPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!za)
        return {false, QStringLiteral("The zip %1 cannot be written").arg(newPath)};
    // Used for every failure after zip_open. It drops the archive without writing it, removes the
    // partial file and returns the failed outcome.
    auto fail = [&](const QString& text) {
        zip_discard(za);
        QFile::remove(newPath);
        return JobOutcome{false, text};
    };
    for (const Entry& e : entries) {
        if (events.fileBegins)
            events.fileBegins(e.name, e.size);
        // Offset 0 and length -1 take the whole file. libzip reads the data when zip_close writes
        // the archive, so a file that becomes unreadable after this point fails there.
        zip_source_t* src = zip_source_file(za, QFile::encodeName(e.file).constData(), 0, -1);
        if (!src)
            return fail(QStringLiteral("%1 cannot be read").arg(e.file));
        const zip_int64_t index = zip_file_add(za, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        // A source that zip_file_add rejects stays owned by the caller, so it is freed here before
        // failing.
        if (index < 0) {
            zip_source_free(src);
            return fail(QStringLiteral("%1 cannot be added to the zip").arg(e.file));
        }
        // Level 9 asks deflate for its strongest compression.
        if (storedWithoutCompression(e.name))
            zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        else
            zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
        // Progress counts files as they are queued. Their bytes are read and compressed later,
        // inside zip_close.
        if (events.progress)
            events.progress(e.size);
    }
    // zip_strerror is read before fail discards the archive, because the message belongs to the
    // archive handle.
    if (zip_close(za) != 0) {
        const QString text = QString::fromUtf8(zip_strerror(za));
        return fail(QStringLiteral("The zip could not be written: ") + text);
    }
    QFile::setPermissions(newPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Both paths lie in the destination folder, so the rename replaces finalPath in one step. When
    // it fails, the finished zip stays at newPath, which the message names.
    if (std::rename(QFile::encodeName(newPath).constData(), QFile::encodeName(finalPath).constData()) != 0)
        return {false, QStringLiteral("The zip was written to %1 but could not replace %2").arg(newPath, finalPath)};
    // Runs only after the rename has succeeded. It is given the time taken before this run's fresh
    // name was made.
    removeLeftNewFiles(finalPath, started);
    // The count includes the work folder's backup files as well as the home folder's files.
    return {true, QStringLiteral("%1 files of the Quillmar directory have been compressed and copied to %2")
                      .arg(entries.size())
                      .arg(finalPath)};
}

} // namespace qm::maint
