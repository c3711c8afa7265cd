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

} // namespace qm::test
