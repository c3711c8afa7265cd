/*
 * Runs the bulk receipting window on top of BulkWindow, with the data module's receipt set as the
 * grid's rows, and moves one receipt at a time between the idle and entering states. Add looks up
 * the typed account, shows its name and balance, and opens the entry fields with the clock's date
 * and time. Save gathers the fields into a ReceiptEntry and builds PostingSteps whose refusal,
 * question and debit come from the account and the entry. It then runs check and post through
 * settleBulk. A posted receipt reloads the grid's rows, and a posted or failed outcome returns the
 * window to idle, while m_state and m_busy keep Save from running outside an entry or twice at
 * once.
 */
#include "trust/bulk_receipts.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "engine/cheque_receipt_printing.h"
#include "engine/ext_trust_account_functions.h"
#include "platform/db/control_lock.h"
#include "platform/db/dataset.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/text/dates.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/money_edit.h"
#include "platform/ui/preview_line_delegate.h"
#include "trust/posting_widgets.h"
#include "trust/row_printing.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace qm::trust {

// The base class gets dm->tbl_Receipt as the rows the grid shows and restricts them to a blank
// number at first, so the data module must be connected before this window is built.
Tfrm_BulkReceipts::Tfrm_BulkReceipts(QWidget* parent) : BulkWindow(dm->tbl_Receipt, parent)
{
    setObjectName(QStringLiteral("frm_BulkReceipts"));
    setWindowTitle(QStringLiteral("Bulk Receipting"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner(QStringLiteral("Bulk Trust Receipts"), this));

    auto* fields = new QGridLayout;
    const AccountRow account = addAccountRow(fields, "ed_RecFNumber", "btn_TRFileSearch", "btn_TRHoldAccSearch");
    ed_RecFNumber = account.number;
    btn_TRFileSearch = account.fileSearch;
    btn_TRHoldAccSearch = account.holdingSearch;
    // The receipt fields start at grid row 2, because addAccountRow has filled rows 0 and 1 with
    // the number, search buttons, name and balance.
    const ReceiptFields f = addReceiptFields(fields, 2, this);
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
    const EntryButtons buttons =
        addEntryRow(layout, fields, this, "btn_ReceiptNew", "btn_ReceiptCancel", "btn_ReceiptSave");
    btn_ReceiptNew = buttons.add;
    btn_ReceiptCancel = buttons.cancel;
    btn_ReceiptSave = buttons.save;

    dxDBGrid8 = named(new ui::DataGrid(this), "dxDBGrid8");
    // The model and the base class work on the same data set, so restrictTo and reloadRows change
    // what this grid shows without touching the model.
    receiptModel = new ui::DataSetModel(dm->tbl_Receipt, this);
    receiptModel->setColumns(receiptColumns(false));
    dxDBGrid8->setDataSetModel(receiptModel);
    m_preview = new ui::PreviewLineDelegate(dxDBGrid8, QStringLiteral("PARTICULARS"));
    layout->addWidget(dxDBGrid8, 1);

    btn_ReceiptPrint = button(QStringLiteral("Print Receipt"), "btn_ReceiptPrint", this);
    btn_ReceiptExit = button(QStringLiteral("Exit"), "btn_ReceiptExit", this);
    HelpBtn = button(QStringLiteral("Help"), "HelpBtn", this);
    auto* commands = new QHBoxLayout;
    commands->addWidget(btn_ReceiptPrint);
    commands->addStretch();
    commands->addWidget(btn_ReceiptExit);
    commands->addWidget(HelpBtn);
    layout->addLayout(commands);

    // Both search buttons also end in ed_RecFNumberKeyPress: search() fills the number field and
    // calls numberEntered, which this class maps to that handler.
    connect(ed_RecFNumber, &QLineEdit::returnPressed, this, &Tfrm_BulkReceipts::ed_RecFNumberKeyPress);
    connect(btn_TRFileSearch, &QPushButton::clicked, this, &Tfrm_BulkReceipts::btn_TRFileSearchClick);
    connect(btn_TRHoldAccSearch, &QPushButton::clicked, this, &Tfrm_BulkReceipts::btn_TRHoldAccSearchClick);
    connect(btn_ReceiptNew, &QPushButton::clicked, this, &Tfrm_BulkReceipts::btn_ReceiptNewClick);
    connect(btn_ReceiptCancel, &QPushButton::clicked, this, &Tfrm_BulkReceipts::btn_ReceiptCancelClick);
    connect(btn_ReceiptSave, &QPushButton::clicked, this, &Tfrm_BulkReceipts::btn_ReceiptSaveClick);
    connect(btn_ReceiptPrint, &QPushButton::clicked, this, &Tfrm_BulkReceipts::btn_ReceiptPrintClick);
    connect(btn_ReceiptExit, &QPushButton::clicked, this, &Tfrm_BulkReceipts::btn_ReceiptExitClick);
    connect(HelpBtn, &QPushButton::clicked, this, &Tfrm_BulkReceipts::HelpBtnClick);

    // A failed read of the control row is reported and the window still opens, with the label
    // keeping the text addReceiptFields gave it.
    try {
        lbl_BSB->setText(db::readControlRow(*dm->defaultTx).value(QStringLiteral("BSBNAME")).toString());
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
    // idle() touches every entry widget and button, so it can only run once all of them exist.
    idle();
}

// Clears and disables every entry field and clears the account name, but leaves the number field
// and lbl_Balance as they are; Cancel and a posted or failed Save both end here.
void Tfrm_BulkReceipts::idle()
{
    m_state = EntryState::Idle;
    for (QWidget* w : {static_cast<QWidget*>(dte_ReceiptDate), static_cast<QWidget*>(tme_ReceiptTime),
                       static_cast<QWidget*>(cbo_ReceiptType)})
        w->setEnabled(false);
    for (QLineEdit* e : {ed_ReceiptBsb, ed_ReceiptBankName, ed_ReceiptBranchName, ed_ReceiptPayee, ed_ReceiptDrawer,
                         ed_ReceiptParticulars, static_cast<QLineEdit*>(ced_ReceiptAmount)}) {
        e->clear();
        e->setEnabled(false);
    }
    lbl_Name->clear();
    btn_ReceiptSave->setEnabled(false);
    btn_ReceiptCancel->setEnabled(false);
    btn_ReceiptNew->setEnabled(true);
    ed_RecFNumber->setEnabled(true);
    dxDBGrid8->setEnabled(true);
}

void Tfrm_BulkReceipts::ed_RecFNumberKeyPress()
{
    // Does nothing on an empty field; otherwise shows bothNames and the balance and restricts the
    // grid to the account, or clears the field and warns with the Enter text.
    enterNumber(MissingAccountTexts::receiptsEnter(), &BulkAccount::bothNames);
}

void Tfrm_BulkReceipts::btn_TRFileSearchClick() { search(false); }
void Tfrm_BulkReceipts::btn_TRHoldAccSearchClick() { search(true); }

// An empty number or a refused account returns early, and so does a read error, so the entry
// fields stay disabled in each of these cases.
void Tfrm_BulkReceipts::btn_ReceiptNewClick()
{
    Prompter& prompter = Prompter::instance();
    try {
        if (ed_RecFNumber->text().trimmed().isEmpty()) {
            prompter.warning(bulkNumberMissingText());
            return;
        }
        const std::optional<BulkAccount> a = lookUp(MissingAccountTexts::receiptsSave());
        if (!a)
            return;
        lbl_Name->setText(a->mainName());
        showBalance(FileBalanceMoney(*dm->defaultTx, a->number));
        // Only a closed set is opened here; an open one keeps its current restriction and rows.
        if (!m_rows->isOpen())
            m_rows->open();
    } catch (const std::exception& e) {
        prompter.error(db::errorText(e));
        return;
    }
    // This sits outside the try, so the fields are enabled only when the lookup and balance read
    // succeeded.
    for (QWidget* w : {static_cast<QWidget*>(cbo_ReceiptType), static_cast<QWidget*>(dte_ReceiptDate),
                       static_cast<QWidget*>(tme_ReceiptTime), static_cast<QWidget*>(ed_ReceiptBsb),
                       static_cast<QWidget*>(ed_ReceiptBankName), static_cast<QWidget*>(ed_ReceiptBranchName),
                       static_cast<QWidget*>(ed_ReceiptPayee), static_cast<QWidget*>(ed_ReceiptDrawer),
                       static_cast<QWidget*>(ed_ReceiptParticulars), static_cast<QWidget*>(ced_ReceiptAmount),
                       static_cast<QWidget*>(btn_ReceiptSave), static_cast<QWidget*>(btn_ReceiptCancel)})
        w->setEnabled(true);
    btn_ReceiptNew->setEnabled(false);
    ed_RecFNumber->setEnabled(false);
    dxDBGrid8->setEnabled(false);
    // The date and time default to the clock's now, and Save later joins them into the posting
    // time.
    const QDateTime now = Clock::instance().now();
    dte_ReceiptDate->setDate(now.date());
    tme_ReceiptTime->setTime(now.time());
    m_state = EntryState::Entering;
    ed_ReceiptBsb->setFocus();
}

void Tfrm_BulkReceipts::btn_ReceiptCancelClick() { idle(); }

void Tfrm_BulkReceipts::btn_ReceiptSaveClick()
{
    // Ignored unless an entry is open or while a Save is already running; reset holds m_busy for
    // this call, including the prompts shown during it.
    if (m_state != EntryState::Entering || m_busy)
        return;
    const FlagWhile reset(m_busy);
    // Cleared first so that lastPosting stays empty when Save stops before posting, for example on
    // a refusal or an exception.
    m_lastPosting.reset();
    try {
        // Commits the posting transaction before the lookup, so the account is read as it now
        // stands.
        dm->dbtr_QuillMar->commit();
        const QString typed = ed_RecFNumber->text();
        const ReceiptEntry entry{cbo_ReceiptType->currentText(), ed_ReceiptBsb->text(),
                                 ed_ReceiptPayee->text(),        ed_ReceiptDrawer->text(),
                                 ed_ReceiptParticulars->text(),  ed_ReceiptBankName->text(),
                                 ed_ReceiptBranchName->text(),   EnteredAmount::of(ced_ReceiptAmount->value())};
        // The account as it is now: it answers before the entry's own checks.
        const BulkAccount account = lookUpBulkAccount(*dm->defaultTx, typed);
        // An empty number refuses with the missing-number text; otherwise bulkAccountRefusal
        // decides, and an empty result means the account is acceptable.
        QString accountRefusal;
        if (typed.trimmed().isEmpty())
            accountRefusal = bulkNumberMissingText();
        else
            accountRefusal = bulkAccountRefusal(account, MissingAccountTexts::receiptsSave(), typed);

        PostingSteps steps = bulkPostingSteps<ReceiptPosting>(dte_ReceiptDate->date());
        // The account's refusal takes precedence, so the entry's own checks in bulkReceiptRefusal
        // matter only for an acceptable account.
        steps.refusal = accountRefusal.isEmpty() ? bulkReceiptRefusal(entry) : accountRefusal;
        steps.question = bulkReceiptQuestion(ced_ReceiptAmount->displayedAmount(), typed);
        // A negative receipt takes money out of the account like a payment.
        steps.debitAccount = account.number;
        // Only a negative amount sets the debit, as its magnitude: a receipt of -50.00 gives a
        // debit of 50.00 against the account, while a positive receipt leaves the debit as
        // bulkPostingSteps set it.
        if (entry.amount.money.isNegative())
            steps.debit = -entry.amount.money;
        PostingSequence sequence(steps);
        // The name and balance are refreshed only for a found account whose day passes the
        // locked-period check.
        if (account.found && CheckLockedPeriod(*dm->defaultTx, steps.day).isDone()) {
            // Past the locked period: the account's name and balance as the checks see them.
            lbl_Name->setText(account.mainName());
            showBalance(FileBalanceMoney(*dm->defaultTx, account.number));
        }
        // A refusal or a stop here leaves the entry open; when the refusal is the account's,
        // settleBulk also clears the number field.
        if (!settleBulk(sequence, [&] { return sequence.check(*dm->defaultTx); }, accountRefusal))
            return;

        // The record is built only after the checks have passed, and r.write fills it in inside
        // the posting transaction.
        ReceiptPosting r;
        r.fileNumber = account.number;
        r.user = globals::CurrentUser;
        r.postedAt = postingDateTime(dte_ReceiptDate, tme_ReceiptTime);
        r.take(entry);
        settleBulk(sequence, [&] { return sequence.post(*dm->dbtr_QuillMar, [&](PostingContext& c) { r.write(c); }); }, {});
        // The outcome is read from the sequence rather than from settleBulk, which also tells
        // Posted apart from Failed.
        m_lastPosting = sequence.outcome();
        if (m_lastPosting == PostingOutcome::Posted)
            reloadRows();
        // Any other outcome keeps the typed fields, so the user can change them and save again or
        // cancel.
        if (m_lastPosting == PostingOutcome::Posted || m_lastPosting == PostingOutcome::Failed)
            idle();
    } catch (const std::exception&) {
        // An exception shows only the receipt posting's failure text and leaves m_state and the
        // fields as they were.
        Prompter::instance().error(ReceiptPosting::texts().failed);
    }
}

void Tfrm_BulkReceipts::btn_ReceiptPrintClick()
{
    try {
        const QVariantMap row = currentRowOf(*m_rows);
        const PrintedAccount account = printedAccount(row);
        // Prints the grid's current receipt row; printedAccount gives a holding account an empty
        // prefix and its short name.
        printReceiptRow(row, account.prefix, account.reference);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

void Tfrm_BulkReceipts::btn_ReceiptExitClick() { closeWindow(); }

void Tfrm_BulkReceipts::HelpBtnClick() { ShowHelpTopic(QStringLiteral("Quillmar.chm::/chap05_3.htm")); }

} // namespace qm::trust
