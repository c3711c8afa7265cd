#pragma once
// The posting transaction shared by every posting window.
//
//   1. end whatever the transaction holds (commit), and note the balances
//      the overdraw rule rests on (unless the rule's check noted them);
//   2. lock the CONTROL row with one UPDATE ... RETURNING that also takes
//      the counter and sequence numbers the posting reserved: up to N
//      attempts, each a fresh NO WAIT transaction, with a wait after each
//      failed attempt; after the last one, roll back: the window's lock text;
//   3. under the lock, apply the locked-period and overdraw rules again on
//      the CONTROL row and balances as they are now (a noted balance is only
//      confirmed, so the time under the lock does not grow with an
//      account's history);
//   4. run the window's body: take counters, append the document rows, the
//      LEDGER rows and their TXREF rows (through PostingContext);
//   5. commit: the window's information message.
// Any error in 1-5 rolls everything back: the window's "failed to post"
// text; the database is as it was before. Only a commit whose answer was
// lost (the connection went while the server had it) may have gone in or
// not: it is never reported as failed; the server's number of the
// posting's transaction, which it writes into the posting's first LEDGER
// row, tells once connected again which it was (platform/db/lost_commits.h).
// It shows nothing itself: each run ends with a decision (decision()) that
// the window shows, and an overdraft the office allows comes back as a
// question the window asks before it runs the posting again.
#include "engine/decision.h"
#include "engine/ext_trust_account_functions.h"
#include "engine/money.h"
#include "platform/db/lost_commits.h"

#include <QElapsedTimer>
#include <QSet>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qm::trust {

// The document counters of CONTROL.
enum class Counter {
    Receipt, // LASTRECEIPTNO
    Cheque,  // LASTCHEQUENUMBER
    Journal,     // LASTJOURNALNO
    InterestRun, // INTERESTPOST
    FeeRun       // FEEPOST
};
QString counterColumn(Counter c);

// A window's messages for its posting.
struct PostingTexts {
    QString lockFailed;                         // after the last failed attempt at the CONTROL lock
    Decision::Kind lockFailedKind = Decision::Kind::Refused; // a warning, or an error (Failed)
    QString failed;                             // error when anything fails ("... no files have been updated!")
    QString posted;                             // information after the commit; empty: none
};

// The texts for a posting whose commit lost its answer; `name` is the
// posting as the user knows it ("receipt 377"): what the window shows at
// once, and what is told once connected again.
QString unknownOutcomeText(const QString& name);
db::LostCommit lostPostingTold(const QString& name);

enum class PostingOutcome {
    Posted,          // committed
    LockUnavailable, // CONTROL stayed locked by another workstation; nothing written
    Refused,         // a rule refused the posting under the lock (or the user said No); nothing written
    Failed,          // an error rolled everything back; nothing written
    Asked,           // the overdraft under the lock needs a Yes (decision() holds the question);
                     // nothing written, the lock is released
    Unknown          // the commit's answer was lost: posted or not, told once connected again
};

// What the body of a posting works with; valid only while the body runs,
// under the CONTROL lock.
class PostingContext {
public:
    db::Transaction& tx() { return m_tx; }
    // The CONTROL row as read under the lock, with what this posting changed.
    const QVariantMap& control() const { return m_control; }

    // Counter := its old value + 1 (NULL counts 0) and EASYSETUPCOMPLETE := 2;
    // returns the new value (taken already by the lock's statement when the
    // posting reserved it).
    int takeCounter(Counter c);
    // Counter := value (the cheque number the user confirmed) and EASYSETUPCOMPLETE := 2.
    void setCounter(Counter c, int value);
    // PostLedgerEntry, then AddTrustXref(lref, SEQNO) when the SEQNO is above zero.
    // A file that is archived now takes nothing: PostingRefusal.
    int postLedger(const LedgerEntry& entry, const QString& lref);
    // PostingRefusal when any of `accounts` (as stored) is a file that is
    // archived now: for bodies that write their LEDGER rows themselves, or
    // that check all their files in one statement before postLedger (which
    // then reads none of them again).
    void refuseArchived(const QStringList& accounts);
    // `count` consecutive sequence numbers for rows the body writes itself:
    // the first of them. Taken from those the lock's statement reserved,
    // else by one statement; each is counted as written (seqNos()).
    int takeSeqNos(int count);
    // SEQNOs of the LEDGER rows written so far, in order.
    const std::vector<int>& seqNos() const { return m_seqNos; }
    // The posting as the user knows it, for the message after a lost
    // connection ("Receipt 377"); without it: "This posting".
    void nameAs(const QString& name) { m_name = name; }
    const QString& name() const { return m_name; }
    // The row that tells whether the posting went in when it writes no
    // LEDGER row (which otherwise tells): a row of `table` created by the
    // posting, whose `keyColumn` is `key` (names from code).
    void identifyBy(const QString& table, const QString& keyColumn, const QVariant& key)
    {
        m_identityRow = {table, keyColumn, key};
    }
    // The ledger as it stood when the lock was taken, before this posting
    // wrote anything: rows above its SEQNO were posted after any mark read
    // before the lock with a lower one.
    const LedgerMark& ledgerMark();

private:
    friend class PostingTransaction;
    PostingContext(db::Transaction& tx, QVariantMap control, LedgerMark mark, bool markRead)
        : m_tx(tx), m_control(std::move(control)), m_mark(mark), m_markRead(markRead)
    {
    }
    // Puts CONTROL back where this posting leaves it when the lock's statement
    // took more than the body used: an unused counter or sequence numbers.
    void settleReservation();
    db::Transaction& m_tx;
    QVariantMap m_control;
    LedgerMark m_mark;
    bool m_markRead = false;
    std::vector<int> m_seqNos;
    QSet<QString> m_notArchived; // files refuseArchived found not archived, as given
    QString m_name;
    struct IdentityRow {
        QString table, keyColumn;
        QVariant key;
    };
    std::optional<IdentityRow> m_identityRow;
    // Taken by the lock's statement, not yet handed out.
    std::optional<Counter> m_reservedCounter;
    std::optional<int> m_reservedValue;
    QVariant m_counterBefore;
    int m_nextSeqNo = 0;
    int m_reservedSeqNos = 0;
};

// The refusal of money into a file whose status is "Archived": its rows live
// in the archive database, and a row written here would keep it from ever
// coming back. `fileNumber` as stored or typed.
QString archivedFileText(const QString& fileNumber);

// Thrown by a body when a rule checked under the lock refuses the posting:
// everything is rolled back and the window's "failed to post" text is
// shown with `reason` on the line after it.
struct PostingRefusal : std::runtime_error {
    explicit PostingRefusal(const QString& why) : std::runtime_error(why.toStdString()), reason(why) {}
    QString reason;
};

class PostingTransaction {
public:
    // `tx` is the posting transaction (a snapshot); it is ended and restarted here.
    PostingTransaction(db::Transaction& tx, PostingTexts texts);

    // Attempts at the CONTROL lock and the wait after each failed one (default 3 and 500 ms).
    PostingTransaction& lockAttempts(int attempts, int waitMs);
    // How to wait (default: the Sleeper seam).
    PostingTransaction& waitWith(std::function<void(int)> wait);
    // Called with true when the posting starts to work and false when it
    // stops, before its decision is shown (a window shows the hourglass
    // cursor with it).
    PostingTransaction& busyWith(std::function<void(bool)> busy);

    // Repeat the locked-period rule under the lock for this posting date.
    PostingTransaction& lockedPeriodOn(const QDate& postingDate);
    // Repeat the overdraw rule under the lock: `amount` leaves `account`, whose
    // lowest balance from the end of `balanceDay` onward must cover it (without
    // a day, its current balance).
    // `decided` is the answer of the rule before the posting: an overdraft the
    // user already accepted passes again when it has not grown; a new or deeper
    // one is refused, or asked (Asked) when the office allows overdrawing.
    PostingTransaction& coverFrom(const QString& account, std::optional<QDate> balanceDay, Money amount,
                                  OverdrawDecision decided = {});
    // The same with the balance noted before (NoteBalance, for example by the
    // rule's check before the posting): under the lock it is only confirmed,
    // and computed again only when the account has changed since.
    PostingTransaction& coverFrom(const BalanceNote& noted, Money amount, OverdrawDecision decided = {});
    // The counter the body takes (takeCounter) and the number of LEDGER rows it
    // writes: both are taken by the statement that locks CONTROL. Whatever
    // the body leaves unused is put back before the commit.
    PostingTransaction& reserve(std::optional<Counter> counter, int ledgerRows);
    // The same for a counter the body sets to a value known before the
    // posting (the cheque number the user confirmed; setCounter).
    PostingTransaction& reserveValue(Counter counter, int value, int ledgerRows);
    // The Yes to the question of an Asked run: the overdraft asked about
    // passes when the posting runs again, unless it has grown since.
    void acceptOverdraw();

    // Runs the posting with `body` under the lock.
    PostingOutcome run(const std::function<void(PostingContext&)>& body);
    // What the last run() leaves for the window to show: Done with the
    // information text (empty: none), Refused or Failed with the warning or
    // error, or Ask with the overdraw question.
    const Decision& decision() const { return m_decision; }

    // After run(): the database error of a failed posting (for a log; the
    // user sees the window's text), the SEQNOs written and the CONTROL row as
    // committed.
    QString failure() const { return m_failure; }
    const std::vector<int>& seqNos() const { return m_seqNos; }
    const QVariantMap& control() const { return m_control; }
    // How long the last run() held the CONTROL lock, from the statement that
    // took it to the end of the commit or rollback (nanoseconds; 0 when it
    // never had it).
    qint64 lockHeldNs() const { return m_lockHeldNs; }

private:
    struct Cover {
        QString account;
        std::optional<QDate> day;
        Money amount;
        Money acceptedShortfall;
        Money askedShortfall;
        std::optional<BalanceNote> note;
    };
    // Locks CONTROL with one UPDATE ... RETURNING that also takes the
    // reserved counter and sequence numbers; the columns the posting uses,
    // as they were before it. Nothing when every attempt met the lock.
    std::optional<QVariantMap> lockControl();
    PostingOutcome fail(const QString& why);
    // The commit's answer was lost: notes the posting for the look-up once
    // connected again.
    PostingOutcome lost(const QString& why, const PostingContext& ctx);
    void lockReleased();
    PostingOutcome stop(PostingOutcome outcome, Decision decision);
    void setBusy(bool on);

    db::Transaction& m_tx;
    PostingTexts m_texts;
    int m_attempts = 3;
    int m_waitMs = 500;
    std::function<void(int)> m_wait;
    std::function<void(bool)> m_busy;
    std::optional<QDate> m_postingDate;
    std::vector<Cover> m_covers;
    QString m_failure;
    Decision m_decision;
    std::vector<int> m_seqNos;
    QVariantMap m_control;
    std::optional<Counter> m_reserveCounter;
    std::optional<int> m_reserveValue; // set to it rather than raised by one
    int m_reserveRows = 0;
    qint64 m_lockHeldNs = 0;
    QElapsedTimer m_held;
    db::TransactionIdentity m_identity; // the server's numbers of the attempt that took the lock
};

} // namespace qm::trust
