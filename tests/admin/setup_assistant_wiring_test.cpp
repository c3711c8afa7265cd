// The Easy Setup Assistant reached from the main window: offered at the
// first logon and opened from Supervisor > Easy Setup Assistant.
#include "core/access_rights.h"
#include "core/window_registry.h"
#include "support/main_form_fixture.h"
#include "admin/register_program_windows.h"
#include "admin/setup_assistant.h"

#include <QAction>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

using namespace qm;

namespace {

// Fixture. The main window fixture plus every program window registered. The registry is a shared
// instance, so TearDown empties it for the next test.
struct SetupAssistantWiring : test::MainFormFixture {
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
    QList<trust::Tfrm_SetupAssistant*> assistants()
    {
        // Runs pending deferred deletions first, so a closed assistant waiting for deleteLater is
        // not counted.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<trust::Tfrm_SetupAssistant*> found;
        // Counts only MDI subwindows whose widget is a setup assistant.
        for (QMdiSubWindow* sub : w->mdiArea()->subWindowList())
            if (auto* a = qobject_cast<trust::Tfrm_SetupAssistant*>(sub->widget()))
                found << a;
        return found;
    }
};

} // namespace

TEST_F(SetupAssistantWiring, OfferedAtLogonAndOpenedFromTheMenu)
{
    writeIni();
    start();
    // Scripts the logon dialog, then Yes to the assistant offered at the first logon.
    prompter.dialog(test::logonAs(QStringLiteral("Administrator"))).answer(BtnYes); // the first logon's offer
    w->show();
    w->FormActivate();
    ASSERT_EQ(assistants().size(), 1);
    // Accepting the offer stores 1 as the completion flag.
    EXPECT_EQ(value("SELECT EASYSETUPCOMPLETE FROM CONTROL").toInt(), 1);
    assistants().first()->btn_Close->click();

    // The menu action is found by its object name and must be enabled for the Administrator.
    auto* action = w->findChild<QAction*>(QStringLiteral("EasySetupAssistant1"));
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    ASSERT_EQ(assistants().size(), 1);
    trust::Tfrm_SetupAssistant* a = assistants().first();
    a->btn_Next->click();
    EXPECT_EQ(a->currentPage(), trust::Tfrm_SetupAssistant::AddressStandards);
    a->btn_Close->click();
    // No prompt appeared that the script did not expect.
    EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join("\n").toStdString();
}

TEST_F(SetupAssistantWiring, NeedsTheSupervisorRight)
{
    // This user's rights lack the leading 1 that the Administrator's 11111 has.
    addUser(QStringLiteral("clerk"), QStringLiteral("pw"), QStringLiteral("01111"));
    writeIni();
    start();
    logOn(QStringLiteral("clerk"), QStringLiteral("pw"));
    prompter.clear();
    // Calls the registered factory directly. Without the right it shows the no-access message and
    // returns no window.
    EXPECT_EQ(WindowRegistry::instance().windows[QStringLiteral("Tfrm_SetupAssistant")](w->mdiArea(), {}), nullptr);
    EXPECT_EQ(prompter.texts(), QStringList{kNoAccessText});
    EXPECT_TRUE(assistants().isEmpty());
}
