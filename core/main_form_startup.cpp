// The main window's start-up (its creation), first activation and logon,
// log-off, the exit request and the close.
#include "core/main_form.h"

#include "core/access_rights.h"
#include "core/archive_log.h"
#include "engine/office_control.h"
#include "core/data_module.h"
#include "core/globals.h"
#include "core/minimise_on_close.h"
#include "core/ini_settings.h"
#include "core/logon_dialog.h"
#include "core/main_status_bar.h"
#include "core/map_drive_dialog.h"
#include "core/program_version.h"
#include "core/server_connection_dialog.h"
#include "core/server_profile.h"
#include "core/site_options.h"
#include "core/splash_screen.h"
#include "core/status_panels.h"
#include "core/temp_doc_path.h"
#include "core/transaction_state.h"
#include "core/window_registry.h"
#include "core/workstation_folders.h"
#include "platform/db/classic_engine.h"
#include "platform/db/connect_failure.h"
#include "platform/db/control_lock.h"
#include "platform/db/database_check.h"
#include "platform/db/restore_leftovers.h"
#include "platform/ini/archive_path.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/path_mapping.h"
#include "platform/ini/protected_settings.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

#include <optional>

namespace qm {

using namespace globals;

namespace {
const QString kCloseFirst = QStringLiteral("You must close the current file first, close now ?");
const QString kOutOfDate = QStringLiteral("Your version of Quillmar is out of date with the server version, please "
                                          "click on Your \"Upgrade Quillmar\" ICON");
const QString kNotUpgraded = QStringLiteral("A new version of Quillmar has been downloaded but you have not upgraded "
                                            "to it, please upgrade via \"Quillmar Maintenance\"");
const QString kEasySetupQuestion = QStringLiteral("This is the first time you have used Quillmar, do wish to use the "
                                                  "Easy Setup Assistant to fast track your setup?");
const QString kSetupAssistant = QStringLiteral("Tfrm_SetupAssistant");
const QString kDailyAgenda = QStringLiteral("Tfrm_DailyAgenda");

QString connectFailure(const db::ConnectFailure& f)
{
    return db::connectFailureText(QStringLiteral("Failed to Connect to \\\\") + Server + QLatin1Char('\\') + ServerPath,
                                  QStringLiteral(" The server may be down or may not exist! ") +
                                      QStringLiteral("You may either wait and try again or connect to a different server"),
                                  f);
}

QString controlFailure()
{
    return QStringLiteral("Failed to Open table \"CONTROL\" on Server: \\\\") + Server + QLatin1Char('\\') +
           ServerPath + QStringLiteral(" The server may be down or may not exist! ") +
           QStringLiteral("Please open the database via Interbase Client and check the database");
}

void letMessagesThrough()
{
    QCoreApplication::processEvents();
}

bool registered(const QString& name)
{
    const auto& w = WindowRegistry::instance().windows;
    const auto it = w.find(name);
    return it != w.end() && static_cast<bool>(it->second);
}
} // namespace

// ---------------------------------------------------------------- creation

void Tfrm_MainForm::createSequence()
{
    letMessagesThrough();

    // The splash, while the database is opened.
    m_splash = new TDlg_SplashScreen;
    m_splash->ProgressBar->setRange(0, 210);
    m_splash->setGauge(0);
    m_splash->show();
    letMessagesThrough();

    // Settings and the server profile.
    const settings::StartupSettings s = settings::readStartupSettings();
    m_displayFileSearchAtStartUp = s.displayFileSearchAtStartUp;
    m_displayDailyAgendaAtStartUp = s.displayDailyAgendaAtStartUp;
    m_mappedDrive = s.mappedDrive;
    m_mappedUncPath = s.mappedUncPath;
    applyConnectionSettings();
    // A restore cut off before its swap left its new file: said before anything attaches.
    // A database such a restore left shut down is brought online through the
    // server with the profile's login (a missing login is said at connecting).
    if (dm) {
        DatabaseCredentials login{dm->user, dm->password};
        try {
            login = ProtectedSettings().databaseCredentials(ServerAlias);
        } catch (const ProtectedSettingsError&) {
        }
        db::reportLeftOverRestores(
            dm->protocol, dm->server, {dm->path, dm->archivePath},
            [this] {
                if (m_splash)
                    m_splash->hide();
            },
            login.user, login.password);
    }

    connectDatabase();
    m_status->setPanelText(3, Server);
    // A move to or from the archive cut off by a killed program leaves
    // records in limbo that stop every scan of their tables: settled first.
    if (DatabaseConnected)
        appendArchiveLog(QStringLiteral("Limbo check at start-up"), dm->recoverArchiveMoves());
    // A restore of one of the two databases alone (or cut off between them)
    // leaves them from different moments: said before anyone moves a file.
    if (DatabaseConnected)
        if (const QString outOfStep = dm->databasesOutOfStep(); !outOfStep.isEmpty()) {
            if (m_splash)
                m_splash->hide();
            Prompter::instance().warning(outOfStep);
        }

    // The profile as it stands now (typed values included), connected or not.
    try {
        settings::writeServerProfile();
        settings::registerServerOption(ServerAlias);
    } catch (const IniError& e) {
        if (m_splash)
            m_splash->hide();
        Prompter::instance().error(e.text());
    }

    letMessagesThrough();
    if (DatabaseConnected) {
        try {
            OpenMainTables(true);
        } catch (const std::exception& e) {
            if (m_splash)
                m_splash->hide();
            Prompter::instance().error(QString::fromUtf8(e.what()));
        }
    }

    // The search dialog reads the office database as it is built: without a
    // connection it waits for the first search (or never comes).
    if (DatabaseConnected)
        m_fileSearch = makeFileSearch(this);
    setWindowState(windowState() | Qt::WindowMaximized);

    if (DatabaseConnected) {
        try {
            LoadSiteOptions(*dm->defaultTx);
        } catch (const std::exception&) {
        }
    }
    settings::readReportServer();
    // A workstation set up through the connection dialog alone has no
    // folders yet: it gets them under the office's data folder.
    if (DatabaseConnected && !settings::hasFolderSettings()) {
        try {
            ensureWorkstationFolders(db::officeDataFolder());
        } catch (const IniError& e) {
            Prompter::instance().error(e.text());
        }
    }

    delete m_splash;
    m_status->setPanelText(1, programVersion());
    m_status->setPanelText(5, statusClockText(Clock::instance().now()));

    prepareWorkingFolder();
    // The audit lists exist whatever became of the working folder.
    createAuditLists();

    tmr_Caption->start();
    tmr_Logon->start();
}

void Tfrm_MainForm::applyConnectionSettings()
{
    if (!dm)
        return;
    dm->server = Server;
    dm->path = ServerPath;
    dm->archivePath = archiveDatabasePath(settings::workstationIni(), ServerAlias);
    ServerProtocolKind kind;
    if (protocolFromName(ServerProtocol, kind))
        dm->protocol = kind;
}

int Tfrm_MainForm::execStartupDialog(QDialog& dialog)
{
    // The splash stays on top: out of the way while the user answers.
    const bool splash = m_splash && m_splash->isVisible();
    if (splash)
        m_splash->hide();
    int r = QDialog::Rejected;
    try {
        r = Prompter::instance().execDialog(dialog);
    } catch (...) {
        r = QDialog::Rejected;
    }
    if (splash && m_splash)
        m_splash->show();
    return r;
}

bool Tfrm_MainForm::connectDatabase()
{
    if (!dm)
        return false;
    // A login typed in the connection dialog is tried first and kept only
    // once the server has taken it: a refused password is never stored.
    std::optional<DatabaseCredentials> typed;
    for (;;) {
        QString failure;
        bool loginRefused = false;
        try {
            const DatabaseCredentials c = typed ? *typed : ProtectedSettings().databaseCredentials(ServerAlias);
            dm->user = c.user;
            dm->password = c.password;
        } catch (const ProtectedSettingsError& e) {
            DatabaseConnected = false;
            if (m_splash)
                m_splash->hide();
            Prompter::instance().error(e.text());
            CurrentUser = kExitRequest;
            return false;
        }
        // The program's own text first; what the engine said, where it tells
        // the user what to do, after it.
        auto withReason = [](const QString& text, const db::ConnectFailure& f) {
            return f.reason.isEmpty() ? text : text + QLatin1Char(' ') + f.reason;
        };
        if (const QString refused = localProtocolProblem(dm->protocol, dm->path); !refused.isEmpty()) {
            failure = refused;
        } else {
            try {
                dm->connect();
            } catch (const std::exception& e) {
                const db::ConnectFailure f = db::connectFailure(e);
                loginRefused = f.kind == db::ConnectFailureKind::LoginRefused;
                failure = connectFailure(f);
            }
        }
        if (failure.isEmpty()) {
            try {
                dm->tblControl->open();
                if (dm->tblControl->isEmpty())
                    throw db::DbError(QStringLiteral("The CONTROL row is missing"));
                // Finding the row reads no column: a login that may not read
                // the table gets this far. Its values are read here, so that
                // it fails with the connection dialog rather than later.
                db::readControlRow(*dm->defaultTx);
                DatabaseConnected = true;
                if (typed) {
                    // Kept where every program of the system reads it: the
                    // profile's own section of the protected file.
                    try {
                        ProtectedSettings().setDatabaseCredentials(*typed, ServerAlias.trimmed());
                    } catch (const ProtectedSettingsError& e) {
                        Prompter::instance().error(e.text());
                    }
                    typed->password.fill(QLatin1Char(' '));
                }
                return true;
            } catch (const std::exception& e) {
                failure = withReason(controlFailure(), db::connectFailure(e));
                if (const QString why = db::unfinishedOfficeDatabase(dm->dbQuillMar); !why.isEmpty())
                    failure += QLatin1Char('\n') + why;
                try {
                    dm->disconnect();
                } catch (...) {
                }
            }
        }
        DatabaseConnected = false;
        TDlg_ServerConnection dlg(this);
        dlg.memo_ErrorMessage->setPlainText(failure);
        dlg.edt_ServerAlias->setText(ServerAlias);
        dlg.edt_Server->setText(Server);
        dlg.edt_ServerPath->setText(ServerPath);
        dlg.cbo_ServerProtocol->setCurrentText(ServerProtocol);
        if (loginRefused)
            dlg.askForLogin(dm->user);
        const int r = execStartupDialog(dlg);
        // The alias names a section of the settings file: one that the file
        // cannot hold is refused, and the profile keeps its name.
        const QString aliasProblem = profileAliasProblem(dlg.edt_ServerAlias->text(), {});
        if (aliasProblem.isEmpty())
            ServerAlias = dlg.edt_ServerAlias->text().trimmed();
        else if (r == QDialog::Accepted)
            Prompter::instance().warning(aliasProblem);
        Server = dlg.edt_Server->text();
        ServerPath = dlg.edt_ServerPath->text();
        ServerProtocol = dlg.cbo_ServerProtocol->currentText();
        applyConnectionSettings();
        if (r != QDialog::Accepted) {
            CurrentUser = kExitRequest;
            return false;
        }
        if (dlg.asksForLogin() && !dlg.edt_Password->text().isEmpty()) {
            typed = DatabaseCredentials{dlg.edt_User->text().trimmed(), dlg.edt_Password->text()};
            dlg.edt_Password->clear();
        }
    }
}

void Tfrm_MainForm::OpenMainTables(bool splashShowing)
{
    if (!dm || !dm->connected())
        return;
    const bool gauge = splashShowing && m_splash;
    auto step = [&](db::DataSet* ds, std::initializer_list<int> positions) {
        if (ds && !ds->isOpen())
            ds->open();
        if (gauge)
            for (int p : positions)
                m_splash->setGauge(p);
        letMessagesThrough();
    };
    step(dm->tblControl, {});
    if (gauge) {
        m_splash->klVersionText->setText(QStringLiteral("Version "));
        m_splash->lbVerNum->setText(dm->tblControl->asString(QStringLiteral("CURRENTEXEVERSION")));
    }
    step(dm->tblFile, {10, 20, 30, 40, 50});
    step(dm->qry_Postcode, {60, 70, 80, 90});
    step(dm->tblPFXref, {100});
    step(dm->tblVFXref, {110, 120});
    step(dm->tblLetter, {130});
    step(dm->tblLGroup, {150});
    step(dm->tblLetterVars, {160});
    step(dm->tblNewClient, {170});
    step(dm->tblUsers, {180, 190, 200, 210});
}

void Tfrm_MainForm::prepareWorkingFolder()
{
    const WorkFolder wf = prepareTempDocPath(TempDocPath);
    if (!wf.ok) {
        // Reported; the network drive is skipped and the program goes on.
        Prompter::instance().error(wf.message);
        return;
    }
    TempDocPath = wf.folder;
    if (!m_mappedDrive.trimmed().isEmpty())
        mapNetworkDrive(m_mappedDrive.trimmed(), m_mappedUncPath);
}

void Tfrm_MainForm::mapNetworkDrive(const QString& drive, const QString& uncPath)
{
    // A drive is a folder named for its letter in [DriveMap]; any failure
    // here is passed over silently. A share mounted in an earlier session
    // leaves its mount point recorded but gone: the drive is mapped again
    // as at the first start.
    try {
        const std::optional<QString> folder = PathMapping::fromWorkstationIni().toLocal(drive + QStringLiteral(":\\"));
        Prompter& prompter = Prompter::instance();
        if (folder && (QFileInfo(*folder).isDir() || !NetConnection.IsMountPoint(*folder))) {
            if (!QFileInfo(*folder).isDir())
                prompter.error(QStringLiteral("Failed to connect to ") + drive + QLatin1Char(':') + uncPath +
                               QStringLiteral(" exit Quillmar and check your network connection"));
            return;
        }
        if (prompter.message(QStringLiteral("If this is the first time you have used Quillmar as this user you must "
                                            "connect map the drive ") +
                                 drive + QStringLiteral(": to ") + uncPath + QStringLiteral(", continue?"),
                             MsgType::Error, BtnYes | BtnNo) != BtnYes)
            return;
        TDlg_MapDrive dlg(this);
        dlg.Label1->setText(QStringLiteral("Quillmar requires the ") + drive +
                            QStringLiteral(": drive to be mapped drive to the following network path"));
        dlg.Label2->setText(uncPath);
        const int r = prompter.execDialog(dlg);
        const QString user = dlg.Edit1->text();
        QString password = dlg.Edit2->text();
        dlg.Edit2->clear();
        if (r != QDialog::Accepted) // Cancel: no connection is attempted
            return;
        try {
            NetConnection.setLocalName(drive + QLatin1Char(':'));
            NetConnection.RemoteName = uncPath;
            NetConnection.UserName = user;
            NetConnection.Password = password;
            NetConnection.setReconnectAtLogon(true);
            NetConnection.setResourceType(TNetConnection::rtDisk);
            NetConnection.Connect();
            // The drive letter is a name in [DriveMap]: recording where the
            // share is mounted makes its paths resolve now and at every start.
            if (!NetConnection.MountedFolder().isEmpty())
                settings::writeDriveMap(drive, NetConnection.MountedFolder());
        } catch (...) {
        }
        // The password is used once and kept nowhere.
        NetConnection.Password.fill(QLatin1Char(' '));
        NetConnection.Password.clear();
        password.fill(QLatin1Char(' '));
    } catch (...) {
    }
}

void Tfrm_MainForm::createAuditLists()
{
    AuditFieldCount = 0;
    for (QStringList* l : {&AuditTableDesc, &AuditTableName, &AuditLetterTable, &AuditFieldText, &AuditFieldValue,
                           &AuditStatus, &AuditRefNo, &AuditSubRefNo})
        l->clear();
}

void Tfrm_MainForm::freeAuditLists()
{
    createAuditLists();
}

// ---------------------------------------------------------------- timers

void Tfrm_MainForm::tmr_CaptionTimer()
{
    if (CurrentUser == kExitRequest && !m_closing) {
        // Never under an open modal dialog: its own loop is still running;
        // the next tick tries again.
        if (!QApplication::activeModalWidget()) {
            CurrentUser.clear();
            if (close())
                return;
            // A window refused to close and has said why. The request is not
            // renewed, or its message would come back every second: the
            // program stays with the user who was logged on, who can deal
            // with the window and exit again.
            if (m_loggedOn)
                CurrentUser = LastUser;
        }
    }
    m_status->setPanelText(3, Server);
    m_status->setPanelText(4, CurrentUser);
    m_status->setPanelText(5, statusClockText(Clock::instance().now()));
    updateCommands();
}

void Tfrm_MainForm::tmr_LogonTimer()
{
    if (!m_firstActivationPending) {
        tmr_Logon->stop();
        return;
    }
    if (isVisible()) {
        tmr_Logon->stop();
        FormActivate();
    }
}

void Tfrm_MainForm::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && m_firstActivationPending)
        QMetaObject::invokeMethod(this, &Tfrm_MainForm::FormActivate, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- logon

void Tfrm_MainForm::FormActivate()
{
    if (!m_firstActivationPending || !isVisible())
        return;
    m_firstActivationPending = false;
    tmr_Logon->stop();
    if (DatabaseConnected && CurrentUser != kExitRequest)
        versionChecksAndLogon(true);
    updateCommands();
}

void Tfrm_MainForm::versionChecksAndLogon(bool startupChoices)
{
    QVariantMap control;
    try {
        dm->refreshDefault();
        control = db::readControlRow(*dm->defaultTx);
    } catch (const std::exception& e) {
        Prompter::instance().error(QString::fromUtf8(e.what()));
        CurrentUser = kExitRequest;
        return;
    }
    const QString exeVersion = control.value(QStringLiteral("CURRENTEXEVERSION")).toString();
    const QString dbVersion = control.value(QStringLiteral("CURRENTDBVERSION")).toString();
    if (!sameVersion(exeVersion, programVersion())) {
        Prompter::instance().showMessage(kOutOfDate);
        CurrentUser = kExitRequest;
        return;
    }
    if (!sameVersion(exeVersion, dbVersion)) {
        Prompter::instance().showMessage(kNotUpgraded);
        CurrentUser = kExitRequest;
        return;
    }
    if (!logonLoop(true)) {
        CurrentUser = kExitRequest;
        return;
    }
    afterLogon(startupChoices);
}

bool Tfrm_MainForm::logonLoop(bool oneDialogForAll)
{
    std::unique_ptr<TDlg_Logon> dlg;
    for (;;) {
        if (!dlg || !oneDialogForAll)
            dlg = std::make_unique<TDlg_Logon>(*dm->dbtr_QuillMar, LastUser, this);
        dlg->edUsername->setText(LastUser);
        dlg->setResult(-1); // no result yet
        const int r = Prompter::instance().execDialog(*dlg);
        CurrentUser = dlg->edUsername->text();
        if (dlg->edResult->text() == QLatin1String("PASS"))
            return true;
        if (r == QDialog::Rejected)
            return false;
    }
}

void Tfrm_MainForm::afterLogon(bool startupChoices)
{
    LastUser = CurrentUser;
    try {
        settings::writeLastUser(CurrentUser);
    } catch (const IniError&) {
    }
    m_status->setPanelText(4, CurrentUser);
    setLoggedOn(true);
    if (!startupChoices)
        return;

    int easySetupComplete = 1;
    try {
        dm->refreshDefault();
        easySetupComplete = db::readControlRow(*dm->defaultTx).value(QStringLiteral("EASYSETUPCOMPLETE")).toInt();
    } catch (const std::exception&) {
    }
    // The assistant is offered only to a user who may run it.
    if (easySetupComplete == 0 && registered(kSetupAssistant) && hasRight(QStringLiteral("Supervisor"))) {
        if (!Prompter::instance().confirm(kEasySetupQuestion))
            return; // nothing stored: asked again at the next logon
        openRegistered(kSetupAssistant, {});
        try {
            trust::markEasySetupAccepted(*dm->dbtr_QuillMar);
            if (dm->tblControl && dm->tblControl->isOpen())
                dm->tblControl->refresh();
        } catch (const std::exception&) {
            dm->dbtr_QuillMar->rollbackQuietly();
        }
        return;
    }
    // Anyone else on a new database goes on to the start-up windows.
    if (m_displayFileSearchAtStartUp && WindowRegistry::instance().openFileWindow)
        Search(SearchFrom::Button);
    if (m_displayDailyAgendaAtStartUp && CurrentUser != kExitRequest)
        openRegistered(kDailyAgenda, {}, {}, true);
}

void Tfrm_MainForm::setLoggedOn(bool on)
{
    m_loggedOn = on;
    updateCommands();
}

void Tfrm_MainForm::Logoff()
{
    if (!CloseGuard())
        return;
    m_status->setPanelText(4, QString());
    LastUser = CurrentUser;
    setLoggedOn(false);
    const bool ok = logonLoop(false);
    if (!ok) {
        CurrentUser = kExitRequest;
    } else {
        try {
            settings::writeLastUser(CurrentUser);
        } catch (const IniError&) {
        }
        LastUser = CurrentUser;
    }
    m_status->setPanelText(4, CurrentUser);
    try {
        OpenMainTables(false);
    } catch (const std::exception& e) {
        Prompter::instance().error(QString::fromUtf8(e.what()));
    }
    if (!ok)
        return;
    setLoggedOn(true);
    if (m_displayFileSearchAtStartUp && WindowRegistry::instance().openFileWindow)
        Search(SearchFrom::Button);
}

// ---------------------------------------------------------------- closing

bool Tfrm_MainForm::closeAllChildren(const std::function<bool(QMdiSubWindow*)>& keep)
{
    const QList<QMdiSubWindow*> list = m_mdi->subWindowList(QMdiArea::CreationOrder);
    bool allClosed = true;
    for (qsizetype i = list.size() - 1; i >= 0; --i) {
        QMdiSubWindow* w = list[i];
        if (w->isHidden() || (keep && keep(w)))
            continue;
        // A window that only minimises on close stays for the run; the
        // program's exit closes it for good.
        if (minimisesOnClose(w->widget())) {
            if (!m_closing)
                continue;
            allowRealClose(w->widget());
        }
        if (!w->close())
            allClosed = false;
    }
    return allClosed;
}

void Tfrm_MainForm::discardChildren(bool now)
{
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
        w->hide();
        if (now)
            delete w;
        else
            w->deleteLater();
    }
}

bool Tfrm_MainForm::CloseGuard()
{
    bool anyOpen = false;
    bool fileOpen = false;
    QStringList titles;
    for (QMdiSubWindow* w : m_mdi->subWindowList()) {
        if (w->isHidden() || minimisesOnClose(w->widget()))
            continue;
        anyOpen = true;
        fileOpen = fileOpen || (w->widget() && w->widget()->property(kFileWindowProperty).toBool());
        const QString title = (w->widget() ? w->widget()->windowTitle() : w->windowTitle()).trimmed();
        if (!title.isEmpty() && !titles.contains(title))
            titles.append(title);
    }
    if (!anyOpen)
        return true;
    // The question names what will close when that is not a file (an
    // interest run being defined is not "the current file").
    const QString question = fileOpen || titles.isEmpty()
                                 ? kCloseFirst
                                 : QStringLiteral("You must close ") + titles.join(QStringLiteral(", ")) +
                                       QStringLiteral(" first, close now ?");
    if (!Prompter::instance().confirm(question))
        return false;
    // A window that refuses to close (unsaved work) stops the command.
    return closeAllChildren();
}

void Tfrm_MainForm::closeEvent(QCloseEvent* e)
{
    if (m_closing) {
        e->accept();
        return;
    }
    // On a lost connection a window's close would only fail writing through
    // it and keep the program open: closeSequence discards them instead.
    if (!m_connectionDead && !closeAllChildren()) {
        e->ignore();
        return;
    }
    closeSequence();
    e->accept();
}

void Tfrm_MainForm::closeSequence()
{
    m_closing = true;
    tmr_Caption->stop();
    tmr_Logon->stop();
    m_fileSearch.reset();
    if (!m_connectionDead)
        closeAllChildren();
    letMessagesThrough();
    // Every window goes before the tables and the connection it reads.
    discardChildren(true);
    if (dm && dm->connected()) {
        for (db::DataSet* ds : {dm->tblFile, dm->tblLAssign, dm->tblLetter, dm->tblLetterVars, dm->tblLGroup,
                                dm->tblNewClient, dm->tblPFXref, dm->qry_DocReg, dm->tblVFXref, dm->tblUsers}) {
            try {
                if (ds && ds->isOpen())
                    ds->close();
            } catch (...) {
            }
        }
    }
    if (dm) {
        try {
            dm->disconnect();
        } catch (...) {
        }
    }
    DatabaseConnected = false;
    freeAuditLists();
    m_loggedOn = false;
    updateCommands();
}

} // namespace qm
