/*
 * Writes one payment inside a PostingTransaction. write() checks a cheque's number again under the
 * lock, sets the cheque counter and fixes REF, then appends the CHEQUE row and the ledger row with
 * its TXREF key, leaving ref and seqNo for the caller.
 */
#include "engine/payment_posting.h"

#include "engine/payment_number.h"
#include "platform/text/format.h"

namespace qm::trust {

// Trimmed, so " Cheque" counts; any other type is posted under its number as typed.
bool PaymentPosting::isCheque() const { return type.trimmed() == QLatin1String("Cheque"); }

std::optional<int> PaymentPosting::chequeNumber() const
{
    return isCheque() ? chequeNumberOf(number) : std::nullopt;
}

PostingTexts PaymentPosting::texts()
{
    // The first text, answered as Refused, is the one that asks the user to try again in a few
    // seconds.
    return {QStringLiteral("Unable to post cheque, try again in a few seconds!"), Decision::Kind::Refused,
            QStringLiteral("This payment failed to post, no files have been updated!"),
            QStringLiteral("This payment has been posted successfully!")};
}

void PaymentPosting::write(PostingContext& ctx)
{
    if (isCheque()) {
        const std::optional<int> n = chequeNumber();
        if (!n)
            throw db::DbError(QStringLiteral("The cheque number %1 is not a whole number").arg(number));
        // Another workstation may have saved the same cheque in another form
        // since the number was asked: the unique REF would not see "7" and "000007".
        if (chequeNumberExists(ctx.tx(), *n))
            throw db::DbError(QStringLiteral("The cheque number %1 has been taken").arg(number));
        // Only cheques set a counter; other types post under the lock without one.
        ctx.setCounter(Counter::Cheque, *n);
        // A confirmed "7" is stored as "000007" with SixDigits and as "7" with AsConfirmed.
        ref = chequeRef == ChequeRef::SixDigits ? text::Format(QStringLiteral("%6.6d"), {*n}) : number.trimmed();
    } else {
        ref = number.trimmed();
    }
    ctx.nameAs(QStringLiteral("payment ") + ref);
    const QString f = QStringLiteral("F");
    // Every flag column starts as "F" and VORP is left empty.
    db::exec(ctx.tx(),
             QStringLiteral("INSERT INTO CHEQUE (DATETIME, FILENUMBER, REF, VORP, PAYEE, DESCRIPTION, CTYPE, CLEAR, "
                            "CLEAREDATBANK, CANCEL, CANCELLED, ACCEPT, CEXTERNAL, EXTERNALORIGIN, AMOUNT) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {postedAt, fileNumber, ref, QStringLiteral(""), payee, description, type, f, f, f, f, f, f, f,
              amount.toVariant()});
    const SidedAmount side = sideOf(kPaymentType, amount);
    // seqNo is the number postLedger returns for the ledger row; its TXREF key is the payment type
    // followed by REF.
    seqNo = ctx.postLedger({fileNumber, user, QStringLiteral(""), ref, payee, description, kPaymentType, side.amount,
                            side.drCr, postedAt},
                           kPaymentType + ref);
}

} // namespace qm::trust
