#pragma once
// The archive database of a server profile: one setting that the main
// program (De-Archive, holding-account archiving) and the maintenance
// program (the archive commands) both read.
#include <QString>

namespace qm {

class IniFile;

inline const QString kArchivePathKey = QStringLiteral("ArchivePath");
inline const QString kDefaultArchivePath = QStringLiteral("D:\\FenwoldSQL\\dbSQLArchive\\FWARCHIVE.GDB");

// [<alias>] ArchivePath: the archive database's path on the profile's server.
QString archiveDatabasePath(const IniFile& ini, const QString& alias);

} // namespace qm
