// The main window: its parts, menus, toolbar and the command table.
// Start-up, logon and closing are in main_form_startup.cpp, the commands'
// work in main_form_commands.cpp.
#include "core/main_form.h"

#include "core/access_rights.h"
#include "core/data_module.h"
#include "core/globals.h"
#include "core/main_status_bar.h"
#include "core/window_registry.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/seams/prompter.h"
#include "platform/ui/shell_opener.h"
#include "platform/ui/workspace_frames.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace qm {

// Set in the constructor. The destructor clears it only while it still points at this window.
Tfrm_MainForm* frm_MainForm = nullptr;

// The window title set in buildUi.
const QString Tfrm_MainForm::kCaption = QStringLiteral("Quillmar for Windows");

namespace {
// Right names handed to HasAccessRight through hasRight when a command lists one.
const QString kSupervisor = QStringLiteral("Supervisor");
const QString kAccMaint = QStringLiteral("AccMaint");
const QString kDBMaint = QStringLiteral("DBMaint");
const QString kLetterMaint = QStringLiteral("LetterMaint");
const QString kTrustAcc = QStringLiteral("TrustAcc");

// Tries the listed programs in order and returns the path of the first one found on the search
// path. It returns an empty string when none is found.
QString calculatorProgram()
{
    for (const char* name : {"gnome-calculator", "kcalc", "mate-calc", "galculator", "qalculate-gtk", "xcalc"}) {
        const QString p = QStandardPaths::findExecutable(QLatin1String(name));
        if (!p.isEmpty())
            return p;
    }
    return {};
}
} // namespace

// Build order matters: buildUi creates the MDI area and Toolbar971, which buildCommands fills.
// updateCommands then applies the not-yet-logged-on state to every action before createSequence
// runs.
Tfrm_MainForm::Tfrm_MainForm(Seams seams, QWidget* parent)
    : QMainWindow(parent), NetConnection(seams.mounter), m_seams(std::move(seams))
{
    frm_MainForm = this;
    // Whichever command meets a lost server connection, the offer to connect
    // again comes from here, on the window's own thread, after that command.
    db::setConnectionLossObserver([this](const db::DbError& e) {
        // The error text is copied into the queued lambda, so the DbError need not outlive the
        // observer call.
        QMetaObject::invokeMethod(this, [this, text = e.text()] { ConnectionLost(text); }, Qt::QueuedConnection);
    });
    buildUi();
    buildCommands();
    updateCommands();
    createSequence();
}

Tfrm_MainForm::~Tfrm_MainForm()
{
    // The close sequence runs only if closing has not already started. Any exception is swallowed
    // because it cannot leave a destructor.
    if (!m_closing) {
        try {
            closeSequence();
        } catch (...) {
        }
    }
    // The file-search object is destroyed before the global pointer and the connection observer
    // are cleared.
    m_fileSearch.reset();
    if (frm_MainForm == this) {
        frm_MainForm = nullptr;
        // Only the window that is still registered removes the observer, so a later window's
        // observer is not dropped.
        db::setConnectionLossObserver({});
    }
}

void Tfrm_MainForm::buildUi()
{
    setObjectName(QStringLiteral("frm_MainForm"));
    setWindowTitle(kCaption);
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MDIArea"));
    // Hands the MDI area to ui::closeFramesWithTheirWindows before it becomes the central widget.
    ui::closeFramesWithTheirWindows(m_mdi);
    setCentralWidget(m_mdi);
    menuBar()->setObjectName(QStringLiteral("MainMenu"));
    Toolbar971 = addToolBar(QStringLiteral("Toolbar"));
    Toolbar971->setObjectName(QStringLiteral("Toolbar971"));
    Toolbar971->setMovable(false);
    // The status bar is kept in m_status so resizeEvent can pass it the window width.
    m_status = new MainStatusBar(this);
    setStatusBar(m_status);

    tmr_Caption = new QTimer(this);
    tmr_Caption->setObjectName(QStringLiteral("tmr_Caption"));
    // Both timers are only created and connected here. Neither is started in this function. The
    // caption timer ticks every 1000 ms and the logon timer every 100 ms.
    tmr_Caption->setInterval(1000);
    connect(tmr_Caption, &QTimer::timeout, this, &Tfrm_MainForm::tmr_CaptionTimer);
    tmr_Logon = new QTimer(this);
    tmr_Logon->setObjectName(QStringLiteral("tmr_Logon"));
    tmr_Logon->setInterval(100);
    connect(tmr_Logon, &QTimer::timeout, this, &Tfrm_MainForm::tmr_LogonTimer);
}

// Commands are only ever appended, so an index stays valid for the window's lifetime. Actions
// capture the index rather than a pointer, which a vector reallocation would invalidate.
int Tfrm_MainForm::addCommand(Command c)
{
    m_commands.push_back(std::move(c));
    return static_cast<int>(m_commands.size()) - 1;
}

// menu may be null, as it is for toolbar buttons. Every action joins its command's list, so
// updateCommands enables or disables a menu item and its toolbar button together. For example,
// FileNewItem and TB97New both follow cNew.
QAction* Tfrm_MainForm::addItem(QMenu* menu, const QString& name, const QString& caption, int commandIndex,
                                const QKeySequence& key)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(name);
    if (!key.isEmpty())
        a->setShortcut(key);
    if (menu)
        menu->addAction(a);
    m_commands[commandIndex].actions.push_back(a);
    connect(a, &QAction::triggered, this, [this, commandIndex] { trigger(commandIndex); });
    return a;
}

void Tfrm_MainForm::buildCommands()
{
    QMenuBar* bar = menuBar();
    // Top menus refresh every command's state each time they open. Submenus are not connected
    // because their parent menu opens first.
    auto topMenu = [&](const QString& name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(name);
        connect(m, &QMenu::aboutToShow, this, &Tfrm_MainForm::updateCommands);
        return m;
    };
    auto subMenu = [&](QMenu* parent, const QString& name, const QString& caption) {
        QMenu* m = parent->addMenu(caption);
        m->setObjectName(name);
        return m;
    };
    // Plain commands need a logon by default. right names an access right, and guard makes trigger
    // call CloseGuard first.
    auto run = [this](std::function<void()> f, Need need = Need::Logon, QString right = {}, bool guard = false) {
        Command c;
        c.run = std::move(f);
        c.need = need;
        c.right = std::move(right);
        c.guard = guard;
        return addCommand(std::move(c));
    };
    // Registry commands are enabled only while the window registry holds a non-empty entry for
    // name. page, the hourglass flag and the failure text are passed to openRegistered.
    auto window = [this](const QString& name, const QString& page = {}, QString right = {}, bool guard = false,
                         bool hourglass = false, const QString& failure = {}) {
        Command c;
        c.need = Need::Registry;
        c.window = name;
        c.right = std::move(right);
        c.guard = guard;
        c.run = [this, name, page, hourglass, failure] { openRegistered(name, page, failure, hourglass); };
        return addCommand(std::move(c));
    };
    auto toolButton = [&](const QString& name, const QString& hint, int commandIndex, QStyle::StandardPixmap icon) {
        QAction* a = addItem(nullptr, name, hint, commandIndex);
        a->setToolTip(hint);
        a->setIcon(style()->standardIcon(icon));
        Toolbar971->addAction(a);
        return a;
    };

    // File
    QMenu* file = topMenu(QStringLiteral("File1"), QStringLiteral("&File"));
    // cNew, cClose, cSearch, cPrint, cExit and the others kept in locals are reused below by the
    // toolbar buttons.
    const int cNew = run([this] { NewFile(); }, Need::FileWindow);
    addItem(file, QStringLiteral("FileNewItem"), QStringLiteral("&New File"), cNew, Qt::Key_F5);
    const int cClose = run([this] { CloseCurrentFile(); }, Need::CloseFile);
    addItem(file, QStringLiteral("FileSaveItem"), QStringLiteral("&Close Current File"), cClose);
    const int cSearch = run([this] { Search(SearchFrom::Button); }, Need::FileWindow);
    addItem(file, QStringLiteral("SearchForOpenFiles1"), QStringLiteral("&Search For Open Files"), cSearch, Qt::Key_F2);
    const int cOpen = run([this] { OpenExistingFile(); }, Need::FileWindow);
    addItem(file, QStringLiteral("OpenExistingFile1"), QStringLiteral("Open Existing File"), cOpen, Qt::Key_F3);
    const int cClosed = run([this] { Search(SearchFrom::ClosedArchived); }, Need::FileWindow);
    addItem(file, QStringLiteral("SearchForClosedFiles1"), QStringLiteral("Search For Closed && Archived Files"), cClosed,
            Qt::Key_F4);
    file->addSeparator();
    const int cPrint = run([this] { PrinterSetup(); });
    addItem(file, QStringLiteral("FilePrintSetupItem"), QStringLiteral("P&rinter Setup..."), cPrint);
    file->addSeparator();
    addItem(file, QStringLiteral("Logon1"), QStringLiteral("Log&off"), run([this] { Logoff(); }));
    addItem(file, QStringLiteral("DatabaseConnection1"), QStringLiteral("&Database Connection"),
            run([this] { DatabaseConnection(); }));
    file->addSeparator();
    // Exit needs nothing, so it stays enabled before logon and while closing.
    const int cExit = run([this] { close(); }, Need::Nothing);
    addItem(file, QStringLiteral("FileExitItem"), QStringLiteral("E&xit Quillmar"), cExit);

    // Tools
    QMenu* tools = topMenu(QStringLiteral("Tools1"), QStringLiteral("&Tools"));
    // The fifth argument turns the hourglass on while the agenda opens.
    const int cAgenda = window(QStringLiteral("Tfrm_DailyAgenda"), {}, {}, false, true);
    addItem(tools, QStringLiteral("DailyAgenda1"), QStringLiteral("Daily Agenda"), cAgenda, Qt::Key_F6);
    tools->addSeparator();
    addItem(tools, QStringLiteral("DayCalculator1"), QStringLiteral("Day Calculator"),
            window(QStringLiteral("TDlg_DayCalculator")));
    addItem(tools, QStringLiteral("LengthCalculator1"), QStringLiteral("Length Calculator"),
            window(QStringLiteral("TDlg_LengthCalculator")));
    addItem(tools, QStringLiteral("AreaCalculator1"), QStringLiteral("Area Calculator"),
            window(QStringLiteral("TDlg_AreaCalculator")));
    tools->addSeparator();
    addItem(tools, QStringLiteral("WebBrowser1"), QStringLiteral("Web Browser"), window(QStringLiteral("Tfrm_Browser")));
    // This command goes only to the toolbar's calculator button. It warns when no program is found
    // or when ShellOpener fails to start the program.
    const int cCalc = run([this] {
        const QString calc = calculatorProgram();
        if (calc.isEmpty() || !ShellOpener::instance().start(calc, {}))
            Prompter::instance().warning(QStringLiteral("No calculator program was found on this computer"));
    });

    // Supervisor
    QMenu* sup = topMenu(QStringLiteral("Supervisor1"), QStringLiteral("&Supervisor"));
    addItem(sup, QStringLiteral("EasySetupAssistant1"), QStringLiteral("Easy Setup Assistant"),
            window(QStringLiteral("Tfrm_SetupAssistant"), {}, kSupervisor));
    QMenu* sysOpt = subMenu(sup, QStringLiteral("SystemOptions1"), QStringLiteral("System Options"));
    const struct {
        const char* name;
        const char* caption;
        const char* page;
    } supPages[] = {{"CompanyDetails1", "Company Details", "ts_CompanyDetails"},
                    {"BankAccounts1", "Bank Accounts", "ts_BankAccounts"},
                    {"SystemControls1", "System Controls", "ts_SystemControls"},
                    {"Printers1", "Printers", "ts_Printers"},
                    {"UserDefinition1", "User Definition", "ts_UserDefinition"},
                    {"FileDeletion1", "File Deletion", "ts_FileDeletion"},
                    {"SystemDirectories1", "System Directories", "ts_SystemDirectories"}};
    // Each page builds its Command directly, with no right and no guard, because SupervisorOptions
    // makes both checks itself.
    for (const auto& p : supPages) {
        // The attached-users check comes before the rights test: both are
        // made by the command itself.
        Command c;
        c.need = Need::Registry;
        c.window = QStringLiteral("Tfrm_Supervisor");
        const QString page = QLatin1String(p.page);
        c.run = [this, page] { SupervisorOptions(page); };
        addItem(sysOpt, QLatin1String(p.name), QLatin1String(p.caption), addCommand(std::move(c)));
    }
    addItem(sup, QStringLiteral("HoldingAccounts1"), QStringLiteral("Holding Accounts"),
            window(QStringLiteral("Tfrm_AccountingMaint"), QStringLiteral("ts_HoldingAccounts"), kAccMaint, true));
    addItem(sup, QStringLiteral("DeArchive1"), QStringLiteral("De-Archive a Closed File"),
            window(QStringLiteral("DeArchive"), {}, kSupervisor));

    // Maintenance
    QMenu* maint = topMenu(QStringLiteral("Maintenance1"), QStringLiteral("&Maintenance"));
    QMenu* dbMaint = subMenu(maint, QStringLiteral("DatabaseMaintenance1"), QStringLiteral("Database Maintenance"));
    const QString dbFail = QStringLiteral("Error in trying to open the Database Maintenance Screen");
    addItem(dbMaint, QStringLiteral("DocumentTypes1"), QStringLiteral("Document Types"),
            window(QStringLiteral("Tfrm_DBMaint"), QStringLiteral("ts_DocumentTypes"), kDBMaint, true, true, dbFail));
    addItem(dbMaint, QStringLiteral("Postcodes1"), QStringLiteral("Postcodes"),
            window(QStringLiteral("Tfrm_DBMaint"), QStringLiteral("ts_Postcodes"), kDBMaint, true, true, dbFail));
    addItem(dbMaint, QStringLiteral("FileTypes1"), QStringLiteral("File Types"),
            window(QStringLiteral("Tfrm_DBMaint"), QStringLiteral("ts_FileTypes"), kDBMaint, true, true, dbFail));
    QMenu* tmpl = subMenu(maint, QStringLiteral("LetterTemplateMaintenance1"),
                          QStringLiteral("Letter Template Maintenance"));
    const struct {
        const char* name;
        const char* caption;
        const char* page;
    } tmplPages[] = {{"TemplateWizard1", "Template Wizard", "TemplateWizard"},
                     {"TemplateGroups1", "Template Groups", "TemplateGroups"},
                     {"Templates1", "Templates", "Templates"},
                     {"PrintTemplateFields1", "Print Template Fields", "PrintTemplateFields"}};
    for (const auto& p : tmplPages)
        addItem(tmpl, QLatin1String(p.name), QLatin1String(p.caption),
                window(QStringLiteral("Tfrm_TemplateDB"), QLatin1String(p.page), kLetterMaint, true, true));

    // Trust Account
    QMenu* trust = topMenu(QStringLiteral("TrustAccount1"), QStringLiteral("Trust &Account"));
    addItem(trust, QStringLiteral("BulkJournals1"), QStringLiteral("Bulk Journals"),
            window(QStringLiteral("Tfrm_BulkJournals"), {}, kTrustAcc, true));
    addItem(trust, QStringLiteral("BulkPayments1"), QStringLiteral("Bulk Payments"),
            window(QStringLiteral("Tfrm_BulkCheques"), {}, kTrustAcc, true));
    addItem(trust, QStringLiteral("BulkReceipting1"), QStringLiteral("Bulk Receipting"),
            window(QStringLiteral("Tfrm_BulkReceipts"), {}, kTrustAcc, true));
    addItem(trust, QStringLiteral("Reconciliation1"), QStringLiteral("Reconciliation"),
            window(QStringLiteral("Tfrm_Reconcile"), {}, kTrustAcc, true, true));
    addItem(trust, QStringLiteral("LedgerEnquiry1"), QStringLiteral("Ledger Enquiry"),
            window(QStringLiteral("Tfrm_LedgerEnquiry"), {}, {}, true), Qt::Key_F8);
    addItem(trust, QStringLiteral("Statements1"), QStringLiteral("Statements"), window(QStringLiteral("Tfrm_StatementRun")));
    trust->addSeparator();
    const struct {
        const char* menuName;
        const char* menuCaption;
        const char* window;
        const char* items[4];
        const char* names[4];
        const char* savedName;
        const char* savedCaption;
        const char* savedFilter;
    } wizards[] = {
        {"FeesChargesWizard1",
         "Fees && Charges Wizard",
         "Tfrm_FeeWizard",
         {"Introduction to Fees && Charges", "Create Fees && Charges", "Debit Client Ledgers with Selected Fee",
          "Reverse Selected Fees && Charges"},
         {"FeesIntroduction1", "FeesCreate1", "FeesDebit1", "FeesReverse1"},
         "ViewSavedFees1",
         "View Saved Fees && Charges Reports",
         "Quillmar Fees Report|TF*.TXT"},
        {"InterestPaymentsWizard1",
         "Interest Payments Wizard",
         "Tfrm_InterestWizard",
         {"Introduction to Interest Payments", "Interest Payments Creation", "Credit Interest to Client Ledgers",
          "Reverse Credit Interest"},
         {"InterestIntroduction1", "InterestCreation1", "InterestCredit1", "InterestReverse1"},
         "ViewSavedInterest1",
         "View Saved Interest Payment Reports",
         "Quillmar Interest Report|TI*.TXT"},
    };
    for (const auto& w : wizards) {
        QMenu* m = subMenu(trust, QLatin1String(w.menuName), QLatin1String(w.menuCaption));
        // The page is passed as its index in text, "0" to "3", matching the order of items and
        // names.
        for (int page = 0; page < 4; ++page)
            addItem(m, QLatin1String(w.names[page]), QLatin1String(w.items[page]),
                    window(QLatin1String(w.window), QString::number(page)));
        m->addSeparator();
        // The filter is a description and a pattern joined by "|", and it is handed to
        // ViewSavedReport unchanged.
        const QString filter = QLatin1String(w.savedFilter);
        addItem(m, QLatin1String(w.savedName), QLatin1String(w.savedCaption),
                run([this, filter] { ViewSavedReport(filter); }));
    }
    trust->addSeparator();
    QMenu* trustReports = subMenu(trust, QStringLiteral("Reporting1"), QStringLiteral("Reporting"));
    const struct {
        const char* name;
        const char* caption;
    } reports[] = {{"OutstandingBalances1", "Outstanding Balances"}, {"OverdrawnAccounts1", "Overdrawn Balances"},
                   {"BankDepositSlip1", "Bank Deposit Slip"},      {"LedgerActivityReport1", "Ledger Audit Report"},
                   {"ChequeRegister1", "Drawn Cheque Report"},     {"ReceiptSummaryReport1", "Receipt Report"},
                   {"JournalReport1", "Journal Report"},           {"ZeroBalances1", "Zero Balances"}};
    for (const auto& r : reports)
        addItem(trustReports, QLatin1String(r.name), QLatin1String(r.caption),
                window(QStringLiteral("Tfrm_Report"), QLatin1String(r.name) + QStringLiteral("Click")));

    // Documents
    QMenu* docs = topMenu(QStringLiteral("Documents1"), QStringLiteral("&Documents"));
    addItem(docs, QStringLiteral("DocumentTracking1"), QStringLiteral("Document Tracking"),
            window(QStringLiteral("Tfrm_DocumentRegister"), {}, {}, true));

    // Reporting
    QMenu* reporting = topMenu(QStringLiteral("Reporting2"), QStringLiteral("&Reporting"));
    QMenu* standard = subMenu(reporting, QStringLiteral("StandardReports1"), QStringLiteral("Standard Reports"));
    addItem(standard, QStringLiteral("FilesOpenByType1"), QStringLiteral("Files Opened by Date"),
            window(QStringLiteral("Tfrm_Report"), QStringLiteral("FilesOpenByType1Click")));
    addItem(standard, QStringLiteral("LettersCreatedByDateByTime1"), QStringLiteral("Letters Created by Date by Time"),
            window(QStringLiteral("Tfrm_Report"), QStringLiteral("LettersCreatedByDateByTime1Click")));
    addItem(reporting, QStringLiteral("OpenSavedReports1"), QStringLiteral("Saved Reports"),
            window(QStringLiteral("Tfrm_Report"), QStringLiteral("OpenSavedReports1Click")));

    // User
    QMenu* user = topMenu(QStringLiteral("User1"), QStringLiteral("&User"));
    // Kept in a local because the toolbar's TB97Maint button shares this command.
    const int cUserOptions = window(QStringLiteral("TDlg_UserOptions"));
    addItem(user, QStringLiteral("UserOptions1"), QStringLiteral("User Options"), cUserOptions);

    // Window
    QMenu* win = topMenu(QStringLiteral("Window1"), QStringLiteral("&Window"));
    addItem(win, QStringLiteral("WindowTileItem"), QStringLiteral("&Tile"), run([this] { m_mdi->tileSubWindows(); }));
    addItem(win, QStringLiteral("WindowCascadeItem"), QStringLiteral("&Cascade"),
            run([this] { m_mdi->cascadeSubWindows(); }));
    addItem(win, QStringLiteral("WindowArrangeItem"), QStringLiteral("&Arrange All"), run([this] { ArrangeAll(); }));

    // Help
    QMenu* help = topMenu(QStringLiteral("Help1"), QStringLiteral("&Help"));
    // The help commands need nothing, so help stays available before logon.
    const int cContents = run([] { ShowHelpContents(); }, Need::Nothing);
    addItem(help, QStringLiteral("HelpContentsItem"), QStringLiteral("Quillmar Help Manual &Contents"), cContents,
            Qt::Key_F1);
    addItem(help, QStringLiteral("HelpIndexItem"), QStringLiteral("Quillmar Help Manual &Index"),
            run([] { ShowHelpIndex(); }, Need::Nothing));
    addItem(help, QStringLiteral("HomePage1"), QStringLiteral("Quillmar Home Page"), run([this] { HomePage(); }));
    QMenu* movies = subMenu(help, QStringLiteral("TrainingMovies1"), QStringLiteral("Training Movies"));
    const struct {
        const char* name;
        const char* caption;
        const char* movie;
        bool separatorBefore;
    } movieItems[] = {
        {"MovieCreateNewFile1", "Creating a new client file", "CreateNewFile", false},
        {"MoviePayment1", "Make a payment from a client's ledger", "MakePayment", true},
        {"MovieReceipt1", "Receipt money into a client's ledger", "ReceiptMoney", false},
        {"MovieJournal1", "Journal money between ledgers", "JournalMoney", false},
        {"MovieReconciliation1", "End of period reconciliation", "Reconciliation", false},
        {"MovieDocumentTracking1", "Document Tracking", "DocumentTracking", true},
        {"MovieDailyAgenda1", "Using the Daily Agenda", "DailyAgenda", false},
        {"MovieInterest1", "Interest Distribution", "InterestDistribution", false},
        {"MovieFees1", "Fees Collection", "FeesCollection", true},
        {"MovieUpgrading1", "Upgrading Quillmar", "UpgradingQuillmar", true},
    };
    // A separator goes before any item whose flag is set. All items open the same registered
    // window, named by their movie key.
    for (const auto& m : movieItems) {
        if (m.separatorBefore)
            movies->addSeparator();
        addItem(movies, QLatin1String(m.name), QLatin1String(m.caption),
                window(QStringLiteral("TrainingMovie"), QLatin1String(m.movie)));
    }
    help->addSeparator();
    addItem(help, QStringLiteral("HelpAboutItem"), QStringLiteral("&About..."), window(QStringLiteral("TDlg_HelpAbout")));

    // Toolbar
    toolButton(QStringLiteral("TB97New"), QStringLiteral("Create a New File"), cNew, QStyle::SP_FileIcon);
    toolButton(QStringLiteral("TB97Close"), QStringLiteral("Close"), cClose, QStyle::SP_DialogCloseButton);
    toolButton(QStringLiteral("TB97Search"), QStringLiteral("Search for Open Files"), cSearch,
               QStyle::SP_FileDialogContentsView);
    Toolbar971->addSeparator();
    toolButton(QStringLiteral("TB97DailyAgenda"), QStringLiteral("Daily Agenda"), cAgenda,
               QStyle::SP_FileDialogDetailedView);
    toolButton(QStringLiteral("TB97Calculator"), QStringLiteral("Windows Calculator"), cCalc,
               QStyle::SP_ComputerIcon);
    toolButton(QStringLiteral("TB97PrinterSetup"), QStringLiteral("Printer Setup"), cPrint, QStyle::SP_DriveNetIcon);
    toolButton(QStringLiteral("TB97Maint"), QStringLiteral("User Options"), cUserOptions, QStyle::SP_DirHomeIcon);
    Toolbar971->addSeparator();
    // Toolbar actions are not in any menu, so only trigger and menu openings refresh their state.
    toolButton(QStringLiteral("TB97Help"), QStringLiteral("Help Manual"), cContents, QStyle::SP_DialogHelpButton);
    toolButton(QStringLiteral("TB97Exit"), QStringLiteral("Exit Quillmar"), cExit, QStyle::SP_DialogCancelButton);
}

// Searches every command's actions, toolbar buttons included, and returns the first whose object
// name matches. It returns null when none matches.
QAction* Tfrm_MainForm::command(const QString& objectName) const
{
    for (const Command& c : m_commands)
        for (QAction* a : c.actions)
            if (a->objectName() == objectName)
                return a;
    return nullptr;
}

QMenu* Tfrm_MainForm::menu(const QString& objectName) const
{
    // findChild searches recursively, so submenus such as StandardReports1 are found as well as
    // top menus.
    return menuBar()->findChild<QMenu*>(objectName);
}

bool Tfrm_MainForm::commandEnabled(const Command& c) const
{
    // Need::Nothing is checked before the logon test, so these commands stay on during logon and
    // closing.
    if (c.need == Need::Nothing)
        return true;
    // CurrentUser equal to kExitRequest turns off every other command, as does being logged off or
    // closing.
    if (!m_loggedOn || m_closing || globals::CurrentUser == globals::kExitRequest)
        return false;
    switch (c.need) {
    case Need::Nothing:
    case Need::Logon:
        return true;
    case Need::FileWindow:
        return static_cast<bool>(WindowRegistry::instance().openFileWindow);
    case Need::CloseFile:
        return m_closeFileEnabled;
    case Need::Registry: {
        const auto& w = WindowRegistry::instance().windows;
        const auto it = w.find(c.window);
        // The entry must exist and also hold a callable value. An empty function counts as
        // disabled.
        return it != w.end() && static_cast<bool>(it->second);
    }
    }
    // Reached only by a Need value outside the listed cases.
    return false;
}

void Tfrm_MainForm::updateCommands()
{
    for (const Command& c : m_commands) {
        const bool on = commandEnabled(c);
        for (QAction* a : c.actions)
            a->setEnabled(on);
    }
}

bool Tfrm_MainForm::hasRight(const QString& right)
{
    try {
        // No data module or default transaction gives false, and so does a std::exception from
        // HasAccessRight.
        return dm && dm->defaultTx && HasAccessRight(*dm->defaultTx, globals::CurrentUser, right);
    } catch (const std::exception&) {
        return false;
    }
}

void Tfrm_MainForm::trigger(int commandIndex)
{
    const Command& c = m_commands[static_cast<size_t>(commandIndex)];
    // State can change after the last updateCommands, and toolbar actions are refreshed only here
    // and by menu openings, so the test is repeated at trigger time.
    if (!commandEnabled(c))
        return;
    // The order is enabled state, then access right with its warning, then CloseGuard. A refused
    // guard runs nothing.
    if (!c.right.isEmpty() && !hasRight(c.right)) {
        Prompter::instance().warning(kNoAccessText);
        return;
    }
    if (c.guard && !CloseGuard())
        return;
    try {
        c.run();
    } catch (const std::exception& e) {
        // Every override cursor is popped, not just one, so a nested hourglass cannot outlive the
        // failed command.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        Prompter::instance().error(QString::fromUtf8(e.what()));
    }
    // Refreshes after success or failure, since a command may have logged on or off, or opened or
    // closed a file.
    updateCommands();
}

void Tfrm_MainForm::setCloseFileEnabled(bool on)
{
    // Feeds Need::CloseFile in commandEnabled, and refreshes at once so the Close item and the
    // toolbar button follow.
    m_closeFileEnabled = on;
    updateCommands();
}

void Tfrm_MainForm::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    // Runs after the base class has handled the event, passing the status bar the new width.
    m_status->applyWindowWidth(e->size().width());
}

} // namespace qm
