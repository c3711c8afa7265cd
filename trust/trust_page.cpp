/*
 * Provides the trust tab of the file window: four sub-pages for the file's client ledger,
 * receipts, payments and journals, built once in the constructor and reloaded when a sub-page or
 * the tab comes forward. Receipts, payments and journals follow one cycle. An Idle method clears
 * and disables the entry fields, New enables them and stamps the current time, and Save builds
 * PostingSteps and settles the checks on dm->defaultTx. Save then posts through post(), which
 * records m_lastPosting, and that outcome decides whether Save reloads and goes idle. A Banked
 * tick edited in the receipts grid stays unposted until commitBankedEdit writes it before reloads,
 * new entries, printing and closing.
 */
#include "trust/trust_page.h"
#include "trust/trust_widgets.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "core/transaction_state.h"
#include "platform/db/control_lock.h"
#include "platform/db/dataset.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/text/dates.h"
#include "platform/text/format.h"
#include "platform/text/money.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/grid_footer.h"
#include "platform/ui/money_edit.h"
#include "platform/ui/preview_line_delegate.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "trust/cheque_print.h"
#include "engine/cheque_receipt_printing.h"
#include "engine/ext_trust_account_functions.h"
#include "engine/file_queries.h"
#include "files/file_window.h"
#include "engine/journal_posting.h"
#include "trust/ledger_balance_model.h"
#include "trust/payment_number_dialog.h"
#include "engine/payment_posting.h"
#include "trust/posting_widgets.h"
#include "printing/print_services.h"
#include "trust/row_printing.h"
#include "engine/receipt_posting.h"
#include "trust/receipt_print.h"
#include "office/report_launchers.h"
#include "office/report_window.h"
#include "engine/trust_entry_checks.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace qm::trust {

using db::DataSet;
using transaction::CurrentFileNo;

// Serves as both the object name and the key this part is registered under.
const QString TrustPage::kPartName = QStringLiteral("trust-accounting");

// ---------------------------------------------------------------- construction

TrustPage::TrustPage(Tfrm_Transaction& window, QWidget* area) : FileWindowPart(window, area)
{
    setObjectName(kPartName);
    PageControl3 = named(new QTabWidget(area), "PageControl3");
    ts_VendorLedger = named(new QWidget, "ts_VendorLedger");
    ts_Receipts = named(new QWidget, "ts_Receipts");
    Payments = named(new QWidget, "Payments");
    ts_Journals = named(new QWidget, "ts_Journals");
    PageControl3->addTab(ts_VendorLedger, QStringLiteral("Client Ledger"));
    PageControl3->addTab(ts_Receipts, QStringLiteral("Receipts"));
    PageControl3->addTab(Payments, QStringLiteral("Payments"));
    PageControl3->addTab(ts_Journals, QStringLiteral("Journals"));
    // The tab widget is appended to the area's existing layout, so the area must already have one.
    area->layout()->addWidget(PageControl3);

    buildLedgerPage();
    buildReceiptsPage();
    buildPaymentsPage();
    buildJournalsPage();
    // Each Idle method needs its page's widgets, so these calls follow the builders. They also set
    // the first enabled state of New from writable().
    receiptIdle();
    paymentIdle();
    journalIdle();

    // Connected after all tabs are added, so the currentChanged emitted while tabs are added loads
    // nothing.
    connect(PageControl3, &QTabWidget::currentChanged, this, &TrustPage::PageControl3Change);
}

TrustPage::~TrustPage() = default;

void TrustPage::registerPart()
{
    // Registers a factory, so each file window creates its own TrustPage on the area it is given.
    FileWindowPages::instance().add(FilePage::Trust, kPartName, [](Tfrm_Transaction& w, QWidget* area) {
        return new TrustPage(w, area);
    });
}

TrustPage* TrustPage::of(const Tfrm_Transaction& window)
{
    // Returns the first trust part that really is a TrustPage, or nullptr when there is none.
    for (FileWindowPart* p : window.parts(FilePage::Trust))
        if (auto* page = qobject_cast<TrustPage*>(p))
            return page;
    return nullptr;
}

// Page values are used as tab indexes, so the enum order must match the addTab order: ledger,
// receipts, payments, journals. PageControl3Change relies on the same order.
void TrustPage::showPage(Page page) { PageControl3->setCurrentIndex(static_cast<int>(page)); }

void TrustPage::buildLedgerPage()
{
    auto* layout = new QVBoxLayout(ts_VendorLedger);
    layout->addWidget(banner(QStringLiteral("Client Ledger"), ts_VendorLedger));

    dxDBGrid9 = named(new ui::DataGrid(ts_VendorLedger), "dxDBGrid9");
    ledgerModel = new LedgerBalanceModel(dm->qry_Ledger, this);
    // No column is given as editable or as anything other than plain, and the balance column is
    // computed by the model.
    ledgerModel->setColumns({{QStringLiteral("LTYPE"), QStringLiteral("Type"), {}, false, false},
                             {QStringLiteral("REF"), QStringLiteral("Ref"), {}, false, false},
                             {QStringLiteral("LDATETIME"), QStringLiteral("Date Time"), dateTimeFormat(), false, false},
                             {QStringLiteral("LUSER"), QStringLiteral("User"), {}, false, false},
                             {QStringLiteral("PAYEE"), QStringLiteral("Payee"), {}, false, false},
                             {QStringLiteral("DB_AMOUNT"), QStringLiteral("Debit"), {}, false, false},
                             {QStringLiteral("CR_AMOUNT"), QStringLiteral("Credit"), {}, false, false}});
    ledgerModel->addBalanceColumn(QStringLiteral("Balance"));
    dxDBGrid9->setDataSetModel(ledgerModel);
    ledgerModel->setGrid(dxDBGrid9);
    // Rows are sorted by date and time, and dxDBGrid9BalanceGetText maps those sorted view rows
    // back to records.
    dxDBGrid9->setSortKeys({{dxDBGrid9->columnOf(QStringLiteral("LDATETIME")), Qt::AscendingOrder}});
    ledgerPreview = new ui::PreviewLineDelegate(dxDBGrid9, QStringLiteral("DETAILS"));
    layout->addWidget(dxDBGrid9, 1);

    ledgerFooter = named(new ui::GridFooter(dxDBGrid9, ts_VendorLedger), "ledgerFooter");
    // The footer totals the debit and credit columns of the rows shown.
    ledgerFooter->addSum(QStringLiteral("DB_AMOUNT"));
    ledgerFooter->addSum(QStringLiteral("CR_AMOUNT"));
    layout->addWidget(ledgerFooter);

    btn_PrintVendorLedger = button(QStringLiteral("Print Ledger"), "btn_PrintVendorLedger", ts_VendorLedger);
    btnHelpClientLedger = button(QStringLiteral("Help"), "btnHelpClientLedger", ts_VendorLedger);
    addButtonRow(layout, btn_PrintVendorLedger, btnHelpClientLedger);

    connect(btn_PrintVendorLedger, &QPushButton::clicked, this, &TrustPage::btn_PrintVendorLedgerClick);
    connect(btnHelpClientLedger, &QPushButton::clicked, this, &TrustPage::btnHelpClientLedgerClick);
}

void TrustPage::buildReceiptsPage()
{
    QWidget* page = ts_Receipts;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(banner(QStringLiteral("Trust Receipts"), page));

    auto* fields = new QGridLayout;
    const ReceiptFields f = addReceiptFields(fields, 0, page);
    dte_ReceiptDate = f.date;
    tme_ReceiptTime = f.time;
    cbo_ReceiptType = f.type;
    lbl_BSB = f.bsbLabel;
    ed_ReceiptBsb = f.bsb;
    ed_ReceiptPayee = f.payer;
    ed_ReceiptDrawer = f.drawer;
    ed_ReceiptParticulars = f.purpose;
    ced_ReceiptAmount = f.amount;
    ed_ReceiptBankName = f.bankName;
    ed_ReceiptBranchName = f.branchName;
    // The receipt number is display-only: New never enables it, and neither Idle nor New changes
    // its text.
    ed_ReceiptNo = lineEdit("ed_ReceiptNo", page);
    ed_ReceiptNo->setReadOnly(true);
    ed_ReceiptNo->setEnabled(false);
    fields->addWidget(new QLabel(QStringLiteral("Receipt Number"), page), 5, 2);
    fields->addWidget(ed_ReceiptNo, 5, 3);

    const EntryButtons buttons =
        addEntryRow(layout, fields, page, "btn_ReceiptNew", "btn_ReceiptCancel", "btn_ReceiptSave");
    btn_ReceiptNew = buttons.add;
    btn_ReceiptCancel = buttons.cancel;
    btn_ReceiptSave = buttons.save;

    dxDBGrid8 = named(new ui::DataGrid(page), "dxDBGrid8");
    receiptModel = new ui::DataSetModel(dm->tbl_Receipt, this);
    receiptModel->setAutoPost(false); // a Banked tick is posted when the grid is left
    setReceiptColumns(true);
    dxDBGrid8->setDataSetModel(receiptModel);
    dxDBGrid8->setSortKeys({{receiptModel->columnOf(QStringLiteral("RDATETIME")), Qt::AscendingOrder}});
    receiptPreview = new ui::PreviewLineDelegate(dxDBGrid8, QStringLiteral("PARTICULARS"));
    // The filter lets focus leaving this grid commit a pending Banked tick.
    dxDBGrid8->installEventFilter(this);
    layout->addWidget(dxDBGrid8, 1);
    receiptFooter = named(new ui::GridFooter(dxDBGrid8, page), "receiptFooter");
    receiptFooter->addSum(QStringLiteral("AMOUNT"));
    layout->addWidget(receiptFooter);

    btn_PrintReceipt = button(QStringLiteral("Print Receipt"), "btn_PrintReceipt", page);
    btn_HelpReceipts = button(QStringLiteral("Help"), "btn_HelpReceipts", page);
    addButtonRow(layout, btn_PrintReceipt, btn_HelpReceipts);

    connect(btn_ReceiptNew, &QPushButton::clicked, this, &TrustPage::btn_ReceiptNewClick);
    connect(btn_ReceiptCancel, &QPushButton::clicked, this, &TrustPage::btn_ReceiptCancelClick);
    connect(btn_ReceiptSave, &QPushButton::clicked, this, &TrustPage::btn_ReceiptSaveClick);
    connect(btn_PrintReceipt, &QPushButton::clicked, this, &TrustPage::btn_PrintReceiptClick);
    connect(btn_HelpReceipts, &QPushButton::clicked, this, &TrustPage::btn_HelpReceiptsClick);
    // When a grid edit fails, a lock conflict gets a fixed message and other failures show their
    // own text. Any pending Banked edit is then committed and the receipts are reread, so the grid
    // shows what is stored.
    connect(receiptModel, &ui::DataSetModel::editFailed, this, [this](const QString& message, bool lockConflict) {
        Prompter::instance().warning(
            lockConflict ? QStringLiteral("This receipt is being changed by another user, please try again later!")
                         : message);
        try {
            refreshExplicit();
            dm->tbl_Receipt->refresh();
        } catch (const std::exception& e) {
            Prompter::instance().error(db::errorText(e));
        }
    });
}

void TrustPage::setReceiptColumns(bool bankedEditable)
{
    // setReadOnly passes false so that Banked can no longer be ticked in a read-only file.
    receiptModel->setColumns(receiptColumns(bankedEditable));
}

void TrustPage::buildPaymentsPage()
{
    QWidget* page = Payments;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(banner(QStringLiteral("Trust Payments"), page));

    auto* fields = new QGridLayout;
    const PaymentFields f = addPaymentFields(fields, 0, page);
    cbo_ChequeType = f.type;
    ed_ChequeNo = f.ref;
    dte_ChequeDate = f.date;
    tme_ChequeTime = f.time;
    ed_ChequePayee = f.payee;
    ed_ChequeDescr = f.description;
    ced_ChequeAmount = f.amount;

    const EntryButtons buttons = addEntryRow(layout, fields, page, "btn_ChequeNew", "btn_ChequeCancel", "btn_ChequeSave");
    btn_ChequeNew = buttons.add;
    btn_ChequeCancel = buttons.cancel;
    btn_ChequeSave = buttons.save;

    dxDBGrid2 = named(new ui::DataGrid(page), "dxDBGrid2");
    chequeModel = new ui::DataSetModel(dm->tbl_Cheque, this);
    chequeModel->setColumns(paymentColumns(false));
    dxDBGrid2->setDataSetModel(chequeModel);
    dxDBGrid2->setSortKeys({{chequeModel->columnOf(QStringLiteral("DATETIME")), Qt::AscendingOrder}});
    chequePreview = new ui::PreviewLineDelegate(dxDBGrid2, QStringLiteral("DESCRIPTION"));
    layout->addWidget(dxDBGrid2, 1);

    btn_PrintPayment = button(QStringLiteral("Print Payment"), "btn_PrintPayment", page);
    btn_HelpPayments = button(QStringLiteral("Help"), "btn_HelpPayments", page);
    addButtonRow(layout, btn_PrintPayment, btn_HelpPayments);

    connect(btn_ChequeNew, &QPushButton::clicked, this, &TrustPage::btn_ChequeNewClick);
    connect(btn_ChequeCancel, &QPushButton::clicked, this, &TrustPage::btn_ChequeCancelClick);
    connect(btn_ChequeSave, &QPushButton::clicked, this, &TrustPage::btn_ChequeSaveClick);
    connect(btn_PrintPayment, &QPushButton::clicked, this, &TrustPage::btn_PrintPaymentClick);
    connect(btn_HelpPayments, &QPushButton::clicked, this, &TrustPage::btn_HelpPaymentsClick);
}

void TrustPage::buildJournalsPage()
{
    QWidget* page = ts_Journals;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(banner(QStringLiteral("Journal Entries"), page));

    const JournalEntryFields entry(page);
    dte_JournalDate = entry.date;
    tme_JournalTime = entry.time;
    ed_FromAccount = entry.from; // set by Add and the search buttons only
    ed_ToAccount = entry.to;
    ed_JnlDescription = entry.description;
    ced_JnlAmount = entry.amount;
    btn_JFAFileSearch = entry.fromFile;
    btn_JTAFileSearch = entry.toFile;
    btn_JFAHoldAccSearch = entry.fromHolding;
    btn_JTAHoldAccSearch = entry.toHolding;
    QGridLayout* fields = entry.grid;

    const EntryButtons buttons =
        addEntryRow(layout, fields, page, "btn_JournalNew", "btn_JournalCancel", "btn_JournalSave");
    btn_JournalNew = buttons.add;
    btn_JournalCancel = buttons.cancel;
    btn_JournalSave = buttons.save;

    dxDBGrid12 = named(new ui::DataGrid(page), "dxDBGrid12");
    journalModel = new ui::DataSetModel(dm->qry_Journal, this);
    journalModel->setColumns(journalGridColumns());
    dxDBGrid12->setDataSetModel(journalModel);
    dxDBGrid12->setSortKeys({{journalModel->columnOf(QStringLiteral("GDATETIME")), Qt::AscendingOrder}});
    layout->addWidget(dxDBGrid12, 1);

    btn_HelpJournals = button(QStringLiteral("Help"), "btn_HelpJournals", page);
    // The journals page has no print button, only Help.
    addButtonRow(layout, nullptr, btn_HelpJournals);

    connect(btn_JournalNew, &QPushButton::clicked, this, &TrustPage::btn_JournalNewClick);
    connect(btn_JournalCancel, &QPushButton::clicked, this, &TrustPage::btn_JournalCancelClick);
    connect(btn_JournalSave, &QPushButton::clicked, this, &TrustPage::btn_JournalSaveClick);
    connect(btn_JFAFileSearch, &QPushButton::clicked, this, &TrustPage::btn_JFAFileSearchClick);
    connect(btn_JTAFileSearch, &QPushButton::clicked, this, &TrustPage::btn_JTAFileSearchClick);
    connect(btn_JFAHoldAccSearch, &QPushButton::clicked, this, &TrustPage::btn_JFAHoldAccSearchClick);
    connect(btn_JTAHoldAccSearch, &QPushButton::clicked, this, &TrustPage::btn_JTAHoldAccSearchClick);
    connect(btn_HelpJournals, &QPushButton::clicked, this, &TrustPage::btn_HelpJournalsClick);
}

// ---------------------------------------------------------------- hooks

void TrustPage::ready()
{
    // The window's BSB caption replaces the label only when it is not blank. The page then opens
    // on Receipts.
    const QString bsb = window().addressCaptions().bsb;
    if (!bsb.trimmed().isEmpty())
        lbl_BSB->setText(bsb);
    showPage(Page::Receipts);
}

void TrustPage::shown()
{
    // The file window has opened the trust tables; the page in front shows
    // this file's rows every time the tab is shown.
    PageControl3Change(PageControl3->currentIndex());
}

// A pending Banked tick is written whenever the window asks for edits to end.
void TrustPage::endEdits() { commitBankedEdit(); }

void TrustPage::setReadOnly(FileReadOnly mode)
{
    m_readOnly = mode;
    // Going back to None only records the mode here; no button is re-enabled by this call.
    if (mode == FileReadOnly::None)
        return;
    // A closed, archived or no longer locked file takes no money.
    receiptIdle();
    paymentIdle();
    journalIdle();
    for (QPushButton* b : {btn_ReceiptNew, btn_ReceiptSave, btn_ReceiptCancel, btn_PrintReceipt, btn_ChequeNew,
                           btn_ChequeSave, btn_ChequeCancel, btn_PrintPayment, btn_JournalNew, btn_JournalSave,
                           btn_JournalCancel})
        b->setEnabled(false);
    // The pending tick is written before the columns become read-only, so an edit made beforehand
    // is not stranded.
    commitBankedEdit();
    setReceiptColumns(false);
}

void TrustPage::closing()
{
    // Throwing passes a failed Banked write to the file window instead of letting the close go on
    // silently.
    if (!commitBankedEdit())
        throw db::DbError(QStringLiteral("The Banked tick of a receipt could not be saved"));
}

void TrustPage::closed()
{
    // Closes the ledger query and resets the entry states without touching the widgets.
    dm->qry_Ledger->close();
    m_receiptState = m_paymentState = m_journalState = EntryState::Idle;
}

bool TrustPage::eventFilter(QObject* watched, QEvent* event)
{
    // The event still goes on to the base filter after the commit.
    if (watched == dxDBGrid8 && event->type() == QEvent::FocusOut)
        dxDBGrid8Exit();
    return FileWindowPart::eventFilter(watched, event);
}

// ---------------------------------------------------------------- loading

void TrustPage::refreshExplicit()
{
    // Writes a pending Banked tick before committing the shared transaction, so the tick is part
    // of that commit. Rows read afterwards show committed data.
    commitBankedEdit();
    dm->dbtr_QuillMar->commit();
}

void TrustPage::loadLedger()
{
    BusyCursor busy;
    busy.set(true);
    DataSet* ledger = dm->qry_Ledger;
    // The ledger is closed first, the transaction committed, then the query reopened for
    // CurrentFileNo.
    ledger->close();
    refreshExplicit();
    // Live, as other windows share it; the grid itself changes nothing.
    openTableQuery(*ledger, fileLedgerQuery(CurrentFileNo));
}

void TrustPage::loadJournals()
{
    DataSet* journal = dm->qry_Journal;
    journal->close();
    refreshExplicit();
    openTableQuery(*journal, fileJournalsQuery(CurrentFileNo));
}

void TrustPage::PageControl3Change(int index)
{
    // Nothing loads until the file window is ready and the trust page is in front. shown() calls
    // this again when the page comes forward.
    if (!window().isReady() || window().currentPage() != FilePage::Trust)
        return;
    try {
        switch (static_cast<Page>(index)) {
        case Page::ClientLedger:
            loadLedger();
            break;
        case Page::Journals:
            loadJournals();
            break;
        case Page::Receipts:
            // The receipts as committed now (a deposit slip accepted
            // elsewhere shows its Banked ticks).
            if (dm->tbl_Receipt->isOpen() && m_receiptState == EntryState::Idle) {
                refreshExplicit();
                dm->tbl_Receipt->refresh();
            }
            break;
        case Page::Payments:
            // Payments are refreshed under the same conditions as receipts.
            if (dm->tbl_Cheque->isOpen() && m_paymentState == EntryState::Idle) {
                refreshExplicit();
                dm->tbl_Cheque->refresh();
            }
            break;
        }
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

QString TrustPage::dxDBGrid9BalanceGetText(int viewRow) const
{
    // The grid is sorted, so view rows and records differ. A view row with no record (negative)
    // gets blank text.
    const int record = dxDBGrid9->recordAtViewRow(viewRow);
    return record < 0 ? QString() : ledgerModel->balanceText(record);
}

void TrustPage::reloadAfterPosting(DataSet* dataSet)
{
    try {
        // Commits before rereading, so the posted row shows. A closed dataset is opened, and an
        // open one refreshed. Errors are shown here, not thrown back to the Save or print handler.
        dm->dbtr_QuillMar->commit();
        if (dataSet->isOpen())
            dataSet->refresh();
        else
            dataSet->open();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

// ---------------------------------------------------------------- posting helpers

QDateTime TrustPage::postingDateTime(const QDateEdit* date, const QTimeEdit* time)
{
    return trust::postingDateTime(date, time);
}

bool TrustPage::settle(PostingSequence& sequence, const std::function<Decision()>& next)
{
    return settlePosting(sequence, next);
}

void TrustPage::post(PostingSequence& sequence, const std::function<void(PostingContext&)>& body)
{
    // The shared_ptr lets the copied lambda below switch the same cursor on and off while posting
    // runs.
    auto cursor = std::make_shared<BusyCursor>();
    settle(sequence, [&] {
        return sequence.post(*dm->dbtr_QuillMar, body, [cursor](bool on) { cursor->set(on); });
    });
    // Every Save resets m_lastPosting before building its steps, so the outcome read after post()
    // always belongs to that Save.
    m_lastPosting = sequence.outcome();
}

bool TrustPage::commitBankedEdit()
{
    DataSet* receipts = dm ? dm->tbl_Receipt : nullptr;
    // Returns true when there is nothing to write: no data module, no receipts dataset or no edit
    // in progress. It also returns true when called again while a commit is running, which
    // m_inBankedCommit detects.
    if (!receipts || !editing(receipts) || m_inBankedCommit)
        return true;
    const FlagWhile reset(m_inBankedCommit);
    try {
        receipts->post();
        dm->dbtr_QuillMar->commit();
        receipts->refresh();
        return true;
    } catch (const std::exception& e) {
        // On failure the transaction is rolled back and the edit discarded, so the grid shows the
        // stored tick. Errors during this cleanup are swallowed, so the first error is the one
        // reported, and the caller gets false.
        try {
            dm->dbtr_QuillMar->rollback();
            receipts->cancel();
            receipts->refresh();
        } catch (...) {
        }
        Prompter::instance().error(db::errorText(e));
        return false;
    }
}

void TrustPage::dxDBGrid8Exit() { commitBankedEdit(); }

// ---------------------------------------------------------------- receipts

void TrustPage::receiptIdle()
{
    m_receiptState = EntryState::Idle;
    for (QWidget* w : {static_cast<QWidget*>(dte_ReceiptDate), static_cast<QWidget*>(tme_ReceiptTime),
                       static_cast<QWidget*>(cbo_ReceiptType)})
        w->setEnabled(false);
    for (QLineEdit* e : {ed_ReceiptBsb, ed_ReceiptBankName, ed_ReceiptBranchName, ed_ReceiptPayee, ed_ReceiptDrawer,
                         ed_ReceiptParticulars, static_cast<QLineEdit*>(ced_ReceiptAmount)}) {
        e->clear();
        e->setEnabled(false);
    }
    btn_ReceiptSave->setEnabled(false);
    btn_ReceiptCancel->setEnabled(false);
    // New is enabled only on a writable file. The grid is enabled again, so Banked ticks and row
    // selection work while idle.
    btn_ReceiptNew->setEnabled(writable());
    dxDBGrid8->setEnabled(true);
}

void TrustPage::btn_ReceiptNewClick()
{
    if (!writable())
        return;
    try {
        if (!dm->tbl_Receipt->isOpen())
            dm->tbl_Receipt->open();
        // A pending Banked tick is written before entry starts. The grid is disabled below, so no
        // new tick can begin until the entry ends.
        commitBankedEdit();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
        return;
    }
    for (QWidget* w : {static_cast<QWidget*>(dte_ReceiptDate), static_cast<QWidget*>(tme_ReceiptTime),
                       static_cast<QWidget*>(cbo_ReceiptType), static_cast<QWidget*>(ed_ReceiptBsb),
                       static_cast<QWidget*>(ed_ReceiptBankName), static_cast<QWidget*>(ed_ReceiptBranchName),
                       static_cast<QWidget*>(ed_ReceiptPayee), static_cast<QWidget*>(ed_ReceiptDrawer),
                       static_cast<QWidget*>(ed_ReceiptParticulars), static_cast<QWidget*>(ced_ReceiptAmount),
                       static_cast<QWidget*>(btn_ReceiptSave), static_cast<QWidget*>(btn_ReceiptCancel)})
        w->setEnabled(true);
    btn_ReceiptNew->setEnabled(false);
    dxDBGrid8->setEnabled(false);
    // A new receipt defaults to the Cheque type and to the clock's current date and time.
    cbo_ReceiptType->setCurrentText(QStringLiteral("Cheque"));
    const QDateTime now = Clock::instance().now();
    dte_ReceiptDate->setDate(now.date());
    tme_ReceiptTime->setTime(now.time());
    m_receiptState = EntryState::Entering;
    ed_ReceiptBsb->setFocus();
}

void TrustPage::btn_ReceiptCancelClick() { receiptIdle(); }

void TrustPage::btn_ReceiptSaveClick()
{
    // Save acts only during an entry, on a writable file and when no other posting is running.
    // FlagWhile holds m_busy for the rest of this call.
    if (m_receiptState != EntryState::Entering || !writable() || m_busy)
        return;
    const FlagWhile reset(m_busy);
    m_lastPosting.reset();
    try {
        const ReceiptEntry entry{cbo_ReceiptType->currentText(), ed_ReceiptBsb->text(),
                                 ed_ReceiptPayee->text(),        ed_ReceiptDrawer->text(),
                                 ed_ReceiptParticulars->text(),  ed_ReceiptBankName->text(),
                                 ed_ReceiptBranchName->text(),   EnteredAmount::of(ced_ReceiptAmount->value())};
        PostingSteps steps = PostingSteps::of<ReceiptPosting>(dte_ReceiptDate->date());
        steps.refusal = receiptRefusal(entry);
        steps.question = receiptQuestion(ced_ReceiptAmount->displayedAmount(), CurrentFileNo);
        // A negative receipt takes money out of the file like a payment.
        steps.debitAccount = CurrentFileNo;
        // Example: -50.00 sets the debit to 50.00 against the file, so the checks treat it as
        // money leaving the file. A positive receipt sets no debit.
        if (entry.amount.money.isNegative())
            steps.debit = -entry.amount.money;
        PostingSequence sequence(steps);
        // Refusal, question and checks run on the default transaction before anything is written.
        // When settle returns false, Save stops and the form stays in entry.
        if (!settle(sequence, [&] { return sequence.check(*dm->defaultTx); }))
            return;
        // A Banked tick that cannot be written stops the receipt before it is posted, and the form
        // stays in entry.
        if (!commitBankedEdit())
            return;

        ReceiptPosting r;
        r.fileNumber = CurrentFileNo;
        r.user = globals::CurrentUser;
        r.postedAt = postingDateTime(dte_ReceiptDate, tme_ReceiptTime);
        r.take(entry);
        post(sequence, [&](PostingContext& c) { r.write(c); });
        // Posted reloads the receipts. Posted and Failed both clear the form, while any other
        // outcome keeps the entry for another try.
        if (m_lastPosting == PostingOutcome::Posted)
            reloadAfterPosting(dm->tbl_Receipt);
        if (m_lastPosting == PostingOutcome::Posted || m_lastPosting == PostingOutcome::Failed)
            receiptIdle();
    } catch (const std::exception&) {
        // Nothing was written: the posting itself reports its own failures.
        Prompter::instance().error(ReceiptPosting::texts().failed);
    }
}

// ---------------------------------------------------------------- payments

void TrustPage::paymentIdle()
{
    m_paymentState = EntryState::Idle;
    // The type stays enabled while idle because New reads it before the other fields are enabled.
    cbo_ChequeType->setEnabled(true);
    for (QLineEdit* e : {ed_ChequeNo, ed_ChequePayee, ed_ChequeDescr, static_cast<QLineEdit*>(ced_ChequeAmount)}) {
        e->clear();
        e->setEnabled(false);
    }
    dte_ChequeDate->setEnabled(false);
    tme_ChequeTime->setEnabled(false);
    btn_ChequeSave->setEnabled(false);
    btn_ChequeCancel->setEnabled(false);
    btn_ChequeNew->setEnabled(writable());
    dxDBGrid2->setEnabled(true);
}

void TrustPage::btn_ChequeNewClick()
{
    if (!writable())
        return;
    Prompter& prompter = Prompter::instance();
    // While cheque printing is disabled, no payment of any type can be started.
    if (globals::DisableChequePrinting) {
        prompter.warning(chequesDisabledText());
        return;
    }
    const QString type = cbo_ChequeType->currentText();
    if (type.trimmed().isEmpty()) {
        prompter.warning(paymentTypeMissingText());
        return;
    }
    if (!prompter.confirm(paymentAddQuestion(type, CurrentFileNo), MsgType::Warning))
        return;
    for (QWidget* w : {static_cast<QWidget*>(dte_ChequeDate), static_cast<QWidget*>(tme_ChequeTime),
                       static_cast<QWidget*>(ed_ChequePayee), static_cast<QWidget*>(ed_ChequeDescr),
                       static_cast<QWidget*>(ced_ChequeAmount), static_cast<QWidget*>(btn_ChequeSave),
                       static_cast<QWidget*>(btn_ChequeCancel)})
        w->setEnabled(true);
    btn_ChequeNew->setEnabled(false);
    dxDBGrid2->setEnabled(false);
    // The type is locked during entry, so Save uses the type confirmed by the question at New.
    cbo_ChequeType->setEnabled(false);
    const QDateTime now = Clock::instance().now();
    dte_ChequeDate->setDate(now.date());
    tme_ChequeTime->setTime(now.time());
    m_paymentState = EntryState::Entering;
    ed_ChequePayee->setFocus();
}

void TrustPage::btn_ChequeCancelClick() { paymentIdle(); }

void TrustPage::btn_ChequeSaveClick()
{
    if (m_paymentState != EntryState::Entering || !writable() || m_busy)
        return;
    const FlagWhile reset(m_busy);
    m_lastPosting.reset();
    Prompter& prompter = Prompter::instance();
    try {
        const QString type = cbo_ChequeType->currentText();
        const EnteredAmount amount = EnteredAmount::of(ced_ChequeAmount->value());
        PostingSteps steps = PostingSteps::of<PaymentPosting>(dte_ChequeDate->date());
        steps.refusal = paymentRefusal(type, ed_ChequePayee->text(), ed_ChequeDescr->text(), amount);
        steps.question = paymentQuestion(ced_ChequeAmount->displayedAmount(), CurrentFileNo);
        steps.debitAccount = CurrentFileNo;
        // A payment debits its amount from the file as entered; unlike a receipt, there is no sign
        // handling.
        steps.debit = amount.money;
        PostingSequence sequence(steps);
        if (!settle(sequence, [&] { return sequence.check(*dm->defaultTx); }))
            return;
        // The cheque table is opened if needed, before the number dialog and the posting.
        if (!dm->tbl_Cheque->isOpen())
            dm->tbl_Cheque->open();

        PaymentPosting p;
        p.fileNumber = CurrentFileNo;
        p.user = globals::CurrentUser;
        p.type = type;
        p.payee = ed_ChequePayee->text();
        p.description = ed_ChequeDescr->text();
        p.amount = amount.money;

        // Cheques get a proposed next number and other types start blank. Cancelling the dialog
        // stops the payment, but only the non-cheque case says so. The form stays in entry either
        // way.
        const auto kind = p.isCheque() ? PaymentNumberDialog::Kind::Cheque : PaymentNumberDialog::Kind::Other;
        PaymentNumberDialog numberBox(kind, *dm->defaultTx);
        const QString proposal =
            kind == PaymentNumberDialog::Kind::Cheque ? nextChequeNumberProposal(*dm->defaultTx) : QString();
        const std::optional<QString> number = numberBox.ask(proposal);
        if (!number) {
            if (kind == PaymentNumberDialog::Kind::Other)
                prompter.error(QStringLiteral("You have cancelled this payment, no files have been updated!"));
            return;
        }
        p.number = *number;
        p.postedAt = postingDateTime(dte_ChequeDate, tme_ChequeTime);
        // When the number reads as a cheque number, the posting also sets the cheque counter.
        // Example: a number read as 1045 sets Counter::Cheque to 1045.
        if (const std::optional<int> n = p.chequeNumber())
            sequence.setsCounter(Counter::Cheque, *n);
        post(sequence, [&](PostingContext& c) { p.write(c); });
        if (m_lastPosting == PostingOutcome::Posted)
            reloadAfterPosting(dm->tbl_Cheque);
        if (m_lastPosting == PostingOutcome::Posted || m_lastPosting == PostingOutcome::Failed)
            paymentIdle();
    } catch (const std::exception&) {
        prompter.error(PaymentPosting::texts().failed);
    }
}

// ---------------------------------------------------------------- journals

void TrustPage::journalIdle()
{
    m_journalState = EntryState::Idle;
    // Any unposted journal edit is discarded. Errors are swallowed because going idle must always
    // finish.
    try {
        if (dm && dm->qry_Journal && editing(dm->qry_Journal))
            dm->qry_Journal->cancel();
    } catch (...) {
    }
    dte_JournalDate->setEnabled(false);
    tme_JournalTime->setEnabled(false);
    for (QLineEdit* e : {ed_FromAccount, ed_ToAccount, ed_JnlDescription, static_cast<QLineEdit*>(ced_JnlAmount)}) {
        e->clear();
        e->setEnabled(false);
    }
    for (QPushButton* b : {btn_JFAFileSearch, btn_JTAFileSearch, btn_JFAHoldAccSearch, btn_JTAHoldAccSearch,
                           btn_JournalSave, btn_JournalCancel})
        b->setEnabled(false);
    btn_JournalNew->setEnabled(writable());
    dxDBGrid12->setEnabled(true);
}

void TrustPage::btn_JournalNewClick()
{
    if (!writable())
        return;
    try {
        // Journals are loaded first when closed, so a posting can be reloaded into an open query.
        if (!dm->qry_Journal->isOpen())
            loadJournals();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
        return;
    }
    for (QWidget* w : {static_cast<QWidget*>(dte_JournalDate), static_cast<QWidget*>(tme_JournalTime),
                       static_cast<QWidget*>(ed_JnlDescription), static_cast<QWidget*>(ced_JnlAmount),
                       static_cast<QWidget*>(btn_JFAFileSearch), static_cast<QWidget*>(btn_JTAFileSearch),
                       static_cast<QWidget*>(btn_JFAHoldAccSearch), static_cast<QWidget*>(btn_JTAHoldAccSearch),
                       static_cast<QWidget*>(btn_JournalSave), static_cast<QWidget*>(btn_JournalCancel),
                       static_cast<QWidget*>(ed_FromAccount), static_cast<QWidget*>(ed_ToAccount)})
        w->setEnabled(true);
    btn_JournalNew->setEnabled(false);
    dxDBGrid12->setEnabled(false);
    // From and to both default to the current file. The search buttons replace them.
    ed_FromAccount->setText(CurrentFileNo);
    ed_ToAccount->setText(CurrentFileNo);
    const QDateTime now = Clock::instance().now();
    dte_JournalDate->setDate(now.date());
    tme_JournalTime->setTime(now.time());
    m_journalState = EntryState::Entering;
    dte_JournalDate->setFocus();
}

void TrustPage::btn_JournalCancelClick() { journalIdle(); }

void TrustPage::searchAccount(bool holdingAccount, QLineEdit* target)
{
    // Searching works only during an entry. The flag chooses a holding account (true) or a file
    // (false), and an empty choice leaves the field as it was.
    if (m_journalState != EntryState::Entering)
        return;
    try {
        const QString chosen = pickLedgerAccount(&window(), holdingAccount);
        if (!chosen.isEmpty())
            target->setText(chosen);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

void TrustPage::btn_JFAFileSearchClick() { searchAccount(false, ed_FromAccount); }
void TrustPage::btn_JTAFileSearchClick() { searchAccount(false, ed_ToAccount); }
void TrustPage::btn_JFAHoldAccSearchClick() { searchAccount(true, ed_FromAccount); }
void TrustPage::btn_JTAHoldAccSearchClick() { searchAccount(true, ed_ToAccount); }

void TrustPage::btn_JournalSaveClick()
{
    if (m_journalState != EntryState::Entering || !writable() || m_busy)
        return;
    const FlagWhile reset(m_busy);
    m_lastPosting.reset();
    try {
        const EnteredAmount amount = EnteredAmount::of(ced_JnlAmount->value());
        // A holding account ("H...") as typed, any other account as a file number.
        const QString from = text::accountNumber(ed_FromAccount->text());
        const QString to = text::accountNumber(ed_ToAccount->text());
        PostingSteps steps = PostingSteps::of<JournalPosting>(dte_JournalDate->date());
        // The refusal and the question see the raw text, while the posting and the debit use the
        // normalised account numbers.
        steps.refusal = journalRefusal(ed_FromAccount->text(), ed_ToAccount->text(), ed_JnlDescription->text(), amount);
        steps.question =
            journalQuestion(ced_JnlAmount->displayedAmount(), ed_FromAccount->text(), ed_ToAccount->text());
        // The debit is taken from the from account, so the checks judge the money leaving it.
        steps.debitAccount = from;
        steps.debit = amount.money;
        PostingSequence sequence(steps);
        if (!settle(sequence, [&] { return sequence.check(*dm->defaultTx); }))
            return;

        JournalPosting j;
        j.fromAccount = from;
        j.toAccount = to;
        j.user = globals::CurrentUser;
        j.postedAt = postingDateTime(dte_JournalDate, tme_JournalTime);
        j.description = ed_JnlDescription->text();
        j.amount = amount.money;
        post(sequence, [&](PostingContext& c) { j.write(c); });
        if (m_lastPosting == PostingOutcome::Posted)
            reloadAfterPosting(dm->qry_Journal);
        // As with receipts, only Posted and Failed clear the form.
        if (m_lastPosting == PostingOutcome::Posted || m_lastPosting == PostingOutcome::Failed)
            journalIdle();
    } catch (const std::exception&) {
        Prompter::instance().error(JournalPosting::texts().failed);
    }
}

// ---------------------------------------------------------------- printing

Tfrm_Report* TrustPage::lastReport() const { return m_lastReport.data(); }

void TrustPage::presentReport(Tfrm_Report* report) { presentAsMdiChild(&window(), report); }

void TrustPage::btn_PrintVendorLedgerClick()
{
    // present is replaced so that the ledger report opens as an MDI child of this file window. The
    // report window is kept for lastReport().
    ReportContext ctx = programReportContext(&window());
    ctx.present = [this](Tfrm_Report* r) { presentReport(r); };
    try {
        m_lastReport = launchClientLedger(ctx, CurrentFileNo);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

QString TrustPage::fileReference() const
{
    const DataSet* file = window().fileData();
    // The MAINVLASTNAME field is used only while the file data is open; otherwise the name is
    // empty.
    return printReference(*dm->defaultTx, CurrentFileNo,
                          file && file->isOpen() ? file->asString(QStringLiteral("MAINVLASTNAME")) : QString());
}

void TrustPage::btn_PrintReceiptClick()
{
    try {
        // A pending Banked tick is written first so the printed row matches what is stored. If
        // that write fails, nothing is printed.
        if (!commitBankedEdit())
            return;
        printReceiptRow(currentRowOf(*dm->tbl_Receipt), window().fileData()->asString(QStringLiteral("FILEPREFIX")),
                        fileReference());
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

void TrustPage::btn_PrintPaymentClick()
{
    try {
        // The payments are reloaded only when printPaymentRow returns true.
        if (printPaymentRow(currentRowOf(*dm->tbl_Cheque),
                            window().fileData()->asString(QStringLiteral("FILEPREFIX")), fileReference()))
            reloadAfterPosting(dm->tbl_Cheque);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

// ---------------------------------------------------------------- help

void TrustPage::btnHelpClientLedgerClick()
{
    // Each help topic is looked up by the name of its button.
    ShowHelpTopic(Tfrm_Transaction::helpTopic(QStringLiteral("btnHelpClientLedger")));
}
void TrustPage::btn_HelpReceiptsClick() { ShowHelpTopic(Tfrm_Transaction::helpTopic(QStringLiteral("btn_HelpReceipts"))); }
void TrustPage::btn_HelpPaymentsClick() { ShowHelpTopic(Tfrm_Transaction::helpTopic(QStringLiteral("btn_HelpPayments"))); }
void TrustPage::btn_HelpJournalsClick() { ShowHelpTopic(Tfrm_Transaction::helpTopic(QStringLiteral("btn_HelpJournals"))); }

} // namespace qm::trust
