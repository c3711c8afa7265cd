#pragma once
// Tfrm_BulkCheques, "Bulk Cheques": payments out of the trust account, one
// after another, from any file or holding account without opening the file,
// and the cancellation of a payment listed in its grid (tick its "Cancel"
// column, then "Cancel Payment").
#include "trust/bulk_window.h"

class QComboBox;
class QDateEdit;
class QPushButton;
class QTimeEdit;

namespace qm::ui {
class DataGrid;
class DataSetModel;
class MoneyEdit;
class PreviewLineDelegate;
} // namespace qm::ui

namespace qm::trust {

class Tfrm_BulkCheques : public BulkWindow {
    Q_OBJECT
public:
    explicit Tfrm_BulkCheques(QWidget* parent = nullptr);


    QLineEdit* ed_CheqFNumber = nullptr;
    QComboBox* cbo_ChequeType = nullptr;
    QDateEdit* dte_ChequeDate = nullptr;
    QTimeEdit* tme_ChequeTime = nullptr;
    QLineEdit* ed_ChequeNo = nullptr; // "Ref/Cheque No.": the number box asks the reference
    QLineEdit* ed_ChequePayee = nullptr;
    QLineEdit* ed_ChequeDescr = nullptr;
    ui::MoneyEdit* ced_ChequeAmount = nullptr;
    QPushButton* btn_MPFileSEarch = nullptr;    // "Search for a File"
    QPushButton* btn_MPHoldAccSearch = nullptr; // "Search for a Holding Account to Debit"
    QPushButton* btn_ChequeNew = nullptr;       // "Add"
    QPushButton* btn_ChequeCancel = nullptr;
    QPushButton* btn_ChequeSave = nullptr;
    QPushButton* btn_CancelPayment = nullptr;   // "Cancel Payment"
    QPushButton* btn_PrintPayment = nullptr;    // "Print Payment"
    QPushButton* btn_ChequeExit = nullptr;
    QPushButton* HelpBtn = nullptr;
    ui::DataGrid* dxDBGrid2 = nullptr;
    ui::DataSetModel* chequeModel = nullptr;

    void ed_CheqFNumberKeyPress();
    void btn_MPFileSEarchClick();
    void btn_MPHoldAccSearchClick();
    void btn_ChequeNewClick();
    void btn_ChequeCancelClick();
    void btn_ChequeSaveClick();
    void btn_CancelPaymentClick();
    void btn_PrintPaymentClick();
    void btn_ChequeExitClick();
    void HelpBtnClick();

    // The grid's "Cancel" tick of the current payment, written and committed at once.
    void setCancelTick(bool on);

protected:
    QLineEdit* numberField() const override { return ed_CheqFNumber; }
    void numberEntered() override { ed_CheqFNumberKeyPress(); }

private:
    void idle();

    ui::PreviewLineDelegate* m_preview = nullptr;
};

} // namespace qm::trust
