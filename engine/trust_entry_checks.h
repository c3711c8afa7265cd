#pragma once
// The field checks and questions of the file window's receipts, payments and
// journals: pure functions of what the user entered, in the order the pages
// apply them. Each check returns the refusal text of the first field that
// fails, or an empty text when the entries may be posted.
#include "engine/money.h"

#include <QString>

namespace qm::trust {

// An amount as the money field holds it: its value in cents, and whether it
// was typed in whole cents (a third decimal is refused, after the other
// amount rules).
struct EnteredAmount {
    Money money;
    bool wholeCents = true;

    static EnteredAmount of(double typed) { return {Money::fromDouble(typed), text::isWholeCents(typed)}; }
};

// The Receipts page's fields as typed.
struct ReceiptEntry {
    QString type;
    QString bsb;
    QString payer;      // "Received from"
    QString drawer;
    QString purpose;
    QString bankName;
    QString branchName;
    EnteredAmount amount;
};

// Type, received-from and purpose must not be blank; a receipt whose type is
// exactly "Cheque" needs its bank code, bank name and branch name too. Zero
// and negative receipts are receipts, but every amount is whole cents.
QString receiptRefusal(const ReceiptEntry& e);
// The parts of it, for windows that apply them in another order: the bank
// code, bank and branch a cheque needs; received-from and purpose.
QString receiptBankRefusal(const ReceiptEntry& e);
QString receiptPartyRefusal(const ReceiptEntry& e);

// Text of the refusal of an amount with more than two decimals.
QString amountNotWholeCentsText();
// Payments and journals take whole cents above zero: the refusal, or empty.
QString amountRefusal(const EnteredAmount& amount);

// Payee, description and type must not be blank and the amount must be above
// zero and whole cents.
QString paymentRefusal(const QString& type, const QString& payee, const QString& description,
                       EnteredAmount amount);

// From and To accounts and the description must not be blank and the amount
// must be above zero and whole cents; From and To may be the same account.
QString journalRefusal(const QString& fromAccount, const QString& toAccount, const QString& description,
                       EnteredAmount amount);

// The refusal of Add on the Payments page when no type is chosen (also a
// Save check).
QString paymentTypeMissingText();
// The refusal of Add on the Payments page at a workstation that may not write cheques.
QString chequesDisabledText();

// The questions before posting; `amountShown` is the amount as the money
// field displays it, `fileNo` the file's number (both trimmed here).
QString receiptQuestion(const QString& amountShown, const QString& fileNo);
QString paymentQuestion(const QString& amountShown, const QString& fileNo);
QString journalQuestion(const QString& amountShown, const QString& fromAccount, const QString& toAccount);
// The question of Add on the Payments page.
QString paymentAddQuestion(const QString& type, const QString& fileNo);

} // namespace qm::trust
