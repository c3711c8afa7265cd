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

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QSysInfo>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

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

struct CommandDef {
    QToolButton* Tfrm_Main::*button;
    const char* name;
    const char* title;
    const char* description;
    void (Tfrm_Main::*handler)(); // none: a command still to come, shown disabled
};

struct TabDef {
    QWidget* Tfrm_Main::*tab;
    const char* name;
    const char* caption;
    std::vector<CommandDef> commands;
};

using M = Tfrm_Main;
const std::vector<TabDef> kTabs = {
    {&M::ts_Backup, "ts_Backup", "Backup to CD",
     {{&M::btn_ZipBackup, "btn_ZipBackup", "Zip && Backup Quillmar to your Writable CDRW",
       "Compresses the database and documents and writes them to a CD.", nullptr},
      {&M::btn_BackupSettings, "btn_BackupSettings", "Change Backup Settings",
       "The writable CD drive and the temporary folder of the backup.", &M::btn_BackupSettingsClick}}},
    {&M::ts_UpgradeSystem, "ts_UpgradeSystem", "Upgrade System",
     {{&M::btn_CheckWebSite, "btn_CheckWebSite", "Check Website for a later Version",
       "Asks the Quillmar website whether a later version exists.", nullptr},
      {&M::btn_DownloadLatestVersion, "btn_DownloadLatestVersion", "Download Latest Version of Quillmar",
       "Downloads the latest version into the upgrade folder.", nullptr},
      {&M::btn_UpgradeFenwold, "btn_UpgradeFenwold", "Upgrade Quillmar and Database ",
       "Installs the downloaded version and upgrades the database.", nullptr},
      {&M::btn_Rollback, "btn_Rollback", "Rollback The Last Upgrade",
       "Puts back the version that the last upgrade replaced.", nullptr}}},
    {&M::ts_Database, "ts_Database", "Database",
     {{&M::btn_QuickBackup, "btn_QuickBackup", "Quick Database Backup SQL",
       "Backs the database up into the backup folder.", nullptr},
      {&M::btn_ViewBackupLog, "btn_ViewBackupLog", "View Backup Log", "Shows the log of the last backup or check.",
       &M::btn_ViewBackupLogClick},
      {&M::btn_RestoreBackup, "btn_RestoreBackup", "Restore Quillmar Database SQL ",
       "Restores the database from a backup.", nullptr},
      {&M::BitBtn5, "BitBtn5", "Check or Fix Database SQL",
       "The Database Utility will allow you to check or repair a damaged database.", &M::btn_DBUitilityClick},
      {&M::btn_ResetDatabase, "btn_ResetDatabase", "Reset the Database (Delete All Data)",
       "WARNING! Running this option will delete all data from your database, allowing you to start again.",
       &M::btn_ResetDatabaseClick}}},
    {&M::ts_GeneralSupport, "ts_GeneralSupport", "General Support",
     {{&M::btn_SysInfo, "btn_SysInfo", "System Information",
       "Shows the facts about this computer that support asks for.", &M::btn_SysInfoClick},
      {&M::btn_FenwoldINI, "btn_FenwoldINI", "Modify the Quillmar.INI file",
       "Opens this workstation's settings file in the text editor.", &M::btn_FenwoldINIClick},
      // The database server's log takes the place of the system's event viewer.
      {&M::btn_EventViewer, "btn_EventViewer", "Server Log", "Shows the log of the database server.",
       &M::btn_EventViewerClick},
      {&M::btn_ODBC, "btn_ODBC", "ODBC Data Sources",
       "Allows you to setup and configure ODBC connections to the Quillmar SQL database.", nullptr}}},
    {&M::ts_ArchiveData, "ts_ArchiveData", "Archive Data",
     {{&M::btn_ArchiveClosedFiles, "btn_ArchiveClosedFiles", "Archive Closed Files",
       "Moves closed files into the archive database.", nullptr},
      {&M::btn_ViewArchiveLog, "btn_ViewArchiveLog", "View Archive Log", "Shows the log of the last archive run.",
       &M::btn_ViewArchiveLogClick},
      {&M::btn_RestoreAll, "btn_RestoreAll", "Restore All Archived Files",
       "Brings every archived file back into the database.", nullptr},
      {&M::btn_CheckPreviousArchive, "btn_CheckPreviousArchive", "Check Previous Archive",
       "Checks that the last archive run finished.", nullptr}}},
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

    for (const TabDef& t : kTabs) {
        QWidget* tab = makeTab(PageControl1, QString::fromUtf8(t.name), QString::fromUtf8(t.caption));
        this->*t.tab = tab;
        for (const CommandDef& d : t.commands) {
            QToolButton* b = addCommand(tab, QString::fromUtf8(d.name), QString::fromUtf8(d.title),
                                        QString::fromUtf8(d.description));
            this->*d.button = b;
            if (d.handler)
                connect(b, &QToolButton::clicked, this, d.handler);
            else
                b->setEnabled(false); // the backup, restore, archive and upgrade commands come later
        }
    }
    // This platform has no ODBC administrator to start.
    btn_ODBC->parentWidget()->hide();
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
