/*
 * Finds and reports what an interrupted restore left beside a database: files carrying the
 * restoring tag, and a shutdown note naming the database files the restore had shut down.
 * noteRestoreShutdown writes the note and returns a ShutdownNote that holds an exclusive flock on
 * it while the writer lives. filesShutDownByCutOffRestore reads a note only when it can take a
 * shared lock, that is, once the writer is gone. bringOnlineAfterCutOffRestore brings those files
 * back online through the service manager and clears the note when every one succeeds. reportFor
 * gathers both kinds for each database and shows one warning through the Prompter.
 */
#include "platform/db/restore_leftovers.h"
#include "platform/security/folder_file.h"

#include "platform/db/services.h"
#include "platform/seams/prompter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm::db {

namespace {

// The part of a file name before its last dot (the whole name without one).
QString stem(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // dot > 0 keeps a name such as ".fdb" whole; "office.fdb" gives "office".
    return dot > 0 ? fileName.left(dot) : fileName;
}

} // namespace

QString siblingEntry(const QString& entry, const QString& tag)
{
    // The name starts after the last '/', '\\' or ':', so a dot in a folder or host part is never
    // taken for the extension's; with none of them it starts at 0.
    const qsizetype nameStart =
        std::max({entry.lastIndexOf(QLatin1Char('/')), entry.lastIndexOf(QLatin1Char('\\')),
                  entry.lastIndexOf(QLatin1Char(':'))}) + 1;
    const qsizetype dot = entry.lastIndexOf(QLatin1Char('.'));
    // With tag "t": "srv:/data/office.fdb" gives "srv:/data/office.t.fdb", while "/data/office"
    // and "/data/.fdb" have no dot past the name start and become "/data/office.t" and
    // "/data/.fdb.t".
    if (dot <= nameStart)
        return entry + QLatin1Char('.') + tag;
    return entry.left(dot) + QLatin1Char('.') + tag + entry.mid(dot);
}

QString restoringEntry(const QString& database, int n)
{
    // n of 1 or less gives the plain tag; n = 3 appends ".3" to it, as in "office.<tag>.3.fdb".
    return siblingEntry(database, n <= 1 ? kRestoringTag : kRestoringTag + QLatin1Char('.') + QString::number(n));
}

QStringList leftOverRestores(const QString& databaseFile)
{
    if (databaseFile.isEmpty())
        return {};
    const QFileInfo db(databaseFile);
    const QDir folder = db.absoluteDir();
    if (!folder.exists())
        return {};
    QStringList found;
    // "<name>.restoring.<ext>", "<name>.restoring.<n>.<ext>" or, without an
    // extension, "<name>.restoring" itself.
    const QString prefix = stem(db.fileName()) + QLatin1Char('.') + kRestoringTag;
    // Only a restore's own file is one: a plain file of this user, root or
    // the database's owner (a server's restore), not one another user of a
    // shared folder put there.
    struct stat st {};
    const bool dbThere = ::stat(QFile::encodeName(databaseFile).constData(), &st) == 0;
    // With the database file missing, the effective user stands in as its owner, so only this
    // user's and root's files count.
    const uid_t dbOwner = dbThere ? st.st_uid : ::geteuid();
    auto ours = [&](const QString& path) {
        struct stat f {};
        return ::lstat(QFile::encodeName(path).constData(), &f) == 0 && S_ISREG(f.st_mode) &&
               (f.st_uid == ::geteuid() || f.st_uid == 0 || f.st_uid == dbOwner);
    };
    // Oldest first; the match ignores case, and the exact prefix catches the "<stem>.<tag>" file
    // of a database without an extension.
    for (const QFileInfo& f : folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Time | QDir::Reversed))
        if ((f.fileName().compare(prefix, Qt::CaseInsensitive) == 0 ||
             f.fileName().startsWith(prefix + QLatin1Char('.'), Qt::CaseInsensitive)) &&
            ours(f.absoluteFilePath()))
            found << f.absoluteFilePath();
    return found;
}

QString leftOverRestoresText(const QStringList& files)
{
    // %3 appears three times, and each occurrence takes the singular or plural pronoun from the
    // file count.
    return QStringLiteral("A restore that did not finish left %1 beside the database:\n%2\n"
                          "The database itself was not replaced. Keep %3 until you have checked what %4, "
                          "then move %3 away or delete %3 yourself; Quillmar never deletes %3.")
        .arg(files.size() == 1 ? QStringLiteral("this file") : QStringLiteral("these files"),
             files.join(QLatin1Char('\n')), files.size() == 1 ? QStringLiteral("it") : QStringLiteral("them"),
             files.size() == 1 ? QStringLiteral("it holds") : QStringLiteral("they hold"));
}

QString restoreShutdownNote(const QString& databaseFile) { return databaseFile + QStringLiteral(".restore-shutdown"); }

namespace {

// A note is a few lines: anything larger is not one this system wrote.
constexpr qint64 kNoteLimit = 64 * 1024;

// Whether `file` is the database itself or one of the dated copies a
// restore keeps beside it.
bool namesOnlyItsDatabase(const QString& databaseFile, const QString& file)
{
    if (file == databaseFile)
        return true;
    const QFileInfo db(databaseFile), named(file);
    const QString copies = stem(db.fileName()) + QStringLiteral(".before-restore-");
    // A copy must lie in the database's own folder and start with "<stem>.before-restore-"; any
    // other line of the note is dropped.
    return named.absolutePath() == db.absolutePath() && named.fileName().startsWith(copies) &&
           !named.fileName().contains(QLatin1Char('/'));
}

} // namespace

ShutdownNote::~ShutdownNote()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void ShutdownNote::clear()
{
    // The note file is removed before the lock on it is let go.
    clearRestoreShutdownNote(m_database);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::unique_ptr<ShutdownNote> noteRestoreShutdown(const QString& databaseFile, const QStringList& files,
                                                  QString* error)
{
    const QByteArray name = QFile::encodeName(restoreShutdownNote(databaseFile));
    // A note of an earlier restore, settled at a start since, may remain; a
    // link in its place is never written through.
    struct stat st {};
    // A regular note left from before is unlinked so a new one can be created; anything else at
    // the name, a link included, is not unlinked.
    if (::lstat(name.constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(name.constData());
    // First line: the writer's host name and process id; then one file per line. The reader drops
    // the first line.
    const QByteArray text = (QStringLiteral("%1 %2\n").arg(QSysInfo::machineHostName()).arg(::getpid()) +
                             files.join(QLatin1Char('\n')) + QLatin1Char('\n'))
                                .toUtf8();
    if (const auto failed = security::createNewFile(restoreShutdownNote(databaseFile), text)) {
        if (error)
            *error = *failed;
        return nullptr;
    }
    // Held while the writer lives: a start that can take the lock knows the
    // writer is gone, whatever became of its process id.
    const int fd = security::openTrustedFile(restoreShutdownNote(databaseFile), kNoteLimit);
    // A note nobody holds would be read at the next start as cut off, so a note that cannot be
    // locked is removed at once.
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (fd >= 0)
            ::close(fd);
        clearRestoreShutdownNote(databaseFile);
        if (error)
            *error = QStringLiteral("the note could not be held");
        return nullptr;
    }
    // The ShutdownNote now owns the descriptor and closes it when cleared or destroyed.
    return std::make_unique<ShutdownNote>(databaseFile, fd);
}

void clearRestoreShutdownNote(const QString& databaseFile)
{
    security::removeFileDurably(restoreShutdownNote(databaseFile));
}

QStringList filesShutDownByCutOffRestore(const QString& databaseFile)
{
    if (databaseFile.isEmpty())
        return {};
    const int fd = security::openTrustedFile(restoreShutdownNote(databaseFile), kNoteLimit);
    if (fd < 0)
        return {};
    // The writer still holds it: it is not cut off.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return {};
    }
    QByteArray bytes;
    char chunk[4096];
    // A chunk that would take the text past kNoteLimit ends the read and is not kept.
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0 && bytes.size() + n <= kNoteLimit;)
        bytes.append(chunk, n);
    ::close(fd);
    QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst(); // who wrote it
    // The database itself always comes first, even when the note names nothing else; duplicates
    // are skipped.
    QStringList files{databaseFile};
    for (const QString& file : lines)
        if (namesOnlyItsDatabase(databaseFile, file) && !files.contains(file))
            files << file;
    return files;
}

QString bringOnlineAfterCutOffRestore(const QString& databaseFile, const QString& server, const QString& user,
                                      const QString& password)
{
    const QStringList files = filesShutDownByCutOffRestore(databaseFile);
    if (files.isEmpty())
        return {};
    QStringList online;
    QStringList failed;
    for (const QString& file : files) {
        // A file no longer there counts neither as online nor as failed.
        if (!QFileInfo(file).isFile())
            continue;
        try {
            ServiceTarget target;
            target.server = server;
            target.user = user;
            target.password = password;
            ServiceManager(target).bringOnlineIfShutDown(file);
            online << file;
        } catch (const std::exception& e) {
            failed << QStringLiteral("%1 (%2)").arg(file, errorText(e));
        }
    }
    // Kept when any file failed, so the next start tries again.
    if (failed.isEmpty())
        clearRestoreShutdownNote(databaseFile);
    // Returned whenever the note named files, even when every one was skipped as missing.
    QString text = QStringLiteral("A restore or Check/Fix that did not finish had shut the database %1 down.")
                       .arg(databaseFile);
    if (!online.isEmpty())
        text += QStringLiteral(" It was brought back online: %1.").arg(online.join(QStringLiteral(", ")));
    if (!failed.isEmpty())
        text += QStringLiteral(" It could not be brought online: %1. Ask everybody to leave Quillmar and run the "
                               "Database Utility's Check/Fix, or restart the database server, then start again.")
                    .arg(failed.join(QStringLiteral(", ")));
    return text;
}

namespace {

void reportFor(const QStringList& databaseFiles, const std::function<void()>& beforeWarning, const QString& server,
               const QString& user, const QString& password)
{
    QStringList files;
    QStringList shutDown;
    for (const QString& db : databaseFiles) {
        if (db.isEmpty())
            continue;
        if (const QString t = bringOnlineAfterCutOffRestore(db, server, user, password); !t.isEmpty())
            shutDown << t;
        for (const QString& f : leftOverRestores(db))
            if (!files.contains(f))
                files << f;
    }
    // Nothing found: no warning, and beforeWarning is not called.
    if (files.isEmpty() && shutDown.isEmpty())
        return;
    if (beforeWarning)
        beforeWarning();
    QStringList text = shutDown;
    if (!files.isEmpty())
        text << leftOverRestoresText(files);
    Prompter::instance().warning(text.join(QStringLiteral("\n\n")));
}

} // namespace

void reportLeftOverRestores(const QStringList& databaseFiles, const std::function<void()>& beforeWarning)
{
    // Local files: no server, SYSDBA, no password.
    reportFor(databaseFiles, beforeWarning, {}, QStringLiteral("SYSDBA"), {});
}

void reportLeftOverRestores(ServerProtocolKind protocol, const QString& server, const QStringList& databasePaths,
                            const std::function<void()>& beforeWarning, const QString& user, const QString& password)
{
    QStringList files;
    for (const QString& path : databasePaths)
        if (!path.isEmpty())
            files << reachablePath(protocol, server, path);
    // A server's files are brought online through the server that holds them.
    reportFor(files, beforeWarning, protocol == ServerProtocolKind::Local ? QString() : server, user, password);
}

} // namespace qm::db
