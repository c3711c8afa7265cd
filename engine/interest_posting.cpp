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

void InterestRunPosting::write(PostingContext& ctx)
{
    journalNo = QString::number(ctx.takeCounter(Counter::Journal));
    runNo = ctx.takeCounter(Counter::InterestRun);
    const QDateTime at = postedAt();
    auto post = [&](const QString& account, Money amount, JournalLeg leg) {
        postRunJournalRow(ctx, account, amount, leg, journalNo, paymentName, narration, user, at);
    };
    post(text::accountNumber(holdingOffset), terms.total, JournalLeg::From);
    for (const InterestLine& line : run.lines)
        if (line.credited)
            post(line.file.fileNumber, line.interest, JournalLeg::To);
    post(text::accountNumber(holdingBalance), run.remainder, JournalLeg::To);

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
// account's cover at the Ledger Date Stamp.
void underTheLock(PostingTransaction& pt, const InterestRunPosting& posting, OverdrawDecision decided)
{
    pt.lockedPeriodOn(posting.dateStamp)
        .coverFrom(text::accountNumber(posting.holdingOffset), posting.dateStamp, posting.terms.total, decided);
}

} // namespace

Decision PostInterestRun(db::Transaction& tx, InterestRunPosting& posting, OverdrawDecision decided)
{
    if (const auto text = negativeRemainderText(posting.run))
        return Decision::refused(*text);
    PostingTransaction pt(tx, InterestRunPosting::texts());
    underTheLock(pt, posting, decided);
    pt.run([&](PostingContext& ctx) { posting.write(ctx); });
    return pt.decision();
}

Decision PostInterestRun(db::Transaction& tx, InterestRunPosting& posting,
                         const std::function<bool(const QString&)>& askOverdraw)
{
    if (const auto text = negativeRemainderText(posting.run))
        return Decision::refused(*text);
    PostingTransaction pt(tx, InterestRunPosting::texts());
    underTheLock(pt, posting, {});
    const auto body = [&](PostingContext& ctx) { posting.write(ctx); };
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
    return reverseRunInOneTransaction(
        tx, QStringLiteral("Interest Reversal failed to complete, contact Zentaro Solutions"),
        QStringLiteral("Interest Payment Reversal completed successfully!"),
        [&](const QVariantMap& control) -> std::optional<Decision> {
            const auto row = lockRunRow(tx,
                                        QStringLiteral("SELECT REVERSED, JOURNALNO, DATESTAMP FROM INTERESTPAYMENTS "
                                                       "WHERE INTERESTPOSTNO = ? WITH LOCK"),
                                        runNo);
            if (!row)
                return Decision::refused(kReversalInformationIncorrect);
            if (row->value(0).toString() == QLatin1String("T"))
                return Decision::refused(QStringLiteral("The Interest Payments Run has already been reversed!"));
            const QString journalNo = row->value(1).toString().trimmed();
            if (journalNo.isEmpty())
                return Decision::refused(kReversalInformationIncorrect);
            if (const auto text = lockedPeriodText(row->value(2).toDate(), control.value("LASTSTATEMENTDATE")))
                return Decision::refused(*text);
            if (const auto stop = deleteRunJournals(tx, control, {journalNo}, row->value(2).toDate(), overdrawAccepted))
                return stop;
            db::exec(tx, QStringLiteral("UPDATE INTERESTPAYMENTS SET REVERSED = 'T' WHERE INTERESTPOSTNO = ?"),
                     {runNo});
            return std::nullopt;
        });
}

} // namespace qm::trust
