/*
 * Reads the profile named by [SQLServer] Current from the shared INI: its server, database path,
 * protocol and archive path. It then derives eight server folders from that profile's ServerHome.
 * The [Backup] pair is read and written unchanged. Settings is the one global copy, and the
 * window's start-up fills it for the windows it opens.
 */
#include "maintenance/maintenance_settings.h"

#include "platform/ini/archive_path.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_location.h"
#include "platform/ini/path_mapping.h"

namespace qm::maint {

MaintenanceSettings Settings;

namespace {
const QString kSqlServer = QStringLiteral("SQLServer");
const QString kBackup = QStringLiteral("Backup");
} // namespace

QString sharedIniPath() { return iniPath(QStringLiteral("QUILLMAR.INI")); }

MaintenanceSettings readMaintenanceSettings(const IniFile& ini, const QString& computerName)
{
    MaintenanceSettings s;
    // Every profile read below uses this alias as its section name.
    s.serverAlias = ini.readString(kSqlServer, QStringLiteral("Current"), kDefaultServerAlias);
    s.serverHome = withTrailingSeparator(ini.readString(s.serverAlias, QStringLiteral("ServerHome"), kDefaultServerHome));
    s.computerName = computerName;
    // An empty Current alias skips these reads, leaving server, path, protocol and archive path
    // empty.
    if (!s.serverAlias.isEmpty()) {
        // A profile without a Server entry points at this computer's own name.
        s.server = ini.readString(s.serverAlias, QStringLiteral("Server"), computerName);
        s.serverPath = ini.readString(s.serverAlias, QStringLiteral("ServerPath"), kDefaultServerPath);
        s.serverProtocol = ini.readString(s.serverAlias, QStringLiteral("ServerProtocol"), kDefaultServerProtocol);
        s.archivePath = archiveDatabasePath(ini, s.serverAlias);
    }
    // The folders are paths on the server, in the form ServerHome has there:
    // "/srv/quillmar/" gives "/srv/quillmar/dbSQLBackup/", "C:\\Quillmar\\"
    // gives "C:\\Quillmar\\dbSQLBackup\\".
    auto folder = [&](const char* name) { return withTrailingSeparator(s.serverHome + QLatin1String(name)); };
    // With the default home "C:\\Quillmar", which gains its separator at 549, this gives
    // "C:\\Quillmar\\reports\\".
    s.reportsDir = folder("reports");
    s.templateDir = folder("templates");
    s.upgradeDir = folder("upgrade");
    s.utilsDir = folder("utils");
    s.backupDir = folder("dbSQLBackup");
    s.archiveDir = folder("dbSQLArchive");
    s.downloadsDir = folder("downloads");
    s.uploadsDir = folder("uploads");
    return s;
}

BackupSettings readBackupSettings(const IniFile& ini)
{
    return {ini.readString(kBackup, QStringLiteral("CDRWDrive")),
            ini.readString(kBackup, QStringLiteral("TempBackupPath"), kDefaultTempBackupPath)};
}

void writeBackupSettings(IniFile& ini, const BackupSettings& s)
{
    // Both keys are always written, empty values included, so they overwrite whatever the INI
    // held.
    ini.writeString(kBackup, QStringLiteral("CDRWDrive"), s.cdrwDrive);
    ini.writeString(kBackup, QStringLiteral("TempBackupPath"), s.tempBackupPath);
}

} // namespace qm::maint
