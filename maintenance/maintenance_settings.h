#pragma once
// What the maintenance program reads from the shared QUILLMAR.INI: the
// current server profile and the folders under the office's home folder. Its
// defaults are the maintenance program's own (alias "Quillmar", home
// "C:\Quillmar"), not the main program's. It writes only [Backup].
#include <QString>

namespace qm {
class IniFile;
}

namespace qm::maint {

inline const QString kDefaultServerAlias = QStringLiteral("Quillmar");
inline const QString kDefaultServerHome = QStringLiteral("C:\\Quillmar");
inline const QString kDefaultServerPath = QStringLiteral("C:\\Quillmar\\dbSQL\\QUILLMARFB.GDB");
inline const QString kDefaultServerProtocol = QStringLiteral("cpTCP_IP");
inline const QString kDefaultTempBackupPath = QStringLiteral("C:\\Backup");

// The INI file the main program and this one share, in the INI folder.
QString sharedIniPath();

struct MaintenanceSettings {
    QString serverAlias;    // [SQLServer] Current
    QString serverHome;     // [<alias>] ServerHome, ending in a separator unless empty
    QString computerName;
    QString server;         // empty, like the path and protocol, when the alias is empty
    QString serverPath;
    QString serverProtocol;
    QString archivePath;    // [<alias>] ArchivePath, the archive database on the server
    QString reportsDir, templateDir, upgradeDir, utilsDir, backupDir, archiveDir, downloadsDir, uploadsDir;
};

// An empty ServerHome stays empty (its folders are then named relative to
// nothing), rather than taking a separator it has no last character for.
MaintenanceSettings readMaintenanceSettings(const IniFile& ini, const QString& computerName);

// The settings of the window's start-up, for the windows it opens (the fix
// dialog takes ServerHome and UpgradeDir from here).
extern MaintenanceSettings Settings;

// [Backup] CDRWDrive (default empty) and TempBackupPath.
struct BackupSettings {
    QString cdrwDrive;
    QString tempBackupPath;
};
BackupSettings readBackupSettings(const IniFile& ini);
void writeBackupSettings(IniFile& ini, const BackupSettings& s);

} // namespace qm::maint
