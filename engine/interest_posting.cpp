#include "engine/interest_posting.h"

#include "engine/run_journals.h"
#include "engine/run_reports.h"
#include "platform/text/format.h"

namespace qm::trust {

PostingTexts InterestRunPosting::texts()
{
    const QString failed = QStringLiteral("The Interest Payment Run failed to post, no files have been updated!");
    return {failed, Decision::Kind::Failed, failed, QString()};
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

void InterestRunPosting::write(PostingContext& ctx, const RunJournalRows& rows)
{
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
    if (const auto text = negativeRemainderText(posting.run))
        return Decision::refused(*text);
    const RunJournalRows rows = posting.journalRows();
    PostingTransaction pt(tx, InterestRunPosting::texts());
    underTheLock(pt, posting, decided, rows);
    pt.run([&](PostingContext& ctx) { posting.write(ctx, rows); });
    return pt.decision();
}

Decision PostInterestRun(db::Transaction& tx, InterestRunPosting& posting,
                         const std::function<bool(const QString&)>& askOverdraw)
{
    if (const auto text = negativeRemainderText(posting.run))
        return Decision::refused(*text);
    const RunJournalRows rows = posting.journalRows();
    PostingTransaction pt(tx, InterestRunPosting::texts());
    underTheLock(pt, posting, {}, rows);
    const auto body = [&](PostingContext& ctx) { posting.write(ctx, rows); };
    if (pt.run(body) == PostingOutcome::Asked) {
        if (!askOverdraw(pt.decision().text))
            return Decision::refused(QString());
        pt.acceptOverdraw();
        pt.run(body);
    }
    return pt.decision();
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
        tx, QStringLiteral("Interest Reversal failed to complete, contact Zentaro Solutions"),
        QStringLiteral("Interest Payment Reversal completed successfully!"), readRun,
        [&](db::Transaction& t) {
            db::exec(t, QStringLiteral("UPDATE INTERESTPAYMENTS SET REVERSED = 'T' WHERE INTERESTPOSTNO = ?"), {runNo});
        },
        overdrawAccepted);
}

} // namespace qm::trust
