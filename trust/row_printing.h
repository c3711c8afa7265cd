#pragma once
// "Print Receipt" and "Print Payment" of the posting windows: the receipt or
// cheque of a stored row on the office's layout and printer, with the
// refusals and the reprint question through the Prompter.
#include <QString>
#include <QVariantMap>

namespace qm::trust {

// The receipt of the RECEIPT `row` (empty: none current).
void printReceiptRow(const QVariantMap& row, const QString& filePrefix, const QString& reference);
// The cheque of the CHEQUE `row`: DATEPRINTED is stamped (and committed)
// before the cheque goes to the printer and taken back when the print does
// not go out. True when it was printed.
bool printPaymentRow(const QVariantMap& row, const QString& filePrefix, const QString& reference);

// Set to "1", the program ends between the stamp and the print, as a kill
// there would end it (the tests' seam).
inline constexpr const char* kStopAfterChequeStampVariable = "QUILLMAR_STOP_AFTER_CHEQUE_STAMP";

} // namespace qm::trust
