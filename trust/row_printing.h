#pragma once
// "Print Receipt" and "Print Payment" of the posting windows: the receipt or
// cheque of a stored row on the office's layout and printer, with the
// refusals and the reprint question through the Prompter.
#include <QString>
#include <QVariantMap>

namespace qm::trust {

// The receipt of the RECEIPT `row` (empty: none current).
void printReceiptRow(const QVariantMap& row, const QString& filePrefix, const QString& reference);
// The cheque of the CHEQUE `row`; true when it was printed and DATEPRINTED stamped.
bool printPaymentRow(const QVariantMap& row, const QString& filePrefix, const QString& reference);

} // namespace qm::trust
