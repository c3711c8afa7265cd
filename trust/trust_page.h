#pragma once
// The "Trust Accounting" page of the file window: the page control
// PageControl3 with the file's client ledger, its receipts, its payments and
// its journals, and the postings of receipts, payments and journals for the
// open file (transaction::CurrentFileNo).
//
// Registered as a part of the file window's Trust page (file_window_pages.h)
// by registerTrustWindows(). The grids show the data module's data sets
// (qry_Ledger, tbl_Receipt, tbl_Cheque, qry_Journal) in the explicit
// transaction dbtr_QuillMar, which is also the transaction of every posting
// (PostingSequence); the file's own lock lives in the window's own
// transaction and is never touched here.
//
// Each of the Receipts, Payments and Journals pages is idle (grid and Add
// enabled, entry fields disabled and empty) or entering (fields, Save and
// Cancel enabled, grid and Add disabled). Cancel, a posted entry and a failed
// posting return a page to idle; a refused check, a No, a cancelled number
// box and a CONTROL lock that cannot be had leave it entering with the fields
// as typed.
//
// The grids are read-only, except the receipts grid's "Banked" check box:
// no money document is added or deleted from a grid. A changed Banked tick
// is posted and committed when the user leaves the receipts grid
// (dxDBGrid8Exit), when another page is shown and before every posting.
#include "files/file_window_pages.h"
#include "engine/posting_sequence.h"

#include <QDateTime>
#include <QPointer>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimeEdit;

namespace qm::db {
class DataSet;
}
namespace qm::ui {
class DataGrid;
class DataSetModel;
class GridFooter;
class MoneyEdit;
class PreviewLineDelegate;
} // namespace qm::ui

namespace qm::trust {

class LedgerBalanceModel;
class Tfrm_Report;

class TrustPage : public FileWindowPart {
    Q_OBJECT
public:
    TrustPage(Tfrm_Transaction& window, QWidget* area);
    ~TrustPage() override;

    // The name the part is registered under, and its registration.
    static const QString kPartName; // "trust-accounting"
    static void registerPart();
    // The page of a file window (nullptr when it has none).
    static TrustPage* of(const Tfrm_Transaction& window);

    // The pages of PageControl3, in their order.
    enum class Page { ClientLedger = 0, Receipts = 1, Payments = 2, Journals = 3 };
    enum class EntryState { Idle, Entering };
    EntryState receiptState() const { return m_receiptState; }
    EntryState paymentState() const { return m_paymentState; }
    EntryState journalState() const { return m_journalState; }
    void showPage(Page page);

    // The posting date-time of a date and a time field: the date at the
    // time's hour, minute and second.
    static QDateTime postingDateTime(const QDateEdit* date, const QTimeEdit* time);

    // ------------------------------------------------------------ hooks
    void ready() override;
    void shown() override;
    void endEdits() override;
    void setReadOnly(FileReadOnly mode) override;
    void closing() override;
    void closed() override;

    // ------------------------------------------------------------ handlers
    // Loads the page in front: the file's LEDGER rows (Client Ledger), its
    // GENJNL rows (Journals), its receipts or payments as committed now.
    void PageControl3Change(int index);
    // The Balance cell of a ledger grid row (in the order shown): "%12.2m".
    QString dxDBGrid9BalanceGetText(int viewRow) const;

    void btn_ReceiptNewClick();
    void btn_ReceiptCancelClick();
    void btn_ReceiptSaveClick();
    // Posts and commits a changed Banked tick.
    void dxDBGrid8Exit();

    void btn_ChequeNewClick();
    void btn_ChequeCancelClick();
    void btn_ChequeSaveClick();

    void btn_JournalNewClick();
    void btn_JournalCancelClick();
    void btn_JournalSaveClick();
    void btn_JFAFileSearchClick();    // a file to debit
    void btn_JTAFileSearchClick();    // a file to credit
    void btn_JFAHoldAccSearchClick(); // a holding account to debit
    void btn_JTAHoldAccSearchClick(); // a holding account to credit

    // "Print Ledger": Ledger.rpt of the file through the report launcher.
    void btn_PrintVendorLedgerClick();
    // The receipt of the receipts grid's current row, with the office's
    // receipt template and printer.
    void btn_PrintReceiptClick();
    // The cheque of the payments grid's current row (a payment of type
    // "Cheque" that is not cancelled), with the office's cheque template and
    // printer; refused where cheque printing is disabled. A printed cheque
    // gets its DATEPRINTED; printing it again asks first.
    void btn_PrintPaymentClick();

    void btnHelpClientLedgerClick();
    void btn_HelpReceiptsClick();
    void btn_HelpPaymentsClick();
    void btn_HelpJournalsClick();

    // The outcome of the last posting (nothing before the first, or when the
    // last Save stopped before posting), and the last ledger report window.
    std::optional<PostingOutcome> lastPosting() const { return m_lastPosting; }
    Tfrm_Report* lastReport() const;

    // ------------------------------------------------------------ controls
    QTabWidget* PageControl3 = nullptr;
    QWidget* ts_VendorLedger = nullptr; // "Client Ledger"
    QWidget* ts_Receipts = nullptr;     // "Receipts"
    QWidget* Payments = nullptr;        // "Payments"
    QWidget* ts_Journals = nullptr;     // "Journals"

    // Client Ledger
    ui::DataGrid* dxDBGrid9 = nullptr;
    LedgerBalanceModel* ledgerModel = nullptr;
    ui::PreviewLineDelegate* ledgerPreview = nullptr;
    ui::GridFooter* ledgerFooter = nullptr;
    QPushButton* btn_PrintVendorLedger = nullptr;
    QPushButton* btnHelpClientLedger = nullptr;

    // Receipts
    QDateEdit* dte_ReceiptDate = nullptr;
    QTimeEdit* tme_ReceiptTime = nullptr;
    QComboBox* cbo_ReceiptType = nullptr;
    QLabel* lbl_BSB = nullptr;
    QLineEdit* ed_ReceiptBsb = nullptr;
    QLineEdit* ed_ReceiptPayee = nullptr;
    QLineEdit* ed_ReceiptDrawer = nullptr;
    QLineEdit* ed_ReceiptParticulars = nullptr;
    ui::MoneyEdit* ced_ReceiptAmount = nullptr;
    QLineEdit* ed_ReceiptBankName = nullptr;
    QLineEdit* ed_ReceiptBranchName = nullptr;
    QLineEdit* ed_ReceiptNo = nullptr;
    QPushButton* btn_ReceiptNew = nullptr;
    QPushButton* btn_ReceiptCancel = nullptr;
    QPushButton* btn_ReceiptSave = nullptr;
    ui::DataGrid* dxDBGrid8 = nullptr;
    ui::DataSetModel* receiptModel = nullptr;
    ui::PreviewLineDelegate* receiptPreview = nullptr;
    ui::GridFooter* receiptFooter = nullptr;
    QPushButton* btn_PrintReceipt = nullptr;
    QPushButton* btn_HelpReceipts = nullptr;

    // Payments
    QComboBox* cbo_ChequeType = nullptr;
    QLineEdit* ed_ChequeNo = nullptr;
    QDateEdit* dte_ChequeDate = nullptr;
    QTimeEdit* tme_ChequeTime = nullptr;
    QLineEdit* ed_ChequePayee = nullptr;
    QLineEdit* ed_ChequeDescr = nullptr;
    ui::MoneyEdit* ced_ChequeAmount = nullptr;
    QPushButton* btn_ChequeNew = nullptr;
    QPushButton* btn_ChequeCancel = nullptr;
    QPushButton* btn_ChequeSave = nullptr;
    ui::DataGrid* dxDBGrid2 = nullptr;
    ui::DataSetModel* chequeModel = nullptr;
    ui::PreviewLineDelegate* chequePreview = nullptr;
    QPushButton* btn_PrintPayment = nullptr;
    QPushButton* btn_HelpPayments = nullptr;

    // Journals
    QDateEdit* dte_JournalDate = nullptr;
    QTimeEdit* tme_JournalTime = nullptr;
    QLineEdit* ed_FromAccount = nullptr;
    QLineEdit* ed_ToAccount = nullptr;
    QLineEdit* ed_JnlDescription = nullptr;
    ui::MoneyEdit* ced_JnlAmount = nullptr;
    QPushButton* btn_JFAFileSearch = nullptr;
    QPushButton* btn_JTAFileSearch = nullptr;
    QPushButton* btn_JFAHoldAccSearch = nullptr;
    QPushButton* btn_JTAHoldAccSearch = nullptr;
    QPushButton* btn_JournalNew = nullptr;
    QPushButton* btn_JournalCancel = nullptr;
    QPushButton* btn_JournalSave = nullptr;
    ui::DataGrid* dxDBGrid12 = nullptr;
    ui::DataSetModel* journalModel = nullptr;
    QPushButton* btn_HelpJournals = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildLedgerPage();
    void buildReceiptsPage();
    void buildPaymentsPage();
    void buildJournalsPage();
    void setReceiptColumns(bool bankedEditable);

    void receiptIdle();
    void paymentIdle();
    void journalIdle();

    bool writable() const { return m_readOnly == FileReadOnly::None; }
    // Posts a pending Banked tick and commits it; false (after saying so) when it failed.
    bool commitBankedEdit();
    // Ends what the explicit transaction holds, so the next reads see what is committed now.
    void refreshExplicit();
    void loadLedger();
    void loadJournals();
    void reloadAfterPosting(db::DataSet* dataSet);

    // Shows what `next` decides, asks its questions and hands the answers
    // to `sequence`, until it is done (true) or stops (false).
    bool settle(PostingSequence& sequence, const std::function<Decision()>& next);
    // The posting transaction of `sequence` with the hourglass, shown and answered.
    void post(PostingSequence& sequence, const std::function<void(PostingContext&)>& body);
    void searchAccount(bool holdingAccount, QLineEdit* target);
    QString fileReference() const;
    void presentReport(Tfrm_Report* report);

    EntryState m_receiptState = EntryState::Idle;
    EntryState m_paymentState = EntryState::Idle;
    EntryState m_journalState = EntryState::Idle;
    FileReadOnly m_readOnly = FileReadOnly::None;
    std::optional<PostingOutcome> m_lastPosting;
    QPointer<Tfrm_Report> m_lastReport;
    bool m_busy = false;
    bool m_inBankedCommit = false;
};

} // namespace qm::trust
