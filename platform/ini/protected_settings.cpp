/*
 * Keeps database credentials and other secrets in an owner-only INI file in the INI folder, on top
 * of IniFile. Each read first uses stat to check that the file, when present, is a regular file
 * owned by the effective user with no group or other permission bits; a missing file gives the
 * defaults. A write tightens the mode of an owned file and creates a missing one exclusively with
 * mode 0600 and a comment header. It then writes through IniFile and forces mode 0600 again.
 */
#include "platform/ini/protected_settings.h"

#include "platform/ini/ini_file.h"
#include "platform/ini/ini_location.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qm {

ProtectedSettingsError::ProtectedSettingsError(const QString& text)
    : std::runtime_error(text.toStdString()), m_text(text)
{
}

const QString ProtectedSettings::kFileName = QStringLiteral("quillmar-secrets.ini");
const QString ProtectedSettings::kSection = QStringLiteral("Database");
const QString ProtectedSettings::kDefaultUser = QStringLiteral("SYSDBA");
const QString ProtectedSettings::kDefaultPassword = QStringLiteral("qz470395vrm");

namespace {
const QString kUser = QStringLiteral("User");
const QString kPassword = QStringLiteral("Password");

void makePrivate(const QString& path)
{
    // chmod follows the path; a failure throws with the errno text.
    if (::chmod(QFile::encodeName(path).constData(), S_IRUSR | S_IWUSR) != 0)
        throw ProtectedSettingsError(QStringLiteral("Cannot make the protected settings file %1 private: %2")
                                         .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
}
} // namespace

ProtectedSettings::ProtectedSettings() : m_path(iniPath(kFileName)) {}

ProtectedSettings::ProtectedSettings(QString path) : m_path(std::move(path)) {}

void ProtectedSettings::checkPrivate() const
{
    struct stat st {};
    // Any stat failure, not only absence, is treated as no file, and the defaults apply.
    if (::stat(QFile::encodeName(m_path).constData(), &st) != 0)
        return; // missing: defaults
    if (!S_ISREG(st.st_mode))
        throw ProtectedSettingsError(
            QStringLiteral("The protected settings file %1 is not a regular file.").arg(m_path));
    // The owner is compared with the effective uid, under which the file would also be created.
    if (st.st_uid != ::geteuid())
        throw ProtectedSettingsError(
            QStringLiteral("The protected settings file %1 belongs to another user; it must belong to the "
                           "user who runs Quillmar.")
                .arg(m_path));
    // Any group or other bit, even execute, rejects the file; the message shows the mode in octal,
    // such as 644.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw ProtectedSettingsError(
            QStringLiteral("The protected settings file %1 can be read by other users (mode %2). Make it "
                           "private with: chmod 600 %1")
                .arg(m_path, QString::number(st.st_mode & 07777, 8)));
}

void ProtectedSettings::ensureExists() const
{
    checkPrivate();
    const QByteArray name = QFile::encodeName(m_path);
    // O_EXCL makes creation atomic: if the file appeared in the meantime, EEXIST leaves it as it
    // is. A new file gets 0600, less any bits the umask clears.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        if (errno == EEXIST)
            return;
        throw ProtectedSettingsError(QStringLiteral("Cannot create the protected settings file %1: %2")
                                         .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    }
    static const char header[] = "; Quillmar: database credentials and other secrets of this workstation.\n"
                                 "; Keep this file readable by its owner only (chmod 600).\n";
    // A short write throws after the descriptor is closed; the partly written file then counts as
    // existing for later calls.
    const bool ok = ::write(fd, header, sizeof header - 1) == static_cast<ssize_t>(sizeof header - 1);
    ::close(fd);
    if (!ok)
        throw ProtectedSettingsError(QStringLiteral("Cannot write the protected settings file %1").arg(m_path));
}

DatabaseCredentials ProtectedSettings::databaseCredentials(const QString& alias) const
{
    checkPrivate();
    const IniFile ini(m_path);
    // A key present in the alias's section wins even when its value is empty; otherwise [Database]
    // is used, then the built-in default. Example: alias "Prod" with only User set takes Prod's
    // user and [Database]'s password.
    auto pick = [&](const QString& key, const QString& def) {
        if (!alias.isEmpty() && ini.valueExists(alias, key))
            return ini.readString(alias, key);
        return ini.readString(kSection, key, def);
    };
    return {pick(kUser, kDefaultUser), pick(kPassword, kDefaultPassword)};
}

DatabaseCredentials ProtectedSettings::currentProfileCredentials() const
{
    // The current profile's alias is [SQLServer] Current in QUILLMAR.INI, with a fixed default
    // alias.
    const QString alias =
        IniFile(iniPath(QStringLiteral("QUILLMAR.INI"))).readString(QStringLiteral("SQLServer"), QStringLiteral("Current"),
                                                           QStringLiteral("QuillMAR"));
    return databaseCredentials(alias.trimmed());
}

void ProtectedSettings::setDatabaseCredentials(const DatabaseCredentials& c, const QString& alias)
{
    // An empty alias writes to [Database], the section that reads fall back to.
    const QString section = alias.isEmpty() ? kSection : alias;
    writeSecret(section, kUser, c.user);
    writeSecret(section, kPassword, c.password);
}

QString ProtectedSettings::readSecret(const QString& section, const QString& key, const QString& def) const
{
    checkPrivate();
    return IniFile(m_path).readString(section, key, def);
}

void ProtectedSettings::writeSecret(const QString& section, const QString& key, const QString& value)
{
    // A file left open by hand is closed again before the secret goes in.
    struct stat st {};
    // Only a regular file owned by this user is chmod-ed here; any other file makes ensureExists's
    // checkPrivate throw.
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0 && S_ISREG(st.st_mode)
        && st.st_uid == ::geteuid())
        makePrivate(m_path);
    ensureExists();
    IniFile(m_path).writeString(section, key, value);
    // The save replaces the file with a new one by rename, so the mode is set again on the file
    // now in place.
    makePrivate(m_path);
}

} // namespace qm
