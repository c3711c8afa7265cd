// The program as started: the main window with the trust and document
// windows registered, opening a file and running a report from the menus.
#include "core/file_pickers.h"
#include "core/globals.h"
#include "core/main_status_bar.h"
#include "core/search_file_dialog.h"
#include "core/server_connection_dialog.h"
#include "core/window_registry.h"
#include "platform/ini/protected_settings.h"
#include "support/main_form_fixture.h"
#include "files/file_window.h"
#include "admin/register_program_windows.h"
#include "office/report_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>

using namespace qm;

namespace {
// Each test starts the main window through the base fixture and then registers the program's
// window factories. TearDown empties the WindowRegistry singleton, because it outlives each test
// and would otherwise carry one test's factories and open-file hook into the next.
struct ProgramWiring : test::MainFormFixture {
    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        // Registration runs after the base SetUp, so the registry is filled before any test calls
        // start() or looks up a window such as "Tfrm_Report".
        registerProgramWindows();
    }
    void TearDown() override
    {
        // Both the open-file hook and the name-to-factory map are cleared before the base TearDown
        // runs.
        WindowRegistry::instance().openFileWindow = {};
        WindowRegistry::instance().windows.clear();
        test::MainFormFixture::TearDown();
    }
};
} // namespace

// Without a database the program ends on the next tick of the caption
// timer, and nothing that needs the database is built on the way.
TEST_F(ProgramWiring, StartUpWithoutADatabaseEndsCleanly)
{
    // Each case names one way start-up can fail and the text of the single dialog or message that
    // failure must show.
    const struct {
        const char* name;
        bool refusedSecrets; // else the server-connection dialog is cancelled
        QString shown; // the one window or message, in part
    } cases[] = {
        {"Cancel && Exit Quillmar", false, "Dlg_ServerConnection"},
        {"secrets file readable by others", true, "can be read by other users"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompter, the globals and the INI are reset for every case, because start() leaves
        // CurrentUser at kExitRequest and the previous case's answers would otherwise still be
        // queued.
        prompter.clear();
        globals::resetGlobals();
        writeIni();
        const QString secrets = QDir(iniDir()).filePath(ProtectedSettings::kFileName);
        // The secrets file is removed first, so the second case sees only the file it creates
        // itself.
        QFile::remove(secrets);
        if (c.refusedSecrets) {
            QFile f(secrets);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // Adding ReadOther makes the secrets file readable by other users, which start-up
            // refuses with a message before it opens any connection.
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        } else {
            // The server path names a database file that does not exist, so the server-connection
            // dialog appears and the script cancels it.
            setIni("QuillMAR", "ServerPath", iniDir() + "/missing.fdb");
            prompter.dialog([](QDialog& d) {
                dynamic_cast<TDlg_ServerConnection&>(d).btn_Cancel->click();
                return d.result();
            });
        }
        start();
        EXPECT_TRUE(prompter.done());
        // Exactly one prompt must appear; the join lists every prompt if more were shown.
        ASSERT_EQ(prompter.texts().size(), 1) << prompter.texts().join('|').toStdString();
        EXPECT_TRUE(prompter.texts().front().contains(c.shown)) << prompter.texts().front().toStdString();
        EXPECT_FALSE(globals::DatabaseConnected);
        EXPECT_EQ(globals::CurrentUser, globals::kExitRequest);
        // A null file search shows that nothing that needs the database was built.
        EXPECT_EQ(w->fileSearch(), nullptr);
        w->show();
        // FormActivate on a window with no database must not start a logon, and it must leave the
        // one-second caption timer running.
        w->FormActivate(); // no logon without a database
        EXPECT_EQ(w->tmr_Caption->interval(), 1000);
        ASSERT_TRUE(w->tmr_Caption->isActive());
        // Calling the timer slot directly stands in for its next tick, and that tick hides the
        // main window.
        w->tmr_CaptionTimer();
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(w->loggedOn());
        // The window is destroyed inside the loop so that the next case's start() builds a new
        // one.
        w.reset();
    }
}

TEST_F(ProgramWiring, AConnectedStartUpKeepsTheRealFileSearch)
{
    writeIni();
    start();
    // After a connected start-up the file search must be the dialog-backed implementation wrapping
    // a TDlg_SearchFile.
    auto* kept = dynamic_cast<DialogFileSearch*>(w->fileSearch());
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(qobject_cast<TDlg_SearchFile*>(kept->dialog()), nullptr);
    logOn();
    EXPECT_TRUE(w->loggedOn());
    // close() returns true once the logged-on window actually shuts.
    EXPECT_TRUE(w->close());
}

TEST_F(ProgramWiring, AnOpenedFileShowsInTheStatusBarAndEnablesClose)
{
    writeIni();
    // FILENUMBER is stored right-aligned in ten characters, while SelectedNumber below uses the
    // bare "7".
    sql("INSERT INTO TFILE (FILENUMBER, FILEPREFIX, STATUS, OPENEDBY) VALUES (?, ?, ?, ?)",
        {"         7", "AB", "Open", "Administrator"});
    start();
    logOn();
    globals::SelectedNumber = "7";
    // Searching from the caller opens the file named by globals::SelectedNumber as one MDI child.
    w->Search(Tfrm_MainForm::SearchFrom::Caller);
    ASSERT_EQ(w->mdiArea()->subWindowList().size(), 1);
    // The first status panel joins the prefix and the trimmed number, for example "AB" and "7"
    // give "File: [AB7] ".
    EXPECT_EQ(w->statusPanels()->panelText(0), "File: [AB7] ");
    EXPECT_FALSE(w->statusPanels()->gaugeShown());
    ASSERT_NE(w->command("TB97Close"), nullptr);
    EXPECT_TRUE(w->command("TB97Close")->isEnabled());

    w->CloseCurrentFile();
    // Queued events from the close are processed so the sub-window has left the MDI list before
    // the list is counted.
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(w->statusPanels()->panelText(0), "");
    EXPECT_FALSE(w->command("TB97Close")->isEnabled());
}

TEST_F(ProgramWiring, ReportingMenuRunsItsReportInTheMdiArea)
{
    // The INI points ReportsDir at the source tree's reports folder, with a trailing slash and
    // CRLF line ending.
    writeIni(QStringLiteral("[Directories]\r\nReportsDir=%1/reports/\r\n").arg(QStringLiteral(QUILLMAR_SOURCE_DIR)));
    start();
    logOn();
    ASSERT_TRUE(WindowRegistry::instance().windows.count("Tfrm_Report"));
    // The registered factory is called with the MDI area as parent and the name of a menu item's
    // click handler.
    QWidget* report = WindowRegistry::instance().windows["Tfrm_Report"](w->mdiArea(), "BankDepositSlip1Click");
    ASSERT_NE(report, nullptr);
    auto* frm = qobject_cast<trust::Tfrm_Report*>(report);
    ASSERT_NE(frm, nullptr);
    EXPECT_TRUE(frm->lastError().isEmpty()) << frm->lastError().toStdString();
    // The answer is queued before close() runs, because closing the slip asks its question at that
    // moment.
    prompter.answer(BtnNo); // closing a deposit slip asks whether to accept it
    report->close();
}
