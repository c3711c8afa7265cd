#pragma once
// Receipts and payments as a test enters them: fixed texts, entered by the
// Administrator, on the given file at the given moment.
#include "engine/payment_posting.h"
#include "engine/receipt_posting.h"

namespace qm::test {

trust::ReceiptPosting sampleReceipt(const QString& fileNumber, const QDateTime& at, double amount);
trust::PaymentPosting samplePayment(const QString& fileNumber, const QDateTime& at, double amount,
                                    const QString& type, const QString& number);

// One committed LEDGER row on the account: a receipt for a positive amount,
// a payment for a negative one.
void postMovement(const db::ConnectionPtr& conn, const QString& account, const QDateTime& at, double amount);

} // namespace qm::test
