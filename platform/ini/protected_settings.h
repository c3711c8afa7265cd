#pragma once
// The protected settings file: database credentials and the other secrets of
// this workstation (site support secret, update account). It lies beside
// QUILLMAR.INI as "quillmar-secrets.ini", in the same INI format, and must be
// readable by its owner only: it is created with mode 0600, a file that other
// users could read (or that belongs to someone else) is refused with a
// ProtectedSettingsError, and every write leaves it at 0600 again.
// Values from here are never logged or shown.
//
//   [Database]
//   User=SYSDBA
//   Password=...
//   ; a server profile may have its own, in a section named after its alias:
//   [QuillMAR]
//   User=...
//   Password=...
#include <QString>

#include <stdexcept>

namespace qm {

class ProtectedSettingsError : public std::runtime_error {
public:
    explicit ProtectedSettingsError(const QString& text);
    QString text() const { return m_text; }

private:
    QString m_text;
};

struct DatabaseCredentials {
    QString user;
    QString password;
};

class ProtectedSettings {
public:
    static const QString kFileName;        // "quillmar-secrets.ini"
    static const QString kSection;         // "Database"
    static const QString kDefaultUser;     // "SYSDBA"
    static const QString kDefaultPassword; // the old system's built-in password

    // The file in the INI folder.
    ProtectedSettings();
    explicit ProtectedSettings(QString path);
    const QString& path() const { return m_path; }

    // Creates the file, empty but for a comment, with mode 0600 when it does
    // not exist. Refuses an existing file that is not private.
    void ensureExists() const;

    // User and password for a server profile: [<alias>] when it holds the
    // key, else [Database], else the defaults. A missing file gives the
    // defaults.
    DatabaseCredentials databaseCredentials(const QString& alias = {}) const;
    // The credentials of the workstation's current server profile
    // (QUILLMAR.INI [SQLServer] Current): what every program and tool of the
    // system attaches with when it has no profile of its own in hand.
    DatabaseCredentials currentProfileCredentials() const;
    void setDatabaseCredentials(const DatabaseCredentials& c, const QString& alias = {});

    QString readSecret(const QString& section, const QString& key, const QString& def = {}) const;
    void writeSecret(const QString& section, const QString& key, const QString& value);

private:
    // Throws when the file exists and is not a private regular file of ours.
    void checkPrivate() const;
    QString m_path;
};

} // namespace qm
