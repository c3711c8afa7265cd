// The document register and the database maintenance window reached from
// the main window's menu.
#include "admin/db_maint_form.h"
#include "core/window_registry.h"
#include "platform/ui/dataset_model.h"
#include "support/main_form_fixture.h"
#include "office/document_register_window.h"
#include "admin/register_program_windows.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>

using namespace qm;

namespace {
// Registers the program's windows so the menu commands can open them.
struct DocumentRegisterWiring : test::MainFormFixture {
    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        registerProgramWindows();
    }
    void TearDown() override
    {
        // The maintenance window is a top-level window outside the MDI area, so any left open is
        // deleted here before the registry is cleared.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<Tfrm_DBMaint*>(top))
                delete top;
        WindowRegistry::instance().openFileWindow = {};
        WindowRegistry::instance().windows.clear();
        test::MainFormFixture::TearDown();
    }
    // Finds a menu command by object name; a missing one is recorded as a failure and returned as
    // null for the caller's ASSERT.
    QAction* action(const char* name)
    {
        auto* a = w->findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(a, nullptr) << name;
        return a;
    }
};
} // namespace

TEST_F(DocumentRegisterWiring, DocumentTrackingOpensTheRegisterMaximised)
{
    writeIni();
    start();
    logOn();
    // The row is received and not sent, so the sent filter shows nothing and the received filter
    // shows it.
    sql("INSERT INTO DOCUMENT (AUTONUMBER, DOCUMENTREF, RECEIVED, SENT) VALUES (1, 'Deed', 'T', 'F')");
    QAction* tracking = action("DocumentTracking1");
    ASSERT_TRUE(tracking && tracking->isEnabled());
    tracking->trigger();
    trust::Tfrm_DocumentRegister* window = nullptr;
    for (QMdiSubWindow* sub : w->mdiArea()->subWindowList())
        if (auto* r = qobject_cast<trust::Tfrm_DocumentRegister*>(sub->widget())) {
            window = r;
            // The register must open in a maximised sub-window of the main window's MDI area.
            EXPECT_TRUE(sub->isMaximized());
        }
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Document Tracking Register");
    window->btn_ShowSent->click();
    EXPECT_EQ(window->gridModel->rowCount(), 0);
    window->btn_ShowReceived->click();
    EXPECT_EQ(window->gridModel->rowCount(), 1);
    window->btn_Exit->click();
}

TEST_F(DocumentRegisterWiring, DatabaseMaintenanceOpensOnTheMenusPage)
{
    writeIni();
    start();
    logOn();
    // Each menu item opens the maintenance window on its own page.
    const std::pair<const char*, const char*> items[] = {
        {"DocumentTypes1", "ts_DocumentTypes"}, {"Postcodes1", "ts_Postcodes"}, {"FileTypes1", "ts_FileTypes"}};
    for (const auto& [item, page] : items) {
        QAction* a = action(item);
        ASSERT_TRUE(a && a->isEnabled()) << item;
        a->trigger();
        Tfrm_DBMaint* window = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<Tfrm_DBMaint*>(top); m && m->isVisible())
                window = m;
        ASSERT_NE(window, nullptr) << item;
        EXPECT_EQ(window->PageControl1->currentWidget()->objectName(), page);
        if (QLatin1String(page) == QLatin1String("ts_Postcodes")) {
            // Cleared so the check below sees only the prompt from the postcode Edit button.
            prompter.clear();
            window->btnPCodesEdit->click();
            EXPECT_EQ(prompter.texts(), QStringList{kSelectPostcode});
        }
        window->btn_DocExit->click();
        // Runs the queued deletion of the exited window, so the next item finds only its own
        // visible window.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
