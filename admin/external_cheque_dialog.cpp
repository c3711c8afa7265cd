/*
 * Edits one unpresented cheque. setCheque loads the fields and cheque() reads them back, with the
 * amount carried through a double. The cheque number is normalised by storedChequeNumber when
 * Return is pressed and when focus leaves the edit. Only the focus-loss path also checks the
 * database for another cheque with that number, excluding m_editedRef, and only when a connection
 * was given. Save refuses an empty number or a non-positive amount and accepts otherwise. The
 * engine applies the remaining rules after the dialog closes.
 */
#include "admin/external_cheque_dialog.h"

#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/ui/date_edit.h"
#include "platform/ui/money_edit.h"
#include "platform/ui/screen_fit.h"
#include "platform/ui/title_width.h"

#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qm::trust {

TDlg_ExternalCheque::TDlg_ExternalCheque(db::ConnectionPtr conn, const QString& editedRef, QWidget* parent)
    : QDialog(parent), m_conn(std::move(conn)), m_editedRef(editedRef)
{
    setObjectName(QStringLiteral("Dlg_ExternalCheque"));
    setWindowTitle(QStringLiteral("Un-Presented Cheque"));
    ui::keepTitleWhole(this);
    auto* form = new QFormLayout;
    dbed_ChequeNo = new QLineEdit(this);
    dbed_ChequeNo->setObjectName(QStringLiteral("dbed_ChequeNo"));
    // The date starts at today's date from the Clock seam.
    dted_ChequeDate = new ui::DateEdit(Clock::instance().now().date(), this);
    dted_ChequeDate->setObjectName(QStringLiteral("dted_ChequeDate"));
    ced_ChequeAmount = new ui::MoneyEdit(this);
    ced_ChequeAmount->setObjectName(QStringLiteral("ced_ChequeAmount"));
    dbed_ChequePayee = new QLineEdit(this);
    dbed_ChequePayee->setObjectName(QStringLiteral("dbed_ChequePayee"));
    dbed_ChequeDescr = new QLineEdit(this);
    dbed_ChequeDescr->setObjectName(QStringLiteral("dbed_ChequeDescr"));
    // A payee and a description as long as a cheque's usually are show whole.
    const QString typical(48, QLatin1Char('n'));
    for (QLineEdit* e : {dbed_ChequePayee, dbed_ChequeDescr}) {
        e->setMaxLength(100);
        ui::fitTextWidth(e, typical);
    }
    form->addRow(QStringLiteral("Cheque No:"), dbed_ChequeNo);
    form->addRow(QStringLiteral("Date"), dted_ChequeDate);
    form->addRow(QStringLiteral("Amount"), ced_ChequeAmount);
    form->addRow(QStringLiteral("Payee"), dbed_ChequePayee);
    form->addRow(QStringLiteral("Description"), dbed_ChequeDescr);
    btn_ChequeSave = new QPushButton(QStringLiteral("Save"), this);
    btn_ChequeSave->setObjectName(QStringLiteral("btn_ChequeSave"));
    btn_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    btn_Cancel->setObjectName(QStringLiteral("btn_Cancel"));
    // With autoDefault off, Return in an edit doesn't press Save.
    btn_ChequeSave->setAutoDefault(false);
    btn_Cancel->setAutoDefault(false);
    connect(btn_ChequeSave, &QPushButton::clicked, this, &TDlg_ExternalCheque::btn_ChequeSaveClick);
    connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Return only normalises the number (leaving false) and skips the database check.
    connect(dbed_ChequeNo, &QLineEdit::returnPressed, this, [this] { dbed_ChequeNoExit(false); });
    dbed_ChequeNo->installEventFilter(this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_ChequeSave);
    buttons->addWidget(btn_Cancel);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
}

bool TDlg_ExternalCheque::eventFilter(QObject* o, QEvent* e)
{
    // The isVisible check keeps focus changes made while the dialog is hidden from running the
    // number check.
    if (o == dbed_ChequeNo && e->type() == QEvent::FocusOut && isVisible())
        dbed_ChequeNoExit();
    return QDialog::eventFilter(o, e);
}

void TDlg_ExternalCheque::setCheque(const UnpresentedCheque& c)
{
    dbed_ChequeNo->setText(c.number);
    dted_ChequeDate->setDate(c.date);
    ced_ChequeAmount->setValue(c.amount.toDouble());
    dbed_ChequePayee->setText(c.payee);
    dbed_ChequeDescr->setText(c.description);
    // The two edits are widened to fit the loaded texts, then the dialog is resized to match.
    ui::fitTextWidth(dbed_ChequePayee, c.payee);
    ui::fitTextWidth(dbed_ChequeDescr, c.description);
    adjustSize();
}

UnpresentedCheque TDlg_ExternalCheque::cheque() const
{
    return {dbed_ChequeNo->text(), dted_ChequeDate->date(), Money::fromDouble(ced_ChequeAmount->value()),
            dbed_ChequePayee->text(), dbed_ChequeDescr->text()};
}

bool TDlg_ExternalCheque::dbed_ChequeNoExit(bool leaving)
{
    const auto number = storedChequeNumber(dbed_ChequeNo->text());
    // An empty optional means the text isn't numeric, so the edit is cleared and keeps focus.
    if (!number) {
        Prompter::instance().warning(kChequeNotNumericText);
        dbed_ChequeNo->clear();
        dbed_ChequeNo->setFocus();
        return false;
    }
    dbed_ChequeNo->setText(*number);
    // The clash check runs only when focus leaves the edit and a connection exists; a null
    // connection accepts any numeric entry.
    if (!leaving || !m_conn)
        return true;
    // A read-committed transaction scoped to this check looks for another cheque holding the
    // number.
    db::Transaction read(m_conn, db::TxKind::ReadCommitted);
    if (chequeNumberTaken(read, *number, m_editedRef)) {
        Prompter::instance().warning(chequeNumberClashText(*number));
        dbed_ChequeNo->setFocus();
        return false;
    }
    return true;
}

void TDlg_ExternalCheque::btn_ChequeSaveClick()
{
    // The rules that refuse a save are the engine's; here only what keeps the
    // dialog open with the user's entries.
    if (dbed_ChequeNo->text().trimmed().isEmpty()) {
        Prompter::instance().error(kChequeNumberMissingText);
        return;
    }
    // A zero or negative amount keeps the dialog open.
    if (Money::fromDouble(ced_ChequeAmount->value()) <= Money()) {
        Prompter::instance().error(kChequeAmountText);
        return;
    }
    accept();
}

} // namespace qm::trust
