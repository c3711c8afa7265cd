#include "engine/interest_posting.h"

#include "engine/run_journals.h"
#include "engine/run_reports.h"
#include "platform/text/dates.h"
#include "platform/text/format.h"

#include <QSet>

namespace qm::trust {

PostingTexts InterestRunPosting::texts()
{
    return {anotherWorkstationPostingText(QStringLiteral("the Interest Payment Run was not posted")),
            Decision::Kind::Refused,
            QStringLiteral("The Interest Payment Run failed to post, no files have been updated!"), QString()};
}

RunJournalRows InterestRunPosting::journalRows() const
{
    RunJournalRows rows(paymentName, user, postedAt());
    rows.setDetails(0, narration);
    rows.add(0, text::accountNumber(holdingOffset), terms.total, JournalLeg::From);
    for (const InterestLine& line : run.lines)
        if (line.credited)
            rows.add(0, line.file.fileNumber, line.interest, JournalLeg::To);
    rows.add(0, text::accountNumber(holdingBalance), run.remainder, JournalLeg::To);
    return rows;
}

namespace {

const QString kRunName = QStringLiteral("The Interest Payment Run");

enum class SinceTheRun {
    Same,    // nothing the run rests on has moved
    Moved,   // a run reversed, or rows posted into a file of the run up to the end of its period
    Unknown  // the marks cannot tell the rows posted since
};

// The ledger under the lock against the one the run was computed on. Each
// file's interest rests on its rows up to the end of the period (those
// before it make its opening balance); rows without a date-time and rows
// after the period count in no average.
SinceTheRun sinceTheRun(PostingContext& ctx, const InterestComputation& run, const QDate& periodEnd)
{
    const LedgerMark& now = ctx.ledgerMark();
    if (!run.mark || !run.mark->tellsNewRows() || !now.tellsNewRows())
        return SinceTheRun::Unknown;
    if (now.reversedRuns != run.mark->reversedRuns)
        return SinceTheRun::Moved;
    if (now.lastSeqNo == run.mark->lastSeqNo)
        return SinceTheRun::Same;
    QSet<QString> files;
    for (const InterestLine& line : run.lines)
        files.insert(line.file.fileNumber);
    const QDateTime bound = endOfDayBound(periodEnd);
    for (const PostedRow& r : RowsPostedSince(ctx.tx(), run.mark->lastSeqNo))
        if (r.at.isValid() && r.at < bound && files.contains(r.account))
            return SinceTheRun::Moved;
    return SinceTheRun::Same;
}

} // namespace

QString InterestRunPosting::postedMeanwhileText()
{
    return runPostedMeanwhileText(QStringLiteral("an Interest Run"));
}

void InterestRunPosting::write(PostingContext& ctx, const RunJournalRows& computedRows)
{
    // Another interest run posted since this one was computed would be
    // credited again on top of it (its rows, dated after the period, move
    // no balance the run rests on).
    if (run.mark &&
        runPostedSince(ctx.tx(), QStringLiteral("INTERESTPAYMENTS"), QStringLiteral("JOURNALNO"), run.mark->lastSeqNo))
        throw PostingRefusal(postedMeanwhileText());
    // The run's figures must be those of the ledger at the commit: moved
    // since, it is computed again outside the lock; where the marks cannot
    // tell, here, under it.
    std::optional<RunJournalRows> again;
    switch (sinceTheRun(ctx, run, terms.end)) {
    case SinceTheRun::Same:
        break;
    case SinceTheRun::Moved:
        ledgerMoved = true;
        throw RunLedgerMoved(runLedgerChangedText(kRunName));
    case SinceTheRun::Unknown:
        run = ComputeInterestRun(ctx.tx(), terms, fileType);
        if (const auto text = negativeRemainderText(run))
            throw PostingRefusal(*text);
        again = journalRows();
        break;
    }
    const RunJournalRows& rows = again ? *again : computedRows;
    journalNo = QString::number(ctx.takeCounter(Counter::Journal));
    runNo = ctx.takeCounter(Counter::InterestRun);
    ctx.nameAs(QStringLiteral("interest run ") + QString::number(runNo));
    ctx.identifyBy(QStringLiteral("INTERESTPAYMENTS"), QStringLiteral("INTERESTPOSTNO"), runNo);
    const QDateTime at = postedAt();
    rows.write(ctx, {journalNo});

    db::exec(ctx.tx(),
             QStringLiteral("INSERT INTO INTERESTPAYMENTS (PAYMENTNAME, INTERESTNAME, NARRATION, STARTDATE, ENDDATE, "
                            "MINBALANCE, TOTALINTEREST, INTERESTRATE, HOLDINGOFFSETT, DATESTAMP, JOURNALNO, "
                            "APPLYTOFILETYPE, REVERSED, HOLDINGBALANCE, INTERESTPOSTNO, RECSAFFECTED) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'F', ?, ?, ?)"),
             {paymentName, interestName, narration, QDateTime(terms.start, QTime(0, 0)),
              QDateTime(terms.end, QTime(0, 0)), terms.minBalance.toVariant(), terms.total.toVariant(),
              terms.ratePercent, text::accountNumber(holdingOffset), at, journalNo,
              fileType.isEmpty() ? QVariant() : QVariant(fileType), text::accountNumber(holdingBalance), runNo,
              run.credited});
    if (beforeCommit)
        beforeCommit();
}

std::optional<QString> negativeRemainderText(const InterestComputation& run)
{
    if (!run.remainder.isNegative())
        return std::nullopt;
    return QStringLiteral("The interest credited exceeds the Total Interest to Distribute by ") +
           (-run.remainder).format() + QStringLiteral(", please rectify!");
}

namespace {

// The rules repeated under the lock: the locked period, and the offset
// account's cover at the Ledger Date Stamp; the rows' sequence numbers are
// reserved with the lock.
void underTheLock(PostingTransaction& pt, const InterestRunPosting& posting, OverdrawDecision decided,
                  const RunJournalRows& rows)
{
    pt.lockedPeriodOn(posting.dateStamp)
        .coverFrom(text::accountNumber(posting.holdingOffset), posting.dateStamp, posting.terms.total, decided)
        .reserve(std::nullopt, rows.rows());
}

} // namespace

Decision PostInterestRun(db::Transaction& tx, InterestRunPosting& posting, OverdrawDecision decided)
{
    return PostInterestRun(tx, posting, decided, {});
}

Decision PostInterestRun(db::Transaction& tx, InterestRunPosting& posting,
                         const std::function<bool(const QString&)>& askOverdraw)
{
    return PostInterestRun(tx, posting, {}, askOverdraw);
}

Decision PostInterestRun(db::Transaction& tx, InterestRunPosting& posting, OverdrawDecision decided,
                         const std::function<bool(const QString&)>& askOverdraw)
{
    if (const auto text = negativeRemainderText(posting.run))
        return Decision::refused(*text);
    RunJournalRows rows = posting.journalRows();
    PostingTransaction pt(tx, InterestRunPosting::texts());
    underTheLock(pt, posting, decided, rows);
    const auto body = [&](PostingContext& ctx) { posting.write(ctx, rows); };
    int computed = 0;
    for (;;) {
        posting.ledgerMoved = false;
        if (pt.run(body) == PostingOutcome::Asked) {
            if (!askOverdraw)
                return pt.decision();
            if (!askOverdraw(pt.decision().text))
                return Decision::refused(QString());
            // The Yes posts again; should the ledger have moved while the
            // question was on the screen, the run is computed again first.
            pt.acceptOverdraw();
            continue;
        }
        if (!posting.ledgerMoved)
            return pt.decision();
        if (computed++ >= posting.recomputations)
            return Decision::refused(runLedgerChangedText(kRunName));
        posting.run = ComputeInterestRun(tx, posting.terms, posting.fileType);
        tx.commit();
        if (const auto text = negativeRemainderText(posting.run))
            return Decision::refused(*text);
        rows = posting.journalRows();
        pt.reserve(std::nullopt, rows.rows());
    }
}

QStringList SettleLeftoverInterestRunReports(db::Transaction& tx, const QString& folder)
{
    return settleLeftoverRunReportsUnderLock(
        tx, folder, kInterestReportStem,
        QStringLiteral("SELECT COUNT(*) FROM INTERESTPAYMENTS WHERE INTERESTPOSTNO = ?"));
}

Decision ReverseInterestRun(db::Transaction& tx, int runNo, bool overdrawAccepted)
{
    const auto readRun = [&](db::Transaction& t, bool lock) -> std::variant<Decision, RunJournals> {
        const auto row = lockRunRow(t,
                                    QStringLiteral("SELECT REVERSED, JOURNALNO, DATESTAMP FROM INTERESTPAYMENTS "
                                                   "WHERE INTERESTPOSTNO = ?") +
                                        (lock ? QStringLiteral(" WITH LOCK") : QString()),
                                    runNo);
        if (!row)
            return Decision::refused(kReversalInformationIncorrect);
        if (row->value(0).toString() == QLatin1String("T"))
            return Decision::refused(QStringLiteral("The Interest Payments Run has already been reversed!"));
        const QString journalNo = row->value(1).toString().trimmed();
        if (journalNo.isEmpty())
            return Decision::refused(kReversalInformationIncorrect);
        return RunJournals{{journalNo}, row->value(2).toDate()};
    };
    return reverseRunInOneTransaction(
        tx,
        {QStringLiteral("Interest Reversal failed to complete, contact Zentaro Solutions"),
         anotherWorkstationPostingText(QStringLiteral("the Interest Payment Run was not reversed")),
         QStringLiteral("Interest Payment Reversal completed successfully!")},
        readRun,
        [&](db::Transaction& t) {
            db::exec(t, QStringLiteral("UPDATE INTERESTPAYMENTS SET REVERSED = 'T' WHERE INTERESTPOSTNO = ?"), {runNo});
        },
        overdrawAccepted);
}

} // namespace qm::trust
