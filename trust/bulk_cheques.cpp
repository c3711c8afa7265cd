/*
 * A window for entering manual trust payments one after another against any file or holding
 * account, and for cancelling or printing payments listed in its grid. The BulkWindow base is
 * built over the cheque data set, which the grid model also shows. Entry moves between an idle
 * state set by idle and an entering state started by Add. Save checks the entry through a
 * PostingSequence, asks for the payment number, posts it, and uses the outcome to decide whether
 * the entry is kept or cleared. Ticks in the grid's Cancel column go through the model to
 * setCancelTick.
 */
#include "trust/bulk_cheques.h"

#include "core/data_module.h"
#include "core/globals.h"
#include "engine/cheque_receipt_printing.h"
#include "engine/ext_trust_account_functions.h"
#include "engine/payment_cancellation.h"
#include "platform/db/dataset.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dataset_model.h"
#include "platform/ui/date_time_entry_dialog.h"
#include "platform/ui/help/html_help_api.h"
#include "platform/ui/money_edit.h"
#include "platform/ui/preview_line_delegate.h"
#include "trust/payment_number_dialog.h"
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

namespace {

// The payments grid: every column read-only but "Cancel", whose tick goes
// to the window (written and committed at once) instead of into the data set.
class ChequeGridModel : public ui::DataSetModel {
public:
    // Holds the window so ticks can be handed to it rather than written into the data set.
    ChequeGridModel(db::DataSet* rows, Tfrm_BulkCheques* window) : ui::DataSetModel(rows, window), m_window(window) {}

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // Only check-state edits on the CANCEL column of an existing row are handled. Every other
        // edit is refused with false, so the rest of the grid stays read-only.
        if (role != Qt::CheckStateRole || !index.isValid() || index.column() != columnOf(QStringLiteral("CANCEL")) ||
            !dataSet() || index.row() >= rowCount())
            return false;
        // The data set is moved to the ticked row first, because setCancelTick reads the REF of
        // the current row.
        dataSet()->moveTo(index.row());
        // Returns true without touching the data set. setCancelTick reloads the rows, so the grid
        // then shows the stored tick.
        m_window->setCancelTick(value.toInt() == Qt::Checked);
        return true;
    }

private:
    Tfrm_BulkCheques* m_window;
};

} // namespace

Tfrm_BulkCheques::Tfrm_BulkCheques(QWidget* parent) : BulkWindow(dm->tbl_Cheque, parent)
{
    setObjectName(QStringLiteral("frm_BulkCheques"));
    setWindowTitle(QStringLiteral("Bulk Cheques"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner(QStringLiteral("Bulk Manual Payments"), this));

    auto* fields = new QGridLayout;
    // The widgets returned by the shared builders are copied into named members so the slots and
    // idle can reach them.
    const AccountRow account = addAccountRow(fields, "ed_CheqFNumber", "btn_MPFileSEarch", "btn_MPHoldAccSearch");
    ed_CheqFNumber = account.number;
    btn_MPFileSEarch = account.fileSearch;
    btn_MPHoldAccSearch = account.holdingSearch;
    const PaymentFields f = addPaymentFields(fields, 2, this);
    cbo_ChequeType = f.type;
    ed_ChequeNo = f.ref;
    dte_ChequeDate = f.date;
    tme_ChequeTime = f.time;
    ed_ChequePayee = f.payee;
    ed_ChequeDescr = f.description;
    ced_ChequeAmount = f.amount;
    const EntryButtons buttons = addEntryRow(layout, fields, this, "btn_ChequeNew", "btn_ChequeCancel", "btn_ChequeSave");
    btn_ChequeNew = buttons.add;
    btn_ChequeCancel = buttons.cancel;
    btn_ChequeSave = buttons.save;

    dxDBGrid2 = named(new ui::DataGrid(this), "dxDBGrid2");
    chequeModel = new ChequeGridModel(dm->tbl_Cheque, this);
    chequeModel->setColumns(paymentColumns(true));
    dxDBGrid2->setDataSetModel(chequeModel);
    m_preview = new ui::PreviewLineDelegate(dxDBGrid2, QStringLiteral("DESCRIPTION"));
    layout->addWidget(dxDBGrid2, 1);

    btn_CancelPayment = button(QStringLiteral("Cancel Payment"), "btn_CancelPayment", this);
    btn_PrintPayment = button(QStringLiteral("Print Payment"), "btn_PrintPayment", this);
    btn_ChequeExit = button(QStringLiteral("Exit"), "btn_ChequeExit", this);
    HelpBtn = button(QStringLiteral("Help"), "HelpBtn", this);
    auto* commands = new QHBoxLayout;
    commands->addWidget(btn_CancelPayment);
    commands->addWidget(btn_PrintPayment);
    commands->addStretch();
    commands->addWidget(btn_ChequeExit);
    commands->addWidget(HelpBtn);
    layout->addLayout(commands);

    // Enter in the number box runs the same lookup that numberEntered triggers.
    connect(ed_CheqFNumber, &QLineEdit::returnPressed, this, &Tfrm_BulkCheques::ed_CheqFNumberKeyPress);
    connect(btn_MPFileSEarch, &QPushButton::clicked, this, &Tfrm_BulkCheques::btn_MPFileSEarchClick);
    connect(btn_MPHoldAccSearch, &QPushButton::clicked, this, &Tfrm_BulkCheques::btn_MPHoldAccSearchClick);
    connect(btn_ChequeNew, &QPushButton::clicked, this, &Tfrm_BulkCheques::btn_ChequeNewClick);
    connect(btn_ChequeCancel, &QPushButton::clicked, this, &Tfrm_BulkCheques::btn_ChequeCancelClick);
    connect(btn_ChequeSave, &QPushButton::clicked, this, &Tfrm_BulkCheques::btn_ChequeSaveClick);
    connect(btn_CancelPayment, &QPushButton::clicked, this, &Tfrm_BulkCheques::btn_CancelPaymentClick);
    connect(btn_PrintPayment, &QPushButton::clicked, this, &Tfrm_BulkCheques::btn_PrintPaymentClick);
    connect(btn_ChequeExit, &QPushButton::clicked, this, &Tfrm_BulkCheques::btn_ChequeExitClick);
    connect(HelpBtn, &QPushButton::clicked, this, &Tfrm_BulkCheques::HelpBtnClick);

    // idle sets the starting state, and the loop below overrides part of its disabling for the
    // first entry only. Later idle calls leave the reference, date and amount disabled until Add.
    idle();
    // At opening the reference, date and amount may be typed ahead; payee,
    // description and time wait for Add.
    for (QWidget* w : {static_cast<QWidget*>(ed_ChequeNo), static_cast<QWidget*>(dte_ChequeDate),
                       static_cast<QWidget*>(ced_ChequeAmount), static_cast<QWidget*>(ed_CheqFNumber)})
        w->setEnabled(true);
}

// Idle state: clears payee, description, amount and the shown name, disables the entry fields and
// Save/Cancel, and re-enables the type box, Add and the grid. It does not touch the account number
// box or the reference text, so the next payment can reuse the same account.
void Tfrm_BulkCheques::idle()
{
    m_state = EntryState::Idle;
    ed_ChequeNo->setEnabled(false);
    dte_ChequeDate->setEnabled(false);
    tme_ChequeTime->setEnabled(false);
    cbo_ChequeType->setEnabled(true);
    for (QLineEdit* e : {ed_ChequePayee, ed_ChequeDescr, static_cast<QLineEdit*>(ced_ChequeAmount)}) {
        e->clear();
        e->setEnabled(false);
    }
    lbl_Name->clear();
    btn_ChequeSave->setEnabled(false);
    btn_ChequeCancel->setEnabled(false);
    btn_ChequeNew->setEnabled(true);
    dxDBGrid2->setEnabled(true);
}

void Tfrm_BulkCheques::ed_CheqFNumberKeyPress()
{
    // Looks up the typed number with the payments texts and shows the account's main name.
    enterNumber(MissingAccountTexts::paymentsEnter(), &BulkAccount::mainName);
}

void Tfrm_BulkCheques::btn_MPFileSEarchClick() { search(false); }
void Tfrm_BulkCheques::btn_MPHoldAccSearchClick() { search(true); }

// Starts an entry only after every check passes: cheque printing allowed, a type and a number
// given, the account found, and the user confirming. It then opens the data set if needed and
// enables the entry fields with the current date and time. Any failed check returns with the
// window still idle.
void Tfrm_BulkCheques::btn_ChequeNewClick()
{
    Prompter& prompter = Prompter::instance();
    if (globals::DisableChequePrinting) {
        prompter.warning(chequesDisabledText());
        return;
    }
    const QString type = cbo_ChequeType->currentText();
    if (type.isEmpty()) {
        prompter.warning(bulkPaymentTypeMissingText());
        return;
    }
    if (ed_CheqFNumber->text().isEmpty()) {
        prompter.warning(bulkPaymentNumberMissingText());
        return;
    }
    try {
        const std::optional<BulkAccount> a = lookUp(MissingAccountTexts::paymentsSave());
        if (!a)
            return;
        lbl_Name->setText(a->mainName());
        // The balance is shown before the confirmation, so the user can see it when answering.
        showBalance(FileBalanceMoney(*dm->defaultTx, a->number));
        if (!prompter.confirm(paymentAddQuestion(type, ed_CheqFNumber->text()), MsgType::Warning))
            return;
        if (!m_rows->isOpen())
            m_rows->open();
    } catch (const std::exception& e) {
        prompter.error(db::errorText(e));
        return;
    }
    dxDBGrid2->setEnabled(false);
    for (QWidget* w : {static_cast<QWidget*>(ed_ChequeNo), static_cast<QWidget*>(dte_ChequeDate),
                       static_cast<QWidget*>(tme_ChequeTime), static_cast<QWidget*>(ed_ChequePayee),
                       static_cast<QWidget*>(ed_ChequeDescr), static_cast<QWidget*>(ced_ChequeAmount),
                       static_cast<QWidget*>(btn_ChequeSave), static_cast<QWidget*>(btn_ChequeCancel)})
        w->setEnabled(true);
    btn_ChequeNew->setEnabled(false);
    const QDateTime now = Clock::instance().now();
    dte_ChequeDate->setDate(now.date());
    tme_ChequeTime->setTime(now.time());
    // For a cheque, the reference box is disabled again because Save asks for the cheque number
    // through the number dialog.
    if (type == QLatin1String("Cheque"))
        ed_ChequeNo->setEnabled(false);
    // The type is locked for the rest of the entry, because Save reads it again to choose the
    // texts and the number kind.
    cbo_ChequeType->setEnabled(false);
    m_state = EntryState::Entering;
    ed_ChequePayee->setFocus();
}

void Tfrm_BulkCheques::btn_ChequeCancelClick()
{
    // Reopens the account number box after idle.
    idle();
    ed_CheqFNumber->setEnabled(true);
}

void Tfrm_BulkCheques::btn_ChequeSaveClick()
{
    // Ignored when no entry is open or a save is already under way (m_busy).
    if (m_state != EntryState::Entering || m_busy)
        return;
    const FlagWhile reset(m_busy);
    // Cleared first, so an early return leaves no outcome left over from an earlier save.
    m_lastPosting.reset();
    Prompter& prompter = Prompter::instance();
    try {
        const QString typed = ed_CheqFNumber->text();
        const QString type = cbo_ChequeType->currentText();
        const QDate day = dte_ChequeDate->date();
        const EnteredAmount amount = EnteredAmount::of(ced_ChequeAmount->value());
        // The account is looked up again from the typed text at save time, not reused from Add.
        // Its refusal text feeds the checks below.
        const BulkAccount account = lookUpBulkAccount(*dm->defaultTx, typed);
        const QString accountRefusal = bulkAccountRefusal(account, MissingAccountTexts::paymentsSave(), typed);

        // The sequence carries everything the check needs: texts chosen by whether the type is
        // Cheque, the refusal built from payee, description, account and amount, the confirmation
        // question, and the account and amount to debit.
        PostingSteps steps = bulkPostingSteps<BulkPaymentPosting>(day);
        steps.texts = BulkPaymentPosting::textsFor(type.trimmed() == QLatin1String("Cheque"));
        steps.refusal =
            bulkPaymentRefusal(ed_ChequePayee->text(), ed_ChequeDescr->text(), accountRefusal, type, amount);
        steps.question = paymentQuestion(ced_ChequeAmount->displayedAmount(), typed);
        steps.debitAccount = account.number;
        steps.debit = amount.money;
        PostingSequence sequence(steps);
        // The name and the balance at the payment day are refreshed only when the entry looks
        // postable: account found, period not locked, and payee and description filled.
        if (account.found && CheckLockedPeriod(*dm->defaultTx, day).isDone() &&
            !ed_ChequePayee->text().trimmed().isEmpty() && !ed_ChequeDescr->text().trimmed().isEmpty()) {
            lbl_Name->setText(account.bothNames());
            showBalance(FileBalanceAtEndOfMoney(*dm->defaultTx, account.number, day));
        }
        // settleBulk runs the check. A false result stops the save and keeps the entry for
        // correction.
        if (!settleBulk(sequence, [&] { return sequence.check(*dm->defaultTx); }, accountRefusal))
            return;

        BulkPaymentPosting p;
        p.fileNumber = account.number;
        p.user = globals::CurrentUser;
        p.type = type;
        p.payee = ed_ChequePayee->text();
        p.description = ed_ChequeDescr->text();
        p.amount = amount.money;
        const auto kind = p.isCheque() ? PaymentNumberDialog::Kind::Cheque : PaymentNumberDialog::Kind::Other;
        PaymentNumberDialog numberBox(kind, *dm->defaultTx);
        // A cheque is offered the next cheque number; any other payment the
        // reference already typed in the window, so it is not asked for twice.
        const std::optional<QString> number =
            numberBox.ask(kind == PaymentNumberDialog::Kind::Cheque ? nextChequeNumberProposal(*dm->defaultTx)
                                                                    : ed_ChequeNo->text().trimmed());
        if (!number)
            return; // cancelled: nothing said, the entry stays
        p.number = *number;
        p.postedAt = postingDateTime(dte_ChequeDate, tme_ChequeTime);
        // A number that yields a cheque number is also given to the sequence, to set the cheque
        // counter when posting.
        if (const std::optional<int> n = p.chequeNumber())
            sequence.setsCounter(Counter::Cheque, *n);
        // Posts through dm->dbtr_QuillMar, writing the payment with p.write. The result is read
        // back from sequence.outcome() rather than returned here.
        settleBulk(sequence, [&] { return sequence.post(*dm->dbtr_QuillMar, [&](PostingContext& c) { p.write(c); }); },
                   {});
        m_lastPosting = sequence.outcome();
        // A cheque that could not have CONTROL keeps its entry; any other payment failed.
        // A payment whose answer was lost is told of once connected again.
        const bool keep = m_lastPosting == PostingOutcome::Refused || m_lastPosting == PostingOutcome::Unknown ||
                          (m_lastPosting == PostingOutcome::LockUnavailable && p.isCheque());
        // Example: Posted gives keep false, so the rows reload, the reference clears, and idle
        // runs. LockUnavailable keeps a cheque's entry, but for any other type keep is false and
        // idle clears it. With no outcome recorded, nothing is reset.
        if (m_lastPosting == PostingOutcome::Posted) {
            reloadRows();
            ed_ChequeNo->clear(); // used: the next payment has a number of its own
        }
        // The number field stays open for the next account, as in the receipts window.
        if (m_lastPosting && !keep)
            idle();
    } catch (const std::exception&) {
        // Any exception, including one from the number dialog, shows the generic failed text
        // rather than the exception text and leaves the entry as it is.
        prompter.error(BulkPaymentPosting::texts().failed);
    }
}

// Writes the tick for the current row's REF, reloads the grid, then locates that REF again so the
// same payment stays current. On error the rows are still reloaded, so the grid drops a tick that
// was not stored.
void Tfrm_BulkCheques::setCancelTick(bool on)
{
    try {
        const QString ref = m_rows->asString(QStringLiteral("REF"));
        trust::setCancelTick(dm->dbQuillMar, ref, on);
        reloadRows();
        m_rows->locate(QStringLiteral("REF"), ref);
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
        reloadRows();
    }
}

// Cancels the current grid payment in a fixed order: the refusal check, a confirmation, a
// non-blank reason, then either deleting an unposted payment or choosing a date and posting a
// cancellation. Every step the user declines returns with nothing written.
void Tfrm_BulkCheques::btn_CancelPaymentClick()
{
    Prompter& prompter = Prompter::instance();
    try {
        const PaymentToCancel p = PaymentToCancel::fromRow(currentRowOf(*m_rows));
        if (const CancellationRefusal refused = cancellationRefusal(*dm->defaultTx, p); !refused.text.isEmpty()) {
            // Some refusals also clear the Cancel tick. It is written before the error is shown,
            // so the grid already matches.
            if (refused.untick) {
                trust::setCancelTick(dm->dbQuillMar, p.ref, false);
                reloadRows();
            }
            prompter.error(refused.text);
            return;
        }
        if (prompter.message(cancellationQuestion(p), MsgType::Warning, BtnYes | BtnNo) != BtnYes)
            return;
        QString reason = cancellationDefaultReason();
        // Repeats until the reason is non-blank. The default reason is offered first and edited in
        // place, and cancelling the input box abandons the whole cancellation.
        for (;;) {
            if (!prompter.inputQuery(cancellationReasonCaption(), cancellationReasonPrompt(), reason))
                return;
            if (!reason.trimmed().isEmpty())
                break;
            prompter.error(cancellationReasonMissingText());
        }

        // Done decisions are shown as information, refusals as warnings, and anything else as an
        // error.
        const auto show = [&prompter](const Decision& d) {
            if (d.isDone())
                prompter.information(d.text);
            else if (d.kind == Decision::Kind::Refused)
                prompter.warning(d.text);
            else
                prompter.error(d.text);
        };
        // An unposted payment is deleted outright after its own question, with no date asked.
        if (p.isUnposted()) {
            if (prompter.message(unpostedChequeQuestion(p), MsgType::Warning, BtnYes | BtnNo) != BtnYes)
                return;
            show(deleteUnpostedCheque(*dm->dbtr_QuillMar, p));
            reloadRows();
            return;
        }

        // The dialog is scoped so it is destroyed before the checks and messages that follow.
        QDateTime at;
        {
            ui::TDlg_DateTimeEntry dialog(this);
            dialog.setWindowTitle(cancellationDateCaption());
            const int result = prompter.execDialog(dialog);
            if (result != QDialog::Accepted)
                return; // cancelled: nothing to say
            at = postingDateTime(dialog.dte_TranDate, dialog.tme_TranTime);
        }
        // The chosen date must fall outside a locked period and pass cancellationDateRefusal for
        // the payment's REF before the final question is asked.
        if (const Decision locked = CheckLockedPeriod(*dm->defaultTx, at.date()); !locked.isDone()) {
            prompter.warning(locked.text);
            return;
        }
        if (const std::optional<QString> early = cancellationDateRefusal(*dm->defaultTx, p.ref, at)) {
            prompter.warning(*early);
            return;
        }
        if (prompter.message(cancellationFinalQuestion(p), MsgType::Warning, BtnYes | BtnNo) != BtnYes)
            return;
        // Session carries the connection, the user and the payment's file number. The rows are
        // reloaded whatever the decision was.
        const Decision d = postCancellation(*dm->dbtr_QuillMar, Session{dm->dbQuillMar, globals::CurrentUser, p.fileNumber},
                                            p, at, reason);
        show(d);
        reloadRows();
    } catch (const std::exception& e) {
        prompter.error(db::errorText(e));
    }
}

// Prints the current row with the prefix and reference derived from its account. The rows are
// reloaded only when printPaymentRow returns true.
void Tfrm_BulkCheques::btn_PrintPaymentClick()
{
    try {
        const QVariantMap row = currentRowOf(*m_rows);
        const PrintedAccount account = printedAccount(row);
        if (printPaymentRow(row, account.prefix, account.reference))
            reloadRows();
    } catch (const std::exception& e) {
        Prompter::instance().error(db::errorText(e));
    }
}

// A pending edit or insert on the rows is cancelled, and any error from that is swallowed, so Exit
// always reaches closeWindow.
void Tfrm_BulkCheques::btn_ChequeExitClick()
{
    try {
        if (m_rows->state() == db::DataSet::State::Edit || m_rows->state() == db::DataSet::State::Insert)
            m_rows->cancel();
    } catch (...) {
    }
    closeWindow();
}

void Tfrm_BulkCheques::HelpBtnClick() { ShowHelpTopic(QStringLiteral("Quillmar.chm::/chap05_2.htm")); }

} // namespace qm::trust
