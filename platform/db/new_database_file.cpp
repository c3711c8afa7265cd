/*
 * Builds a new database in a private mkdtemp folder beside its final name, then moves it there
 * with a rename that refuses to replace anything. The constructor refuses a taken name, removes
 * folders left by ended runs, and makes and locks its own folder. The caller builds the database
 * at workPath(), detaches, then calls putInPlace(). The destructor removes the folder, and the
 * files in it too unless the database was placed. The flock on the folder tells a later run that
 * the folder is still in use.
 */
#include "platform/db/new_database_file.h"

#include "platform/seams/stop_at_step.h"
#include "platform/security/folder_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::db {

namespace {

// The folder is "." + file name + this tag + six mkdtemp characters, e.g.
// ".office.fdb.creating-XXXXXX"; removeAbandonedFolders looks for the same prefix.
const QString kFolderTag = QStringLiteral(".creating-");

QString systemError(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// Why a new database cannot take `path`: something stands there.
QString nameTaken(const QString& path)
{
    return security::isLink(path)
               ? QStringLiteral("%1 is a symbolic link: no database is made through a link").arg(path)
               : QStringLiteral("The database file already exists: %1").arg(path);
}

// The folder's plain files, then the folder; nothing is followed.
void removeFolder(const QByteArray& folder, int fd)
{
    // Duplicated because closedir closes the descriptor fdopendir took, while `fd` must stay open
    // for unlinkat and for the caller, which closes it.
    const int listing = ::dup(fd);
    if (DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr) {
        while (const dirent* e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            // Flag 0 unlinks files only, so a subfolder stays and the rmdir below then fails.
            if (name != "." && name != "..")
                ::unlinkat(fd, name.constData(), 0);
        }
        ::closedir(d);
    } else if (listing >= 0) {
        ::close(listing);
    }
    ::rmdir(folder.constData());
}

// Folders of earlier runs on the same name whose process has ended: nobody
// holds their lock any more.
void removeAbandonedFolders(const QString& path)
{
    const QFileInfo fi(path);
    const QDir parent = fi.absoluteDir();
    const QString prefix = QLatin1Char('.') + fi.fileName() + kFolderTag;
    for (const QString& name : parent.entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        const QByteArray folder = QFile::encodeName(parent.filePath(name));
        const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // Only a folder of this user whose lock nobody holds is removed; LOCK_NB passes over a
        // folder a running creation still locks instead of waiting for it.
        if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            removeFolder(folder, fd);
        ::close(fd);
    }
}

// Renames without ever replacing what stands at `to`.
int renameNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL or ENOSYS mean the no-replace flag is not supported; any other error, EEXIST
    // included, is returned as it is.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace rename: a new link fails where a
    // name stands, a dangling link too.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

} // namespace

void creationStep(const char* step)
{
    stopAtStep(kCreationStopVariable, step);
}

// A colon at index 2 or later marks a server ("srv:/db/office.fdb" has it at 3); index 1, as in a
// drive letter "C:", or no colon means a local path.
bool isServerPath(const QString& database) { return database.indexOf(QLatin1Char(':')) > 1; }

NewDatabaseFile::NewDatabaseFile(QString path) : m_path(QFileInfo(path).absoluteFilePath())
{
    struct stat st {};
    // lstat rather than stat, so a dangling link at the name counts as taken too.
    if (::lstat(QFile::encodeName(m_path).constData(), &st) == 0) {
        m_error = nameTaken(m_path);
        return;
    }
    removeAbandonedFolders(m_path);
    const QFileInfo fi(m_path);
    QByteArray templ = QFile::encodeName(fi.absoluteDir().filePath(QLatin1Char('.') + fi.fileName() + kFolderTag +
                                                                   QStringLiteral("XXXXXX")));
    if (!::mkdtemp(templ.data())) {
        m_error = QStringLiteral("Cannot make a new database in %1: %2").arg(fi.absolutePath(), systemError(errno));
        return;
    }
    m_folder = QFile::decodeName(templ);
    m_lock = ::open(templ.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    // Without this lock a later run would take the folder for abandoned and remove it mid-work.
    if (m_lock < 0 || ::flock(m_lock, LOCK_EX | LOCK_NB) != 0)
        m_error = QStringLiteral("Cannot make a new database in %1: %2").arg(fi.absolutePath(), systemError(errno));
}

NewDatabaseFile::~NewDatabaseFile()
{
    // Without a lock, or once placed, only rmdir is tried, which removes the folder only when it
    // is empty.
    if (!m_folder.isEmpty() && !m_placed && m_lock >= 0)
        removeFolder(QFile::encodeName(m_folder), m_lock);
    else if (!m_folder.isEmpty())
        ::rmdir(QFile::encodeName(m_folder).constData());
    if (m_lock >= 0)
        ::close(m_lock);
}

QString NewDatabaseFile::workPath() const
{
    return m_folder.isEmpty() ? QString() : QDir(m_folder).filePath(QFileInfo(m_path).fileName());
}

std::optional<QString> NewDatabaseFile::putInPlace()
{
    if (!isValid())
        return m_error;
    const int err = renameNoReplace(QFile::encodeName(workPath()), QFile::encodeName(m_path));
    // Something took the name after the constructor's check; the work file stays in the folder and
    // the destructor removes both.
    if (err == EEXIST)
        return nameTaken(m_path);
    if (err != 0)
        return QStringLiteral("The new database could not be given its name %1: %2").arg(m_path, systemError(err));
    m_placed = true;
    return std::nullopt;
}

} // namespace qm::db
