// The template wizard's pages and buttons.
#include "engine/template_wizard_steps.h"

#include <gtest/gtest.h>

using namespace qm::letters;

TEST(TemplateWizardSteps, ButtonsFollowThePage)
{
    // Each row names a page and what its buttons must show: whether Back, Next and Again are
    // enabled, and the exit button's caption. Only TheProcess reads Cancel, and only Completed
    // offers Again without Back.
    const struct {
        WizardPage page;
        bool back, next, again;
        const char* exit;
    } cases[] = {
        {WizardPage::TheProcess, true, true, false, "Cancel"},
        {WizardPage::DriveScan, true, false, false, "Exit"},
        {WizardPage::SelectDrives, true, false, false, "Exit"},
        {WizardPage::SelectDatabases, true, true, false, "Exit"},
        {WizardPage::GroupSelection, true, true, false, "Exit"},
        {WizardPage::BeginUpdate, true, false, false, "Exit"},
        {WizardPage::Completed, false, false, true, "Exit"},
    };
    for (const auto& c : cases) {
        // Traces the page's enum value, so a failing row can be told apart from the others.
        SCOPED_TRACE(int(c.page));
        const WizardButtons b = wizardButtons(c.page);
        EXPECT_EQ(b.back, c.back);
        EXPECT_EQ(b.next, c.next);
        EXPECT_EQ(b.again, c.again);
        EXPECT_EQ(b.exitCaption, c.exit);
    }
    const WizardButtons opening = wizardOpeningButtons();
    EXPECT_FALSE(opening.back);
    EXPECT_FALSE(opening.again);
    EXPECT_TRUE(opening.next);
    // Back from the first page and Next from the last both return the same page. Next from
    // SelectDatabases goes on to GroupSelection. Again restarts at DriveScan, not at TheProcess.
    EXPECT_EQ(wizardBack(WizardPage::TheProcess), WizardPage::TheProcess);
    EXPECT_EQ(wizardNext(WizardPage::Completed), WizardPage::Completed);
    EXPECT_EQ(wizardNext(WizardPage::SelectDatabases), WizardPage::GroupSelection);
    EXPECT_EQ(wizardAgain(), WizardPage::DriveScan);
}
