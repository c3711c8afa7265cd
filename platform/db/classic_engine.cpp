#include "platform/db/classic_engine.h"

#include <ibase.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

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
    QFile conf(root + QStringLiteral("/firebird.conf"));
    if (!conf.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (error)
            *error = QStringLiteral("Cannot write %1").arg(conf.fileName());
        return false;
    }
    // Classic: one engine per process, sharing the file through the lock
    // manager. Engine12 only: a local path never reaches a running server.
    conf.write("ServerMode = Classic\nProviders = Engine12\n");
    return true;
}

void useFirebirdRoot(const QString& root)
{
    qputenv("FIREBIRD", QFile::encodeName(root));
    qputenv("FIREBIRD_LOCK", QFile::encodeName(root + QStringLiteral("/lock")));
}

} // namespace qm::db
