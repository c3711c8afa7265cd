// The program as started: the calculators, the web browser, a training
// movie and a saved report opened from the main window's menus, and the browser window that
// stays minimised through New File and closes with the program.
#include "core/globals.h"
#include "core/window_registry.h"
#include "office/area_calculator.h"
#include "office/browser_window.h"
#include "office/day_calculator.h"
#include "office/length_calculator.h"
#include "office/report_window.h"
#include "engine/calculators.h"
#include "support/fake_browser_view.h"
#include "support/main_form_fixture.h"
#include "support/recording_shell_opener.h"
#include "admin/register_program_windows.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace qm;

namespace {

// Each test starts the main form on a logged-on office whose ServerHome is a temporary folder,
// with file windows and desktop opening recorded rather than carried out.
struct OfficeToolsWiring : test::MainFormFixture {
    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        registerProgramWindows();
        test::FakeBrowserView::install();
        // New File records the file it would open.
        WindowRegistry::instance().openFileWindow = [this](QWidget*, bool) -> QWidget* {
            // SelectedNumber holds the number the program chose for the new file; trimmed, it is
            // what the tests compare against.
            opened << globals::SelectedNumber.trimmed();
            // The label becomes the file's subwindow, so the MDI area counts it as the browser
            // test expects.
            return new QLabel("File " + globals::SelectedNumber.trimmed());
        };
        ShellOpener::install(&opener);
        writeIni();
        setIni("QuillMAR", "ServerHome", home.path() + "/");
        setIni("Internet", "HomePage", "http://home.example/");
        // With no last file number stored, the first New File opens file 1 and the next one file
        // 2.
        sql("UPDATE CONTROL SET LASTFILENO = NULL");
        start();
        markOfficeSetUp();
        logOn();
        // Prompts raised while starting and logging on are dropped, so each test sees only its
        // own.
        prompter.clear();
    }
    void TearDown() override
    {
        // Any prompt a test met without a scripted answer fails it here, after the test body has
        // run.
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join(" | ").toStdString();
        ShellOpener::install(nullptr);
        // The browser view factory installed by FakeBrowserView is reset, so later tests do not
        // get the fake view.
        setBrowserViewFactory({});
        test::MainFormFixture::TearDown();
    }
    void run(const char* item)
    {
        QAction* a = w->command(QLatin1String(item));
        ASSERT_NE(a, nullptr) << item;
        // updateCommands runs first so that isEnabled reflects the window's present state before
        // the action is triggered.
        w->updateCommands();
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
    }
    Tfrm_Browser* browser()
    {
        // Returns the first subwindow whose widget is a browser, or null when none is open.
        for (QMdiSubWindow* sub : w->mdiArea()->subWindowList())
            if (auto* b = qobject_cast<Tfrm_Browser*>(sub->widget()))
                return b;
        return nullptr;
    }

    // The office's ServerHome; the training movie and saved report tests create their folders
    // under it.
    QTemporaryDir home;
    RecordingShellOpener opener;
    QStringList opened;
};

} // namespace

TEST_F(OfficeToolsWiring, TheCalculatorsOpenFromTheToolsMenu)
{
    // Each calculator is a modal dialog, so its script is queued before the menu command opens it.
    prompter.dialog([](QDialog& d) {
        auto& day = dynamic_cast<TDlg_DayCalculator&>(d);
        day.dte_Start->setDate(QDate(2024, 2, 28));
        day.dte_End->setDate(QDate(2024, 3, 1));
        // 2024 is a leap year: 28 February, 29 February and 1 March make three days, both ends
        // counted.
        EXPECT_EQ(day.Label4->text(), "3 days");
        day.OKBtn->click();
        return d.result();
    });
    run("DayCalculator1");
    QString inches;
    prompter.dialog([&](QDialog& d) {
        auto& length = dynamic_cast<TDlg_LengthCalculator&>(d);
        length.edit(calc::Chains)->setText("1");
        // leave() applies the typed value as leaving the field does; one chain is 66 feet, so 792
        // inches.
        length.edit(calc::Chains)->leave();
        inches = length.edit(calc::Inches)->text();
        length.ExitBtn->click();
        return d.result();
    });
    run("LengthCalculator1");
    EXPECT_EQ(inches, "792.00000");
    QString feet;
    prompter.dialog([&](QDialog& d) {
        auto& area = dynamic_cast<TDlg_AreaCalculator&>(d);
        area.edit(calc::Acres)->setText("1");
        // One acre is 43,560 square feet, shown with a thousands separator and five decimals.
        area.edit(calc::Acres)->leave();
        feet = area.edit(calc::SqFeet)->text();
        area.ExitBtn->click();
        return d.result();
    });
    run("AreaCalculator1");
    EXPECT_EQ(feet, "43,560.00000");
    EXPECT_TRUE(prompter.done());
    // Every calculator was modal, so none left a subwindow behind.
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
}

TEST_F(OfficeToolsWiring, AnInstalledTrainingMovieOpensFromTheHelpMenu)
{
    const QString movies = home.filePath("TrainingMovies");
    ASSERT_TRUE(QDir().mkpath(movies));
    // Both a .swf and a .htm exist; the command is expected to open only the .htm.
    for (const char* ext : {".swf", ".htm"}) {
        QFile f(movies + "/FeesCollection" + ext);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    run("MovieFees1");
    EXPECT_EQ(opener.opened, QStringList{movies + "/FeesCollection.htm"});
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join("|").toStdString();
}

TEST_F(OfficeToolsWiring, TheBrowserStaysMinimisedThroughNewFileAndClosesWithTheProgram)
{
    run("WebBrowser1");
    QCoreApplication::processEvents();
    QPointer<Tfrm_Browser> b = browser();
    ASSERT_NE(b, nullptr);
    auto* view = static_cast<test::FakeBrowserView*>(b->WebBrowser1);
    // The view was asked to show the configured home page once and nothing else.
    EXPECT_EQ(view->shown, QList<QUrl>{QUrl("http://home.example/")});
    // The user's close minimises it.
    QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow*>(b->parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->close();
    EXPECT_TRUE(frame->isMinimized());
    // Opening it again shows the same window.
    run("WebBrowser1");
    EXPECT_EQ(browser(), b);
    // The same frame comes back maximised, and no second browser subwindow is made.
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 1);
    // Closing the browser widget leaves its subwindow in the area: after New File the area still
    // holds two.
    b->close();

    // New File neither asks to close the browser nor is stopped by it.
    run("FileNewItem");
    // The first New File gets file 1, since the last file number was cleared in SetUp.
    EXPECT_EQ(opened, QStringList{"1"});
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join("|").toStdString();
    ASSERT_FALSE(b.isNull());
    EXPECT_EQ(w->mdiArea()->subWindowList().size(), 2);

    // With a file open the guard asks; Yes closes the file and keeps the browser.
    prompter.answer(BtnYes);
    run("FileNewItem");
    EXPECT_EQ(prompter.texts(), QStringList{"You must close the current file first, close now ?"}) << prompter.texts().join("|").toStdString();
    EXPECT_EQ(opened, (QStringList{"1", "2"}));
    // Deferred deletions are flushed so a browser scheduled for deletion would already be gone at
    // the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(b.isNull());

    // File > Exit ends the program, browser and all.
    run("FileExitItem");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(w->loggedOn());
    // The QPointers turn null only once their objects are deleted, so both browser and frame went
    // with the program.
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(frame.isNull());
}

// A saved run report opened from the main window's menu on a desktop whose
// opening command fails (a stand-in first on the PATH, as a plain machine's
// fails for text files): the report is shown in the program's own report
// window instead.
TEST_F(OfficeToolsWiring, ASavedReportTheDesktopCannotOpenIsShownInTheReportWindow)
{
    QTemporaryDir bin;
    QFile script(bin.filePath("xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 4\n");
    script.close();
    // Owner read and execute let the shell run the script.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(bin.path()) + ':' + path);
    // The scope guard puts PATH back even when an ASSERT leaves the test early.
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    // With no recording opener installed the program uses the desktop's opening command, which now
    // exits with status 4.
    ShellOpener::install(nullptr);

    QDir(home.path()).mkpath("SavedReports");
    const QString report = home.path() + "/SavedReports/TF0001.txt";
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Fees and Charges Run\nFile 1   10.00\n");
    f.close();
    // The file dialog the menu command shows is answered with the report's path.
    prompter.file(report);
    run("ViewSavedFees1");
    const auto shown = [this]() -> trust::Tfrm_Report* {
        for (QMdiSubWindow* sub : w->mdiArea()->subWindowList())
            if (auto* r = qobject_cast<trust::Tfrm_Report*>(sub->widget()))
                return r;
        return nullptr;
    };
    // The report window may appear only after later events, so events are pumped in 50 ms slices
    // for up to a minute.
    QDeadlineTimer deadline(60000);
    while (!shown() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const trust::Tfrm_Report* window = shown();
    ASSERT_NE(window, nullptr) << prompter.lastText().toStdString();
    EXPECT_EQ(window->reportPath(), report);
    ASSERT_NE(window->reportData(), nullptr);
    // The report's text lines are the file's lines without their line endings.
    EXPECT_EQ(window->reportData()->textLines, (QStringList{"Fees and Charges Run", "File 1   10.00"}));
}
