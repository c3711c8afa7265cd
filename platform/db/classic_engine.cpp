#include "platform/db/classic_engine.h"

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
#include <unistd.h>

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

EngineLockFolder::EngineLockFolder(const QString& folder)
{
    if (!QDir().mkpath(folder)) {
        m_error = QStringLiteral("Cannot make the engine's lock folder %1").arg(folder);
        return;
    }
    const QByteArray marker = QFile::encodeName(QDir(folder).filePath(QLatin1String(kMarker)));
    const int fd = ::open(marker.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("Cannot open %1").arg(QFile::decodeName(marker));
        return;
    }
    // Alone on the folder: whatever the engine left there belongs to a
    // process that has ended, perhaps killed while it held one of the
    // engine's mutexes. The files go before any attach of ours makes new ones.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden))
            if (isEngineLockFile(name) && QFile::remove(dir.filePath(name)))
                m_removed << name;
    }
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
