/*
 * Fills a receipt posting from the entry form and writes it inside a posting transaction. take()
 * copies the entered fields. write() then takes the next receipt number, inserts the RECEIPT row
 * and posts the matching ledger row through the context, leaving receiptNo and seqNo for the
 * caller.
 */
#include "engine/receipt_posting.h"

namespace qm::trust {

PostingTexts ReceiptPosting::texts()
{
    return {QStringLiteral("Unable to post receipt, try again in a few seconds!"), Decision::Kind::Refused,
            QStringLiteral("This receipt failed to post, no files have been updated!"),
            QStringLiteral("This receipt has been posted successfully!")};
}

void ReceiptPosting::take(const ReceiptEntry& e)
{
    type = e.type;
    bsb = e.bsb;
    payer = e.payer;
    drawer = e.drawer;
    purpose = e.purpose;
    bankName = e.bankName;
    branchName = e.branchName;
    // Only the money value of the entered amount is kept.
    amount = e.amount.money;
}

void ReceiptPosting::write(PostingContext& ctx)
{
    // The counter is taken first so that one number goes on the RECEIPT row, into the context's
    // name and into the ledger reference.
    receiptNo = QString::number(ctx.takeCounter(Counter::Receipt));
    ctx.nameAs(QStringLiteral("receipt ") + receiptNo);
    const QString f = QStringLiteral("F");
    // The date is stored at midnight and VORP is blank. BANKED is "T" only for EFT and null
    // otherwise. CLEAR, CLEAREDATBANK, ACCEPT, REXTERNAL and EXTERNALORIGIN all start as "F", and
    // DEPOSITSLIPNO is CONTROL's current value.
    db::exec(ctx.tx(),
             QStringLiteral("INSERT INTO RECEIPT (RDATETIME, RECEIPTNO, FILENUMBER, VORP, BSB, PAIDBY, DRAWER, "
                            "PARTICULARS, BANKNAME, BRANCHNAME, RTYPE, AMOUNT, BANKED, CLEAR, CLEAREDATBANK, ACCEPT, "
                            "REXTERNAL, EXTERNALORIGIN, DEPOSITSLIPNO) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {QDateTime(postedAt.date(), QTime(0, 0)), receiptNo, fileNumber, QStringLiteral(""), bsb, payer, drawer,
              purpose, bankName, branchName, type, amount.toVariant(),
              type == QLatin1String("EFT") ? QVariant(QStringLiteral("T")) : QVariant(), f, f, f, f, f,
              ctx.control().value(QStringLiteral("DEPOSITSLIPNUMBER"))});
    // sideOf chooses debit or credit from the amount, and the ledger key is the receipt type
    // followed by the number.
    const SidedAmount side = sideOf(kReceiptType, amount);
    seqNo = ctx.postLedger({fileNumber, user, QStringLiteral(""), receiptNo, payer, purpose, kReceiptType, side.amount,
                            side.drCr, postedAt},
                           kReceiptType + receiptNo);
}

} // namespace qm::trust
