#pragma once
// The pages of the template import wizard and what its buttons do on each.
#include <QString>

namespace qm::letters {

enum class WizardPage { TheProcess, DriveScan, SelectDrives, SelectDatabases, GroupSelection, BeginUpdate, Completed };
constexpr int kWizardPageCount = 7;

struct WizardButtons {
    bool back = false;
    bool next = true;
    bool again = false;
    QString exitCaption;  // "Exit" is always enabled
    QString header;
};

// The buttons after a move to `page`.
WizardButtons wizardButtons(WizardPage page);
// Before any move: only "Next" leads anywhere.
WizardButtons wizardOpeningButtons();

// Where "Next", "Back" and "Again" lead from `page` (nowhere past either end).
WizardPage wizardNext(WizardPage page);
WizardPage wizardBack(WizardPage page);
inline WizardPage wizardAgain() { return WizardPage::DriveScan; }

} // namespace qm::letters
