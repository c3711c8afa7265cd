#include "maintenance/main_window.h"

#include "maintenance/data_reset.h"
#include "maintenance/maintenance_data_module.h"
#include "maintenance/maintenance_settings.h"
#include "maintenance/support_password.h"
#include "maintenance/system_info_window.h"
#include "platform/db/connection_string.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/path_mapping.h"
#include "platform/ini/protected_settings.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/text/program_version.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/shell_opener.h"
#include "platform/ui/termination_signals.h"
#include "platform/ui/wait_cursor.h"

#include <QFileInfo>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSysInfo>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qm::maint {

namespace {

const QString kTitle = QStringLiteral("Quillmar Maintenance");
const QString kConnectTail = QStringLiteral(" The server may be down or may not exist! ");
const QString kOtherUsers = QStringLiteral("Please ask all other users to log off before using this option");
const QString kIncorrectPassword = QStringLiteral("Incorrect Password");
const QString kNoSiteSecret =
    QStringLiteral("No support password can be checked on this workstation: its site secret is not set up. "
                   "Please call Zentaro Solutions Hotline Support");
const QString kMustExit = QStringLiteral("You must ask all other users to exit Quillmar before using this option");
const QString kAboutToDelete =
    QStringLiteral("About to DELETE ALL QUILLMAR DATA, are you ABSOLUTELY SURE, continue?");
const QString kResetDone = QStringLiteral("The Reset of your database has completed successfully");
const QString kResetFailed =
    QStringLiteral("The Reset of your database has failed, please call Zentaro Solutions Hotline Support");
const QString kNoBackupLogs = QStringLiteral("There are no backup logs to view!");
const QString kNoArchiveLogs = QStringLiteral("There are no archive logs to view!");

// Help topic of each tab, by the tab's object name. The Database tab opens
// the database page as well: its commands are the ones that page explains.
const QList<QPair<QString, QString>> kHelpTopics = {
    {QStringLiteral("ts_UpgradeSystem"), QStringLiteral("Quillmar.chm::/MainUpgSys.htm")},
    {QStringLiteral("ts_Backup"), QStringLiteral("Quillmar.chm::/MainDatabase2.htm")},
    {QStringLiteral("ts_Database"), QStringLiteral("Quillmar.chm::/MainDatabase2.htm")},
    {QStringLiteral("ts_GeneralSupport"), QStringLiteral("Quillmar.chm::/MainGenSup.htm")},
    {QStringLiteral("ts_ArchiveData"), QStringLiteral("Quillmar.chm::/ArchiveMain.htm")},
};

QWidget* makeTab(QTabWidget* pages, const QString& name, const QString& caption)
{
    auto* tab = new QWidget(pages);
    tab->setObjectName(name);
    auto* rows = new QVBoxLayout(tab);
    rows->setSpacing(4);
    rows->addStretch();
    pages->addTab(tab, caption);
    return tab;
}

} // namespace

Tfrm_Main::Tfrm_Main(Tdm& dm, QWidget* parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("frm_Main"));
    setWindowTitle(kTitle);
    setFixedSize(647, 371);

    auto* layout = new QVBoxLayout(this);
    auto* banner = new QHBoxLayout;
    RotateLabel1 = new QLabel(QStringLiteral("Quillmar for Windows SQL"), this);
    RotateLabel1->setObjectName(QStringLiteral("RotateLabel1"));
    RotateLabel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    QFont bannerFont(QStringLiteral("Arial"), 14, QFont::Bold);
    RotateLabel1->setFont(bannerFont);
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
    lbl_Version = new QLabel(this);
    lbl_Version->setObjectName(QStringLiteral("lbl_Version"));
    banner->addWidget(RotateLabel1);
    banner->addWidget(picture);
    banner->addStretch();
    banner->addWidget(lbl_Version);
    layout->addLayout(banner);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl1, 1);

    ts_Backup = makeTab(PageControl1, QStringLiteral("ts_Backup"), QStringLiteral("Backup to CD"));
    btn_ZipBackup = addCommand(ts_Backup, QStringLiteral("btn_ZipBackup"),
                               QStringLiteral("Zip && Backup Quillmar to your Writable CDRW"),
                               QStringLiteral("Compresses the database and documents and writes them to a CD."));
    btn_BackupSettings = addCommand(ts_Backup, QStringLiteral("btn_BackupSettings"),
                                    QStringLiteral("Change Backup Settings"),
                                    QStringLiteral("The writable CD drive and the temporary folder of the backup."));

    ts_UpgradeSystem = makeTab(PageControl1, QStringLiteral("ts_UpgradeSystem"), QStringLiteral("Upgrade System"));
    btn_CheckWebSite = addCommand(ts_UpgradeSystem, QStringLiteral("btn_CheckWebSite"),
                                  QStringLiteral("Check Website for a later Version"),
                                  QStringLiteral("Asks the Quillmar website whether a later version exists."));
    btn_DownloadLatestVersion = addCommand(ts_UpgradeSystem, QStringLiteral("btn_DownloadLatestVersion"),
                                           QStringLiteral("Download Latest Version of Quillmar"),
                                           QStringLiteral("Downloads the latest version into the upgrade folder."));
    btn_UpgradeFenwold = addCommand(ts_UpgradeSystem, QStringLiteral("btn_UpgradeFenwold"),
                                    QStringLiteral("Upgrade Quillmar and Database "),
                                    QStringLiteral("Installs the downloaded version and upgrades the database."));
    btn_Rollback = addCommand(ts_UpgradeSystem, QStringLiteral("btn_Rollback"),
                              QStringLiteral("Rollback The Last Upgrade"),
                              QStringLiteral("Puts back the version that the last upgrade replaced."));

    ts_Database = makeTab(PageControl1, QStringLiteral("ts_Database"), QStringLiteral("Database"));
    btn_QuickBackup = addCommand(ts_Database, QStringLiteral("btn_QuickBackup"),
                                 QStringLiteral("Quick Database Backup SQL"),
                                 QStringLiteral("Backs the database up into the backup folder."));
    btn_ViewBackupLog = addCommand(ts_Database, QStringLiteral("btn_ViewBackupLog"), QStringLiteral("View Backup Log"),
                                   QStringLiteral("Shows the log of the last backup or check."));
    btn_RestoreBackup = addCommand(ts_Database, QStringLiteral("btn_RestoreBackup"),
                                   QStringLiteral("Restore Quillmar Database SQL "),
                                   QStringLiteral("Restores the database from a backup."));
    BitBtn5 = addCommand(ts_Database, QStringLiteral("BitBtn5"), QStringLiteral("Check or Fix Database SQL"),
                         QStringLiteral("The Database Utility will allow you to check or repair a damaged database."));
    btn_ResetDatabase = addCommand(
        ts_Database, QStringLiteral("btn_ResetDatabase"), QStringLiteral("Reset the Database (Delete All Data)"),
        QStringLiteral("WARNING! Running this option will delete all data from your database, allowing you to start "
                       "again."));

    ts_GeneralSupport = makeTab(PageControl1, QStringLiteral("ts_GeneralSupport"), QStringLiteral("General Support"));
    btn_SysInfo = addCommand(ts_GeneralSupport, QStringLiteral("btn_SysInfo"), QStringLiteral("System Information"),
                             QStringLiteral("Shows the facts about this computer that support asks for."));
    btn_FenwoldINI = addCommand(ts_GeneralSupport, QStringLiteral("btn_FenwoldINI"),
                                QStringLiteral("Modify the Quillmar.INI file"),
                                QStringLiteral("Opens this workstation's settings file in the text editor."));
    // The database server's log takes the place of the system's event viewer.
    btn_EventViewer = addCommand(ts_GeneralSupport, QStringLiteral("btn_EventViewer"),
                                 QStringLiteral("Server Log"),
                                 QStringLiteral("Shows the log of the database server."));
    btn_ODBC = addCommand(ts_GeneralSupport, QStringLiteral("btn_ODBC"), QStringLiteral("ODBC Data Sources"),
                          QStringLiteral("Allows you to setup and configure ODBC connections to the Quillmar SQL "
                                         "database."));
    // This platform has no ODBC administrator to start.
    btn_ODBC->parentWidget()->hide();

    ts_ArchiveData = makeTab(PageControl1, QStringLiteral("ts_ArchiveData"), QStringLiteral("Archive Data"));
    btn_ArchiveClosedFiles = addCommand(ts_ArchiveData, QStringLiteral("btn_ArchiveClosedFiles"),
                                        QStringLiteral("Archive Closed Files"),
                                        QStringLiteral("Moves closed files into the archive database."));
    btn_ViewArchiveLog = addCommand(ts_ArchiveData, QStringLiteral("btn_ViewArchiveLog"),
                                    QStringLiteral("View Archive Log"),
                                    QStringLiteral("Shows the log of the last archive run."));
    btn_RestoreAll = addCommand(ts_ArchiveData, QStringLiteral("btn_RestoreAll"),
                                QStringLiteral("Restore All Archived Files"),
                                QStringLiteral("Brings every archived file back into the database."));
    btn_CheckPreviousArchive = addCommand(ts_ArchiveData, QStringLiteral("btn_CheckPreviousArchive"),
                                          QStringLiteral("Check Previous Archive"),
                                          QStringLiteral("Checks that the last archive run finished."));

    // The backup, restore, archive and upgrade commands come later.
    for (QToolButton* b : {btn_ZipBackup, btn_CheckWebSite, btn_DownloadLatestVersion, btn_UpgradeFenwold,
                           btn_Rollback, btn_QuickBackup, btn_RestoreBackup, btn_ArchiveClosedFiles, btn_RestoreAll,
                           btn_CheckPreviousArchive})
        b->setEnabled(false);
    BitBtn5->setEnabled(false);
    btn_EventViewer->setEnabled(false);

    auto* bottom = new QHBoxLayout;
    btn_Help = new QPushButton(QStringLiteral("Help"), this);
    btn_Help->setObjectName(QStringLiteral("btn_Help"));
    btn_Exit = new QPushButton(QStringLiteral("Exit"), this);
    btn_Exit->setObjectName(QStringLiteral("btn_Exit"));
    bottom->addStretch();
    bottom->addWidget(btn_Help);
    bottom->addWidget(btn_Exit);
    layout->addLayout(bottom);

    connect(btn_BackupSettings, &QToolButton::clicked, this, &Tfrm_Main::btn_BackupSettingsClick);
    connect(btn_ViewBackupLog, &QToolButton::clicked, this, &Tfrm_Main::btn_ViewBackupLogClick);
    connect(BitBtn5, &QToolButton::clicked, this, &Tfrm_Main::btn_DBUitilityClick);
    connect(btn_ResetDatabase, &QToolButton::clicked, this, &Tfrm_Main::btn_ResetDatabaseClick);
    connect(btn_SysInfo, &QToolButton::clicked, this, &Tfrm_Main::btn_SysInfoClick);
    connect(btn_FenwoldINI, &QToolButton::clicked, this, &Tfrm_Main::btn_FenwoldINIClick);
    connect(btn_EventViewer, &QToolButton::clicked, this, &Tfrm_Main::btn_EventViewerClick);
    connect(btn_ViewArchiveLog, &QToolButton::clicked, this, &Tfrm_Main::btn_ViewArchiveLogClick);
    connect(btn_Help, &QPushButton::clicked, this, &Tfrm_Main::btn_HelpClick);
    connect(btn_Exit, &QPushButton::clicked, this, &Tfrm_Main::btn_ExitClick);

    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

QToolButton* Tfrm_Main::addCommand(QWidget* tab, const QString& name, const QString& title,
                                   const QString& description)
{
    // One row a command: the picture button, its title in bold and the
    // description beneath.
    auto* row = new QWidget(tab);
    row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* button = new QToolButton(row);
    button->setObjectName(name);
    button->setFixedSize(42, 42);
    button->setIconSize(QSize(32, 32));
    button->setIcon(style()->standardIcon(QStyle::SP_CommandLink));
    layout->addWidget(button, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    // The titles keep the old "&&" for one ampersand; a label shows text as it is.
    auto* caption = new QLabel(QString(title).replace(QStringLiteral("&&"), QStringLiteral("&")), row);
    caption->setTextFormat(Qt::PlainText);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    auto* text = new QLabel(description, row);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    texts->addWidget(caption);
    texts->addWidget(text);
    texts->addStretch();
    layout->addLayout(texts, 1);
    auto* rows = static_cast<QVBoxLayout*>(tab->layout());
    rows->insertWidget(rows->count() - 1, row);
    return button;
}

void Tfrm_Main::setDatabaseUtility(WindowHook hook)
{
    m_databaseUtility = std::move(hook);
    BitBtn5->setEnabled(bool(m_databaseUtility));
}

void Tfrm_Main::setServerLogViewer(WindowHook hook)
{
    m_serverLog = std::move(hook);
    btn_EventViewer->setEnabled(bool(m_serverLog));
}

void Tfrm_Main::setPasswordPrompt(PasswordHook hook) { m_password = std::move(hook); }

void Tfrm_Main::closeOnTerminationSignal()
{
    installTerminationSignals(this, [this] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        else
            close();
    });
}

QString Tfrm_Main::connectionFailure() const
{
    return QStringLiteral("Failed to Connect to \\\\") + Settings.server + QLatin1Char('\\') + Settings.serverPath +
           kConnectTail + QStringLiteral("You may either wait and try again or connect to a different server");
}

void Tfrm_Main::FormCreate()
{
    Prompter& prompter = Prompter::instance();
    PageControl1->setCurrentIndex(0);
    Settings = readMaintenanceSettings(IniFile(sharedIniPath()), QSysInfo::machineHostName());
    lbl_Version->setText(QStringLiteral("Version: ") + programVersion());
    m_dm.server = Settings.server;
    m_dm.path = Settings.serverPath;
    ServerProtocolKind kind;
    if (protocolFromName(Settings.serverProtocol, kind))
        m_dm.protocol = kind;
    try {
        const DatabaseCredentials c = ProtectedSettings().databaseCredentials(Settings.serverAlias);
        m_dm.user = c.user;
        m_dm.password = c.password;
    } catch (const ProtectedSettingsError& e) {
        prompter.error(e.text());
        return;
    }
    try {
        m_dm.connect();
    } catch (const std::exception&) {
        prompter.error(connectionFailure());
        return;
    }
    try {
        m_dm.openControl();
    } catch (const std::exception&) {
        prompter.error(QStringLiteral("Failed to Open table \"CONTROL\" on Server: \\\\") + Settings.server +
                       QLatin1Char('\\') + Settings.serverPath + kConnectTail +
                       QStringLiteral("Please open the database via Interbase Client and check the database"));
    }
}

bool Tfrm_Main::guard()
{
    Prompter& prompter = Prompter::instance();
    try {
        if (m_dm.attachedUsers() >= 2) {
            prompter.warning(kOtherUsers);
            return false;
        }
    } catch (const std::exception&) {
        // Without a count nobody can say the database is ours alone.
        prompter.error(connectionFailure());
        return false;
    }
    QString secret;
    try {
        secret = siteSupportSecret(ProtectedSettings());
    } catch (const ProtectedSettingsError& e) {
        prompter.error(e.text());
        return false;
    }
    if (secret.isEmpty()) {
        prompter.error(kNoSiteSecret);
        return false;
    }
    QString typed;
    const bool ok = m_password ? m_password(this, typed)
                               : prompter.inputQuery(QStringLiteral("Password Dialog"),
                                                     QStringLiteral("Enter password:"), typed, true);
    if (!ok)
        return false;
    if (!isSupportPassword(typed, secret, Clock::instance().now().date())) {
        prompter.error(kIncorrectPassword);
        return false;
    }
    return true;
}

void Tfrm_Main::btn_DBUitilityClick()
{
    if (!m_databaseUtility || !guard())
        return;
    m_dm.disconnect();
    {
        WaitCursor wait;
        try {
            m_dm.connect();
        } catch (const std::exception&) {
            wait.release();
            Prompter::instance().message(kMustExit, MsgType::Confirmation, BtnOk);
            return;
        }
    }
    // The fix works on the file itself: this program holds no attachment
    // while it runs, nor afterwards.
    m_dm.disconnect();
    m_databaseUtility(this);
}

void Tfrm_Main::btn_ResetDatabaseClick()
{
    Prompter& prompter = Prompter::instance();
    if (!guard() || !prompter.confirm(kAboutToDelete))
        return;
    WaitCursor wait;
    m_dm.disconnect();
    try {
        m_dm.connect();
        // Someone may have logged on while the password was being asked for.
        if (m_dm.attachedUsers() >= 2) {
            wait.release();
            prompter.warning(kOtherUsers);
            return;
        }
        resetAllData(m_dm.dbFenwold);
    } catch (const std::exception&) {
        wait.release();
        prompter.error(kResetFailed);
        return;
    }
    prompter.information(kResetDone);
    m_dm.disconnect();
    wait.release();
    close();
}

void Tfrm_Main::btn_BackupSettingsClick()
{
    Prompter& prompter = Prompter::instance();
    IniFile ini(sharedIniPath());
    BackupSettings s = readBackupSettings(ini);
    QString value = s.cdrwDrive;
    if (prompter.inputQuery(QStringLiteral("Writable CD"), QStringLiteral("Please enter drive letter"), value))
        s.cdrwDrive = value;
    value = s.tempBackupPath;
    if (prompter.inputQuery(QStringLiteral("Temporary Directory"),
                            QStringLiteral("Please enter full path to the temp directory"), value))
        s.tempBackupPath = value;
    try {
        writeBackupSettings(ini, s);
    } catch (const IniError& e) {
        prompter.error(e.text());
    }
}

void Tfrm_Main::viewLog(const QString& fileName, const QString& missingText)
{
    const QString local = localPath(Settings.upgradeDir + fileName);
    if (local.isEmpty() || !QFileInfo(local).isFile()) {
        Prompter::instance().warning(missingText);
        return;
    }
    ShellOpener::instance().open(local);
}

void Tfrm_Main::btn_ViewBackupLogClick() { viewLog(QStringLiteral("backuplog.txt"), kNoBackupLogs); }

void Tfrm_Main::btn_ViewArchiveLogClick() { viewLog(QStringLiteral("archive.txt"), kNoArchiveLogs); }

void Tfrm_Main::btn_SysInfoClick()
{
    Tfrm_SysInfo dialog(this);
    Prompter::instance().execDialog(dialog);
}

void Tfrm_Main::btn_EventViewerClick()
{
    if (m_serverLog)
        m_serverLog(this);
}

void Tfrm_Main::btn_FenwoldINIClick() { ShellOpener::instance().open(sharedIniPath()); }

void Tfrm_Main::btn_HelpClick()
{
    const QString tab = PageControl1->currentWidget()->objectName();
    for (const auto& [name, topic] : kHelpTopics)
        if (name == tab)
            ShowHelpTopic(topic);
}

void Tfrm_Main::btn_ExitClick() { close(); }

} // namespace qm::maint
