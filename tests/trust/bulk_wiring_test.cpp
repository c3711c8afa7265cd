// The program as started: the bulk receipting and bulk payments windows open
// from the main window's menu, maximised, and look an account up.
#include "core/window_registry.h"
#include "support/key_input.h"
#include "support/main_form_fixture.h"
#include "trust/bulk_cheques.h"
#include "trust/bulk_receipts.h"
#include "admin/register_program_windows.h"

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>

using namespace qm;

namespace {
// Adds the program's window registrations on top of the main-form fixture, so the menu commands
// have windows to open.
struct BulkWiring : test::MainFormFixture {
    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        registerProgramWindows();
    }
    void TearDown() override
    {
        // Clears the registry singleton's state so windows registered for this test do not carry
        // over into later tests in the same process.
        WindowRegistry::instance().openFileWindow = {};
        WindowRegistry::instance().windows.clear();
        test::MainFormFixture::TearDown();
    }
};
} // namespace

TEST_F(BulkWiring, BulkReceiptingAndBulkPaymentsOpenFromTheMenu)
{
    writeIni();
    // The file number is stored padded with spaces to ten characters, while the user types "123";
    // the lookup below is expected to find it anyway.
    sql("INSERT INTO TFILE (FILENUMBER, STATUS, MAINVLASTNAME, MAINPLASTNAME) VALUES (?, 'Open', 'Smith', 'Jones')",
        {"       123"});
    start();
    markOfficeSetUp();
    logOn();
    // One case per menu command: the action's name, the caption its window must show, and the name
    // label expected for file 123.
    const struct {
        const char* action;
        const char* caption;
        const char* name; // what the window shows for file 123
    } cases[] = {
        {"BulkReceipting1", "Bulk Receipting", "Smith / Jones"},
        {"BulkPayments1", "Bulk Cheques", "Smith"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        QAction* action = w->command(c.action);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
        // Lets the triggered action create and show its sub-window before the MDI area is counted.
        QCoreApplication::processEvents();
        ASSERT_EQ(w->mdiArea()->subWindowList().size(), 1);
        QMdiSubWindow* frame = w->mdiArea()->subWindowList().front();
        EXPECT_TRUE(frame->isMaximized());
        auto* window = qobject_cast<trust::BulkWindow*>(frame->widget());
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), c.caption);

        // The two windows name their file-number field differently, so the case's action picks
        // which child to look up.
        auto* number = window->findChild<QLineEdit*>(QString(c.action) == "BulkReceipting1" ? "ed_RecFNumber"
                                                                                              : "ed_CheqFNumber");
        ASSERT_NE(number, nullptr);
        number->setText("123");
        test::pressEnter(number);
        // File 123 shows both surnames in bulk receipting but only the first in bulk cheques.
        EXPECT_EQ(window->lbl_Name->text(), c.name);
        EXPECT_EQ(window->lbl_Balance->text().trimmed(), "$0.00");

        // Closing, then flushing deferred deletes, empties the MDI area so the next case's count
        // of exactly one window holds.
        frame->close();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w->mdiArea()->subWindowList().isEmpty());
    }
    // Any message the scripted prompter was not told to expect is collected in unexpected and
    // printed here.
    EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join('|').toStdString();
}
