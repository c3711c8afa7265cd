/*
 * Builds receipt and payment postings with fixed texts for the given file, moment and amount. It
 * also posts single ledger movements, each in its own committed snapshot transaction.
 */
#include "support/sample_postings.h"

namespace qm::test {

trust::ReceiptPosting sampleReceipt(const QString& fileNumber, const QDateTime& at, double amount)
{
    trust::ReceiptPosting r;
    r.fileNumber = fileNumber;
    r.user = "Administrator";
    r.postedAt = at;
    r.type = "Cash";
    r.payer = "Payer";
    r.purpose = "Purpose";
    r.amount = Money::fromDouble(amount);
    return r;
}

trust::PaymentPosting samplePayment(const QString& fileNumber, const QDateTime& at, double amount,
                                    const QString& type, const QString& number)
{
    trust::PaymentPosting p;
    p.fileNumber = fileNumber;
    p.user = "Administrator";
    p.postedAt = at;
    p.type = type;
    p.number = number;
    p.payee = "Payee";
    p.description = "Description";
    p.amount = Money::fromDouble(amount);
    return p;
}

void postMovement(const db::ConnectionPtr& conn, const QString& account, const QDateTime& at, double amount)
{
    db::Transaction t(conn, db::TxKind::Snapshot);
    // The sign chooses the kind: -25.00 posts a payment debit of 25.00, while 25.00 posts a
    // receipt credit of 25.00.
    const bool out = amount < 0;
    const Money size = Money::fromDouble(out ? -amount : amount);
    // The size is the amount without its sign; the direction lies only in the debit or credit
    // flag.
    trust::PostLedgerEntry(t, {account, "Administrator", "", "7", "Payee", "Details",
                               out ? trust::kPaymentType : trust::kReceiptType, size,
                               out ? trust::kDebit : trust::kCredit, at});
    t.commit();
}

} // namespace qm::test
