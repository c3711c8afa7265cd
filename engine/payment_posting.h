#pragma once
// A payment out of the trust account: one CHEQUE row, one LEDGER row and its
// TXREF row. A "Cheque" sets LASTCHEQUENUMBER to the number the user
// confirmed; other types take no counter (the user typed their number) but
// still post under the CONTROL lock. The body of a PostingTransaction.
#include "engine/posting_transaction.h"

namespace qm::trust {

struct PaymentPosting {
    QString fileNumber;      // the file's number as stored
    QString user;
    QDateTime postedAt;      // payment date and time
    QString type;            // "Cheque", "Cash", "EFT", "Credit Card" or as typed
    QString number;          // the number accepted in the number dialog
    QString payee;
    QString description;
    Money amount;            // whole cents, above zero in the windows
    // How a cheque's REF is stored: the file window's "%6.6d", or the number
    // as the user confirmed it (the bulk payments window).
    enum class ChequeRef { SixDigits, AsConfirmed };
    ChequeRef chequeRef = ChequeRef::SixDigits;

    // Filled by write().
    QString ref;
    int seqNo = 0;

    bool isCheque() const;
    // The number a cheque sets LASTCHEQUENUMBER to; nothing for other types
    // (or a number that is not whole, which write() refuses).
    std::optional<int> chequeNumber() const;

    // The file window's messages and lock timing for a payment (no wait
    // between the attempts).
    static PostingTexts texts();
    static constexpr int kLockAttempts = 3;
    static constexpr int kLockWaitMs = 0;
    // The LEDGER row taken with the CONTROL lock (a cheque's number is the
    // one the user confirmed, set in the body).
    static constexpr int kLedgerRows = 1;

    // For a cheque: LASTCHEQUENUMBER := the number (which must be a whole
    // number no payment has taken in any form since it was asked, else the
    // posting fails) and REF is it in the form `chequeRef` says; otherwise REF
    // is the number trimmed. Appends the CHEQUE row, the LEDGER row ("MC": a
    // debit) and its TXREF row.
    void write(PostingContext& ctx);
};

} // namespace qm::trust
