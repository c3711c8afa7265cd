/*
 * Looks up the account a bulk window posts to and words the bulk windows' refusals and questions.
 * lookUpBulkAccount reads HLDACC or TFILE by the typed number. bulkAccountRefusal turns the result
 * into the window's missing-account text or the archived refusal. The receipt and payment refusal
 * functions order the shared field checks the way each bulk window asks them. BulkPaymentPosting's
 * texts depend on whether the payment is a cheque.
 */
#include "engine/bulk_postings.h"

#include "engine/file_archive.h"
#include "platform/text/format.h"

namespace qm::trust {

namespace {
bool blank(const QString& s) { return s.trimmed().isEmpty(); }
} // namespace

QString BulkAccount::bothNames() const
{
    // A holding account has only a short name, so both names and the main name are that same short
    // name.
    return holding ? shortName : vendorName + QStringLiteral(" / ") + purchaserName;
}

QString BulkAccount::mainName() const { return holding ? shortName : vendorName; }

BulkAccount lookUpBulkAccount(db::Transaction& tx, const QString& typed)
{
    BulkAccount a;
    a.holding = text::isHoldingAccount(typed);
    a.number = text::accountNumber(typed);
    // The typed text decides the table. A number without the leading "H" is always read from
    // TFILE, even if a holding account of that number exists.
    const QList<QVariantList> rows =
        a.holding ? db::queryRows(tx, QStringLiteral("SELECT SHORTNAME FROM HLDACC WHERE ACCOUNTNUMBER = ?"), {a.number})
                  : db::queryRows(tx,
                                  QStringLiteral("SELECT MAINVLASTNAME, MAINPLASTNAME, FILEPREFIX, STATUS FROM TFILE "
                                                 "WHERE FILENUMBER = ?"),
                                  {a.number});
    // A missing row still returns the normalised number and the holding flag, so the caller can
    // word its refusal.
    if (rows.isEmpty())
        return a;
    a.found = true;
    if (a.holding) {
        a.shortName = rows.first().value(0).toString();
    } else {
        a.vendorName = rows.first().value(0).toString();
        a.purchaserName = rows.first().value(1).toString();
        a.filePrefix = rows.first().value(2).toString();
        // STATUS is trimmed before the comparison, so padding in the column does not hide an
        // archived file.
        a.archived = rows.first().value(3).toString().trimmed() == kArchivedStatus;
    }
    return a;
}

QString bulkAccountRefusal(const BulkAccount& a, const MissingAccountTexts& missing, const QString& typed)
{
    // A missing account is reported before the archive test, and an archived file is the only
    // found account that is refused.
    if (!a.found)
        return missing.textFor(typed);
    return a.archived ? archivedFileText(a.number) : QString();
}

QString MissingAccountTexts::textFor(const QString& typed) const
{
    // The text is chosen from the typed number, not from a lookup. Templates without "%1" come
    // back unchanged, as in the Enter texts.
    QString t = text::isHoldingAccount(typed) ? holding : file;
    return t.replace(QStringLiteral("%1"), typed.trimmed());
}

MissingAccountTexts MissingAccountTexts::receiptsEnter()
{
    return {QStringLiteral("Holding Account does not exist!, please select a valid Holding Account"),
            QStringLiteral("File: %1 does not exist!, please select a valid File Number")};
}

MissingAccountTexts MissingAccountTexts::paymentsEnter()
{
    return {QStringLiteral("Holding Account does not exist!, please select a valid Holding Account"),
            QStringLiteral("File does not exist!, please select a valid file number")};
}

MissingAccountTexts MissingAccountTexts::receiptsSave()
{
    return {QStringLiteral("Holding Account: %1 does not exist!, please select a valid Holding Account"),
            QStringLiteral("File: %1 does not exist!, please select a valid File Number")};
}

MissingAccountTexts MissingAccountTexts::paymentsSave()
{
    return {QStringLiteral("Holding Account: %1 does not exist!, please select a valid Holding Account"),
            QStringLiteral("File: %1 does not exist!, please select a valid file number")};
}

QString bulkNumberMissingText() { return QStringLiteral("You must enter a valid File Number !"); }
QString bulkPaymentNumberMissingText() { return QStringLiteral("Please enter a File Number !"); }
QString bulkPaymentTypeMissingText() { return QStringLiteral("Please select a Payment Type"); }

QString bulkReceiptRefusal(const ReceiptEntry& e)
{
    // With no type there is nothing to check bank fields against, so receiptRefusal supplies the
    // message for the missing type.
    if (blank(e.type))
        return receiptRefusal(e);
    // Only a "Cheque" receipt has its bank code, bank and branch checked; other types go straight
    // to the party checks.
    if (e.type.trimmed() == QLatin1String("Cheque")) {
        if (const QString bank = receiptBankRefusal(e); !bank.isEmpty())
            return bank;
    }
    if (const QString party = receiptPartyRefusal(e); !party.isEmpty())
        return party;
    return e.amount.wholeCents ? QString() : amountNotWholeCentsText();
}

QString bulkReceiptQuestion(const QString& amountShown, const QString& number)
{
    // For example, amountShown " 100.00 " and number "123 " give "Receipt 100.00 For: 123 ,
    // continue?".
    return QStringLiteral("Receipt ") + amountShown.trimmed() + QStringLiteral(" For: ") + number.trimmed() +
           QStringLiteral(" , continue?");
}

QString bulkPaymentRefusal(const QString& payee, const QString& description, const QString& accountRefusal,
                           const QString& type, EnteredAmount amount)
{
    // A blank payee or description is reported through paymentRefusal before the account is
    // considered. Only when both are filled does the account's refusal come ahead of
    // paymentRefusal's remaining checks on type and amount.
    if (blank(payee) || blank(description))
        return paymentRefusal(type, payee, description, amount);
    if (!accountRefusal.isEmpty())
        return accountRefusal;
    return paymentRefusal(type, payee, description, amount);
}

PostingTexts BulkPaymentPosting::textsFor(bool cheque)
{
    // Only the first text depends on the kind of payment: a cheque gets the try-again message, any
    // other payment the failure text. The Failed kind, the failure text and the success message
    // are shared.
    const QString failed = QStringLiteral("This Payment failed to post, no files have been updated!");
    return {cheque ? QStringLiteral("Unable to process cheques, try again in a few seconds") : failed,
            Decision::Kind::Failed, failed, QStringLiteral("This Payment has been posted successfully!")};
}

} // namespace qm::trust
