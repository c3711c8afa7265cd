#pragma once
// A journal between two ledger accounts: two GENJNL rows, a LEDGER debit on
// the account the money comes from and a credit on the one it goes to, both
// with the same journal number and the same TXREF reference. The body of a
// PostingTransaction.
#include "engine/posting_transaction.h"

namespace qm::trust {

struct JournalPosting {
    // Whose journal it is: the file window's journal page, or the bulk
    // journals window, which names the other account in GENJNL.BFILENUMBER,
    // ends each PAYEE with " (Holding Account)" and has its own messages.
    enum class Form { FilePage, Bulk };

    Form form = Form::FilePage;
    QString fromAccount;     // as typed or picked: a file number or a holding account ("H...")
    QString toAccount;
    QString user;
    QDateTime postedAt;
    QString description;
    Money amount;            // whole cents, above zero in the windows

    // Filled by write().
    QString journalNo;       // the number as decimal text; GENJNL.JOURNALNO is "MJ" followed by it
    int debitSeqNo = 0;
    int creditSeqNo = 0;

    // The window's messages and lock timing for a journal (the lock
    // failure is reported with the "failed to post" error).
    static PostingTexts texts(Form form = Form::FilePage);
    static constexpr int kLockAttempts = 3;
    static constexpr int kLockWaitMs = 500;
    // The counter and the LEDGER rows taken with the CONTROL lock.
    static constexpr Counter kCounter = Counter::Journal;
    static constexpr int kLedgerRows = 2;

    // Takes LASTJOURNALNO, appends the two GENJNL rows, then the debit and the
    // credit LEDGER rows with their TXREF rows. Accounts are stored as ledger
    // accounts (file numbers padded, holding accounts unpadded).
    void write(PostingContext& ctx);
};

} // namespace qm::trust
