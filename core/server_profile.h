#pragma once
// Server profiles of QUILLMAR.INI: one section per alias holding Server,
// ServerPath and ServerProtocol (and ServerHome, MappedDrive, MappedUncPath),
// listed in [ServerOptions] Option1, Option2, ...
#include <QString>
#include <QStringList>

namespace qm {

struct ServerProfile {
    QString alias;
    QString server;
    QString serverPath;
    QString serverProtocol;
};

// Why an alias typed for a new profile cannot be used, or empty when it can:
// it must not be blank, must not hold "[", "]", "=", ";" or a line break
// (they would break the INI file), and must not name a listed profile
// (compared without regard to case, as INI sections are).
QString profileAliasProblem(const QString& alias, const QStringList& existing);

// Makes `ServerAlias` the current profile and reads its keys into the
// globals as start-up does: Server (default ComputerName), ServerPath,
// ServerProtocol, ServerHome (backslash appended). Writes [SQLServer] Current.
void switchServerProfile(const QString& alias);

// Writes a new profile's section and lists it in [ServerOptions].
void addServerProfile(const ServerProfile& p);

} // namespace qm
