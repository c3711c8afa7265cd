#pragma once
// A journal entered in the bulk journals window, checked in that window's
// order before it is posted:
//
//   1. the locked-period rule on the journal date;
//   2. a description;
//   3. the overdraw rule on the From account (asked when the office allows
//      overdrawing), before the accounts are even looked up;
//   4. both accounts chosen; each looked up (a missing one is cleared);
//   5. an amount above zero;
//   6. the window's confirmation, then the overdraw rule again, then the
//      posting with both rules repeated under the CONTROL lock (the shared
//      PostingSequence).
//
// Both overdraw tests take the account's lowest balance from the end of the
// journal date onward, so a journal cannot overdraw a later balance.
// Nothing is shown here: each call returns a decision, as PostingSequence does.
#include "engine/journal_posting.h"
#include "engine/ledger_accounts.h"
#include "engine/posting_sequence.h"
#include "engine/trust_entry_checks.h"

#include <optional>

namespace qm::trust {

// The bulk journals window's fields as typed.
struct BulkJournalEntry {
    QDateTime at;          // journal date and time
    QString fromAccount;   // as picked (trimmed number)
    QString toAccount;
    QString description;
    EnteredAmount amount;
    QString amountShown;   // the amount as its field displays it
    QString user;
};

class BulkJournal {
public:
    explicit BulkJournal(BulkJournalEntry entry);

    // The checks on what `read` sees. Refused: show the warning (if any) and
    // stop; Ask: ask (isConfirmation() tells which kind), answer(), call again;
    // Done: post().
    Decision check(db::Transaction& read);
    void answer(bool yes);
    // True when the pending question is the journal's confirmation (else an overdraw warning).
    bool isConfirmation() const;

    // Posts in `tx` under the CONTROL lock (see PostingSequence::post).
    Decision post(db::Transaction& tx, std::function<void(bool)> busy = {}, std::function<void(int)> wait = {});
    std::optional<PostingOutcome> outcome() const { return m_sequence ? m_sequence->outcome() : std::nullopt; }

    // What the checks found on the way, for the window's labels: the name of
    // each account found, and which field a missing account empties.
    std::optional<QString> fromName, toName;
    bool clearFrom = false, clearTo = false;
    // The journal as posted (its number and sequence numbers).
    const JournalPosting& posting() const { return m_posting; }

private:
    enum class Step { LockedPeriod, Description, FirstOverdraw, Accounts, Amount, Sequence, Finished };
    Decision stop(Decision d);

    BulkJournalEntry m_entry;
    QString m_from, m_to; // as stored
    Step m_step = Step::LockedPeriod;
    bool m_overdrawAsked = false;
    std::optional<PostingSequence> m_sequence;
    JournalPosting m_posting;
};

} // namespace qm::trust
