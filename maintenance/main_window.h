#pragma once
// Tfrm_Main: the maintenance program's one window. Five tabs of commands on
// the office database; start-up connects once through the shared INI file
// and the protected settings. The database utility and the reset of all data
// are guarded: nobody else may be attached, and the support password of the
// day must be typed.
//
// The fix dialog, the server log and the password dialog belong to the
// maintenance jobs and are handed in by the program's start: a command whose
// hook is not set stays disabled (the password falls back to an input box).
//
// The backup tab zips the shared home folder; the database tab backs up and
// restores through the job runner (maintenance/backup_jobs.h); the archive
// tab moves closed files into the archive database and back (one file at a
// time, engine/file_archive.h) with "archive.txt" as its log; the upgrade
// tab checks for updates through an update source and brings the database
// to the installed program, Upgrade and Rollback behind the same guard as
// the database utility.
#include "maintenance/backup_jobs.h"
#include "maintenance/system_upgrade.h"
#include "platform/db/connect_failure.h"
#include "platform/db/firebird.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QTabWidget;
class QToolButton;
class QPushButton;
class QTimer;

namespace qm {
class TDlg_ZipProgress;
}

namespace qm::trust {
struct ArchiveRun;
}

namespace qm::maint {

class TDlg_ProgressMeter;

class Tdm;

// Ends the program in order when it is told to from outside (kill, logout):
// an open modal dialog (a box of the start-up too) is closed first, then the
// window `window` gives once it stands (nothing before). Installed before the
// first connection, so the database engine's own handlers never swallow the
// signals.
void closeOnTerminationSignal(QObject* parent, std::function<QWidget*()> window);

class Tfrm_Main : public QWidget {
    Q_OBJECT
public:
    // Runs the start-up (FormCreate) on `dm`, which outlives the window.
    explicit Tfrm_Main(Tdm& dm, QWidget* parent = nullptr);

    using WindowHook = std::function<void(QWidget* owner)>;
    // Asks for the support password; false on Cancel.
    using PasswordHook = std::function<bool(QWidget* owner, QString& typed)>;
    void setDatabaseUtility(WindowHook hook);
    void setServerLogViewer(WindowHook hook);
    void setPasswordPrompt(PasswordHook hook);
    // How backups and restores are carried out (the job runner's by default).
    void setJobRunner(JobRunner runner);
    // Where the update check and download go (none on this platform by default).
    void setUpdateSource(std::unique_ptr<UpdateSource> source);

    // Ends the program in order when it is told to from outside (kill,
    // logout): an open modal dialog is closed first, then the window. The
    // database engine swallows those signals otherwise. Does nothing where
    // the program's entry has installed it already (before the start-up).
    void closeOnTerminationSignal();

    QLabel* RotateLabel1 = nullptr;
    QLabel* lbl_Version = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* ts_Backup = nullptr;
    QWidget* ts_UpgradeSystem = nullptr;
    QWidget* ts_Database = nullptr;
    QWidget* ts_GeneralSupport = nullptr;
    QWidget* ts_ArchiveData = nullptr;

    QToolButton* btn_ZipBackup = nullptr;
    QToolButton* btn_BackupSettings = nullptr;
    QToolButton* btn_CheckWebSite = nullptr;
    QToolButton* btn_DownloadLatestVersion = nullptr;
    QToolButton* btn_UpgradeFenwold = nullptr;
    QToolButton* btn_Rollback = nullptr;
    QToolButton* btn_QuickBackup = nullptr;
    QToolButton* btn_ViewBackupLog = nullptr;
    QToolButton* btn_RestoreBackup = nullptr;
    QToolButton* BitBtn5 = nullptr;
    QToolButton* btn_ResetDatabase = nullptr;
    QToolButton* btn_SysInfo = nullptr;
    QToolButton* btn_FenwoldINI = nullptr;
    QToolButton* btn_EventViewer = nullptr;
    QToolButton* btn_ODBC = nullptr;
    QToolButton* btn_ArchiveClosedFiles = nullptr;
    QToolButton* btn_ViewArchiveLog = nullptr;
    QToolButton* btn_RestoreAll = nullptr;
    QToolButton* btn_CheckPreviousArchive = nullptr;

    QPushButton* btn_Help = nullptr;
    QPushButton* btn_Exit = nullptr;

    void FormCreate();
    void btn_DBUitilityClick();
    void btn_ResetDatabaseClick();
    void btn_BackupSettingsClick();
    void btn_ViewBackupLogClick();
    void btn_ViewArchiveLogClick();
    void btn_SysInfoClick();
    void btn_EventViewerClick();
    void btn_FenwoldINIClick();
    void btn_HelpClick();
    void btn_ExitClick();
    void btn_ZipBackupClick();
    void btn_QuickBackupClick();
    void btn_RestoreBackupClick();
    void btn_ArchiveClosedFilesClick();
    void btn_RestoreAllClick();
    void btn_CheckPreviousArchiveClick();
    void btn_CheckWebSiteClick();
    void btn_DownloadLatestVersionClick();
    void btn_UpgradeFenwoldClick();
    void btn_RollbackClick();
    void Timer1Timer();

    // The update state and its event handlers (WebUpgrade...).
    UpgradeEvents Upgrade;
    QTimer* Timer1 = nullptr;
    QPointer<TDlg_ProgressMeter> DownloadProgressWindow;
    bool CompressionInProgress = false;
    QPointer<TDlg_ZipProgress> ZipProgressWindow;

private:
    QToolButton* addCommand(QWidget* tab, const QString& name, const QString& title, const QString& description);
    // Nobody else attached, then the support password of the day.
    bool guard();
    // False, having said where to run it instead, when this computer cannot
    // reach the server's folders that the command works on.
    bool serverFoldersReached();
    void viewLog(const QString& fileName, const QString& missingText);
    // "Failed to Connect ..." and what happened (a server that did not answer unless told otherwise).
    QString connectionFailure(const db::ConnectFailure& f = {}) const;
    JobWindowContext jobContext();
    QString backupEntry(const QString& fileName) const;
    // Why the profile's archive path names no database of its server, or empty.
    QString archiveSettingProblem() const;
    // The office database on an attachment of this command's own, and the archive's.
    db::ConnectionPtr attachOffice() const;
    // Settles the moves to and from the archive database left in limbo by a
    // killed program; what it did goes into the archive log.
    void recoverArchiveMoves();
    // What to tell when the live and archive databases are from different moments.
    QString databasesOutOfStep() const;
    void runArchiveCommand(const QString& title, const std::function<trust::ArchiveRun(
                                                     const db::ConnectionPtr&, const db::ConnectionPtr&,
                                                     const std::function<bool(int, int, int)>&)>& command,
                           bool offerToCreate = false);
    QString lastVersionDownloaded() const;
    void recordDownloadedVersion(const QString& version);
    // The start was refused for the database itself (another engine root
    // holds it): every command that would touch the database is disabled.
    void offerNoDatabaseCommands();

    Tdm& m_dm;
    WindowHook m_databaseUtility;
    WindowHook m_serverLog;
    PasswordHook m_password;
    JobRunner m_runner;
    std::unique_ptr<UpdateSource> m_updateSource;
    bool m_databaseRefused = false;
};

} // namespace qm::maint
