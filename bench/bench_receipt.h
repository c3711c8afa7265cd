#pragma once
// The receipt the benchmarks post: cash, to `file`, dated now.
#include "engine/receipt_posting.h"

#include <QDateTime>

namespace qm::bench {

inline void writeReceipt(trust::PostingContext& c, const QString& file, Money amount)
{
    trust::ReceiptPosting r;
    r.fileNumber = file;
    r.user = QStringLiteral("Bench");
    r.postedAt = QDateTime::currentDateTime();
    r.type = QStringLiteral("Cash");
    r.payer = QStringLiteral("Payer");
    r.purpose = QStringLiteral("Purpose");
    r.amount = amount;
    r.write(c);
}

} // namespace qm::bench
