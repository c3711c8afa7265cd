#pragma once
// Tfrm_BulkReceipts, "Bulk Receipting": receipts into the trust account, one
// after another, to any file or holding account without opening the file.
// Idle: Add, the number field and the grid; entering: the entry fields, Save
// and Cancel (the search buttons work in both).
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

class Tfrm_BulkReceipts : public BulkWindow {
    Q_OBJECT
public:
    explicit Tfrm_BulkReceipts(QWidget* parent = nullptr);


    QLabel* lbl_BSB = nullptr; // CONTROL.BSBNAME
    QLineEdit* ed_RecFNumber = nullptr;
    QComboBox* cbo_ReceiptType = nullptr;
    QDateEdit* dte_ReceiptDate = nullptr;
    QTimeEdit* tme_ReceiptTime = nullptr;
    QLineEdit* ed_ReceiptBsb = nullptr;
    QLineEdit* ed_ReceiptBankName = nullptr;
    QLineEdit* ed_ReceiptBranchName = nullptr;
    QLineEdit* ed_ReceiptPayee = nullptr;
    QLineEdit* ed_ReceiptDrawer = nullptr;
    QLineEdit* ed_ReceiptParticulars = nullptr;
    ui::MoneyEdit* ced_ReceiptAmount = nullptr;
    QPushButton* btn_TRFileSearch = nullptr;    // "Search for a File"
    QPushButton* btn_TRHoldAccSearch = nullptr; // "Search for a Holding Account to Debit"
    QPushButton* btn_ReceiptNew = nullptr;      // "Add"
    QPushButton* btn_ReceiptCancel = nullptr;
    QPushButton* btn_ReceiptSave = nullptr;
    QPushButton* btn_ReceiptPrint = nullptr;    // "Print Receipt"
    QPushButton* btn_ReceiptExit = nullptr;
    QPushButton* HelpBtn = nullptr;
    ui::DataGrid* dxDBGrid8 = nullptr;
    ui::DataSetModel* receiptModel = nullptr;

    void ed_RecFNumberKeyPress();
    void btn_TRFileSearchClick();
    void btn_TRHoldAccSearchClick();
    void btn_ReceiptNewClick();
    void btn_ReceiptCancelClick();
    void btn_ReceiptSaveClick();
    void btn_ReceiptPrintClick();
    void btn_ReceiptExitClick();
    void HelpBtnClick();

protected:
    QLineEdit* numberField() const override { return ed_RecFNumber; }
    void numberEntered() override { ed_RecFNumberKeyPress(); }

private:
    void idle();

    ui::PreviewLineDelegate* m_preview = nullptr;
};

} // namespace qm::trust
