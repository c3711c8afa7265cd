#pragma once
// The "AJ" journals of interest and fee runs: how a run writes one row of
// them, and how a reversal deletes them again (LEDGER and GENJNL rows; no
// counter-entries) unless that would leave an account below zero, since a
// credit of the run may have been paid out since.
#include "engine/decision.h"
#include "engine/fee_run.h"
#include "engine/posting_transaction.h"
#include "platform/db/firebird.h"

#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <variant>

namespace qm::trust {

// The legs of a run's journals, gathered before the posting and written
// under the CONTROL lock in a few statements. Each leg is a GENJNL row
// (JOURNALNO "AJ" + the journal's number) and its LEDGER row (REF the
// number, payee the run's name) with its TXREF row. A run has a few
// journals (the fee and each tax, or the interest), told apart by their
// place; their numbers are taken under the lock.
class RunJournalRows {
public:
    RunJournalRows(QString runName, QString user, QDateTime at);
    // Journal `journal` (its place, from 0) writes `details` on its rows.
    void setDetails(int journal, const QString& details);
    // A leg of journal `journal`; nothing for an amount of zero.
    void add(int journal, const QString& account, Money amount, JournalLeg leg);
    // The LEDGER rows the legs make.
    int rows() const { return static_cast<int>(m_legs.size()); }
    // Writes every leg in the order added, with its journal's number from
    // `journalNos` (by place) and sequence numbers taken at once from `ctx`:
    // one statement for many legs.
    void write(PostingContext& ctx, const std::vector<QString>& journalNos) const;

private:
    struct Leg {
        int journal;
        QString account;
        SidedAmount side;
    };
    QString m_runName;
    QString m_user;
    QDateTime m_at;
    std::vector<QString> m_details;
    std::vector<Leg> m_legs;
};

// Where taking a run's rows out of the ledger would first leave an account
// below zero.
struct ReversalOverdraft {
    QString account;  // as stored
    QDate day;        // at the end of this day; invalid: only in the current
                      // balance (rows without a date-time)
    Money balance;    // the account's balance then, below zero
    bool operator==(const ReversalOverdraft&) const = default;
};

// `a` (as ReadAccountsFromDay gives it from the end of `day`) with the
// run's rows (`runRows`, amounts as stored) taken out: those up to the end
// of the day from its end-of-day balance, later ones as counter-movements
// in date-time order, those without a date-time from its undated sum.
AccountFromDay withoutRunRows(AccountFromDay a, const std::vector<Movement>& runRows, const QDate& day);

// One ordered pass over an account without the run's rows, from the end of
// the run's day (`a` as ReadAccountsFromDay gives it, the run's rows already
// taken out): the first day whose end-of-day balance is below zero, else the
// current balance when it alone is. Throws std::invalid_argument when the
// movements are out of order.
std::optional<ReversalOverdraft> firstOverdraftOf(const AccountFromDay& a, const QDate& runDay);

// The first of several accounts' overdrafts: the earliest day (a current
// balance alone comes last), then the first account in account order.
std::optional<ReversalOverdraft> firstOverdraft(const std::vector<ReversalOverdraft>& found);

// The warning naming the account and day, followed by the overdraw rule's
// text for the amount below zero (", continue?" when the office allows
// overdrawing, else ", cannot allow!").
QString reversalOverdraftText(const ReversalOverdraft& o, bool allowOverdraw);

// What a reversal sees before the CONTROL lock, in one snapshot: the
// ledger's mark, the run's journals and day (the first day of its rows when
// the run has none) and every account the run credited as seen from the end
// of that day with the run's rows taken out (withoutRunRows).
struct ReversalNote {
    LedgerMark mark;
    QStringList journalNos;
    QDate runDay;
    QDate day;
    QHash<QString, AccountFromDay> credited;
};
ReversalNote NoteRunReversal(db::Transaction& tx, const QStringList& journalNos, const QDate& runDay);

// In `tx`, which holds the CONTROL lock (`control` as read under it) and the
// run's row dated `runDay`: a Refused or Ask decision when taking the
// journals back would leave an account the run credited below zero at the
// end of any day from `runDay` onward, or in its current balance (Ask when
// the office allows overdrawing and `overdrawAccepted` is false), else
// deletes their rows and returns nothing. With a note of this run taken
// before the lock only the rows posted since its mark are read; without
// one (or when a run was reversed since) the accounts are read again.
std::optional<Decision> deleteRunJournals(db::Transaction& tx, const QVariantMap& control,
                                          const QStringList& journalNos, const QDate& runDay,
                                          bool overdrawAccepted, const ReversalNote* noted = nullptr);

// A run to reverse: its journals' numbers and its Ledger Date Stamp.
struct RunJournals {
    QStringList journalNos;
    QDate day;
};
// Reads the run's row in `tx` (locking it when `lock`): its journals, or
// the decision that stops the reversal.
using RunReader = std::function<std::variant<Decision, RunJournals>(db::Transaction& tx, bool lock)>;

// One reversal in one transaction. Before the lock the run is read and
// noted (NoteRunReversal) in a snapshot of its own; then a fresh `tx` takes
// the CONTROL lock (so no reconciliation moves the locked period under it),
// reads and locks the run's row again, applies the locked-period rule to
// its day, deletes its journals (deleteRunJournals, with the note) and
// `markReversed`. A decision stops the reversal and rolls everything back;
// nothing commits it and gives Done with `doneText`. A lock held elsewhere
// rolls back: Refused with `busyText` (another workstation is posting; the
// user tries again); any error rolls back: Failed with `failedText`.
struct ReversalTexts {
    QString failed;
    QString busy;
    QString done;
};
Decision reverseRunInOneTransaction(db::Transaction& tx, const ReversalTexts& texts, const RunReader& readRun,
                                    const std::function<void(db::Transaction&)>& markReversed,
                                    bool overdrawAccepted);

// The run row as read and locked by `sql` with its one parameter `key` (the
// run tables have no key; the run number, or for an old fee run its journal
// number, is what names one run); nothing when there is no single such row.
std::optional<QVariantList> lockRunRow(db::Transaction& tx, const QString& sql, const QVariant& key);

// Settles the left-over reports of runs whose file names begin with `stem`
// in `folder` (see settleLeftoverRunReports) under the CONTROL lock, taken
// once in a fresh `tx`: while it is held no workstation is between writing
// its run's report and its commit, so a report whose run is not posted is
// one whose posting never finished. `postedSql` counts the posted runs
// with the number it is given. When the lock is held elsewhere nothing is
// settled (the next window does it). `tx` is left ended. Returns the file
// errors.
QStringList settleLeftoverRunReportsUnderLock(db::Transaction& tx, const QString& folder, const QString& stem,
                                              const QString& postedSql);

// A run's posting under the CONTROL lock found that rows left the ledger
// since the run was computed (a run reversed) or that rows posted since
// change what the run rests on: the run is computed again outside the lock
// and posted again (RunLedgerMoved is thrown by the run's write; the run
// sets its own flag, as the posting transaction only sees a refusal).
struct RunLedgerMoved : PostingRefusal {
    explicit RunLedgerMoved(const QString& why) : PostingRefusal(why) {}
};
// Whether a run stored in `table` (FEERUN or INTERESTPAYMENTS; `journal`
// its journal number's column) and not reversed has "AJ" rows numbered
// after `lastSeqNo`: posted after a run computed at that mark (the same run
// from a wizard on another workstation, as likely as not), which would then
// be posted on top of it. Both names are fixed by the caller, never input.
bool runPostedSince(db::Transaction& tx, const QString& table, const QString& journal, int lastSeqNo);
// Why a run was not posted then: `other` names the run posted meanwhile
// ("a Fee Run").
QString runPostedMeanwhileText(const QString& other);

// Why a run was not posted after being computed again this often: the
// ledger kept changing under it. `run` names it ("The Fee Run").
QString runLedgerChangedText(const QString& run);
// Why a run or a reversal was not done when another workstation held the
// CONTROL lock through every attempt: `what` says what was not done ("the
// Fee Run was not posted").
QString anotherWorkstationPostingText(const QString& what);

inline const QString kReversalInformationIncorrect =
    QStringLiteral("The information required to do the reversal is incorrect, contact Zentaro Support");

} // namespace qm::trust
