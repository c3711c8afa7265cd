/*
 * Builds the maintenance program's main window and carries out its commands against the office
 * database that `m_dm` holds, plus an optional archive database. The constructor lays out tabs and
 * command rows from the `kTabs` table and then calls `FormCreate`, which reads the shared
 * settings, fills `m_dm`, settles what left-over restores and archive moves remain, and opens the
 * CONTROL table. Destructive commands first pass `serverFoldersReached` and `guard`, which check
 * that nobody else is attached and ask for the day's support password. Backup, restore and upgrade
 * work from the `JobWindowContext` that `jobContext` assembles, so they share one runner and one
 * set of paths. Archive commands attach both databases through `runArchiveCommand` and append what
 * they did to "archive.txt".
 */
#include "maintenance/main_window.h"

#include "platform/db/set_mark.h"

#include "engine/file_archive.h"
#include "maintenance/backup_windows.h"
#include "maintenance/data_reset.h"
#include "maintenance/home_zip.h"
#include "maintenance/progress_windows.h"
#include "maintenance/maintenance_data_module.h"
#include "maintenance/maintenance_settings.h"
#include "maintenance/support_password.h"
#include "maintenance/system_info_window.h"
#include "platform/db/classic_engine.h"
#include "platform/db/connect_failure.h"
#include "platform/db/connection_string.h"
#include "platform/db/database_check.h"
#include "platform/db/restore_leftovers.h"
#include "platform/ini/archive_path.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/path_mapping.h"
#include "platform/ini/protected_settings.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/text/program_version.h"
#include "platform/ui/date_time_entry_dialog.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/shell_opener.h"
#include "platform/ui/termination_signals.h"
#include "platform/ui/wait_cursor.h"
#include "platform/ui/zip_progress_dialog.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QDir>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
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
// Starts and ends with a space because it is always placed between the failing location and the
// advice text that follows it (see `connectionFailure` and the CONTROL failure in `FormCreate`).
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

// One command row in the table. `button` is a pointer-to-member, so the constructor can store the
// created button in the matching field of the window. A null `handler` leaves the button disabled.
struct CommandDef {
    QToolButton* Tfrm_Main::*button;
    const char* name;
    const char* title;
    const char* description;
    void (Tfrm_Main::*handler)(); // none: a command this platform does not have, shown disabled
};

// One tab in the table. `tab` is a pointer-to-member that receives the created page, and
// `commands` are laid out top to bottom in the order listed.
struct TabDef {
    QWidget* Tfrm_Main::*tab;
    const char* name;
    const char* caption;
    std::vector<CommandDef> commands;
};

using M = Tfrm_Main;
// The window's whole command layout. Each entry's `name` becomes the widget's object name, which
// `btn_HelpClick` uses to look up help topics and which is how the widgets can be found by name.
// Titles keep "&&" for one ampersand; `addCommand` turns it back.
const std::vector<TabDef> kTabs = {
    {&M::ts_Backup, "ts_Backup", "Backup to CD",
     {{&M::btn_ZipBackup, "btn_ZipBackup", "Zip && Backup Quillmar to your Writable CDRW",
       "Compress the Quillmar directory and copy to your CD Rom Drive\n"
       "(Note: Must have a CDRW device and must be using DirectCD or similar)",
       &M::btn_ZipBackupClick},
      {&M::btn_BackupSettings, "btn_BackupSettings", "Change Backup Settings",
       "The writable CD drive and the temporary folder of the backup.", &M::btn_BackupSettingsClick}}},
    {&M::ts_UpgradeSystem, "ts_UpgradeSystem", "Upgrade System",
     {{&M::btn_CheckWebSite, "btn_CheckWebSite", "Check Website for a later Version",
       "Asks the Quillmar website whether a later version exists.", &M::btn_CheckWebSiteClick},
      {&M::btn_DownloadLatestVersion, "btn_DownloadLatestVersion", "Download Latest Version of Quillmar",
       "Downloads the latest version into the downloads folder. ( ADSL 2 - 5 mins )",
       &M::btn_DownloadLatestVersionClick},
      {&M::btn_UpgradeFenwold, "btn_UpgradeFenwold", "Upgrade Quillmar and Database ",
       "This option may take a few hours to complete.\n"
       "Run it at the end of day, all users must be out of Quillmar!",
       &M::btn_UpgradeFenwoldClick},
      {&M::btn_Rollback, "btn_Rollback", "Rollback The Last Upgrade",
       "Puts back the database the last upgrade replaced. Only on the advice of Quillmar support.",
       &M::btn_RollbackClick}}},
    {&M::ts_Database, "ts_Database", "Database",
     {{&M::btn_QuickBackup, "btn_QuickBackup", "Quick Database Backup SQL",
       "Quick Database Backup makes a quick copy\nof the current live database into dbSQLBackup",
       &M::btn_QuickBackupClick},
      {&M::btn_ViewBackupLog, "btn_ViewBackupLog", "View Backup Log", "Shows the log of the last backup or check.",
       &M::btn_ViewBackupLogClick},
      {&M::btn_RestoreBackup, "btn_RestoreBackup", "Restore Quillmar Database SQL ",
       "This option restores the Quillmar database from\nyour last backup, all users must be out of Quillmar!",
       &M::btn_RestoreBackupClick},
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
       "Moves files that are closed, with a zero balance, with no un-presented cheques and with ledger "
       "activity only before the last reconcile date into the archive database.",
       &M::btn_ArchiveClosedFilesClick},
      {&M::btn_ViewArchiveLog, "btn_ViewArchiveLog", "View Archive Log", "Shows the log of the last archive run.",
       &M::btn_ViewArchiveLogClick},
      {&M::btn_RestoreAll, "btn_RestoreAll", "Restore All Archived Files",
       "Restores all archived files back to the live\ndatabase and sets the status to closed.",
       &M::btn_RestoreAllClick},
      {&M::btn_CheckPreviousArchive, "btn_CheckPreviousArchive", "Check Previous Archive",
       "Checks a previous archive for any files \nthat failed to archive. ", &M::btn_CheckPreviousArchiveClick}}},
};

// Creates a page whose layout holds nothing but a stretch. `addCommand` always inserts in front of
// that last item, so the rows stack at the top and the free space stays below them.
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

// The size is fixed, the banner and tabs are built from `kTabs`, and the hooks and timer are wired
// up. `FormCreate` runs last because it uses the labels, buttons and tab control created here. Any
// error it reports appears while the window is still being constructed.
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
        // Stores the new page in the member that the table names, for example `ts_Backup`. The
        // handlers below rely on those members being set.
        this->*t.tab = tab;
        for (const CommandDef& d : t.commands) {
            QToolButton* b = addCommand(tab, QString::fromUtf8(d.name), QString::fromUtf8(d.title),
                                        QString::fromUtf8(d.description));
            // The same for the button. Fields such as `BitBtn5` and `btn_ODBC` are valid only once
            // this loop has run.
            this->*d.button = b;
            if (d.handler)
                connect(b, &QToolButton::clicked, this, d.handler);
            else
                b->setEnabled(false); // a command this platform does not have
        }
    }
    // This platform has no ODBC administrator to start.
    btn_ODBC->parentWidget()->hide();
    // Both commands depend on hooks that the embedding code supplies. They stay disabled until
    // `setDatabaseUtility` or `setServerLogViewer` provides one.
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

    // These are the defaults until `setJobRunner` and `setUpdateSource` replace them. Every
    // backup, restore and upgrade later reads `m_runner` at the moment it runs.
    m_runner = defaultJobRunner();
    m_updateSource = noUpdateSource();
    // The upgrade logic reads and records the downloaded version through these callbacks. Each
    // call attaches to the office database and detaches again, and throws when it cannot be
    // reached.
    Upgrade.lastVersionDownloaded = [this] { return lastVersionDownloaded(); };
    Upgrade.recordDownloadedVersion = [this](const QString& v) { recordDownloadedVersion(v); };
    // The gauge and progress-window callbacks do nothing until `btn_DownloadLatestVersionClick`
    // has created `DownloadProgressWindow`.
    Upgrade.setGauge = [this](int percent) {
        if (DownloadProgressWindow)
            DownloadProgressWindow->ProgressBar->setValue(percent);
    };
    Upgrade.showProgressWindow = [this] {
        if (DownloadProgressWindow)
            DownloadProgressWindow->show();
    };
    // Ticks once a second and forwards every tick to `Upgrade.Timer1Timer`.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Tfrm_Main::Timer1Timer);
    Timer1->start();

    // Centres the fixed-size window in the available area of its screen. When no screen is known,
    // the window keeps its default position.
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    FormCreate();
}

// Adds a row to a page made by `makeTab` and returns its button. The page's layout must still end
// with the stretch that `makeTab` added, because the row is inserted just before the last item.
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
    // The cast holds only for pages built by `makeTab`, whose layout is a `QVBoxLayout`. Inserting
    // at `count() - 1` keeps the stretch last, so a second command lands under the first one, not
    // beneath the empty space.
    auto* rows = static_cast<QVBoxLayout*>(tab->layout());
    rows->insertWidget(rows->count() - 1, row);
    return button;
}

// The button is enabled only when a hook exists and `offerNoDatabaseCommands` has not refused the
// database. Setting an empty hook disables it again.
void Tfrm_Main::setDatabaseUtility(WindowHook hook)
{
    m_databaseUtility = std::move(hook);
    BitBtn5->setEnabled(bool(m_databaseUtility) && !m_databaseRefused);
}

// Enables the server-log command exactly when a viewer hook is present.
void Tfrm_Main::setServerLogViewer(WindowHook hook)
{
    m_serverLog = std::move(hook);
    btn_EventViewer->setEnabled(bool(m_serverLog));
}

void Tfrm_Main::setPasswordPrompt(PasswordHook hook) { m_password = std::move(hook); }

void Tfrm_Main::setJobRunner(JobRunner runner) { m_runner = std::move(runner); }

void Tfrm_Main::setUpdateSource(std::unique_ptr<UpdateSource> source) { m_updateSource = std::move(source); }

// On each termination signal it closes the active modal dialog if there is one, and otherwise the
// window that `window` returns. With a dialog open, the first signal closes only the dialog. The
// window callback may return null, in which case nothing is closed.
void closeOnTerminationSignal(QObject* parent, std::function<QWidget*()> window)
{
    installTerminationSignals(parent, [window = std::move(window)] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        else if (QWidget* w = window())
            w->close();
    });
}

// Hooks this window into the signal handling, so a signal closes whichever of its dialogs is
// topmost, or else the window itself.
void Tfrm_Main::closeOnTerminationSignal()
{
    maint::closeOnTerminationSignal(this, [this] { return this; });
}

// Names the failing location as "\\server\path" from the settings. The generic advice follows it,
// and `connectFailureText` adds what the engine reported.
QString Tfrm_Main::connectionFailure(const db::ConnectFailure& f) const
{
    return db::connectFailureText(
        QStringLiteral("Failed to Connect to \\\\") + Settings.server + QLatin1Char('\\') + Settings.serverPath,
        kConnectTail + QStringLiteral("You may either wait and try again or connect to a different server"), f);
}

// Runs once from the constructor, and every step depends on the ones before it. Settings fill
// `m_dm`; credentials must be read before any attach; left-over restores are settled before
// connecting; archive limbo is settled before the databases are compared. Each failure shows an
// error and stops here, except the CONTROL table, which is attempted last and only reported.
void Tfrm_Main::FormCreate()
{
    Prompter& prompter = Prompter::instance();
    PageControl1->setCurrentIndex(0);
    // The shared ini is read with this computer's host name, so per-workstation values can apply.
    Settings = readMaintenanceSettings(IniFile(sharedIniPath()), QSysInfo::machineHostName());
    lbl_Version->setText(QStringLiteral("Version: ") + programVersion());
    m_dm.server = Settings.server;
    m_dm.path = Settings.serverPath;
    m_dm.archivePath = Settings.archivePath;
    ServerProtocolKind kind;
    // When the profile's protocol name is not recognised, `m_dm.protocol` keeps the value it
    // already had.
    if (protocolFromName(Settings.serverProtocol, kind))
        m_dm.protocol = kind;
    try {
        const DatabaseCredentials c = ProtectedSettings().databaseCredentials(Settings.serverAlias);
        m_dm.user = c.user;
        m_dm.password = c.password;
    } catch (const ProtectedSettingsError& e) {
        // Even without credentials, the leftovers of a cut-off restore are still reported, with no
        // user or password given, before the error is shown and start-up ends.
        db::reportLeftOverRestores(m_dm.protocol, m_dm.server, {m_dm.path, m_dm.archivePath});
        prompter.error(e.text());
        return;
    }
    // A local protocol that cannot serve this path ends start-up before anything is attached.
    if (const QString refused = localProtocolProblem(m_dm.protocol, m_dm.path); !refused.isEmpty()) {
        prompter.error(refused);
        return;
    }
    // Before attaching: a database a cut-off restore left shut down is
    // brought online first.
    db::reportLeftOverRestores(m_dm.protocol, m_dm.server, {m_dm.path, m_dm.archivePath}, {}, m_dm.user,
                               m_dm.password);
    try {
        m_dm.connect();
    } catch (const std::exception& e) {
        // When the engine refuses the claim, the database commands are disabled for the rest of
        // the session, and the connection error is still shown.
        if (dynamic_cast<const db::ClaimRefused*>(&e))
            offerNoDatabaseCommands();
        // The program's own text, and what the engine said where it tells
        // the user what to do.
        prompter.error(connectionFailure(db::connectFailure(e)));
        return;
    }
    // Unreached databases are skipped silently in both calls. Limbo moves are settled first so the
    // out-of-step comparison does not see a half-finished move.
    recoverArchiveMoves();
    if (const QString outOfStep = databasesOutOfStep(); !outOfStep.isEmpty())
        prompter.warning(outOfStep);
    try {
        m_dm.openControl();
    } catch (const std::exception& e) {
        const QString reason = db::connectFailure(e).reason;
        // Built as "Failed to Open table "CONTROL" on Server: \\server\path", then the tail, then
        // the advice, then the engine's reason after a space when it gave one.
        QString text = QStringLiteral("Failed to Open table \"CONTROL\" on Server: \\\\") + Settings.server +
                       QLatin1Char('\\') + Settings.serverPath + kConnectTail +
                       QStringLiteral("Please open the database via Interbase Client and check the database") +
                       (reason.isEmpty() ? QString() : QLatin1Char(' ') + reason);
        // When the office database was left unfinished, the reason is added on its own line.
        if (const QString why = db::unfinishedOfficeDatabase(m_dm.dbFenwold); !why.isEmpty())
            text += QLatin1Char('\n') + why;
        prompter.error(text);
    }
}

// Sets the refusal flag that `setDatabaseUtility` also checks, so a hook supplied later cannot
// re-enable `BitBtn5`. All ten commands that change or copy databases are disabled. Viewing logs,
// help and settings remain available.
void Tfrm_Main::offerNoDatabaseCommands()
{
    // A job run now would work beside the other root's live engine.
    m_databaseRefused = true;
    for (QToolButton* b : {btn_ZipBackup, btn_UpgradeFenwold, btn_Rollback, btn_QuickBackup, btn_RestoreBackup, BitBtn5,
                           btn_ResetDatabase, btn_ArchiveClosedFiles, btn_RestoreAll, btn_CheckPreviousArchive})
        b->setEnabled(false);
}

// Returns true when the server's home folder can be reached from this computer. Otherwise it shows
// why and returns false, so every caller just returns.
bool Tfrm_Main::serverFoldersReached()
{
    const QString problem = serverFoldersOutOfReach(m_dm.protocol, m_dm.server, Settings.serverHome);
    if (problem.isEmpty())
        return true;
    Prompter::instance().error(problem);
    return false;
}

// Allows a destructive command only after four checks pass in order: a user count below two, a
// readable site secret, a non-empty secret, and a typed password that matches today's support
// password. The first check that fails shows its own message and returns false. A cancelled prompt
// returns false without a message.
bool Tfrm_Main::guard()
{
    Prompter& prompter = Prompter::instance();
    try {
        // The count includes this program's own attachment, so two or more means another user is
        // in. A failure to count refuses as well, because exclusive use cannot be shown.
        if (m_dm.attachedUsers() >= 2) {
            prompter.warning(kOtherUsers);
            return false;
        }
    } catch (const std::exception& e) {
        // Without a count nobody can say the database is ours alone. A
        // connection the server dropped, and could not be made again, says so.
        const auto* dbe = dynamic_cast<const db::DbError*>(&e);
        // When the server dropped the connection, the engine's text is shown. Any other failure
        // gets the full connection message.
        prompter.error(dbe && db::isConnectionLoss(*dbe) ? dbe->text() : connectionFailure(db::connectFailure(e)));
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
    // An injected prompt hook takes precedence over the prompter's own query. Either way, false
    // means the user cancelled.
    const bool ok = m_password ? m_password(this, typed)
                               : prompter.inputQuery(QStringLiteral("Password Dialog"),
                                                     QStringLiteral("Enter password:"), typed, true);
    if (!ok)
        return false;
    // The expected password depends on both the site secret and the date from `Clock`, so the same
    // text stops matching on another day.
    if (!isSupportPassword(typed, secret, Clock::instance().now().date())) {
        prompter.error(kIncorrectPassword);
        return false;
    }
    return true;
}

// The count is taken again on a fresh connection, because users may have attached while the
// password was being typed. Every path out leaves `m_dm` disconnected.
void Tfrm_Main::btn_DBUitilityClick()
{
    if (!m_databaseUtility || !serverFoldersReached() || !guard())
        return;
    m_dm.disconnect();
    {
        WaitCursor wait;
        try {
            m_dm.connect();
            // Someone may have logged on while the password was being asked
            // for: the fix's shutdown would cut their postings short.
            if (m_dm.attachedUsers() >= 2) {
                wait.release();
                m_dm.disconnect();
                Prompter::instance().warning(kOtherUsers);
                return;
            }
        } catch (const std::exception&) {
            wait.release();
            m_dm.disconnect();
            // A failed reconnect is shown as the "ask users to exit" message rather than as a
            // connection error.
            Prompter::instance().message(kMustExit, MsgType::Confirmation, BtnOk);
            return;
        }
    }
    // The fix works on the file itself: this program holds no attachment
    // while it runs, nor afterwards.
    m_dm.disconnect();
    // The hook is called only after this program's attachment is gone.
    m_databaseUtility(this);
}

// Needs `guard` and an explicit confirmation. It then reconnects and counts again before deleting.
// The wait cursor is released before each message so the dialogs show the normal pointer. On
// success, it disconnects and closes the window.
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
            // This path returns while still connected. The reset is not run.
            prompter.warning(kOtherUsers);
            return;
        }
        resetAllData(m_dm.dbFenwold);
    } catch (const db::CommitOutcomeUnknown&) {
        // Not "failed": it may have gone in.
        wait.release();
        // A commit whose outcome is unknown gets the texts that `resetOutcomeTexts` reads back,
        // not `kResetFailed`. It is caught ahead of the general handler so those texts are the
        // ones shown.
        for (const QString& text : resetOutcomeTexts(m_dm.dbFenwold))
            prompter.warning(text);
        return;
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

// Each value changes only when its query is accepted. A cancelled query keeps the stored value.
// Both values are then written back, even unchanged, and a write error is shown.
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

// Opens a log from the upgrade folder with the system's handler. An empty local path, meaning the
// folder is not reachable here, counts as no log, as does a missing file.
void Tfrm_Main::viewLog(const QString& fileName, const QString& missingText)
{
    if (!serverFoldersReached())
        return;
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

// Finds the current tab's object name in `kHelpTopics` and opens every topic listed for it. A tab
// with no entry opens nothing.
void Tfrm_Main::btn_HelpClick()
{
    const QString tab = PageControl1->currentWidget()->objectName();
    for (const auto& [name, topic] : kHelpTopics)
        if (name == tab)
            ShowHelpTopic(topic);
}

void Tfrm_Main::btn_ExitClick() { close(); }

// ---------------------------------------------------------------- backups

QString Tfrm_Main::archiveSettingProblem() const
{
    // Checks the archive path against the server profile, passing the office path too. Empty means
    // no problem. `jobContext` and `runArchiveCommand` both rely on this.
    return serverSettingProblem(m_dm.protocol, Settings.serverAlias, kArchivePathKey, m_dm.archivePath, m_dm.path);
}

QString Tfrm_Main::backupEntry(const QString& fileName) const
{
    // Puts the backup folder and file into a connection string for the current protocol and
    // server.
    return connectionString(m_dm.protocol, m_dm.server, Settings.backupDir + fileName);
}

// Gathers everything the backup, restore, rollback and upgrade commands need. The `live` callbacks
// capture `this`, so the context must not outlive the window. `settingsProblem` holds the first
// fault found, checking the home folder before the archive path.
JobWindowContext Tfrm_Main::jobContext()
{
    JobWindowContext c;
    c.database = connectionString(m_dm.protocol, m_dm.server, m_dm.path);
    // The file name is the part after the last "\" or "/". For example, "C:\data\OFFICE.GDB" gives
    // 7 + 1 and so "OFFICE.GDB". With neither separator, -1 + 1 gives 0, the whole path.
    QString name = m_dm.path.mid(std::max(m_dm.path.lastIndexOf(QLatin1Char('\\')), m_dm.path.lastIndexOf(QLatin1Char('/'))) + 1);
    // The extension is dropped only when a dot appears after the first character. "OFFICE.GDB"
    // becomes "OFFICE" and the backup "OFFICE.FBK". A name like ".gdb", with its dot at 0, is kept
    // whole, giving ".gdb.FBK".
    name = name.left(name.lastIndexOf(QLatin1Char('.')) > 0 ? name.lastIndexOf(QLatin1Char('.')) : name.size());
    c.backupFile = backupEntry(name + QStringLiteral(".FBK"));
    // A local protocol passes no server name to the job.
    c.server = m_dm.protocol == ServerProtocolKind::Local ? QString() : m_dm.server;
    c.protocol = protocolOfProfile(Settings.serverProtocol);
    c.user = m_dm.user;
    c.password = m_dm.password;
    c.upgradeDir = Settings.upgradeDir;
    c.live.isTarget = true;
    c.live.attachedUsers = [this] { return m_dm.attachedUsers(); };
    c.live.closeConnection = [this] { m_dm.disconnect(); };
    // An archive database is added only when the profile names one. Only the office's `live` gets
    // a `closeConnection`, because `m_dm` holds that attachment.
    if (!m_dm.archivePath.isEmpty()) {
        c.archiveDatabase = connectionString(m_dm.protocol, m_dm.server, m_dm.archivePath);
        c.archiveLive.isTarget = true;
        c.archiveLive.attachedUsers = [this] { return m_dm.archiveAttachedUsers(); };
    }
    c.runner = m_runner;
    c.settingsProblem = serverSettingProblem(m_dm.protocol, Settings.serverAlias, QStringLiteral("ServerHome"),
                                             Settings.serverHome, m_dm.path);
    if (c.settingsProblem.isEmpty() && !m_dm.archivePath.isEmpty())
        c.settingsProblem = archiveSettingProblem();
    // The backup folder is made where this computer reaches it: on this
    // computer, or on a server that is this computer. A server elsewhere
    // must have it already.
    if (const QString folder = reachablePath(m_dm.protocol, m_dm.server, Settings.backupDir);
        !folder.isEmpty() && c.settingsProblem.isEmpty())
        QDir().mkpath(folder);
    return c;
}

void Tfrm_Main::btn_QuickBackupClick()
{
    // The quick backup runs at once, with nobody shut out: a backup of a
    // database in use is consistent.
    if (!serverFoldersReached())
        return;
    // The context is built before the check because it carries `settingsProblem`. Building it may
    // already have created the backup folder.
    const JobWindowContext c = jobContext();
    // A home folder that names nothing on the server names no upgrade folder
    // either: the refusal is shown, and no log is written beside it.
    if (!c.settingsProblem.isEmpty()) {
        Prompter::instance().error(c.settingsProblem);
        return;
    }
    // Collects the job's log lines in memory. `LogView` points at it only while the backup runs
    // and is set back to null before `lines` goes out of scope.
    class Lines : public JobLogView {
    public:
        void clear() override { m_lines.clear(); }
        void addLine(const QString& line) override { m_lines << line; }
        QStringList lines() const override { return m_lines; }
        QStringList m_lines;
    } lines;
    JobOutcome outcome;
    QElapsedTimer timer;
    {
        WaitCursor wait;
        LogView = &lines;
        timer.start();
        outcome = backupDatabases(c, c.backupFile, QStringLiteral("QUICK BACKUP"), m_runner);
        LogView = nullptr;
    }
    QStringList log = lines.m_lines;
    // The summary adds the outcome, the file count (singular for exactly 1), and the time in
    // seconds to one decimal. For example, 2345 ms gives 2.345 and so "2.3".
    log << outcome.text
        << (outcome.files == 1 ? QStringLiteral("1 file backed up")
                               : QStringLiteral("%1 files backed up").arg(outcome.files))
        << QStringLiteral("Time taken: %1 seconds").arg(timer.elapsed() / 1000.0, 0, 'f', 1);
    try {
        // A failure to write the log is shown. The outcome message still follows.
        saveBackupLog(Settings.upgradeDir, log);
    } catch (const std::exception& e) {
        Prompter::instance().error(QString::fromUtf8(e.what()));
    }
    Prompter::instance().message(outcome.text, outcome.ok ? MsgType::Information : MsgType::Error, BtnOk);
}

void Tfrm_Main::btn_RestoreBackupClick()
{
    if (!serverFoldersReached())
        return;
    Tfrm_Restore w(jobContext(), this);
    Prompter::instance().execDialog(w);
}

// Compresses the home folder to the writable drive, backing up the databases into the temporary
// folder first through the callback. All four paths must resolve, or the user is sent to the
// settings. Progress is counted in KiB.
void Tfrm_Main::btn_ZipBackupClick()
{
    Prompter& prompter = Prompter::instance();
    if (!serverFoldersReached())
        return;
    const BackupSettings settings = readBackupSettings(IniFile(sharedIniPath()));
    const QString home = localPath(Settings.serverHome);
    // A server (of this computer) writes the backups under its own account:
    // they wait for the zip in its backup folder, which it can write.
    const bool serverWrites = m_dm.protocol == ServerProtocolKind::TcpIp;
    // Over TCP, the backups go to the server's backup folder as reached from here. Otherwise they
    // go to the temporary folder from the backup settings.
    const QString temp = serverWrites ? reachablePath(m_dm.protocol, m_dm.server, Settings.backupDir)
                                      : localPath(settings.tempBackupPath);
    const QString writer = localPath(settings.cdrwDrive);
    if (home.isEmpty() || temp.isEmpty() || settings.cdrwDrive.isEmpty() || writer.isEmpty()) {
        prompter.warning(QStringLiteral("Please set the writable CD drive and the temporary directory with "
                                        "\"Change Backup Settings\" first"));
        return;
    }
    const JobWindowContext c = jobContext();
    auto* progress = new TDlg_ZipProgress(this);
    ZipProgressWindow = progress;
    progress->setWindowFlags(progress->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    qint64 fileDone = 0, overallDone = 0;
    ZipEvents events;
    // The progress bars count KiB, and the maximum is kept at least 1. A 500-byte total would
    // otherwise give 0, and a bar whose range is 0 to 0 shows a busy indicator instead. The
    // counters are locals captured by reference, so these events are valid only during this call.
    events.totalSize = [&](qint64 total) {
        if (CompressionInProgress && ZipProgressWindow)
            ZipProgressWindow->OverallProgress->setMaximum(static_cast<int>(std::max<qint64>(total / 1024, 1)));
    };
    events.fileBegins = [&](const QString&, qint64 size) {
        if (!CompressionInProgress || !ZipProgressWindow)
            return;
        ZipProgressWindow->FileProgress->setRange(0, static_cast<int>(std::max<qint64>(size / 1024, 1)));
        fileDone = 0;
    };
    // Every chunk advances both bars and lets the event loop run, so the window repaints during
    // the zip.
    events.progress = [&](qint64 bytes) {
        if (!CompressionInProgress || !ZipProgressWindow)
            return;
        fileDone += bytes;
        overallDone += bytes;
        ZipProgressWindow->OverallProgress->setValue(static_cast<int>(overallDone / 1024));
        ZipProgressWindow->FileProgress->setValue(static_cast<int>(fileDone / 1024));
        QApplication::processEvents();
    };
    progress->show();
    CompressionInProgress = true;
    JobOutcome outcome;
    {
        WaitCursor wait;
        // The date comes from `Clock`. Each backup the zip asks for is written to the file it
        // names, as a connection string for the current server.
        outcome = zipHomeFolder(home, temp, writer, Clock::instance().now().date(),
                                [&](const QString& backupFile) {
                                    return backupDatabases(
                                        c, connectionString(m_dm.protocol, m_dm.server, backupFile),
                                        QStringLiteral("ZIP BACKUP"), m_runner);
                                },
                                events, serverWrites);
    }
    // The flag is cleared before the window is deleted. The event handlers test it first, so they
    // stop touching the window.
    CompressionInProgress = false;
    delete progress;
    try {
        // The log gets the folder and outcome only. A write failure is ignored because the message
        // below reports the result.
        saveBackupLog(Settings.upgradeDir, {QStringLiteral("Zip backup of %1").arg(home), outcome.text});
    } catch (const std::exception&) {
        // The message below says how it went.
    }
    prompter.message(outcome.text, outcome.ok ? MsgType::Information : MsgType::Error, BtnOk);
}

// ---------------------------------------------------------------- archive

db::ConnectionPtr Tfrm_Main::attachOffice() const
{
    // An empty database in the parameters means the profile's protocol is not available here. That
    // becomes a `DbError` instead of an attach attempt.
    const db::ConnectParams p = m_dm.params();
    if (p.database.isEmpty())
        throw db::DbError(QStringLiteral("The network protocol of this server profile is not available"));
    return db::Connection::attach(p);
}

// Settles archive moves left in limbo at start-up. It returns quietly when the office database
// cannot be attached or nothing was settled.
void Tfrm_Main::recoverArchiveMoves()
{
    db::ConnectionPtr office;
    try {
        office = attachOffice();
    } catch (const std::exception&) {
        return; // no office database reached: nothing to settle
    }
    QStringList log = trust::recoverArchiveMovesAtStart(office, [this] { return m_dm.attachArchive(); });
    office->detach();
    if (log.isEmpty())
        return;
    // The two prepends place a blank line first and then the timestamped heading, so the file
    // reads: blank, "Limbo check at start-up: dd/MM/yyyy hh:mm:ss", then the entries.
    log.prepend(QStringLiteral("Limbo check at start-up: ") +
                Clock::instance().now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
    log.prepend(QString());
    // The shared home's log, never a folder of the same name on this
    // computer's own disk when the server is another computer.
    if (!serverFoldersOutOfReach(m_dm.protocol, m_dm.server, Settings.serverHome).isEmpty())
        return;
    // Failing to write the log does not stop start-up.
    try {
        AppendOrSaveStrings(QDir(upgradeFolder(Settings.upgradeDir)).filePath(QStringLiteral("archive.txt")), log);
    } catch (const std::exception&) {
        // The log is no reason to stop the program.
    }
}

QString Tfrm_Main::databasesOutOfStep() const
{
    // Returns the warning that the databases differ in time, or empty when they agree or the
    // office cannot be attached. The archive is attached through `m_dm` only when the comparison
    // asks for it.
    db::ConnectionPtr office;
    try {
        office = attachOffice();
    } catch (const std::exception&) {
        return {};
    }
    const QString text = db::databasesOutOfStepText(office, [this] { return m_dm.attachArchive(); });
    office->detach();
    return text;
}

// Common path for the three archive commands. It checks settings, attaches the office, then the
// archive (creating it when allowed and confirmed), settles limbo, offers to stop when the
// databases are out of step, and runs `command` with a progress dialog. Every path detaches what
// it attached. The run is appended to "archive.txt" and its last log line is shown.
void Tfrm_Main::runArchiveCommand(
    const QString& title,
    const std::function<trust::ArchiveRun(const db::ConnectionPtr&, const db::ConnectionPtr&,
                                    const std::function<bool(int, int, int)>&)>& command,
    bool offerToCreate)
{
    Prompter& prompter = Prompter::instance();
    if (!serverFoldersReached())
        return;
    if (const QString problem = archiveSettingProblem(); !problem.isEmpty()) {
        prompter.error(problem);
        return;
    }
    db::ConnectionPtr office, archive;
    try {
        office = attachOffice();
    } catch (const std::exception& e) {
        prompter.error(connectionFailure(db::connectFailure(e)));
        return;
    }
    try {
        archive = m_dm.attachArchive();
    } catch (const std::exception& e) {
        // Only a missing archive, with `offerToCreate` set, leads to the offer. Any other failure
        // detaches the office and reports.
        if (!offerToCreate || !m_dm.archiveMissing(e)) {
            office->detach();
            prompter.error(QStringLiteral("The archive database %1 could not be opened: %2")
                               .arg(Settings.archivePath, db::errorText(e)));
            return;
        }
        // A new installation: the archive database is made where the profile says.
        if (!prompter.confirm(QStringLiteral("There is no archive database at %1. Create it there now?")
                                  .arg(Settings.archivePath))) {
            office->detach();
            return;
        }
        try {
            archive = m_dm.createArchive();
        } catch (const std::exception& made) {
            office->detach();
            prompter.error(QStringLiteral("The archive database %1 could not be created: %2")
                               .arg(Settings.archivePath, db::errorText(made)));
            return;
        }
    }
    // Moves left in limbo first, as at every start: their records would
    // stop the look below, or have it compare what a move half did.
    QStringList log;
    try {
        // A failed limbo check is logged and the command still runs. The text is kept in the log.
        log << trust::recoverArchiveMoves(office, archive);
    } catch (const std::exception& e) {
        log << QStringLiteral("The transactions in limbo could not be checked: ") + db::errorText(e);
    }
    // Files moved between databases from different moments would be lost
    // or doubled: the user is told first and may stop.
    try {
        // Declining the warning detaches both databases and ends the command with no log entry.
        if (const QString outOfStep = db::databasesOutOfStepText(office, archive);
            !outOfStep.isEmpty() &&
            !prompter.confirm(outOfStep + QStringLiteral("\nGo on all the same?"), MsgType::Warning)) {
            archive->detach();
            office->detach();
            return;
        }
    } catch (const std::exception&) {
        // A database that cannot be read fails the command itself, with its reason.
    }
    // A run the server was lost under, or one that failed, is an error, not
    // a count to take as done.
    bool failed = false;
    {
        // The dialog lives in this block, so it closes before the log is written and the result is
        // shown.
        TDlg_ArchiveProgress progress(this);
        progress.show();
        try {
            // Every progress report is passed to the dialog, and the dialog's answer goes back to
            // the command.
            const trust::ArchiveRun run = command(office, archive, [&progress](int checked, int moved, int total) {
                return progress.step(checked, moved, total);
            });
            log << run.log;
            // A run that lost its connection counts as failed even though it returned normally. An
            // exception fails the run, and its text becomes the last log line.
            failed = run.connectionLost;
        } catch (const std::exception& e) {
            log << db::errorText(e);
            failed = true;
        }
    }
    archive->detach();
    office->detach();
    // The entry starts with a blank line and "title: dd/MM/yyyy hh:mm:ss", followed by the log.
    QStringList lines{QString(), title + QStringLiteral(": ") +
                                     Clock::instance().now().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))};
    lines << log;
    try {
        AppendOrSaveStrings(QDir(upgradeFolder(Settings.upgradeDir)).filePath(QStringLiteral("archive.txt")), lines);
    } catch (const std::exception& e) {
        prompter.error(QString::fromUtf8(e.what()));
    }
    // The last log line is the run's closing result, so it is what the user sees. An empty log
    // shows just the title.
    if (failed)
        prompter.error(log.last());
    else
        prompter.information(log.isEmpty() ? title : log.last());
}

void Tfrm_Main::btn_ArchiveClosedFilesClick()
{
    if (!serverFoldersReached() || !Prompter::instance().confirm(QStringLiteral("Archive all closed files that qualify?")))
        return;
    // The time is taken once, before the run, so every file in it gets the same moment.
    const QDateTime now = Clock::instance().now();
    runArchiveCommand(QStringLiteral("Archive Closed Files"),
                      [now](const db::ConnectionPtr& o, const db::ConnectionPtr& a,
                            const std::function<bool(int, int, int)>& p) {
                          return trust::archiveClosedFiles(o, a, now, p);
                      },
                      true);
}

void Tfrm_Main::btn_RestoreAllClick()
{
    if (!serverFoldersReached() || !Prompter::instance().confirm(
            QStringLiteral("Restore all archived files back to the live database and set their status to closed?")))
        return;
    const QDateTime now = Clock::instance().now();
    // Passes no `offerToCreate`, unlike the other two commands, because restoring needs an archive
    // database that already exists.
    runArchiveCommand(QStringLiteral("Restore All Archived Files"),
                      [now](const db::ConnectionPtr& o, const db::ConnectionPtr& a,
                            const std::function<bool(int, int, int)>& p) {
                          return trust::restoreAllArchivedFiles(o, a, now, p);
                      });
}

void Tfrm_Main::btn_CheckPreviousArchiveClick()
{
    if (!serverFoldersReached())
        return;
    ui::TDlg_DateTimeEntry dialog(this);
    dialog.setWindowTitle(QStringLiteral("Enter Date of Archive to Check"));
    // A cancelled dialog or an invalid date ends the command before anything is attached.
    if (Prompter::instance().execDialog(dialog) != QDialog::Accepted || !dialog.date().isValid())
        return;
    const QDate day = dialog.date();
    const QDateTime now = Clock::instance().now();
    runArchiveCommand(QStringLiteral("Check Previous Archive of ") + day.toString(QStringLiteral("dd/MM/yyyy")),
                      [day, now](const db::ConnectionPtr& o, const db::ConnectionPtr& a,
                                 const std::function<bool(int, int, int)>& p) {
                          return trust::checkPreviousArchive(o, a, day, now, p);
                      },
                      true);
}

// ---------------------------------------------------------------- upgrade

QString Tfrm_Main::lastVersionDownloaded() const
{
    // Attaches, reads and detaches on each call. An attach failure throws to the caller, and
    // `btn_CheckWebSiteClick` turns that into an upgrade error.
    const db::ConnectionPtr office = attachOffice();
    const QString v = readLastVersionDownloaded(office);
    office->detach();
    return v;
}

void Tfrm_Main::recordDownloadedVersion(const QString& version)
{
    // Same pattern for writing: attach, record the version, detach.
    const db::ConnectionPtr office = attachOffice();
    writeLastVersionDownloaded(office, version);
    office->detach();
}

void Tfrm_Main::btn_CheckWebSiteClick()
{
    try {
        const QString last = lastVersionDownloaded();
        // Already downloaded means a version is recorded and it differs from the running one. For
        // example, a recorded version equal to the running one gives false.
        Upgrade.UpdateAlreadyDownloaded = !last.isEmpty() && !sameVersion(last, programVersion());
        m_updateSource->checkForUpdate(Upgrade);
    } catch (const std::exception& e) {
        Upgrade.WebUpgradeError(db::errorText(e));
    }
}

void Tfrm_Main::btn_DownloadLatestVersionClick()
{
    if (!serverFoldersReached())
        return;
    // The meter is created on first use and reused. Its bar is reset to 0 before each download.
    if (!DownloadProgressWindow)
        DownloadProgressWindow = new TDlg_ProgressMeter(this);
    DownloadProgressWindow->ProgressBar->setValue(0);
    Upgrade.DownloadInProgress = true;
    try {
        // The folder is created only when its local path resolves. An empty path is still passed
        // to the source.
        const QString folder = localPath(Settings.downloadsDir);
        if (!folder.isEmpty())
            QDir().mkpath(folder);
        m_updateSource->download(Upgrade, folder);
    } catch (const std::exception& e) {
        Upgrade.WebUpgradeError(db::errorText(e));
    }
    // The meter is hidden only once `Upgrade.DownloadInProgress` has been cleared. While it is
    // still set, the meter stays up.
    if (!Upgrade.DownloadInProgress && DownloadProgressWindow)
        DownloadProgressWindow->hide();
}

void Tfrm_Main::Timer1Timer() { Upgrade.Timer1Timer(); }

// Needs `guard`. It then runs the upgrade on the office database and gives it a callback that
// backs up both databases under `kUpgradeBackupName`, the file `btn_RollbackClick` restores from.
void Tfrm_Main::btn_UpgradeFenwoldClick()
{
    Prompter& prompter = Prompter::instance();
    if (!serverFoldersReached() || !guard())
        return;
    const JobWindowContext c = jobContext();
    JobOutcome outcome;
    {
        WaitCursor wait;
        try {
            const db::ConnectionPtr office = attachOffice();
            outcome = upgradeDatabase(office, programVersion(), shippedDatabaseChanges(), [&] {
                return backupDatabases(c, backupEntry(kUpgradeBackupName), QStringLiteral("UPGRADE BACKUP"), m_runner);
            });
            // A failed detach after the upgrade is ignored, and the outcome already obtained is
            // kept.
            try {
                office->detach();
            } catch (const std::exception&) {
                // A lost connection: the outcome above says what is known.
            }
        } catch (const std::exception& e) {
            // Any exception before an outcome was returned is reported as a failure with nothing
            // changed.
            outcome = {false, QStringLiteral("The upgrade failed, nothing was changed: ") + db::errorText(e)};
        }
    }
    prompter.message(outcome.text, outcome.ok ? MsgType::Information : MsgType::Error, BtnOk);
}

// Restores the office database, and the archive when its backup belongs to the same set, from the
// upgrade backup, replacing the live files. It needs `guard` and a confirmation.
void Tfrm_Main::btn_RollbackClick()
{
    Prompter& prompter = Prompter::instance();
    if (!serverFoldersReached() || !guard())
        return;
    const JobWindowContext c = jobContext();
    RestoreRequest r;
    r.backupFile = backupEntry(kUpgradeBackupName);
    r.database = c.database;
    r.protocol = c.protocol;
    r.options[4] = true; // replace
    r.user = c.user;
    r.password = c.password;
    // An empty result means the backup cannot be seen from here. The existence check and the set
    // check are then skipped, and only the office database is restored.
    const QString backup = reachableFile(r.backupFile);
    if (!backup.isEmpty() && !QFileInfo::exists(backup)) {
        prompter.warning(QStringLiteral("There is no upgrade to roll back"));
        return;
    }
    // The upgrade backed up both databases as one set: both go back, or
    // neither when its two backups do not belong together.
    RestoreRequest archive = r;
    archive.backupFile = archiveBackupEntry(r.backupFile);
    archive.database = c.archiveDatabase;
    archive.kind = db::DatabaseKind::Archive;
    bool withArchive = false;
    // The set check runs only when there is an archive database and the backup can be seen.
    // "Apart" refuses both restores. "Together" adds the archive. Any other state restores the
    // office alone, with the set's mark still applied.
    if (!c.archiveDatabase.isEmpty() && !backup.isEmpty()) {
        const BackupSetCheck set = checkBackupSet(backup);
        if (set.state == BackupSetCheck::State::Apart) {
            prompter.error(set.text + QStringLiteral(" Nothing was rolled back."));
            return;
        }
        r.mark = set.mark;
        archive.mark = set.mark;
        withArchive = set.state == BackupSetCheck::State::Together;
    }
    if (!prompter.confirm(QStringLiteral("Put back the database as it was before the last upgrade? Everything "
                                         "entered since the upgrade will be lost.")))
        return;
    JobOutcome outcome;
    {
        WaitCursor wait;
        outcome = restoreDatabases(r, c.live, withArchive ? &archive : nullptr, c.archiveLive, m_runner);
    }
    // A successful restore also tells the user to reinstall the previous version on every
    // workstation.
    if (outcome.ok)
        outcome.text += QStringLiteral(". Please install the previous version of Quillmar on every workstation.");
    prompter.message(outcome.text, outcome.ok ? MsgType::Information : MsgType::Error, BtnOk);
}

} // namespace qm::maint
