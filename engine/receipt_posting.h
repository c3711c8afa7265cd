#pragma once
// A receipt into the trust account: one RECEIPT row, one LEDGER row and its
// TXREF row, under the receipt counter. The body of a PostingTransaction.
#include "engine/posting_transaction.h"
#include "engine/trust_entry_checks.h"

namespace qm::trust {

struct ReceiptPosting {
    // What the user entered (texts as typed).
    QString fileNumber;      // the file's number as stored (10 characters)
    QString user;            // the logged-on user
    QDateTime postedAt;      // receipt date and time; RECEIPT keeps the date alone
    QString type;            // "Cheque", "Cash", "EFT", "Credit Card" or as typed
    QString bsb;
    QString payer;           // "Received from"
    QString drawer;
    QString purpose;
    QString bankName;
    QString branchName;
    Money amount;            // whole cents; zero and negative amounts are receipts too

    // The fields as the user entered them, amount included.
    void take(const ReceiptEntry& e);

    // Filled by write().
    QString receiptNo;
    int seqNo = 0;

    // The file window's messages and lock timing for a receipt.
    static PostingTexts texts();
    static constexpr int kLockAttempts = 3;
    static constexpr int kLockWaitMs = 500;
    // The counter and the LEDGER rows taken with the CONTROL lock.
    static constexpr Counter kCounter = Counter::Receipt;
    static constexpr int kLedgerRows = 1;

    // Takes LASTRECEIPTNO, appends the RECEIPT row, then the LEDGER row
    // ("MR": a credit, or a debit of a negative amount) and its TXREF row.
    void write(PostingContext& ctx);
};

} // namespace qm::trust
