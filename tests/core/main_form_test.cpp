// The main window's commands, driven through its menu items, on real databases.
#include "core/access_rights.h"
#include "core/data_module.h"
#include "core/db_connection_dialog.h"
#include "core/file_pickers.h"
#include "core/globals.h"
#include "core/main_status_bar.h"
#include "core/register_core_windows.h"
#include "core/saved_reports.h"
#include "core/search_file_dialog.h"
#include "core/status_panels.h"
#include "core/window_registry.h"
#include "support/recording_shell_opener.h"
#include "support/main_form_fixture.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QResizeEvent>

using namespace qm;
using namespace qm::test;
namespace g = qm::globals;

namespace {

// A window with unsaved work: it refuses to close.
class StubbornWindow : public QWidget {
protected:
    // Ignoring the close event keeps the window open, so the close guard has to stop.
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

// Every file window the commands open is recorded with the SelectedNumber current at that moment
// and whether it is new. Each gets a "File <n>" title so the close guard can name it.
class Commands : public MainFormFixture {
protected:
    void SetUp() override
    {
        MainFormFixture::SetUp();
        WindowRegistry::instance().openFileWindow = [this](QWidget*, bool newFile) -> QWidget* {
            opened.push_back({g::SelectedNumber, newFile});
            auto* f = new QWidget;
            f->setWindowTitle("File " + g::SelectedNumber.trimmed());
            return f;
        };
        writeIni();
    }
    void run(const char* item)
    {
        // updateCommands runs first because enablement is recomputed only there. The assert stops
        // the test before a disabled action could be triggered and silently do nothing.
        QAction* a = w->command(QLatin1String(item));
        ASSERT_NE(a, nullptr) << item;
        w->updateCommands();
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
    }
    int lastFileNo() { return value("SELECT LASTFILENO FROM CONTROL").toInt(); }

    struct Opened {
        QString number;
        bool newFile;
    };
    std::vector<Opened> opened;
};

// The close-guard question asked when a file window is among the open children.
const QString kCloseFirst = "You must close the current file first, close now ?";

} // namespace

TEST_F(Commands, AutomaticNumbering)
{
    // A NULL counter starts the numbering at 1. Numbers are stored right-aligned in ten
    // characters, so 1 becomes nine spaces and "1".
    sql("UPDATE CONTROL SET LASTFILENO = NULL");
    start();
    logOn();
    run("FileNewItem");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].number, "         1");
    EXPECT_TRUE(opened[0].newFile);
    EXPECT_EQ(lastFileNo(), 1);
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);

    // The next number exists: the message, and the counter stays.
    sql("INSERT INTO TFILE (FILENUMBER) VALUES ('         2')");
    prompter.clear();
    // A file window from the first step is still open, so the close guard asks first. The existing
    // number 2 then stops creation and leaves the counter at 1.
    prompter.answer(BtnYes); // close the open file first
    run("TB97New");
    EXPECT_EQ(prompter.texts(),
              QStringList({kCloseFirst, "Auto File Number option failed to create file: [2] already exists!, change "
                                        "in Supervisor | System Options | System Controls and try again"}));
    EXPECT_EQ(lastFileNo(), 1);
    EXPECT_EQ(opened.size(), 1u);

    // CONTROL held by another workstation.
    sql("UPDATE CONTROL SET LASTFILENO = 5");
    auto other = db.attachAnother();
    db::Transaction holder(other, db::TxKind::ReadCommitted);
    // Another attachment holds the CONTROL row with WITH LOCK, so the counter cannot be updated.
    ASSERT_EQ(db::queryRows(holder, "SELECT LASTFILENO FROM CONTROL WITH LOCK").size(), 1);
    prompter.clear();
    sleeper.waits.clear();
    run("FileNewItem");
    EXPECT_EQ(prompter.texts(), QStringList({"Failed to create a new file, try again in a few seconds!"}));
    // The new-file path waits 500 ms twice through the sleeper and then reports failure. The
    // counter keeps 5 once the holder rolls back.
    EXPECT_EQ(sleeper.waits, std::vector<int>({500, 500}));
    holder.rollback();
    EXPECT_EQ(lastFileNo(), 5);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(Commands, ManualNumbering)
{
    // 'F' switches off automatic numbering, so the user types the number.
    sql("UPDATE CONTROL SET AUTOFILENUMBER = 'F'");
    sql("INSERT INTO TFILE (FILENUMBER) VALUES ('         7')");
    start();
    logOn();
    const struct {
        QString typed;
        QString message; // empty: accepted
    } cases[] = {
        {"4a", "File Number: 4a is not numeric"},
        {"", "File Number:  is not numeric"},
        {"-5", "File Number: -5 is not numeric"},
        {"7", "File Number: 7 already exists"},
        {"  7 ", "File Number: 7 already exists"},
        {" 42 ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        prompter.clear();
        opened.clear();
        w->closeAllChildren();
        // Processing events lets the closed windows be deleted before the next row, so its close
        // guard sees no children.
        QApplication::processEvents();
        prompter.input(c.typed);
        if (!c.message.isEmpty())
            prompter.cancelInput(); // asked again; Cancel stops
        run("FileNewItem");
        QStringList expected{"Enter Unique File Number"};
        if (!c.message.isEmpty())
            expected << c.message << "Enter Unique File Number";
        EXPECT_EQ(prompter.texts(), expected);
        EXPECT_EQ(prompter.prompts.front().caption, "New File");
        EXPECT_EQ(opened.size(), c.message.isEmpty() ? 1u : 0u);
        if (c.message.isEmpty()) {
            EXPECT_EQ(opened[0].number, "        42");
        }
    }
}

TEST_F(Commands, OpenExistingFile)
{
    sql("INSERT INTO TFILE (FILENUMBER) VALUES ('         1')");
    start();
    logOn();
    // The file is inserted after the logon, so the lookup must read the database at open time.
    sql("INSERT INTO TFILE (FILENUMBER) VALUES ('        42')"); // made by another workstation meanwhile
    const struct {
        const char* item;
        QString typed;
        bool held;
        QString message; // empty: opened
    } cases[] = {
        {"OpenExistingFile1", "42", false, ""},
        {"OpenExistingFile1", " 42", true, "File: 42 is locked by another user, please try again later?"},
        {"OpenExistingFile1", "43", false, "File: 43 was not found?"},
        {"SearchForOpenFiles1", "42", true, "File: 42 is locked by another user, please try again later?"},
        {"TB97Search", "42", false, ""},
        {"SearchForClosedFiles1", "44", false, "File: 44 was not found?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.item) + " " + c.typed.toStdString());
        w->closeAllChildren();
        w->ClearFileStatus(); // what a file window does when it closes
        QApplication::processEvents();
        prompter.clear();
        opened.clear();
        // Each row gets a fresh attachment. Rows marked held lock the row for 42 through it, and
        // the rollback after run releases it before the next row.
        auto other = db.attachAnother();
        db::Transaction holder(other, db::TxKind::ReadCommitted);
        if (c.held) {
            ASSERT_EQ(db::queryRows(holder, "SELECT FILENUMBER FROM TFILE WHERE FILENUMBER = '        42' WITH LOCK")
                          .size(),
                      1);
        }
        prompter.input(c.typed);
        run(c.item);
        holder.rollback();
        // The prompt's caption depends on the command used: open, search open files or search
        // closed files. "TB97Search" shares the open-files caption.
        EXPECT_EQ(prompter.prompts.front().caption,
                  QString(c.item) == "OpenExistingFile1"       ? "Enter File Number to Open"
                  : QString(c.item) == "SearchForClosedFiles1" ? "Search For Closed or Archived Files"
                                                               : "Search For Open Files");
        if (c.message.isEmpty()) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0].number, "        42");
            EXPECT_FALSE(opened[0].newFile);
            // A successful open shows the gauge and positions tblFile on the file. A refusal shows
            // its message, leaves the gauge hidden and opens nothing.
            EXPECT_TRUE(w->statusPanels()->gaugeShown());
            EXPECT_EQ(prompter.prompts.size(), 1u);
            EXPECT_EQ(dm->tblFile->asString("FILENUMBER"), "        42"); // TFILE stands on the file
        } else {
            EXPECT_EQ(opened.size(), 0u);
            EXPECT_EQ(prompter.lastText(), c.message);
            EXPECT_FALSE(w->statusPanels()->gaugeShown());
        }
    }
}

TEST_F(Commands, RightsComeBeforeTheCloseGuard)
{
    // "01110" lacks the right BulkJournals needs, so the no-access text appears without the close
    // guard and the open child is left alone.
    addUser("clerk", "pw", "01110");
    int opened = 0;
    WindowRegistry::instance().windows["Tfrm_BulkJournals"] = [&](QWidget*, const QString&) {
        ++opened;
        return nullptr;
    };
    start();
    logOn("clerk", "pw");
    w->addChildWindow(new QWidget);
    run("BulkJournals1");
    EXPECT_EQ(prompter.texts(), QStringList({"Dlg_Logon", kNoAccessText}));
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);

    // With the right: the guard, and a window that refuses to close stops it.
    sql("UPDATE LUSER SET ACCESSLEVELS = '00001' WHERE USERNAME = 'clerk'");
    w->addChildWindow(new StubbornWindow);
    prompter.clear();
    prompter.answer(BtnYes);
    run("BulkJournals1");
    EXPECT_EQ(prompter.texts(), QStringList({kCloseFirst}));
    EXPECT_EQ(opened, 0);

    // The predicate closes every child except the stubborn one, which is then deleted directly.
    // After that no window is open, so no question is asked and the journal window opens once.
    w->closeAllChildren([](QMdiSubWindow* s) { return dynamic_cast<StubbornWindow*>(s->widget()) == nullptr; });
    for (QMdiSubWindow* s : w->mdiArea()->subWindowList())
        if (dynamic_cast<StubbornWindow*>(s->widget()))
            delete s;
    QApplication::processEvents();
    prompter.clear();
    run("BulkJournals1");
    EXPECT_EQ(prompter.texts(), QStringList());
    EXPECT_EQ(opened, 1);
}

TEST_F(Commands, SupervisorOptionsRefuseWhileOthersAreAttached)
{
    addUser("clerk", "pw", "0");
    QStringList pages;
    WindowRegistry::instance().windows["Tfrm_Supervisor"] = [&](QWidget*, const QString& page) {
        pages << page;
        return nullptr;
    };
    const QString refused = "Please ask all other users to log off before using this option";
    start();
    logOn("clerk", "pw");
    // The test's own attachment is another workstation.
    run("CompanyDetails1");
    EXPECT_EQ(prompter.lastText(), refused);
    db.conn()->detach();
    prompter.clear();
    run("CompanyDetails1");
    EXPECT_EQ(prompter.texts(), QStringList({kNoAccessText}));

    // The Administrator, alone: every window closes, the page opens.
    prompter.clear();
    prompter.dialog(logonAs("Administrator"));
    run("Logon1");
    w->addChildWindow(new QWidget);
    // SelectedNumber is set so the test runs the page with a value already present. The page name
    // is what reaches the supervisor opener, and every child window is closed or hidden.
    g::SelectedNumber = "x";
    run("SystemDirectories1");
    EXPECT_EQ(pages, QStringList({"ts_SystemDirectories"}));
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty() || w->mdiArea()->subWindowList().front()->isHidden());

    // A new attachment again refuses a supervisor page to the Administrator, and no further page
    // is opened.
    auto other = db.attachAnother();
    prompter.clear();
    run("BankAccounts1");
    EXPECT_EQ(prompter.texts(), QStringList({refused}));
    EXPECT_EQ(pages.size(), 1);
}

TEST_F(Commands, StatusBar)
{
    start();
    logOn();
    MainStatusBar* s = w->statusPanels();
    // Prefix, number and name are each trimmed. " AB " and "        42" join as "[AB42]".
    w->ShowFileInStatusBar(" AB ", "        42", " Smith v Jones ");
    EXPECT_EQ(s->panelText(0), "File: [AB42] Smith v Jones");
    EXPECT_TRUE(s->panel0Enabled());
    s->setPanelText(2, "Busy");
    w->setWindowTitle("Quillmar - File 42");
    // ClearFileStatus clears panels 0 and 2, disables panel 0 and resets the caption. The user's
    // name in panel 4 stays.
    w->ClearFileStatus();
    EXPECT_EQ(s->panelText(0), "");
    EXPECT_FALSE(s->panel0Enabled());
    EXPECT_EQ(s->panelText(2), "");
    EXPECT_EQ(w->windowTitle(), "Quillmar for Windows");
    EXPECT_EQ(s->panelText(4), "Administrator");
    // The clock text is the time, three spaces, then weekday, day, month and year, e.g. 14:05 on 5
    // Mar 2024 gives "14:05   Tue, 05 Mar 2024".
    EXPECT_EQ(statusClockText(QDateTime(QDate(2024, 3, 5), QTime(14, 5))), "14:05   Tue, 05 Mar 2024");

    const struct {
        int width;
        QList<int> panels;
    } cases[] = {
        {1024, {320, 50, 100, 100, 100, 160}},
        {800, {320, 50, 100, 100, 100, 160}},
        {700, {242, 50, 100, 100, 100, 160}},
        {300, {0, 50, 100, 100, 100, 160}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(statusPanelWidths(c.width), c.panels) << c.width;
        QResizeEvent e(QSize(c.width, 500), w->size());
        QApplication::sendEvent(w.get(), &e);
        for (int i = 0; i < kStatusPanelCount; ++i)
            EXPECT_EQ(s->panelWidth(i), c.panels[i]) << c.width << " panel " << i;
    }
}

TEST_F(Commands, SavedReportsHomePageAndPrinterSetup)
{
    // The recording opener stands in for the shell, so the test sees which paths would open
    // without launching anything.
    RecordingShellOpener opener;
    ShellOpener::install(&opener);
    setIni("QuillMAR", "ServerHome", iniDir());
    start();
    logOn();
    // The second file answer is empty, so ViewSavedInterest1 opens nothing. Only the fees report
    // reaches the opener.
    prompter.file(iniDir() + "/SavedReports/tf0001.txt").file("");
    run("ViewSavedFees1");
    run("ViewSavedInterest1");
    EXPECT_EQ(prompter.prompts.at(1).caption, "Select a saved report");
    EXPECT_EQ(opener.opened, QStringList({iniDir() + "/SavedReports/tf0001.txt"}));
    // Each letter of the mask becomes a two-case bracket class. Matching covers the whole name
    // case-insensitively, so a trailing ".bak" fails.
    EXPECT_EQ(savedReportFilter("Quillmar Fees Report|TF*.TXT"), "Quillmar Fees Report ([Tt][Ff]*.[Tt][Xx][Tt])");
    for (const auto& [name, fits] : std::vector<std::pair<QString, bool>>{
             {"tf0001.txt", true}, {"TF12.TXT", true}, {"Tf1.Txt", true}, {"ti1.txt", false}, {"tf1.txt.bak", false}})
        EXPECT_EQ(matchesSavedReportMask(name, "TF*.TXT"), fits) << name.toStdString();

    // A saved report that no program opens is reported by its full name.
    opener.opened.clear();
    opener.result = false;
    prompter.clear();
    // A relative path is resolved against the current directory. The message shows it with native
    // separators.
    prompter.file("SavedReports/ti0002.txt");
    run("ViewSavedInterest1");
    const QString full = QDir::current().absoluteFilePath("SavedReports/ti0002.txt");
    EXPECT_EQ(opener.opened, QStringList{full});
    EXPECT_EQ(prompter.lastText(), "The report " + QDir::toNativeSeparators(full) +
                                       " was saved but could not be opened: no program on this workstation opens "
                                       "it. Open it from its folder.");
    opener.result = true;

    opener.opened.clear();
    // HomePage1 runs twice. With the default setting the page opens; a javascript: address is
    // refused with a message and never reaches the opener, which is why one entry is recorded.
    run("HomePage1");
    setIni("Internet", "HomePage", "javascript:alert(1)");
    run("HomePage1");
    EXPECT_EQ(opener.opened, QStringList({"https://www.zentaro.com/"}));
    EXPECT_EQ(prompter.lastText(), "The home page javascript:alert(1) could not be opened");
    // Uninstalling the opener keeps later code from calling this stack object after the test ends.
    ShellOpener::install(nullptr);

    // Rejecting the printer dialog only checks that it appears with its caption.
    prompter.dialog([](QDialog&) { return int(QDialog::Rejected); });
    run("TB97PrinterSetup");
    EXPECT_EQ(prompter.prompts.back().caption, "Printer Setup");
    EXPECT_TRUE(prompter.done());
}

TEST(DBConnection, AliasTable)
{
    // Blank aliases are refused, as are brackets, '=', ';', CR and LF. Existing aliases are
    // refused case-insensitively after trimming, so "branch" and " QuillMAR " both fail.
    const QStringList existing{"QuillMAR", "Branch"};
    const struct {
        QString alias;
        bool ok;
    } cases[] = {
        {"Second", true},   {"Office 2", true}, {"", false},      {"   ", false},     {"a[b", false},
        {"a]b", false},     {"a=b", false},     {"a;b", false},   {"a\nb", false},    {"a\rb", false},
        {"branch", false},  {" QuillMAR ", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(profileAliasProblem(c.alias, existing).isEmpty(), c.ok) << c.alias.toStdString();
}

TEST_F(Commands, SwitchingTheDatabaseClosesWindowsReconnectsAndLogsOnAgain)
{
    TempDatabase second;
    start();
    logOn();
    w->addChildWindow(new QWidget);
    prompter.clear();
    // Add a profile (a bad alias first), then open it.
    prompter
        .dialog([&](QDialog& d) {
            // The first dialog must stay open after the bad alias (result 0). Adding the good
            // alias then accepts it.
            auto& dlg = dynamic_cast<TDlg_DBConnection&>(d);
            EXPECT_EQ(dlg.windowTitle(), "Select Database Connection");
            EXPECT_EQ(dlg.lst_Profiles->count(), 1);
            dlg.edt_Alias->setText("Sec[ond");
            dlg.edt_Server->setText("localhost");
            dlg.edt_ServerPath->setText(second.path());
            dlg.cbo_ServerProtocol->setCurrentText("cpLocal");
            dlg.btn_Add->click();
            EXPECT_EQ(dlg.result(), 0);
            dlg.edt_Alias->setText("Second");
            dlg.btn_Add->click();
            return dlg.result();
        })
        .dialog([&](QDialog& d) {
            // The second showing lists both profiles with the new one selected, and Open switches
            // to it.
            auto& dlg = dynamic_cast<TDlg_DBConnection&>(d);
            EXPECT_EQ(dlg.lst_Profiles->count(), 2);
            EXPECT_EQ(dlg.selectedProfile(), "Second");
            dlg.btn_Open->click();
            return dlg.result();
        })
        .answer(BtnYes) // close the open window first
        .dialog(logonAs("Administrator"));
    run("DatabaseConnection1");
    EXPECT_EQ(prompter.texts(), QStringList({"Dlg_DBConnection", "The alias cannot contain [ ] = ; or a line break",
                                             "Dlg_DBConnection", kCloseFirst, "Dlg_Logon"}));
    // Children may be hidden rather than already deleted, so either state is accepted.
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty() || w->mdiArea()->subWindowList().front()->isHidden());
    EXPECT_EQ(dm->databaseName(), second.path());
    EXPECT_TRUE(g::DatabaseConnected);
    EXPECT_TRUE(w->loggedOn());
    EXPECT_EQ(g::ServerAlias, "Second");
    const QString ini = iniText();
    // The ini records the current profile, its entry among the options and its own section.
    EXPECT_TRUE(ini.contains("Current=Second"));
    EXPECT_TRUE(ini.contains("Option2=Second"));
    EXPECT_TRUE(ini.contains("[Second]"));
    // A new logon against the other database makes the file search again.
    EXPECT_NE(w->fileSearch(), nullptr);
}

TEST_F(Commands, TheFileSearchIsMadeOnceAndKeptForTheRun)
{
    int made = 0;
    QStringList captions;
    int answer = QDialog::Accepted;
    // The factory counts how often the search is made. Result 6 from its dialog means a new file.
    FilePickers::instance().createFileSearch = [&](QWidget* owner) -> std::unique_ptr<FileSearch> {
        ++made;
        auto* dlg = new QDialog(owner);
        dlg->setObjectName("Dlg_SearchFile");
        return std::make_unique<DialogFileSearch>(dlg, 6);
    };
    sql("INSERT INTO TFILE (FILENUMBER) VALUES ('        42')");
    sql("UPDATE CONTROL SET LASTFILENO = 50");
    start();
    logOn();
    EXPECT_EQ(made, 1);
    auto search = [&](QDialog& d) {
        EXPECT_FALSE(d.isVisible()); // hidden between searches
        captions << d.windowTitle();
        // Choosing a file sets SelectedNumber to 42. Answer 6 clears it, and the new file gets
        // LASTFILENO + 1 = 51.
        g::SelectedNumber = answer == 6 ? QString() : "        42";
        return answer;
    };
    prompter.dialog(search);
    run("SearchForOpenFiles1");
    answer = 6; // "Create a New File"
    prompter.dialog(search);
    run("SearchForClosedFiles1"); // the file window closes without a question
    EXPECT_TRUE(prompter.done());
    EXPECT_TRUE(prompter.unexpected.isEmpty());
    // Both searches reuse the one search made at logon, hidden between showings.
    EXPECT_EQ(made, 1);
    EXPECT_EQ(captions, QStringList({"Search For Open Files", "Search For Closed or Archived Files"}));
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].number, "        42");
    EXPECT_FALSE(opened[0].newFile);
    EXPECT_EQ(opened[1].number, "        51");
    EXPECT_TRUE(opened[1].newFile);
}

TEST_F(Commands, EachSearchReturnsToTheLastChosenFile)
{
    // The real search dialog is registered so its own focus handling is what the test sees.
    registerCoreWindows(); // the real search dialog
    for (const char* n : {"         1", "        12", "       120"})
        sql("INSERT INTO TFILE (FILENUMBER, STATUS) VALUES (?, 'Open')", {QString(n)});
    start();
    logOn();
    QStringList focused; // the file each showing starts on
    // Each call builds one dialog script. Empty input presses Exit; anything else is typed and
    // confirmed.
    auto pick = [&focused](const QString& typed) {
        return [&focused, typed](QDialog& d) {
            auto& search = dynamic_cast<TDlg_SearchFile&>(d);
            search.show();
            focused << search.chosenFileNumber().trimmed();
            if (typed.isEmpty()) {
                search.btn_SearchExit->click();
            } else {
                search.srch_FileSearch->setText(typed);
                search.btnSearchOk->click();
            }
            return search.result();
        };
    };
    prompter.dialog(pick("12"));
    run("SearchForOpenFiles1");
    prompter.dialog(pick(""));
    run("SearchForOpenFiles1");
    prompter.dialog(pick(""));
    run("SearchForOpenFiles1");
    EXPECT_TRUE(prompter.done());
    // The first showing starts at the top; after a choice the next returns
    // to it; after Exit the top again.
    EXPECT_EQ(focused, QStringList({"120", "12", "120"}));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].number, "        12");
}

// With no file open the close guard names the windows it will close: an
// interest run being defined is not "the current file".
TEST_F(Commands, TheCloseGuardNamesTheWindowsItCloses)
{
    start();
    logOn();
    // No file window is open, so the guard names the wizard by its title, and No keeps it.
    auto* wizard = new QWidget;
    wizard->setWindowTitle("Interest Wizard");
    w->addChildWindow(wizard);
    prompter.clear();
    prompter.answer(BtnNo);
    run("FileNewItem");
    EXPECT_EQ(prompter.texts(), QStringList{"You must close Interest Wizard first, close now ?"});
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);

    // A file window among them: the question is about the file.
    prompter.clear();
    // Yes closes the wizard and opens a file window. The next guard then uses the current-file
    // question instead of naming windows.
    prompter.answer(BtnYes);
    run("FileNewItem");
    ASSERT_EQ(opened.size(), 1u);
    prompter.clear();
    prompter.answer(BtnNo);
    run("FileNewItem");
    EXPECT_EQ(prompter.texts(), QStringList{kCloseFirst});
}
