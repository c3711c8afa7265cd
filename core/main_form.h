#pragma once
// Tfrm_MainForm: the main program's MDI frame. Its creation starts the
// program (settings, database connection, main tables, working folder,
// network drive), its first activation checks the versions and logs the
// user on, its menus and toolbar are the way into every function, and its
// close ends the program. The one instance is `frm_MainForm`.
//
// Windows of other libraries open through WindowRegistry (an opener that is
// not registered leaves its command present but disabled). Names and the
// page argument each command passes:
//   openFileWindow (newFile)               New File, Search, Open Existing File
//   "Tfrm_DailyAgenda"                     Daily Agenda (F6), toolbar
//   "TDlg_DayCalculator", "TDlg_LengthCalculator", "TDlg_AreaCalculator"  (modal)
//   "Tfrm_SetupAssistant"                  Easy Setup Assistant; offered after logon
//   "Tfrm_Supervisor"  page "ts_CompanyDetails", "ts_BankAccounts", "ts_SystemControls",
//                      "ts_Printers", "ts_UserDefinition", "ts_FileDeletion",
//                      "ts_SystemDirectories"  (modal; the main tables reopen after it)
//   "Tfrm_AccountingMaint" page "ts_HoldingAccounts"
//   "DeArchive"                            De-Archive a Closed File
//   "Tfrm_DBMaint"     page "ts_DocumentTypes", "ts_Postcodes", "ts_FileTypes"
//   "Tfrm_TemplateDB"  page "TemplateWizard", "TemplateGroups", "Templates", "PrintTemplateFields"
//   "Tfrm_BulkJournals", "Tfrm_BulkCheques", "Tfrm_BulkReceipts", "Tfrm_Reconcile",
//   "Tfrm_LedgerEnquiry", "Tfrm_StatementRun", "Tfrm_DocumentRegister"
//   "Tfrm_FeeWizard", "Tfrm_InterestWizard"  page "0".."3" (the notebook page)
//   "Tfrm_Report"      page = the launcher: "OutstandingBalances1Click", "OverdrawnAccounts1Click",
//                      "BankDepositSlip1Click", "LedgerActivityReport1Click", "ChequeRegister1Click",
//                      "ReceiptSummaryReport1Click", "JournalReport1Click", "ZeroBalances1Click",
//                      "FilesOpenByType1Click", "LettersCreatedByDateByTime1Click",
//                      "OpenSavedReports1Click"
//   "TDlg_UserOptions", "TDlg_HelpAbout"   (modal)
//   "Tfrm_Browser"     Tools > Web Browser (one window for the run; its close minimises it)
//   "TrainingMovie"    page = the movie: "CreateNewFile", "MakePayment", "ReceiptMoney",
//                      "JournalMoney", "Reconciliation", "DocumentTracking", "DailyAgenda",
//                      "InterestDistribution", "FeesCollection", "UpgradingQuillmar"
// An opener gets the MDI area as parent and returns the window (shown here as
// an MDI child unless it already is one), or nullptr for a modal dialog it
// ran itself. An exception from an opener is reported; the program goes on.
// The file pickers hook in through FilePickers (file_pickers.h).
#include "core/file_pickers.h"
#include "core/net_connection.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QPrinter;
class QTimer;
class QToolBar;

namespace qm {

class MainStatusBar;
class TDlg_SplashScreen;

// Set on the file windows the main window opens.
inline constexpr const char* kFileWindowProperty = "quillmarFileWindow";

// The offer to connect again after the connection to `server` was lost:
// it names each posting whose commit lost its answer, says that a commit
// may have gone in when one lost its answer (`answerLost`), and otherwise
// that what the user was doing was not saved.
QString connectionLostText(const QString& server, const QString& reason, bool answerLost);

class Tfrm_MainForm : public QMainWindow {
    Q_OBJECT
public:
    // What tests replace.
    struct Seams {
        std::shared_ptr<Mounter> mounter; // default: gio
    };

    // Builds the window and runs the start-up sequence; afterwards either
    // globals::DatabaseConnected is set or the exit request is pending.
    explicit Tfrm_MainForm(Seams seams = {}, QWidget* parent = nullptr);
    ~Tfrm_MainForm() override;

    static const QString kCaption; // "Quillmar for Windows"

    // ------------------------------------------------------------ parts
    QMdiArea* mdiArea() const { return m_mdi; }
    MainStatusBar* statusPanels() const { return m_status; }
    QToolBar* Toolbar971 = nullptr;
    QTimer* tmr_Caption = nullptr; // 1000 ms: exit request, status panels, clock
    QTimer* tmr_Logon = nullptr;   // 100 ms: the first activation
    TNetConnection NetConnection;
    // A menu item or toolbar button by its object name ("FileNewItem",
    // "TB97New", "Logon1", ...); nullptr when there is none.
    QAction* command(const QString& objectName) const;
    QMenu* menu(const QString& objectName) const;

    // ------------------------------------------------------------ start-up
    // Opens the main tables that are not open; with the splash showing, the
    // gauge moves and the splash shows CONTROL's program version.
    void OpenMainTables(bool splashShowing);
    // The first activation: version checks, logon, start-up windows. Runs
    // once, and only when the window is visible.
    void FormActivate();
    bool firstActivationPending() const { return m_firstActivationPending; }
    void tmr_CaptionTimer();
    void tmr_LogonTimer();
    // A user has logged on and no exit request is pending: the commands work.
    bool loggedOn() const { return m_loggedOn; }
    // The file search kept for the run (nullptr once the window closed).
    FileSearch* fileSearch() const { return m_fileSearch.get(); }

    // ------------------------------------------------------------ commands
    enum class SearchFrom { Button, ClosedArchived, Caller };
    void NewFile();
    // The search command; Caller opens globals::SelectedNumber without the
    // dialog (how other windows open a file).
    void Search(SearchFrom from);
    void OpenExistingFile();
    void CloseCurrentFile();
    void PrinterSetup();
    void Logoff();
    void DatabaseConnection();
    // The connection to the database server went away under a command: say
    // so once, and on Yes close everything bound to it, connect again (the
    // connection dialog retries until the server is back) and log on again.
    void ConnectionLost(const QString& reason);
    // After logging on again: tells whether each commit whose answer was lost went in.
    void tellLostCommits();
    void SupervisorOptions(const QString& page);
    void ViewSavedReport(const QString& filter);
    void HomePage();
    void ArrangeAll();

    // Close guard: with MDI children open, asks "You must close the current
    // file first, close now ?"; Yes closes them all, last to first. False
    // when the command must stop (No, or a window refused to close).
    // Windows that only minimise on close (minimise_on_close.h) neither
    // count nor close here.
    bool CloseGuard();
    // Closes every MDI child, last to first, except those `keep` accepts and,
    // until the program ends, those that only minimise on close; false when
    // one refused to close.
    bool closeAllChildren(const std::function<bool(QMdiSubWindow*)>& keep = {});

    // ------------------------------------------------------------ for other windows
    QString NextClientNumber(bool ownTransaction);
    void ShowFileInStatusBar(const QString& prefix, const QString& number, const QString& description);
    void ClearFileStatus();
    // The "Close" button and "&Close Current File" item; the file window enables them.
    void setCloseFileEnabled(bool on);
    // Shows a window that an opener created as an MDI child.
    void addChildWindow(QWidget* w);
    // Re-evaluates which commands can be used.
    void updateCommands();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    enum class Need { Nothing, Logon, FileWindow, CloseFile, Registry };
    struct Command {
        QString right;  // access right tested first; empty = none
        bool guard = false;
        Need need = Need::Logon;
        QString window; // registry name when need == Registry
        std::function<void()> run;
        std::vector<QAction*> actions;
    };

    // Creation.
    void buildUi();
    void buildCommands();
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption, int commandIndex,
                     const QKeySequence& key = {});
    int addCommand(Command c);
    void createSequence();
    bool connectDatabase();
    void applyConnectionSettings();
    int execStartupDialog(QDialog& dialog);
    void prepareWorkingFolder();
    void mapNetworkDrive(const QString& drive, const QString& uncPath);
    void createAuditLists();
    void freeAuditLists();
    void closeSequence();
    // Everything bound to the database connection goes, then the connection.
    void dropConnection();
    // Connects on the current profile (with the connection dialog), opens
    // the main tables and asks for the logon. False when the user gave up.
    bool connectAndLogOn(bool startupChoices);
    void offerToReconnect(const QString& reason);
    // Once every window of the lost connection is destroyed: the connection
    // goes and a new one is made.
    void reconnectOnceWindowsAreGone();
    // Every MDI child goes without its close (which would write through the
    // dead connection); `now` frees them at once, else when their own
    // commands have returned.
    void discardChildren(bool now);

    // Logon.
    void versionChecksAndLogon(bool startupChoices);
    bool logonLoop(bool oneDialogForAll);
    void afterLogon(bool startupChoices);
    void setLoggedOn(bool on);

    // Commands.
    void trigger(int commandIndex);
    bool commandEnabled(const Command& c) const;
    bool hasRight(const QString& right);
    void openRegistered(const QString& name, const QString& page, const QString& failureText = {},
                        bool hourglass = false);
    void openSelectedFile(bool fromSearch);
    void openFileWindow(bool newFile);
    bool manualFileNumber();
    bool automaticFileNumber();

    Seams m_seams;
    QMdiArea* m_mdi = nullptr;
    MainStatusBar* m_status = nullptr;
    QPointer<TDlg_SplashScreen> m_splash;
    std::unique_ptr<FileSearch> m_fileSearch;
    std::vector<Command> m_commands;
    std::unique_ptr<QPrinter> m_printer; // made by the first printer set-up
    bool m_firstActivationPending = true;
    bool m_loggedOn = false;
    bool m_closeFileEnabled = false;
    bool m_closing = false;
    bool m_connectionLossPending = false; // the offer to connect again is shown or queued
    int m_lostAnswersOffered = 0;         // commits without an answer when the offer was last made
    bool m_connectionDead = false;        // a command met the lost connection; no new one made since
    bool m_displayFileSearchAtStartUp = false;
    bool m_displayDailyAgendaAtStartUp = false;
    QString m_mappedDrive;
    QString m_mappedUncPath;
};

// The main window while it exists.
extern Tfrm_MainForm* frm_MainForm;

} // namespace qm
