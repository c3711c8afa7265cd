// The Statements window as the program opens it: the Trust Accounting
// menu's "Statements" shows it in the main window's MDI area, filled from
// CONTROL, and its preview opens beside it.
#include "core/main_form.h"
#include "core/window_registry.h"
#include "support/main_form_fixture.h"
#include "admin/register_program_windows.h"
#include "office/report_window.h"
#include "trust/statement_run_window.h"

#include <QAction>
#include <QDateEdit>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace qm;

namespace {
// Fixture on the main form that also calls registerProgramWindows, so the menu commands have
// windows to open. TearDown empties the WindowRegistry singleton's file-window hook and window
// list before the base TearDown, so a later test starts without this test's registrations.
struct StatementRunWiring : test::MainFormFixture {
    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        registerProgramWindows();
    }
    void TearDown() override
    {
        WindowRegistry::instance().openFileWindow = {};
        WindowRegistry::instance().windows.clear();
        test::MainFormFixture::TearDown();
    }
    template <class W>
    W* lastChild()
    {
        // subWindowList defaults to creation order, so the last frame is the newest child. The
        // result is null when the MDI area is empty or the newest frame holds another window type,
        // so a failed open is a clean assertion failure.
        const auto frames = w->mdiArea()->subWindowList();
        return frames.isEmpty() ? nullptr : qobject_cast<W*>(frames.back()->widget());
    }
};
} // namespace

TEST_F(StatementRunWiring, StatementsMenuItemOpensTheWindowAndPreviews)
{
    // The reports folder is the source tree's, so the preview can find its report file.
    writeIni(QStringLiteral("[Directories]\r\nReportsDir=%1/reports/\r\n").arg(QStringLiteral(QUILLMAR_SOURCE_DIR)));
    start();
    logOn();
    // These CONTROL values are what the window must show in its Heading and Report Printer fields.
    sql("UPDATE CONTROL SET REPORTPRINTER = 'Office Laser', STATEMENTDESCRIPTION = 'Trust Statement'");
    sql("INSERT INTO TFILE (FILENUMBER, STATUS, FILETYPE) VALUES ('       100', 'Open', 'A')");

    QAction* a = w->command("Statements1");
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->isEnabled());
    a->trigger();
    // The Statements window should now be the newest MDI child.
    auto* sw = lastChild<trust::Tfrm_StatementRun>();
    ASSERT_NE(sw, nullptr);
    EXPECT_EQ(sw->windowTitle(), "Statements");
    EXPECT_EQ(sw->ed_Heading->text(), "Trust Statement");
    EXPECT_EQ(sw->ed_ReportPrinter->text(), "Office Laser");

    // The first Preview has no From Date and is refused. After both dates are set, the second
    // Preview opens the report window as the newest child.
    sw->btn_Preview->click();
    EXPECT_EQ(prompter.lastText(), "Please select a From Date!");
    sw->dte_From->setDate(QDate(2024, 7, 1));
    sw->dte_To->setDate(QDate(2024, 7, 31));
    sw->btn_Preview->click();
    auto* preview = lastChild<trust::Tfrm_Report>();
    // If no preview opened, every prompt text, joined by "|", shows what stopped it.
    ASSERT_NE(preview, nullptr) << prompter.texts().join("|").toStdString();
    ASSERT_NE(preview->renderer(), nullptr);
    EXPECT_EQ(preview->lastError(), "");
    // The main form must close with both children still open.
    EXPECT_TRUE(w->close());
}
