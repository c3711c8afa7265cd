// The reconciliation window reached from the main window's menu.
#include "core/window_registry.h"
#include "engine/bank_reconciliation.h"
#include "support/main_form_fixture.h"
#include "trust/reconcile_window.h"
#include "admin/register_program_windows.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace qm;

namespace {
// Adds the program's window registrations on top of the main form fixture, so the menu can open
// the reconciliation window.
struct ReconcileWiring : test::MainFormFixture {
    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        // This runs after the base SetUp so the registry is filled for a main form that already
        // exists, before any menu action is triggered.
        registerProgramWindows();
    }
    void TearDown() override
    {
        // The registry is a process-wide singleton, so clearing it here keeps this test's
        // registrations from reaching later tests.
        WindowRegistry::instance().openFileWindow = {};
        WindowRegistry::instance().windows.clear();
        test::MainFormFixture::TearDown();
    }
};
} // namespace

TEST_F(ReconcileWiring, TheMenuOpensTheReconciliationMaximised)
{
    writeIni();
    start();
    logOn();
    auto* action = w->findChild<QAction*>(QStringLiteral("Reconciliation1"));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    trust::Tfrm_Reconcile* window = nullptr;
    // The reconciliation window is found by the type of its widget, whatever its place in the MDI
    // list.
    for (QMdiSubWindow* sub : w->mdiArea()->subWindowList())
        if (auto* r = qobject_cast<trust::Tfrm_Reconcile*>(sub->widget())) {
            window = r;
            EXPECT_TRUE(sub->isMaximized());
        }
    ASSERT_NE(window, nullptr);
    // Clearing here leaves only the prompts raised by the click below to compare.
    prompter.clear();
    window->btn_Reconcile->click();
    EXPECT_EQ(prompter.texts(), QStringList{trust::kSelectReconciliationDate});
    window->BitBtn3->click();
}
