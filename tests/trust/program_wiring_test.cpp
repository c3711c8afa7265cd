// The program as started: the main window with the trust and document
// windows registered, opening a file and running a report from the menus.
#include "core/globals.h"
#include "core/main_status_bar.h"
#include "core/register_core_windows.h"
#include "core/window_registry.h"
#include "documents/register_document_windows.h"
#include "support/main_form_fixture.h"
#include "trust/file_window.h"
#include "trust/register_trust_windows.h"
#include "trust/report_window.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

using namespace qm;

namespace {
// Registers the core, trust and document windows on top of the main window fixture, as the program
// does at start.
struct ProgramWiring : test::MainFormFixture {
    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        registerCoreWindows();
        registerTrustWindows();
        registerDocumentWindows();
    }
    void TearDown() override
    {
        // The registry is emptied before the base teardown so the next test starts with no
        // registered windows.
        WindowRegistry::instance().openFileWindow = {};
        WindowRegistry::instance().windows.clear();
        test::MainFormFixture::TearDown();
    }
};
} // namespace

TEST_F(ProgramWiring, AnOpenedFileShowsInTheStatusBarAndEnablesClose)
{
    writeIni();
    // The file number is stored right-aligned in ten characters with prefix AB. The user selects
    // the bare "7", and the status bar shows prefix and number as "[AB7]".
    sql("INSERT INTO TFILE (FILENUMBER, FILEPREFIX, STATUS, OPENEDBY) VALUES (?, ?, ?, ?)",
        {"         7", "AB", "Open", "Administrator"});
    start();
    logOn();
    globals::SelectedNumber = "7";
    // The search takes its number from SelectedNumber and opens the file in the MDI area.
    w->Search(Tfrm_MainForm::SearchFrom::Caller);
    ASSERT_EQ(w->mdiArea()->subWindowList().size(), 1);
    EXPECT_EQ(w->statusPanels()->panelText(0), "File: [AB7] ");
    EXPECT_FALSE(w->statusPanels()->gaugeShown());
    ASSERT_NE(w->command("TB97Close"), nullptr);
    EXPECT_TRUE(w->command("TB97Close")->isEnabled());

    // Closing the file removes its window, empties the first status panel and disables the Close
    // command.
    w->CloseCurrentFile();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
    EXPECT_EQ(w->statusPanels()->panelText(0), "");
    EXPECT_FALSE(w->command("TB97Close")->isEnabled());
}

TEST_F(ProgramWiring, ReportingMenuRunsItsReportInTheMdiArea)
{
    writeIni(QStringLiteral("[Directories]\r\nReportsDir=%1/reports/\r\n").arg(QStringLiteral(QUILLMAR_SOURCE_DIR)));
    start();
    logOn();
    ASSERT_TRUE(WindowRegistry::instance().windows.count("Tfrm_Report"));
    // The registered factory is called with the MDI area and the menu command's name, the way the
    // reporting menu opens a report.
    QWidget* report = WindowRegistry::instance().windows["Tfrm_Report"](w->mdiArea(), "BankDepositSlip1Click");
    ASSERT_NE(report, nullptr);
    auto* frm = qobject_cast<trust::Tfrm_Report*>(report);
    ASSERT_NE(frm, nullptr);
    EXPECT_TRUE(frm->lastError().isEmpty()) << frm->lastError().toStdString();
    prompter.answer(BtnNo); // closing a deposit slip asks whether to accept it
    report->close();
}
