#pragma once
// The live fee run: computed first, outside the lock (see ComputeFeeRun),
// then posted inside one posting transaction: each charged file debited with
// its fee and taxes, the fees credited to the collection account under one
// "AJ" journal and each tax used to its holding account under a journal of
// its own. Every charged balance is checked again under the lock: a live run
// never charges a file short of funds. The run row (FEERUN) records the
// journals and the run number. A reversal deletes the run's rows again in
// one transaction.
#include "engine/fee_run.h"
#include "engine/posting_transaction.h"
#include "engine/run_journals.h"

namespace qm::trust {

struct FeeRunPosting {
    QString feeRunName;      // FEERUNNAME
    QString feeName;         // of the definition
    QString narration;       // of the definition: the fee rows' details
    QString feeOffset;       // FEEOFFSETT: collects the fees
    std::array<QString, kFeeTaxes> taxNarration; // TAXnNARRATION: the tax rows' details
    QString fileType;        // APPLYTOFILETYPE; empty: all types
    FeeDefinition fee;
    QDate dateStamp;         // the date of the run's ledger rows
    QString user;
    FeeComputation run;      // computed before the posting
    // Runs last in the posting, before the commit (the live report is written
    // there); throwing rolls the whole posting back.
    std::function<void()> beforeCommit;

    // Filled by write(): journal numbers as decimal text (empty for a tax not
    // used) and the run number (FEEPOSTNO).
    QString feeRefNo;
    std::array<QString, kFeeTaxes> taxRefNo;
    int runNo = 0;
    // Filled by PostFeeRun: how long the posting held the CONTROL lock (ns).
    qint64 lockHeldNs = 0;
    // How often PostFeeRun computes the run again when rows left the ledger
    // since it was computed (a run reversed meanwhile), before it refuses
    // (runLedgerChangedText); `run` then holds what was posted.
    int recomputations = 3;
    // Set by write() when it stopped for that reason.
    bool ledgerMoved = false;

    static PostingTexts texts();
    QDateTime postedAt() const { return QDateTime(dateStamp, QTime(0, 0)); }

    // The run's journal legs: each charged file's fee and taxes, the fees'
    // and each tax's credit to its holding account (journal 0 the fee, 1 to
    // 3 the taxes).
    RunJournalRows journalRows() const;

    // Refuses the run when a fee run not reversed was posted since it was
    // computed (postedMeanwhileText); checks every charged balance again (from the rows posted since the
    // run was computed; throws PostingRefusal naming the first file that no
    // longer covers its charge), takes LASTJOURNALNO (once, and once more
    // per tax used) and FEEPOST, writes `rows` (GENJNL, LEDGER and TXREF)
    // and the FEERUN row.
    void write(PostingContext& ctx, const RunJournalRows& rows);

    // Why a charged file's balance no longer covers its charge.
    static QString noLongerCoveredText(const FeeLine& line, const QDate& dateStamp, Money lowest);
    // Why a run is not posted when another fee run (the same one from a
    // wizard on another workstation, as likely as not) was posted since it
    // was computed: every file would be charged again on top of it.
    static QString postedMeanwhileText();
};

// Posts the run with the locked period checked again under the CONTROL lock.
// When a run was reversed since the run was computed, the run is computed
// again outside the lock (ComputeFeeRun, a new mark) and posted again.
Decision PostFeeRun(db::Transaction& tx, FeeRunPosting& posting);

// Settles the fee runs' left-over reports in `folder` (see
// settleLeftoverRunReportsUnderLock), in a fresh `tx`.
QStringList SettleLeftoverFeeRunReports(db::Transaction& tx, const QString& folder);

// Which fee run: its run number (FEEPOSTNO), or, for a run stored by an
// earlier version without one, its fee journal number (FEEREFNO).
struct FeeRunKey {
    std::optional<int> runNo;
    QString feeRefNo;
};

// Reverses the fee run in one transaction, as ReverseInterestRun does for
// interest.
Decision ReverseFeeRun(db::Transaction& tx, const FeeRunKey& key, bool overdrawAccepted = false);
inline Decision ReverseFeeRun(db::Transaction& tx, int runNo, bool overdrawAccepted = false)
{
    return ReverseFeeRun(tx, FeeRunKey{runNo, {}}, overdrawAccepted);
}

} // namespace qm::trust
