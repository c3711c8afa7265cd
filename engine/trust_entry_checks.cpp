/*
 * Builds the refusal and question texts for receipts, payments and journals. Each refusal function
 * checks its fields in a fixed order and returns the first failure's text, or empty when all pass.
 * receiptRefusal composes receiptPartyRefusal and receiptBankRefusal, while the payment and
 * journal checks end with amountRefusal. The question functions join trimmed inputs into fixed
 * sentences.
 */
#include "engine/trust_entry_checks.h"

namespace qm::trust {

namespace {
// A field of spaces only counts as blank.
bool blank(const QString& s) { return s.trimmed().isEmpty(); }
} // namespace

QString amountRefusal(const EnteredAmount& amount)
{
    // The amount is compared with a default Money() before whole cents are checked, so a negative
    // amount with three decimals gets the greater-than-zero text.
    if (amount.money <= Money())
        return QStringLiteral("You must enter a valid amount greater than zero!");
    if (!amount.wholeCents)
        return amountNotWholeCentsText();
    return {};
}

QString amountNotWholeCentsText()
{
    return QStringLiteral("You must enter a valid amount in dollars and cents, with no more than two decimals!");
}

QString receiptBankRefusal(const ReceiptEntry& e)
{
    if (blank(e.bsb))
        return QStringLiteral("You must enter a valid BSB Number!");
    if (blank(e.bankName))
        return QStringLiteral("You must enter the name of the Bank you are receiving the funds from!");
    if (blank(e.branchName))
        return QStringLiteral("You must enter the name of the Branch you are receiving the funds from!");
    return {};
}

QString receiptPartyRefusal(const ReceiptEntry& e)
{
    if (blank(e.payer))
        return QStringLiteral("You must enter the name of the party you are receiving the funds from!");
    if (blank(e.purpose))
        return QStringLiteral("You must enter a description!");
    return {};
}

QString receiptRefusal(const ReceiptEntry& e)
{
    // The order is type, then received-from and purpose, then bank fields for cheques, then whole
    // cents. No check is made on the sign of the amount.
    if (blank(e.type))
        return QStringLiteral("You must enter a valid Receipt Type!");
    if (const QString party = receiptPartyRefusal(e); !party.isEmpty())
        return party;
    // The type is compared untrimmed and case-sensitively, so "cheque" or " Cheque" skips the bank
    // checks.
    if (e.type == QLatin1String("Cheque")) {
        if (const QString bank = receiptBankRefusal(e); !bank.isEmpty())
            return bank;
    }
    if (!e.amount.wholeCents)
        return amountNotWholeCentsText();
    return {};
}

QString paymentTypeMissingText() { return QStringLiteral("You must select a payment type! i.e. Cheque, EFT etc."); }

QString chequesDisabledText()
{
    return QStringLiteral("Sorry, cheque creation and printing has been disabled at your workstation");
}

QString paymentRefusal(const QString& type, const QString& payee, const QString& description,
                       EnteredAmount amount)
{
    if (blank(payee))
        return QStringLiteral("You must enter a Payee");
    if (blank(description))
        return QStringLiteral("You must enter a Description");
    // Type comes after payee and description, so a payment with nothing entered reports the
    // missing payee first.
    if (blank(type))
        return paymentTypeMissingText();
    return amountRefusal(amount);
}

QString journalRefusal(const QString& fromAccount, const QString& toAccount, const QString& description,
                       EnteredAmount amount)
{
    // From and To are never compared, so the same account passes.
    if (blank(fromAccount))
        return QStringLiteral("You must enter a valid (From Account) !");
    if (blank(toAccount))
        return QStringLiteral("You must enter a valid (To Account) !");
    if (blank(description))
        return QStringLiteral("You must enter a description) !");
    return amountRefusal(amount);
}

QString receiptQuestion(const QString& amountShown, const QString& fileNo)
{
    // Example: receiptQuestion(" $10.00 ", "F12") gives "Receipt $10.00 For: F12, continue?".
    return QStringLiteral("Receipt ") + amountShown.trimmed() + QStringLiteral(" For: ") + fileNo.trimmed() +
           QStringLiteral(", continue?");
}

QString paymentQuestion(const QString& amountShown, const QString& fileNo)
{
    return QStringLiteral("Payment ") + amountShown.trimmed() + QStringLiteral(" From: ") + fileNo.trimmed() +
           QStringLiteral(", continue?");
}

QString journalQuestion(const QString& amountShown, const QString& fromAccount, const QString& toAccount)
{
    return QStringLiteral("Journal ") + amountShown.trimmed() + QStringLiteral(" From: ") + fromAccount.trimmed() +
           QStringLiteral(" To: ") + toAccount.trimmed() + QStringLiteral(", continue?");
}

QString paymentAddQuestion(const QString& type, const QString& fileNo)
{
    // Unlike the posting questions, this one has no ", continue?" ending.
    return QStringLiteral("Please confirm! Creating a ") + type.trimmed() + QStringLiteral(" For: ") +
           fileNo.trimmed();
}

} // namespace qm::trust
