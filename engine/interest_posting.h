#pragma once
// The live interest run: computed first, outside the lock (see
// ComputeInterestRun), then posted as one "AJ" journal inside one posting
// transaction: the offset holding account debited with the whole interest,
// each credited file credited with its share and the remainder credited to
// the balance holding account, so the debit equals the credits. The run row
// (INTERESTPAYMENTS) records the journal and the run number. A reversal
// deletes the run's rows again in one transaction.
#include "engine/interest_run.h"
#include "engine/posting_transaction.h"
#include "engine/run_journals.h"

namespace qm::trust {

struct InterestRunPosting {
    QString paymentName;     // PAYMENTNAME
    QString interestName;    // of the definition
    QString narration;       // of the definition: the ledger rows' details
    QString holdingOffset;   // HOLDINGOFFSETT: debited with the total
    QString holdingBalance;  // HOLDINGBALANCE: credited with the remainder
    QString fileType;        // APPLYTOFILETYPE; empty: all types
    InterestTerms terms;
    QDate dateStamp;         // the date of the run's ledger rows
    QString user;
    InterestComputation run; // computed before the posting
    // Runs last in the posting, before the commit (the live report is written
    // there); throwing rolls the whole posting back.
    std::function<void()> beforeCommit;

    // How often PostInterestRun computes the run again when the ledger it
    // rests on moved since it was computed (a run reversed, or rows posted
    // into one of its files up to the end of its period), before it refuses
    // (runLedgerChangedText); `run` then holds what was posted.
    int recomputations = 3;
    // Set by write() when it stopped for that reason.
    bool ledgerMoved = false;

    // Filled by write().
    QString journalNo;       // decimal text; GENJNL.JOURNALNO is "AJ" followed by it
    int runNo = 0;           // INTERESTPOSTNO

    static PostingTexts texts();
    QDateTime postedAt() const { return QDateTime(dateStamp, QTime(0, 0)); }

    // The run's journal legs: the offset account's debit, each credited
    // file's interest and the remainder.
    RunJournalRows journalRows() const;

    // Under the lock: stops (RunLedgerMoved) when the ledger the run rests
    // on moved since the run's mark, computes the run again here when the
    // marks cannot tell; then takes LASTJOURNALNO and INTERESTPOST, writes
    // `rows` (GENJNL, LEDGER and TXREF) and the INTERESTPAYMENTS row.
    void write(PostingContext& ctx, const RunJournalRows& rows);
    // Why the run is not posted when another interest run (the same one from
    // a wizard on another workstation, as likely as not) was posted since it
    // was computed: every file would be credited again on top of it.
    static QString postedMeanwhileText();
};

// A remainder below zero (more distributed than there is) refuses the run.
std::optional<QString> negativeRemainderText(const InterestComputation& run);

// Posts the run: the locked period and the offset account's cover at the
// Ledger Date Stamp again under the CONTROL lock, and the ledger the run
// was computed on: when it has moved, the run is computed again outside
// the lock (a new mark) and posted again. `decided` is the answer to an
// earlier overdraw question.
Decision PostInterestRun(db::Transaction& tx, InterestRunPosting& posting, OverdrawDecision decided = {});
// The same for a window: an overdraw question under the lock goes to
// `askOverdraw`, and a Yes posts again with that overdraft accepted.
Decision PostInterestRun(db::Transaction& tx, InterestRunPosting& posting,
                         const std::function<bool(const QString&)>& askOverdraw);
Decision PostInterestRun(db::Transaction& tx, InterestRunPosting& posting, OverdrawDecision decided,
                         const std::function<bool(const QString&)>& askOverdraw);

// Settles the interest runs' left-over reports in `folder` (see
// settleLeftoverRunReportsUnderLock), in a fresh `tx`.
QStringList SettleLeftoverInterestRunReports(db::Transaction& tx, const QString& folder);

// Reverses the run numbered `runNo` in one transaction: its LEDGER and GENJNL
// rows are deleted and REVERSED set to "T", or nothing changes. Refused when
// the run is reversed already, when its Ledger Date Stamp is in the locked
// period, or when taking its credits back would leave an account below zero
// (asked instead when the office allows overdrawing and `overdrawAccepted`
// is not yet given).
Decision ReverseInterestRun(db::Transaction& tx, int runNo, bool overdrawAccepted = false);

} // namespace qm::trust
