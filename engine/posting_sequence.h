#pragma once
// The steps of every posting, in the order a posting window takes them:
//
//   1. the locked-period rule on the posting date (before anything else);
//   2. the window's own field checks;
//   3. the window's confirmation (a No stops);
//   4. the overdraw rule on the money that leaves an account: refused, or
//      asked when the office allows overdrawing (a No stops);
//   5. here the window asks its own number, if it has one;
//   6. the posting transaction, which repeats 1 and 4 under the CONTROL
//      lock.
//
// The sequence shows nothing and asks nothing: each call returns a decision.
// The window shows a Refused or Failed text, asks an Ask and hands the answer
// to answer() before it calls the same step again. The window's texts (its
// refusal, its question, its posting messages) come in as data, so windows
// whose messages differ share the one sequence.
#include "engine/decision.h"
#include "engine/money.h"
#include "engine/posting_transaction.h"

#include <QDate>
#include <functional>
#include <optional>

namespace qm::trust {

// What a window hands to the sequence.
struct PostingSteps {
    QDate day;            // the posting date
    QString refusal;      // the first of the window's field checks that fails; empty: none
    QString question;     // the confirmation; empty: none is asked
    QString debitAccount; // the ledger account money leaves, as stored
    Money debit;          // what leaves it; nothing (or less) skips the overdraw rule
    PostingTexts texts;   // the posting transaction's messages
    int lockAttempts = 3; // attempts at the CONTROL lock and the wait after each failed one
    // The overdraw rule before the confirmation (steps 4 and 3 swapped), as
    // the bulk windows ask them.
    bool overdrawFirst = false;
    int lockWaitMs = 500;
    // The counter the posting takes and the LEDGER rows it writes, taken with
    // the CONTROL lock (PostingTransaction::reserve); nothing: taken one by one.
    std::optional<Counter> counter;
    int ledgerRows = 0;

    // The posting's own messages and lock timing (ReceiptPosting, PaymentPosting, JournalPosting).
    template <typename Posting>
    static PostingSteps of(const QDate& day)
    {
        PostingSteps s;
        s.day = day;
        s.texts = Posting::texts();
        s.lockAttempts = Posting::kLockAttempts;
        s.lockWaitMs = Posting::kLockWaitMs;
        if constexpr (requires { Posting::kLedgerRows; })
            s.ledgerRows = Posting::kLedgerRows;
        if constexpr (requires { Posting::kCounter; })
            s.counter = Posting::kCounter;
        return s;
    }
};

class PostingSequence {
public:
    enum class Step {
        LockedPeriod,
        Fields,
        Confirmation, // asks the window's question
        Overdraw,     // asks the overdraw question
        Ready,        // the window may ask its number, then post()
        Posting,      // asks the overdraw question again, under the lock
        Finished
    };

    explicit PostingSequence(PostingSteps steps);

    // Steps 1 to 4 on CONTROL and the balances as `read` sees them. Returns
    // Refused (stop: a warning, or nothing to show after a No), Ask (the
    // confirmation or the overdraw question: answer() and call again) or Done
    // (ready: the window's number, then post()).
    Decision check(db::Transaction& read);

    // The posting transaction in `tx` with `body` under the lock. Returns Done
    // with the information text, Refused (the lock could not be had, or a rule
    // refused under the lock), Failed (rolled back) or Ask (a deeper
    // overdraft that the office allows: answer() and call again). `busy` is
    // told when the posting works (the hourglass); `wait` replaces the pause
    // between attempts at the lock.
    Decision post(db::Transaction& tx, const std::function<void(PostingContext&)>& body,
                  std::function<void(bool)> busy = {}, std::function<void(int)> wait = {});

    // The value the body will set a counter to (the cheque number the user
    // confirmed), taken with the CONTROL lock; call it before post().
    void setsCounter(Counter c, int value) { m_setsCounter = std::pair{c, value}; }

    // Yes or No to the question of the last Ask; a No finishes the sequence.
    void answer(bool yes);

    // Where the sequence stands; while it asks, the step of the question.
    Step step() const { return m_step; }
    // How the posting transaction ended; none while it has not run.
    std::optional<PostingOutcome> outcome() const { return m_outcome; }
    // The database error of a failed posting, for a log (the user sees the window's text).
    QString failure() const { return m_transaction ? m_transaction->failure() : QString(); }
    // How long the last post() held the CONTROL lock (nanoseconds).
    qint64 lockHeldNs() const { return m_transaction ? m_transaction->lockHeldNs() : 0; }

private:
    Decision stop(Decision d);
    Step afterFields() const { return m_steps.overdrawFirst ? Step::Overdraw : Step::Confirmation; }
    Step afterConfirmation() const { return m_steps.overdrawFirst ? Step::Ready : Step::Overdraw; }
    Step afterOverdraw() const { return m_steps.overdrawFirst ? Step::Confirmation : Step::Ready; }

    PostingSteps m_steps;
    Step m_step = Step::LockedPeriod;
    bool m_confirmed = false;
    Money m_askedShortfall;
    OverdrawDecision m_decided;
    // The debited account's balance as the overdraw rule saw it, confirmed
    // under the lock rather than summed again.
    std::optional<BalanceNote> m_noted;
    std::optional<std::pair<Counter, int>> m_setsCounter;
    std::optional<PostingTransaction> m_transaction;
    std::optional<PostingOutcome> m_outcome;
};

} // namespace qm::trust
