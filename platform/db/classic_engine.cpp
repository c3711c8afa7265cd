#include "platform/db/classic_engine.h"
#include "platform/db/firebird.h"

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace qm::db {

QString systemFirebirdRoot()
{
    const QString overridden = qEnvironmentVariable("QUILLMAR_FIREBIRD_SYSTEM_ROOT");
    if (!overridden.isEmpty())
        return overridden;
    QStringList candidates;
    // Beside the client library this program is linked with (no database call is made).
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&isc_attach_database), &info) != 0 && info.dli_fname)
        candidates << QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QStringLiteral("/firebird/3.0");
    candidates << QStringLiteral("/usr/lib/x86_64-linux-gnu/firebird/3.0") << QStringLiteral("/usr/lib/firebird/3.0")
               << QStringLiteral("/opt/firebird");
    for (const QString& c : candidates)
        if (QFileInfo::exists(c + QStringLiteral("/plugins")))
            return c;
    return {};
}

namespace {

bool linkInto(const QString& from, const QString& to, QString* error)
{
    // What stands there already is judged by engineRootProblem().
    if (QFileInfo(to).isSymLink() || QFileInfo::exists(to))
        return true;
    if (!QFile::link(from, to)) {
        if (error)
            *error = QStringLiteral("Cannot link %1 to %2").arg(to, from);
        return false;
    }
    return true;
}

} // namespace

bool makeClassicEngineRoot(const QString& root, QString* error)
{
    const QString system = systemFirebirdRoot();
    if (system.isEmpty()) {
        if (error)
            *error = QStringLiteral("The Firebird folder with plugins, intl and firebird.msg was not found "
                                    "(set QUILLMAR_FIREBIRD_SYSTEM_ROOT)");
        return false;
    }
    // Whatever the umask: nobody else may add to or change the folder the
    // engine loads its configuration and plugins from.
    const QByteArray rootPath = QFile::encodeName(root);
    if (!QDir().mkpath(QFileInfo(root).absolutePath()) ||
        (::mkdir(rootPath.constData(), 0755) != 0 && errno != EEXIST) || !QDir().mkpath(root + QStringLiteral("/lock"))) {
        if (error)
            *error = QStringLiteral("Cannot make the folder %1").arg(root);
        return false;
    }
    struct stat made{};
    if (::lstat(rootPath.constData(), &made) == 0 && S_ISDIR(made.st_mode) && made.st_uid == ::getuid())
        ::chmod(rootPath.constData(), made.st_mode & 0755);
    for (const char* name : {"plugins", "intl", "firebird.msg", "plugins.conf"}) {
        const QString from = system + QLatin1Char('/') + QLatin1String(name);
        if (QFileInfo::exists(from) && !linkInto(from, root + QLatin1Char('/') + QLatin1String(name), error))
            return false;
    }
    // Written aside and renamed: a program starting meanwhile reads the old
    // file or the new one, never a half-written one.
    QSaveFile conf(root + QStringLiteral("/firebird.conf"));
    // Classic: one engine per process, sharing the file through the lock
    // manager. Remote for "host:path" (a server profile), Engine12 for a
    // local path; no Loopback, so a local path never reaches a running server.
    if (!conf.open(QIODevice::WriteOnly) || conf.write("ServerMode = Classic\nProviders = Remote, Engine12\n") < 0 ||
        !conf.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1").arg(conf.fileName());
        return false;
    }
    ::chmod(QFile::encodeName(conf.fileName()).constData(), 0644);
    return true;
}

namespace {

bool trustedOwner(const struct stat& st) { return st.st_uid == ::getuid() || st.st_uid == 0; }

bool othersMayWrite(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// What is wrong with an item of an engine root, empty when nothing: the item
// itself (a link too) and what it names must be owned by this user or root
// and not writable by others, or another user could have the engine load a
// module of theirs as this one.
QString engineRootItemProblem(const QString& path, bool* missing = nullptr)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat item{}, target{};
    if (::lstat(name.constData(), &item) != 0) {
        if (missing)
            *missing = errno == ENOENT;
        return errno == ENOENT ? QString() : QStringLiteral("%1 cannot be read").arg(path);
    }
    if (!trustedOwner(item) || (!S_ISLNK(item.st_mode) && othersMayWrite(item)))
        return QStringLiteral("%1 belongs to another user or can be changed by others").arg(path);
    if (S_ISLNK(item.st_mode) &&
        (::stat(name.constData(), &target) != 0 || !trustedOwner(target) || othersMayWrite(target)))
        return QStringLiteral("%1 leads to a file that belongs to another user or can be changed by others").arg(path);
    return {};
}

} // namespace

QString engineRootProblem(const QString& root)
{
    const QByteArray name = QFile::encodeName(root);
    struct stat folder{};
    if (::lstat(name.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        return QStringLiteral("The engine folder %1 is not a folder").arg(root);
    if (!trustedOwner(folder) || othersMayWrite(folder))
        return QStringLiteral("The engine folder %1 belongs to another user or can be changed by others: the "
                              "programs would load what they put there. Remove it or rename it (it is made afresh "
                              "at the next start), or set FIREBIRD to a folder of your own.")
            .arg(root);
    for (const char* item : {"firebird.conf", "plugins.conf", "plugins", "intl", "firebird.msg"}) {
        const QString problem = engineRootItemProblem(root + QLatin1Char('/') + QLatin1String(item));
        if (!problem.isEmpty())
            return QStringLiteral("The engine folder %1 cannot be used: %2. Remove it (it is made afresh at the next "
                                  "start).")
                .arg(root, problem);
    }
    return {};
}

void useFirebirdRoot(const QString& root)
{
    qputenv("FIREBIRD", QFile::encodeName(root));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(root + QStringLiteral("/lock")));
}

QString officeDataFolder()
{
    const QString set = qEnvironmentVariable("QUILLMAR_DATA_DIR");
    if (!set.isEmpty())
        return set;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quillmar");
}

QString officeEngineRoot() { return officeDataFolder() + QStringLiteral("/engine"); }

namespace {

const char kMarker[] = "quillmar.lock";

// The folder every Firebird program on the machine shares unless told
// otherwise; never used by this system.
bool isMachineWideLockFolder(const QString& folder)
{
    const QString machineWide = QStringLiteral("/tmp/firebird");
    return QDir::cleanPath(folder) == machineWide || QFileInfo(folder).canonicalFilePath() == machineWide;
}

} // namespace

bool isEngineLockFile(const QString& name)
{
    static const QRegularExpression engineFile(QStringLiteral("^fb\\d*_"));
    return engineFile.match(name).hasMatch();
}

namespace {

// A file's identity as /proc/locks and /proc/<pid>/maps write it. stat()
// may name another device than /proc does (a btrfs subvolume's own device),
// so the device is the one /proc gives for a file of the same folder, and
// without it the inode alone decides: a false match only keeps a file.
struct FileId {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned long long inode = 0;
    bool anyDevice = false;
    bool operator==(const FileId& o) const
    {
        return inode == o.inode && (anyDevice || o.anyDevice || (major == o.major && minor == o.minor));
    }
};

struct ProcDevice {
    bool known = false;
    unsigned major = 0;
    unsigned minor = 0;
};

FileId fileIdOf(const struct stat& st, const ProcDevice& device)
{
    return {device.major, device.minor, static_cast<unsigned long long>(st.st_ino), !device.known};
}

// "fe:00" (hex major:minor) and an inode in decimal.
bool parseFileId(const QByteArray& device, const QByteArray& inode, FileId* id)
{
    const QList<QByteArray> parts = device.split(':');
    if (parts.size() != 2)
        return false;
    bool a = false, b = false, c = false;
    id->major = parts[0].toUInt(&a, 16);
    id->minor = parts[1].toUInt(&b, 16);
    id->inode = inode.toULongLong(&c);
    return a && b && c;
}

bool processLives(long pid)
{
    // A process of another pid namespace is shown as 0 or less: taken as live.
    if (pid <= 0)
        return true;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Whether a live process holds a lock on the file. /proc/locks names the
// process that took each lock; a lock inherited by a program the holder
// started (a viewer, an editor) outlives the holder under its dead pid, and
// is no sign of an engine still at work. Without /proc every lock counts.
bool lockedByALiveProcess(const FileId& id)
{
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return true;
    // "1: FLOCK  ADVISORY  READ 24191 fe:00:10953788 0 EOF"; a waiter's
    // line has "->" after the number.
    for (const QByteArray& line : locks.readAll().split('\n')) {
        QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 1 && f[1] == "->")
            f.removeAt(1);
        if (f.size() < 6)
            continue;
        const int at = f[5].lastIndexOf(':');
        FileId lockId;
        if (at < 0 || !parseFileId(f[5].left(at), f[5].mid(at + 1), &lockId) || !(lockId == id))
            continue;
        bool ok = false;
        const long pid = f[4].toLong(&ok);
        if (!ok || processLives(pid))
            return true;
    }
    return false;
}

// The device /proc gives the files of a folder: read from this process's
// own lock on `held`, a file of that folder it has locked.
ProcDevice procDeviceOf(const struct stat& held)
{
    ProcDevice device;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return device;
    const QByteArray self = QByteArray::number(static_cast<qlonglong>(::getpid()));
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() < 6 || f[1] == "->" || f[4] != self)
            continue;
        const int at = f[5].lastIndexOf(':');
        FileId id;
        if (at >= 0 && parseFileId(f[5].left(at), f[5].mid(at + 1), &id) &&
            id.inode == static_cast<unsigned long long>(held.st_ino)) {
            device = {true, id.major, id.minor};
            break;
        }
    }
    return device;
}

// The files some process of this computer maps, as far as /proc shows
// (another user's processes are not readable: their files are locked).
std::vector<FileId> mappedFiles()
{
    std::vector<FileId> mapped;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        bool numeric = false;
        pid.toLong(&numeric);
        if (!numeric)
            continue;
        QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
        if (!maps.open(QIODevice::ReadOnly))
            continue;
        // "7f..-7f.. rw-s 00000000 fe:00 10953789   /path/fb_lock_..."
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const QList<QByteArray> f = line.simplified().split(' ');
            FileId id;
            if (f.size() >= 6 && f[4] != "0" && parseFileId(f[3], f[4], &id))
                mapped.push_back(id);
        }
    }
    return mapped;
}

// Files the engine keeps for the whole folder rather than for one database
// or one service: the lock that orders the making of shared memory, and the
// trace configuration that a live engine's trace file names.
bool isFolderWideEngineFile(const QString& name)
{
    return name == QLatin1String("fb_init") || name.startsWith(QLatin1String("fb_trace_"));
}

// Removes the engine's files in `dir` that no live process uses. The engine
// holds a shared flock on each of its shared-memory files for as long as it
// maps it; a database tool of the same root (isql, gbak, gfix) does so as
// much as our programs, without the marker. A file that cannot be locked
// here is in use unless only dead processes hold it; one that can be locked
// is removed while the lock is held, so an engine opening it meanwhile waits
// and then finds it gone.
QStringList removeUnusedEngineFiles(const QDir& dir, const struct stat& marker)
{
    const ProcDevice device = procDeviceOf(marker);
    struct Candidate {
        QString name;
        int fd = -1;
        FileId id;
        bool inUse = false;
    };
    // An engine takes "fb_init" exclusively before it opens or makes any of
    // its files: held here, the engines that start meanwhile wait until the
    // pass is over and then find only what is left. It is kept (an empty
    // file); only a lock that dead processes left on it lets it go.
    const QByteArray initPath = QFile::encodeName(dir.filePath(QStringLiteral("fb_init")));
    const int initFd = ::open(initPath.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0660);
    bool initHeld = false;
    struct stat initStat{};
    if (initFd >= 0 && ::fstat(initFd, &initStat) == 0 && S_ISREG(initStat.st_mode)) {
        // An engine making its files holds it for a moment; a dead one's lock never goes.
        for (int tries = 0; tries < 100; ++tries) {
            if ((initHeld = ::flock(initFd, LOCK_EX | LOCK_NB) == 0) || !lockedByALiveProcess(fileIdOf(initStat, device)))
                break;
            ::usleep(20000);
        }
    }
    std::vector<Candidate> files;
    std::vector<FileId> mapped;
    bool mapsRead = false;
    bool liveEngine = false;
    for (const QString& name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (!isEngineLockFile(name) || (initHeld && name == QLatin1String("fb_init")))
            continue;
        Candidate c;
        c.name = name;
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        c.fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        struct stat st{};
        if (c.fd < 0 || ::fstat(c.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            // Not ours to judge (another user's, or not a plain file): kept.
            c.inUse = true;
        } else {
            c.id = fileIdOf(st, device);
            if (::flock(c.fd, LOCK_EX | LOCK_NB) != 0)
                c.inUse = lockedByALiveProcess(c.id);
            if (!c.inUse) {
                if (!mapsRead) {
                    mapped = mappedFiles();
                    mapsRead = true;
                }
                c.inUse = std::find(mapped.begin(), mapped.end(), c.id) != mapped.end();
            }
        }
        liveEngine = liveEngine || c.inUse;
        files.push_back(c);
    }
    QStringList removed;
    for (Candidate& c : files) {
        const bool keep = c.inUse || (liveEngine && isFolderWideEngineFile(c.name));
        if (!keep && QFile::remove(dir.filePath(c.name)))
            removed << c.name;
        if (c.fd >= 0)
            ::close(c.fd);
    }
    if (initFd >= 0)
        ::close(initFd);
    return removed;
}

} // namespace

EngineLockFolder::EngineLockFolder(const QString& folder)
{
    if (!QDir().mkpath(folder)) {
        m_error = QStringLiteral("Cannot make the engine's lock folder %1").arg(folder);
        return;
    }
    const QByteArray marker = QFile::encodeName(QDir(folder).filePath(QLatin1String(kMarker)));
    const int fd = ::open(marker.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("Cannot open %1").arg(QFile::decodeName(marker));
        return;
    }
    // Alone on the folder among our programs: what the engine left there
    // belongs to a process that has ended, perhaps killed while it held one
    // of the engine's mutexes, unless a database tool of the same root still
    // uses it. The unused files go before any attach of ours makes new ones.
    struct stat markerStat{};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &markerStat) == 0)
        m_removed = removeUnusedEngineFiles(QDir(folder), markerStat);
    // Converting the exclusive lock lets others in; a process that takes it
    // exclusively in between finds nothing of ours yet.
    int r;
    while ((r = ::flock(fd, LOCK_SH)) != 0 && errno == EINTR) {
    }
    if (r != 0) {
        m_error = QStringLiteral("Cannot lock %1").arg(QFile::decodeName(marker));
        ::close(fd);
        return;
    }
    m_fd = fd;
}

EngineLockFolder::~EngineLockFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool holdEngineLockFolder(const QString& fallback, QString* error)
{
    QString lock = qEnvironmentVariable("FIREBIRD_LOCK");
    if (lock.isEmpty() || isMachineWideLockFolder(lock)) {
        lock = fallback;
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    }
    // Held until the process ends; the kernel lets go of it however it ends.
    static std::vector<std::unique_ptr<EngineLockFolder>> holds;
    auto hold = std::make_unique<EngineLockFolder>(lock);
    if (!hold->held()) {
        if (error)
            *error = hold->error();
        return false;
    }
    holds.push_back(std::move(hold));
    return true;
}

namespace {

// The office's own root: made when missing; what another user planted in a
// folder of ours is put aside and made afresh; a folder that is not ours,
// or that others could swap for one of theirs, is refused.
bool prepareOfficeEngineRoot(const QString& root, QString* error)
{
    const QString data = QFileInfo(root).absolutePath();
    struct stat parent{};
    if (::stat(QFile::encodeName(data).constData(), &parent) == 0 && (parent.st_mode & S_IWOTH) &&
        !(parent.st_mode & S_ISVTX)) {
        if (error)
            *error = QStringLiteral("The data folder %1 can be changed by every user of this computer: any of them "
                                    "could put an engine folder of theirs in place of %2. Make it writable only by "
                                    "the office's users.")
                         .arg(data, root);
        return false;
    }
    struct stat folder{};
    if (::lstat(QFile::encodeName(root).constData(), &folder) == 0) {
        // Ours but left open to the group by a loose umask: closed, and what
        // others may have put in it meanwhile is judged item by item below.
        if (S_ISDIR(folder.st_mode) && folder.st_uid == ::getuid() && othersMayWrite(folder) &&
            ::chmod(QFile::encodeName(root).constData(), folder.st_mode & 07777 & ~(S_IWGRP | S_IWOTH)) == 0)
            folder.st_mode &= ~static_cast<mode_t>(S_IWGRP | S_IWOTH);
        if (!S_ISDIR(folder.st_mode) || !trustedOwner(folder) || othersMayWrite(folder)) {
            if (error)
                *error = engineRootProblem(root);
            return false;
        }
        for (const char* item : {"firebird.conf", "plugins.conf", "plugins", "intl", "firebird.msg"}) {
            const QString path = root + QLatin1Char('/') + QLatin1String(item);
            if (!engineRootItemProblem(path).isEmpty())
                ::unlink(QFile::encodeName(path).constData());
        }
    }
    if (engineRootProblem(root).isEmpty() && QFileInfo::exists(root + QStringLiteral("/firebird.conf")))
        return true;
    if (!makeClassicEngineRoot(root, error))
        return false;
    const QString problem = engineRootProblem(root);
    if (!problem.isEmpty() && error)
        *error = problem;
    return problem.isEmpty();
}

} // namespace

bool startEmbeddedEngine(QString* error)
{
    QString root = qEnvironmentVariable("FIREBIRD");
    if (root.isEmpty()) {
        root = officeEngineRoot();
        if (!prepareOfficeEngineRoot(root, error))
            return false;
        qputenv("FIREBIRD", QFile::encodeName(root));
    } else if (const QString problem = engineRootProblem(root); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    return holdEngineLockFolder(root + QStringLiteral("/lock"), error);
}

void settleEngineSignalHandlers()
{
    // A parameter block of no known version: refused before any provider
    // is tried, so neither a file nor a server is reached.
    const char badVersion[] = {0x7f};
    ISC_STATUS_ARRAY status{};
    isc_db_handle handle = 0;
    isc_attach_database(status, 0, "none.fdb", &handle, sizeof badVersion, badVersion);
    if (handle)
        isc_detach_database(status, &handle);
}

} // namespace qm::db

namespace qm::db {

namespace {

// The machine-wide lock folder is the engine's own default.
QString lockFolderShown(const QString& lockFolder)
{
    const QString folder = lockFolder.isEmpty() ? QStringLiteral("/tmp/firebird") : lockFolder;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(folder).absolutePath()) : canonical;
}

QString rootShown(const QString& root)
{
    return root.isEmpty() ? QStringLiteral("the system's Firebird folder") : root;
}

// "root=...\nlock=...\n": the value of `key`, empty when absent.
QString recordValue(const QByteArray& record, const char* key)
{
    const QByteArray prefix = QByteArray(key) + '=';
    for (const QByteArray& line : record.split('\n'))
        if (line.startsWith(prefix))
            return QString::fromUtf8(line.mid(prefix.size()));
    return {};
}

} // namespace

QString databaseClaimFile(const QString& database)
{
    const QFileInfo file(database);
    QString path = file.canonicalFilePath();
    if (path.isEmpty()) {
        const QString folder = file.absoluteDir().canonicalPath();
        path = (folder.isEmpty() ? file.absolutePath() : folder) + QLatin1Char('/') + file.fileName();
    }
    const QFileInfo real(path);
    return real.absolutePath() + QStringLiteral("/.") + real.fileName() + QStringLiteral(".engine");
}

DatabaseFileClaim::DatabaseFileClaim(const QString& database, const QString& root, const QString& lockFolder)
{
    const QString file = databaseClaimFile(database);
    const QByteArray path = QFile::encodeName(file);
    const QString lock = lockFolderShown(lockFolder);
    const QByteArray record = "root=" + root.toUtf8() + "\nlock=" + lock.toUtf8() + '\n';
    // The record is kept beside the file under its name: a second name of
    // the same file (a hard link) would have a record of its own, and the
    // programs on the two names would not meet.
    struct stat db{};
    if (::stat(QFile::encodeName(database).constData(), &db) == 0 && S_ISREG(db.st_mode) && db.st_nlink > 1) {
        m_refusal = QStringLiteral("The database %1 cannot be opened: the file has %2 names (hard links), and programs "
                                   "that open it by different names would not see each other's locks. Remove the "
                                   "other names so that the file has one.")
                        .arg(database)
                        .arg(db.st_nlink);
        return;
    }
    // A record this program may not use names its owner, so the office
    // knows whose programs to close.
    const auto anotherUsers = [&](uid_t owner, const QString& orWhy) {
        return QStringLiteral("The database %1 cannot be opened: %2, in which the programs on this database record "
                              "their engine root, belongs to another user (uid %3)%4. Close that user's programs on "
                              "this database; if none runs, remove the file.")
            .arg(database, file)
            .arg(owner)
            .arg(orWhy);
    };
    // The last holder removes the file as it lets go (see the destructor):
    // a file opened just before that is gone from the folder once locked,
    // and the claim starts over on the new one.
    for (int attempt = 0;; ++attempt) {
        // Never a link, and never a wait at a FIFO someone put there; only
        // this user may open the record, so nobody else can hold it.
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0) {
            const int why = errno;
            struct stat there{};
            if (why == ELOOP)
                m_refusal = QStringLiteral("The database %1 cannot be opened: %2 is a link, not the file in which "
                                           "the programs on this database record their engine root. Remove the link.")
                                .arg(database, file);
            else if (why == ENOENT)
                return; // no such folder: no database to meet there either
            else if (::lstat(path.constData(), &there) == 0)
                m_refusal = anotherUsers(there.st_uid, QStringLiteral(" or cannot be written"));
            else
                m_refusal = QStringLiteral("The database %1 cannot be opened: this program cannot make %2, in which "
                                           "the programs on this database record their engine root, so it could not "
                                           "tell whether programs of another engine root have the database open. "
                                           "Make the folder %3 writable for the users of the database.")
                                .arg(database, file, QFileInfo(file).absolutePath());
            return;
        }
        struct stat st{};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            m_refusal = QStringLiteral("The database %1 cannot be opened: %2 is not a plain file. Remove it.")
                            .arg(database, file);
            return;
        }
        // Another user's record (one root's may be run by root) is not read:
        // its words could send the office to that user's engine folder.
        if (!trustedOwner(st) || (st.st_mode & 077)) {
            if (st.st_uid == ::getuid()) {
                ::fchmod(fd, 0600); // made by an earlier version, open to all
            } else {
                ::close(fd);
                m_refusal = anotherUsers(st.st_uid, QString());
                return;
            }
        }
        // Alone on the file: our root is the one in use from now on.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            (::ftruncate(fd, 0) != 0 ||
             ::pwrite(fd, record.constData(), static_cast<size_t>(record.size()), 0) != record.size())) {
            ::close(fd);
            m_refusal = QStringLiteral("The database %1 cannot be opened: this program cannot write %2. Make room on "
                                       "the disk or make the file writable.")
                            .arg(database, file);
            return;
        }
        // Converting lets another process take the file exclusively in
        // between and write its own root: what is read under the shared
        // lock decides. Ours hold it exclusively only for a moment.
        int r = -1;
        for (int wait = 0; wait < 200 && (r = ::flock(fd, LOCK_SH | LOCK_NB)) != 0; ++wait)
            ::usleep(50000);
        if (r != 0) {
            ::close(fd);
            m_refusal = QStringLiteral("The database %1 cannot be opened: %2 has been held for 10 seconds by a "
                                       "program that does not let go of it. Close the programs on this database; "
                                       "if none runs, remove the file.")
                            .arg(database, file);
            return;
        }
        struct stat now{};
        if (::lstat(path.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
            ::close(fd);
            if (attempt < 100)
                continue;
            m_refusal = QStringLiteral("Cannot claim %1: it is replaced all the time").arg(file);
            return;
        }
        QByteArray held(4096, '\0');
        const ssize_t n = ::pread(fd, held.data(), static_cast<size_t>(held.size()), 0);
        if (n < 0) {
            ::close(fd);
            m_refusal = QStringLiteral("Cannot read %1").arg(file);
            return;
        }
        held.truncate(static_cast<int>(n));
        const QString theirLock = recordValue(held, "lock");
        if (!theirLock.isEmpty() && theirLock != lock) {
            ::close(fd);
            m_refusal = QStringLiteral("The database %1 is open in programs that use another engine root: %2 (lock "
                                       "folder %3). This program uses %4 (lock folder %5). Programs on two roots "
                                       "would each keep their own locks on one database and could lose postings. "
                                       "Close the programs of the other root first, or start this one with "
                                       "FIREBIRD=%2 and FIREBIRD_LOCK=%3 exported.")
                            .arg(database, rootShown(recordValue(held, "root")), theirLock, rootShown(root), lock);
            return;
        }
        m_fd = fd;
        m_path = path;
        return;
    }
}

DatabaseFileClaim::~DatabaseFileClaim()
{
    if (m_fd < 0)
        return;
    // The last holder takes the file with it, so that nothing is left beside
    // a database that is gone or renamed (a restore's new file). Another
    // holder keeps the shared lock and the file stays.
    struct stat mine{}, there{};
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(m_fd, &mine) == 0 && ::lstat(m_path.constData(), &there) == 0 &&
        mine.st_dev == there.st_dev && mine.st_ino == there.st_ino)
        ::unlink(m_path.constData());
    ::close(m_fd);
}

std::shared_ptr<DatabaseFileClaim> claimDatabaseFile(const QString& database)
{
    // "server:path" and "host/port:path" go to a server, which has one lock
    // manager of its own; "C:..." is not a server.
    if (database.isEmpty() || database.indexOf(QLatin1Char(':')) > 1)
        return nullptr;
    auto claim = std::make_shared<DatabaseFileClaim>(database, qEnvironmentVariable("FIREBIRD"),
                                                     qEnvironmentVariable("FIREBIRD_LOCK"));
    if (!claim->granted())
        throw ClaimRefused(claim->refusal());
    return claim;
}

} // namespace qm::db
