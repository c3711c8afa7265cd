#include "engine/payment_posting.h"

#include "platform/text/format.h"

namespace qm::trust {

bool PaymentPosting::isCheque() const { return type.trimmed() == QLatin1String("Cheque"); }

PostingTexts PaymentPosting::texts()
{
    return {QStringLiteral("Unable to post cheque, try again in a few seconds!"), Decision::Kind::Refused,
            QStringLiteral("This payment failed to post, no files have been updated!"),
            QStringLiteral("This payment has been posted successfully!")};
}

void PaymentPosting::write(PostingContext& ctx)
{
    if (isCheque()) {
        bool ok = false;
        const int n = number.trimmed().toInt(&ok);
        if (!ok)
            throw db::DbError(QStringLiteral("The cheque number %1 is not a whole number").arg(number));
        ctx.setCounter(Counter::Cheque, n);
        ref = text::Format(QStringLiteral("%6.6d"), {n});
    } else {
        ref = number.trimmed();
    }
    const QString f = QStringLiteral("F");
    db::exec(ctx.tx(),
             QStringLiteral("INSERT INTO CHEQUE (DATETIME, FILENUMBER, REF, VORP, PAYEE, DESCRIPTION, CTYPE, CLEAR, "
                            "CLEAREDATBANK, CANCEL, CANCELLED, ACCEPT, CEXTERNAL, EXTERNALORIGIN, AMOUNT) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {postedAt, fileNumber, ref, QStringLiteral(""), payee, description, type, f, f, f, f, f, f, f,
              amount.toVariant()});
    const SidedAmount side = sideOf(kPaymentType, amount);
    seqNo = ctx.postLedger({fileNumber, user, QStringLiteral(""), ref, payee, description, kPaymentType, side.amount,
                            side.drCr, postedAt},
                           kPaymentType + ref);
}

} // namespace qm::trust
