#pragma once
// "Fee Wizard": charges one fee, with up to three taxes on top, to many open
// files at once. Page 1 keeps the fee definitions (FEE), page 2 tests or
// posts a run, page 3 reverses one (FEERUN). The rules and the posting are
// the engine's (fee_run, fee_posting, run_reports); this window gathers the
// input, asks and shows.
#include "engine/fee_run.h"
#include "trust/run_wizard.h"

class QCheckBox;
class QDoubleSpinBox;
class QRadioButton;

namespace qm::ui {
class MoneyEdit;
}

namespace qm::trust {

class Tfrm_FeeWizard : public RunWizard {
    Q_OBJECT
public:
    explicit Tfrm_FeeWizard(QWidget* parent = nullptr);

    void FormCreate() override;

    // Page 1: definitions.
    QComboBox* dbcbo_Fee;
    QLineEdit* dbed_FeeName;
    QLineEdit* dbed_LedgerNarration;
    ui::MoneyEdit* ced_Fee;
    QRadioButton* rdo_Apply;
    QRadioButton* rdo_Divide;
    QComboBox* dbcbo_HoldingAcc;
    QComboBox* dbcbo_Tax1;
    QComboBox* dbcbo_Tax2;
    QComboBox* dbcbo_Tax3;
    QDoubleSpinBox* ced_Tax1;
    QDoubleSpinBox* ced_Tax2;
    QDoubleSpinBox* ced_Tax3;
    QCheckBox* dbcbx_Overdraw;

    // Page 2: the run.
    QComboBox* dbcbo_SelectFee;
    QComboBox* dbcbo_Apply;
    QLineEdit* dbed_FeeRunName;
    QDateEdit* dbdte_DateStamp;

    // Page 3: reversal.
    QComboBox* dbcbo_SelectFeeRun;
    QLabel* lbl_RunFeeName;
    QLabel* lbl_RunNarration;
    QLabel* lbl_RunTotalFee;
    QLabel* lbl_RunDateStamp;
    QLabel* lbl_RunFeeOffset;
    QLabel* lbl_RunFileType;
    QLabel* lbl_RunFeeRefNo;
    QCheckBox* dbcbx_Reversed;
    QPushButton* btn_FeeReversal;

    void btn_AddClick() override;
    void btn_EditClick() override;
    void btn_SaveClick() override;
    void btn_CancelClick() override;
    void btn_DeleteClick() override;
    void btn_TestProcessClick(QObject* sender) override;
    void btn_FeeReversalClick();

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
    void taxAccountChosen(int tax);
    void definitionChosenForRun(int index);
    void listRuns();
    void showRun(int index);
    // The FEE row `row` of qry_Fee as the run uses it.
    FeeDefinition definitionAt(int row) const;

    std::array<QComboBox*, 3> m_taxAccounts{};
    std::array<QDoubleSpinBox*, 3> m_taxPercents{};
    std::array<QString, 3> m_taxNarrations; // TAXnNARRATION of the definition shown
};

} // namespace qm::trust
