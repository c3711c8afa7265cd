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
    if (!QDir().mkpath(root + QStringLiteral("/lock"))) {
        if (error)
            *error = QStringLiteral("Cannot make the folder %1").arg(root);
        return false;
    }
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
    return true;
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

// A file's identity as /proc/locks and /proc/<pid>/maps write it.
struct FileId {
    unsigned major = 0;
    unsigned minor = 0;
    unsigned long long inode = 0;
    bool operator==(const FileId&) const = default;
};

FileId fileIdOf(const struct stat& st)
{
    return {static_cast<unsigned>(major(st.st_dev)), static_cast<unsigned>(minor(st.st_dev)),
            static_cast<unsigned long long>(st.st_ino)};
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
QStringList removeUnusedEngineFiles(const QDir& dir)
{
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
            if ((initHeld = ::flock(initFd, LOCK_EX | LOCK_NB) == 0) || !lockedByALiveProcess(fileIdOf(initStat)))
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
            c.id = fileIdOf(st);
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
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        m_removed = removeUnusedEngineFiles(QDir(folder));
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

bool startEmbeddedEngine(QString* error)
{
    QString root = qEnvironmentVariable("FIREBIRD");
    if (root.isEmpty()) {
        root = officeEngineRoot();
        if (!QFileInfo::exists(root + QStringLiteral("/firebird.conf")) && !makeClassicEngineRoot(root, error))
            return false;
        qputenv("FIREBIRD", QFile::encodeName(root));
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
    // The last holder removes the file as it lets go (see the destructor):
    // a file opened just before that is gone from the folder once locked,
    // and the claim starts over on the new one.
    for (int attempt = 0;; ++attempt) {
        bool writable = true;
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != ELOOP) {
            writable = false;
            fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (fd < 0) {
            if (errno == ELOOP)
                m_refusal = QStringLiteral("The database %1 cannot be opened: %2 is a link, not the file in which "
                                           "the programs on this database record their engine root. Remove the link.")
                                .arg(database, file);
            // Otherwise a folder no one here can write: no program of ours
            // records anything there, so there is nothing to meet.
            return;
        }
        struct stat st{};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            m_refusal = QStringLiteral("The database %1 cannot be opened: %2 is not a plain file. Remove it.")
                            .arg(database, file);
            return;
        }
        // Alone on the file: our root is the one in use from now on.
        bool recorded = true;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            recorded = writable && ::ftruncate(fd, 0) == 0 &&
                       ::pwrite(fd, record.constData(), static_cast<size_t>(record.size()), 0) == record.size();
        // Converting lets another process take the file exclusively in
        // between and write its own root: what is read under the shared
        // lock decides.
        int r;
        while ((r = ::flock(fd, LOCK_SH)) != 0 && errno == EINTR) {
        }
        struct stat now{};
        if (r == 0 && (::lstat(path.constData(), &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino)) {
            ::close(fd);
            if (attempt < 100)
                continue;
            m_refusal = QStringLiteral("Cannot claim %1: it is replaced all the time").arg(file);
            return;
        }
        QByteArray held(4096, '\0');
        const ssize_t n = r == 0 ? ::pread(fd, held.data(), static_cast<size_t>(held.size()), 0) : -1;
        if (n < 0) {
            ::close(fd);
            m_refusal = QStringLiteral("Cannot read %1").arg(file);
            return;
        }
        held.truncate(static_cast<int>(n));
        const QString theirLock = recordValue(held, "lock");
        if (!recorded && theirLock != lock) {
            ::close(fd);
            m_refusal = QStringLiteral("The database %1 cannot be opened: this program cannot record its engine root "
                                       "in %2. Make that file writable for every user of the database, or remove it "
                                       "while no program has the database open.")
                            .arg(database, file);
            return;
        }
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
        throw DbError(claim->refusal());
    return claim;
}

} // namespace qm::db
