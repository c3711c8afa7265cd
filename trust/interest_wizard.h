#pragma once
// "Interest Wizard": shares the bank's interest among the open files in
// proportion to their average daily balances. Page 1 keeps the interest
// definitions (INTEREST), page 2 tests or posts a run, page 3 reverses one
// (INTERESTPAYMENTS). The rules and the posting are the engine's
// (interest_run, interest_posting, run_reports); this window gathers the
// input, asks and shows.
#include "trust/run_wizard.h"

class QCheckBox;
class QDoubleSpinBox;
class QLineEdit;

namespace qm::ui {
class MoneyEdit;
}

namespace qm::trust {

class Tfrm_InterestWizard : public RunWizard {
    Q_OBJECT
public:
    explicit Tfrm_InterestWizard(QWidget* parent = nullptr);

    void FormCreate() override;

    // Page 1: definitions.
    QComboBox* dbcbo_Interest;
    QLineEdit* dbed_InterestName;
    QLineEdit* dbed_Narration;
    ui::MoneyEdit* ced_MinimumBalance;
    QDoubleSpinBox* ced_InterestRate;
    QComboBox* dbcbo_HoldingAcc;

    // Page 2: the run.
    QComboBox* dbcbo_SelectInterest;
    QComboBox* dbcbo_ApplyToFile;
    QPushButton* Button5;
    QDateEdit* dbdte_StartDate;
    QDateEdit* dbdte_EndDate;
    QDateEdit* dbdte_DateStamp;
    ui::MoneyEdit* ced_TotalInterest;
    ui::MoneyEdit* ced_VerifyInterest;
    QComboBox* dbcbo_HoldingBalance;
    QLineEdit* dbed_PaymentName;

    // Page 3: reversal.
    QComboBox* dbcbo_SelectPaymentRun;
    QLabel* lbl_RunInterestName;
    QLabel* lbl_RunNarration;
    QLabel* lbl_RunStartDate;
    QLabel* lbl_RunEndDate;
    QLabel* lbl_RunMinBalance;
    QLabel* lbl_RunTotalInterest;
    QLabel* lbl_RunInterestRate;
    QLabel* lbl_RunHoldingOffset;
    QLabel* lbl_RunHoldingBalance;
    QCheckBox* dbcbx_Reversed;
    QPushButton* btn_InterestReversal;

    void btn_AddClick() override;
    void btn_EditClick() override;
    void btn_SaveClick() override;
    void btn_CancelClick() override;
    void btn_DeleteClick() override;
    void btn_TestProcessClick(QObject* sender) override;
    void btn_InterestReversalClick();

protected:
    void clearRun() override;
    db::DataSet* definitions() const override;

private:
    void buildDefinitionPage();
    void buildRunPage();
    void buildReversalPage();
    void setEditing(bool editing);
    void listDefinitions();
    void showDefinition(int index);
    void definitionChosenForRun(int index);
    void listRuns();
    void showRun(int index);
};

} // namespace qm::trust
