// The interest and fee wizards as the program opens them: each menu item of
// the two wizard menus shows its wizard on its page in the main window's
// MDI area, and the wizard works from there.
#include "core/main_form.h"
#include "core/window_registry.h"
#include "support/main_form_fixture.h"
#include "trust/fee_wizard.h"
#include "trust/interest_wizard.h"
#include "admin/register_program_windows.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStackedWidget>

using namespace qm;

namespace {
// Registers the program's windows, then opens wizards through the main window's named commands.
struct RunWizardWiring : test::MainFormFixture {
    void SetUp() override
    {
        test::MainFormFixture::SetUp();
        registerProgramWindows();
    }
    void TearDown() override
    {
        // Both registry members are reset before the base TearDown, so no window factory outlives
        // this fixture's main form.
        WindowRegistry::instance().openFileWindow = {};
        WindowRegistry::instance().windows.clear();
        test::MainFormFixture::TearDown();
    }
    // Gets the action by name, fails the test without aborting if it is missing or disabled,
    // triggers it, and returns the newest MDI subwindow's widget as W. If the list is empty,
    // QList::value(-1) gives nullptr, and so does a widget of another type.
    template <class W>
    W* trigger(const QString& action)
    {
        QAction* a = w->command(action);
        EXPECT_NE(a, nullptr) << action.toStdString();
        if (!a)
            return nullptr;
        EXPECT_TRUE(a->isEnabled()) << action.toStdString();
        a->trigger();
        QMdiSubWindow* frame = w->mdiArea()->subWindowList().value(w->mdiArea()->subWindowList().size() - 1);
        return frame ? qobject_cast<W*>(frame->widget()) : nullptr;
    }
};
} // namespace

TEST_F(RunWizardWiring, EachMenuItemOpensItsWizardOnItsPage)
{
    writeIni();
    start();
    logOn();
    const QString interest[] = {"InterestIntroduction1", "InterestCreation1", "InterestCredit1", "InterestReverse1"};
    const QString fees[] = {"FeesIntroduction1", "FeesCreate1", "FeesDebit1", "FeesReverse1"};
    // Page numbers 0 to 3 pair with the menu arrays by index. Back is off only on page 0 and Next
    // only on page 3, so a wizard opened on page 2 has both on.
    for (int page = 0; page < 4; ++page) {
        auto* iw = trigger<trust::Tfrm_InterestWizard>(interest[page]);
        ASSERT_NE(iw, nullptr) << page;
        EXPECT_EQ(iw->notebook1->currentIndex(), page);
        EXPECT_EQ(iw->btn_Back->isEnabled(), page != 0);
        EXPECT_EQ(iw->btn_Next->isEnabled(), page != 3);
        auto* fw = trigger<trust::Tfrm_FeeWizard>(fees[page]);
        ASSERT_NE(fw, nullptr) << page;
        EXPECT_EQ(fw->notebook1->currentIndex(), page);
    }

    // Used once each from there.
    auto* iw = trigger<trust::Tfrm_InterestWizard>("InterestCredit1");
    ASSERT_NE(iw, nullptr);
    iw->btn_TestProcess->click();
    EXPECT_EQ(prompter.lastText(), "Please select Interest");
    iw->btn_Next->click();
    EXPECT_EQ(iw->notebook1->currentIndex(), 3);
    auto* fw = trigger<trust::Tfrm_FeeWizard>("FeesReverse1");
    ASSERT_NE(fw, nullptr);
    fw->btn_FeeReversal->click();
    EXPECT_EQ(prompter.lastText(), "Please select Fee run to reverse");
    // The main window must agree to close while wizard subwindows are still open.
    EXPECT_TRUE(w->close());
}
