/*
 * Writes files into folders other users can write to without writing through a link at the name,
 * and reads back files only when they pass ownership and permission checks. A FolderFile is driven
 * as open(), then write() any number of times, then commit(), and fail() records the error text
 * with the file's name. Replace writes to a hidden random name beside the target, which
 * putFileInPlace renames over it. CreateNew relies on O_EXCL, and Append relies on O_NOFOLLOW plus
 * a plain-file check. Unless commit() succeeds, the destructor unlinks a file that open() created,
 * and writeWhole and copyIntoFile run the sequence for one-call uses.
 */
#include "platform/security/folder_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::security {

namespace {

// The POSIX calls below take the local 8-bit form of the name.
QByteArray encoded(const QString& path) { return QFile::encodeName(path); }

// 0666 is narrowed by the process umask when the file is made; an existing file opened for Append
// keeps its permissions.
mode_t modeOf(FileAccess access) { return access == FileAccess::OwnerOnly ? 0600 : 0666; }

// A name beside `path` that nobody has yet, hidden from the folder's listings.
QString besideName(const QString& path)
{
    // The name is the file name after a dot, then a dot and eight characters from 36, so "out.csv"
    // gets ".out.csv." plus a tag in the same folder. open() retries with a fresh tag when one is
    // taken.
    const QFileInfo fi(path);
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString tag;
    for (int i = 0; i < 8; ++i)
        tag += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(36)]);
    return fi.dir().filePath(QLatin1Char('.') + fi.fileName() + QLatin1Char('.') + tag);
}

// Flushes a folder's entries (a rename or removal in it) to the disk.
bool syncFolderOf(const QString& path)
{
    // The folder itself is opened read-only, because fsync on a directory descriptor is what
    // flushes its entries.
    const int fd = ::open(encoded(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

int openTrustedFile(const QString& path, qint64 maxSize)
{
    // O_NOFOLLOW fails the open when the final name is a link, and O_NONBLOCK keeps a FIFO at the
    // name from blocking the open.
    const int fd = ::open(encoded(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    // The checks run on the opened descriptor rather than the name, so they judge the very file
    // that will be read; a root-owned file is also accepted.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_uid != ::geteuid() && st.st_uid != 0) ||
        (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 || st.st_size > maxSize) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<QByteArray> readTrustedFile(const QString& path, qint64 maxSize)
{
    const int fd = openTrustedFile(path, maxSize);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // n == 0 is end of file. A read error, or bytes beyond maxSize because the file grew since
        // fstat, yields nothing. With maxSize 5000, 4096 bytes followed by a read of 1000 gives
        // 5096, which is refused.
        if (n <= 0 || bytes.size() + n > maxSize) {
            ::close(fd);
            if (n == 0)
                return bytes;
            return std::nullopt;
        }
        bytes.append(chunk, n);
    }
}

bool putFileInPlace(const QString& from, const QString& to, QString* error)
{
    auto fail = [&](int err) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(err));
        return false;
    };
    // `from` is opened only to fsync its bytes, so they are on disk before the rename can make
    // them visible under `to`.
    const int fd = ::open(encoded(from).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(EINVAL);
    }
    const bool synced = ::fsync(fd) == 0;
    // errno is saved before close(), which may overwrite it.
    const int syncError = errno;
    ::close(fd);
    if (!synced)
        return fail(syncError);
    // rename() replaces whatever stands at the name, a link too, and never
    // writes through it.
    if (std::rename(encoded(from).constData(), encoded(to).constData()) != 0)
        return fail(errno);
    // The rename itself lasts once the folder is flushed; it has taken
    // place either way, so a failure here is not the swap's.
    syncFolderOf(to);
    return true;
}

bool removeFileDurably(const QString& path)
{
    // unlink removes the name itself, a link included, never its target.
    if (::unlink(encoded(path).constData()) != 0)
        return false;
    syncFolderOf(path);
    return true;
}

bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(encoded(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

FolderFile::FolderFile(QString path, Mode mode, FileAccess access)
    : m_path(std::move(path)), m_mode(mode), m_access(access)
{
}

// m_written is set only by a successful open() in CreateNew or Replace, so an uncommitted new file
// or temporary is removed; in Append nothing is unlinked.
FolderFile::~FolderFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed && !m_written.isEmpty() && m_mode != Mode::Append)
        ::unlink(encoded(m_written).constData());
}

bool FolderFile::fail(const QString& what, int err)
{
    // Failures caused by a link at the name, such as O_NOFOLLOW's error, are reported as a link
    // rather than as the bare errno text.
    if (isLink(what))
        m_error = QStringLiteral("Could not write %1: a link stands at that name, and it is not followed").arg(what);
    else
        m_error = QStringLiteral("Could not write %1: %2").arg(what, QString::fromLocal8Bit(std::strerror(err)));
    return false;
}

bool FolderFile::open()
{
    // O_NONBLOCK keeps open() from waiting on a FIFO that stands at the name.
    const int common = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
    if (m_mode == Mode::Append) {
        m_fd = ::open(encoded(m_path).constData(), common | O_APPEND | O_CREAT, modeOf(m_access));
        if (m_fd < 0)
            return fail(m_path, errno);
        struct stat st {};
        // Anything but a plain file is refused even after a successful open, for example a device
        // at the name.
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(m_fd);
            m_fd = -1;
            m_error = QStringLiteral("Could not write %1: it is not a plain file").arg(m_path);
            return false;
        }
        return true;
    }
    // Replace retries up to 20 times, with a new beside name on each EEXIST. CreateNew tries
    // m_path exactly once, since O_EXCL fails on any existing entry, a dangling link included.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const QString name = m_mode == Mode::CreateNew ? m_path : besideName(m_path);
        m_fd = ::open(encoded(name).constData(), common | O_CREAT | O_EXCL, modeOf(m_access));
        if (m_fd >= 0) {
            m_written = name;
            return true;
        }
        if (errno != EEXIST || m_mode == Mode::CreateNew)
            break;
    }
    // An existing link is left to fail(), which words it as a link; any other existing entry gets
    // the "already exists" message.
    if (m_mode == Mode::CreateNew && errno == EEXIST && !isLink(m_path)) {
        m_error = QStringLiteral("Could not write %1: a file of that name already exists").arg(m_path);
        return false;
    }
    // Also reached when all 20 beside names were taken, reporting EEXIST under m_path.
    return fail(m_path, errno);
}

bool FolderFile::write(const QByteArray& bytes)
{
    // Calling before a successful open() reports EBADF, unless open() already left its own error,
    // which is kept.
    if (m_fd < 0)
        return m_error.isEmpty() ? fail(m_path, EBADF) : false;
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    // write() may take fewer bytes than asked, so the loop advances by n until all are written,
    // and retries when a signal interrupts.
    while (left > 0) {
        const ssize_t n = ::write(m_fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(m_path, errno);
        }
        p += n;
        left -= n;
    }
    return true;
}

bool FolderFile::commit()
{
    if (m_fd < 0)
        return m_error.isEmpty() ? fail(m_path, EBADF) : false;
    // Both results are captured before either is judged. m_fd is cleared in every case so the
    // destructor never closes it twice.
    const bool synced = ::fsync(m_fd) == 0;
    const int syncError = errno;
    const bool closed = ::close(m_fd) == 0;
    const int closeError = errno;
    m_fd = -1;
    if (!synced)
        return fail(m_path, syncError);
    if (!closed)
        return fail(m_path, closeError);
    // If the rename fails, m_committed stays false and the destructor unlinks the temporary.
    if (m_mode == Mode::Replace) {
        QString error;
        if (!putFileInPlace(m_written, m_path, &error)) {
            m_error = QStringLiteral("Could not write %1: %2").arg(m_path, error);
            return false;
        }
    } else if (m_mode == Mode::CreateNew) {
        // Append needs no folder flush, since no name is created or changed there beyond the first
        // open.
        syncFolderOf(m_path); // the new name lasts once its folder is flushed
    }
    // Set only after every step has succeeded; this is what keeps the destructor from removing the
    // file.
    m_committed = true;
    return true;
}

namespace {

std::optional<QString> writeWhole(const QString& path, FolderFile::Mode mode, const QByteArray& bytes,
                                  FileAccess access)
{
    FolderFile f(path, mode, access);
    // The && chain stops at the first failing step, and the error is copied out before the
    // destructor's clean-up runs.
    if (f.open() && f.write(bytes) && f.commit())
        return std::nullopt;
    return f.error();
}

} // namespace

std::optional<QString> createNewFile(const QString& path, const QByteArray& bytes, FileAccess access)
{
    return writeWhole(path, FolderFile::Mode::CreateNew, bytes, access);
}

std::optional<QString> appendToFile(const QString& path, const QByteArray& bytes, FileAccess access)
{
    return writeWhole(path, FolderFile::Mode::Append, bytes, access);
}

std::optional<QString> writeFileInPlace(const QString& path, const QByteArray& bytes, FileAccess access)
{
    return writeWhole(path, FolderFile::Mode::Replace, bytes, access);
}

std::optional<QString> copyIntoFile(const QString& source, const QString& destination, FolderFile::Mode mode,
                                    FileAccess access)
{
    // The source is read through QFile, while only the destination goes through FolderFile's
    // checks.
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(source, in.errorString());
    FolderFile out(destination, mode, access);
    if (!out.open())
        return out.error();
    QByteArray chunk;
    // The source is read in 1 MiB chunks. An empty read means either end of file or a read error,
    // which in.error() tells apart after the loop.
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (!out.write(chunk))
            return out.error();
    if (in.error() != QFileDevice::NoError)
        return QStringLiteral("%1: %2").arg(source, in.errorString());
    // Every early return leaves `out` uncommitted, so in CreateNew and Replace its destructor
    // removes the partial file.
    if (!out.commit())
        return out.error();
    return std::nullopt;
}

} // namespace qm::security
