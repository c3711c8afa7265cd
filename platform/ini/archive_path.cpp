/*
 * Reads [alias] ArchivePath from the given INI file, else the fixed default path.
 */
#include "platform/ini/archive_path.h"

#include "platform/ini/ini_file.h"

namespace qm {

QString archiveDatabasePath(const IniFile& ini, const QString& alias)
{
    return ini.readString(alias, kArchivePathKey, kDefaultArchivePath);
}

} // namespace qm
