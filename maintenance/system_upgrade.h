#pragma once
// Upgrading the office database to the installed program, and the events of
// the update check and download.
//
// The installed program carries the database changes of each version; an
// upgrade takes a backup first, then applies the changes newer than
// CURRENTDBVERSION and sets PREVIOUSVERSION, CURRENTEXEVERSION and
// CURRENTDBVERSION in one transaction, so a failed step changes nothing.
// Nothing downloaded is ever run: a downloaded update is installed by the
// system's own package tools, and only then does the upgrade bring the
// database to it. Rollback restores the backup the upgrade took.
#include "maintenance/backup_jobs.h"
#include "platform/db/firebird.h"

#include <functional>
#include <memory>
#include <vector>

namespace qm::maint {

struct DatabaseChange {
    QString version;       // the program version that brings it
    QStringList statements; // run in order
};

// The database changes shipped with this program, oldest first.
const std::vector<DatabaseChange>& shippedDatabaseChanges();

// The backup the upgrade takes and Rollback restores, in BackupDir.
inline const QString kUpgradeBackupName = QStringLiteral("PreUpgrade.fbk");

// Runs the backup; the upgrade goes on only when it succeeded.
using UpgradeBackup = std::function<JobOutcome()>;

JobOutcome upgradeDatabase(const db::ConnectionPtr& office, const QString& programVersion,
                           const std::vector<DatabaseChange>& changes, const UpgradeBackup& backup);

// Where updates come from. The events come back through UpgradeEvents.
class UpgradeEvents;
class UpdateSource {
public:
    virtual ~UpdateSource() = default;
    virtual void checkForUpdate(UpgradeEvents& events) = 0;
    virtual void download(UpgradeEvents& events, const QString& toFolder) = 0;
};
// CONTROL's LASTVERSIONDOWNLOADED (trimmed), read and written each in a
// transaction of its own.
QString readLastVersionDownloaded(const db::ConnectionPtr& office);
void writeLastVersionDownloaded(const db::ConnectionPtr& office, const QString& version);

// This platform has no update server: every check finds nothing newer.
std::unique_ptr<UpdateSource> noUpdateSource();

// The window's update state and its event handlers. CONTROL's
// LASTVERSIONDOWNLOADED is read and written through the two hooks.
class UpgradeEvents {
public:
    std::function<QString()> lastVersionDownloaded;
    std::function<void(const QString&)> recordDownloadedVersion;
    std::function<void(int percent)> setGauge;       // the download progress window's gauge
    std::function<void()> showProgressWindow;        // may throw; ignored

    bool DownloadInProgress = false;
    bool DownloadAgain = false;
    bool UpdateAlreadyDownloaded = false;
    QString AvailableVersion;

    void WebUpgradeUpdateAvailable(const QString& version);
    void WebUpgradeNoUpdateAvailable();
    void WebUpgradeDownloadProgress(int percent, const QString& status);
    void WebUpgradeDownloadComplete(const QString& updateName);
    void WebUpgradeError(const QString& text);
    void Timer1Timer();
};

} // namespace qm::maint
