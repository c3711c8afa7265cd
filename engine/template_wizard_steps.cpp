/*
 * Each wizard page maps to its enabled buttons and header, and moves between pages step the page's
 * index, clamped to the first and last page.
 */
#include "engine/template_wizard_steps.h"

namespace qm::letters {

namespace {

struct PageButtons {
    bool back, next, again;
    const char* header;
};

// Indexed by int(WizardPage), so the entries must keep the enum's order and number
// kWizardPageCount; only Completed enables Again and disables Back.
constexpr PageButtons kPages[kWizardPageCount] = {
    {true, true, false, "Quillmar Letter Wizard"},
    {true, false, false, "Step #1.   Select Directory or Template"},
    {true, false, false, "Step #2.   Select/Deselect Drives"},
    {true, true, false, "Step #3.   Select/Deselect Templates"},
    {true, true, false, "Step #4.   Select Template Group"},
    {true, false, false, "Step #5.   Link Selected Templates"},
    {false, false, true, "Template Link Complete"},
};

} // namespace

WizardButtons wizardButtons(WizardPage page)
{
    const PageButtons& p = kPages[int(page)];
    // The exit button reads "Cancel" only on the first page.
    return {p.back, p.next, p.again,
            page == WizardPage::TheProcess ? QStringLiteral("Cancel") : QStringLiteral("Exit"),
            QLatin1String(p.header)};
}

WizardButtons wizardOpeningButtons()
{
    // Starts from the first page's entry but turns Back and Again off and Next on.
    WizardButtons b = wizardButtons(WizardPage::TheProcess);
    b.back = false;
    b.again = false;
    b.next = true;
    return b;
}

WizardPage wizardNext(WizardPage page)
{
    // Next from Completed stays there: index 6 + 1 clamps to 6.
    return WizardPage(std::min(int(page) + 1, kWizardPageCount - 1));
}

WizardPage wizardBack(WizardPage page)
{
    return WizardPage(std::max(int(page) - 1, 0));
}

} // namespace qm::letters
