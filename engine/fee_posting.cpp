#include "engine/fee_posting.h"

#include "engine/run_journals.h"
#include "engine/run_reports.h"
#include "platform/text/dates.h"
#include "platform/text/format.h"

#include <algorithm>
#include <stdexcept>

namespace qm::trust {

PostingTexts FeeRunPosting::texts()
{
    return {anotherWorkstationPostingText(QStringLiteral("the Fee Run was not posted")), Decision::Kind::Refused,
            QStringLiteral("The Fee Run failed to post, no files have been updated!"), QString()};
}

QString FeeRunPosting::noLongerCoveredText(const FeeLine& line, const QDate& dateStamp, Money lowest)
{
    return QStringLiteral("File ") + line.file.fileNumber.trimmed() +
           QStringLiteral(" no longer covers its charge of ") + line.charge.format() +
           QStringLiteral(": its lowest balance from ") + text::formatShortDate(dateStamp) +
           QStringLiteral(" onward is now ") + lowest.format() + QStringLiteral(".");
}

QString FeeRunPosting::postedMeanwhileText() { return runPostedMeanwhileText(QStringLiteral("a Fee Run")); }

RunJournalRows FeeRunPosting::journalRows() const
{
    RunJournalRows rows(feeRunName, user, postedAt());
    rows.setDetails(0, narration);
    for (int n = 0; n < kFeeTaxes; ++n)
        rows.setDetails(n + 1, taxNarration[n]);
    const auto taxUsed = [&](int n) { return fee.taxPercent[n] > 0; };
    for (const FeeLine& line : run.lines) {
        if (!line.charged)
            continue;
        rows.add(0, line.file.fileNumber, line.fee, JournalLeg::From);
        for (int n = 0; n < kFeeTaxes; ++n)
            if (taxUsed(n))
                rows.add(n + 1, line.file.fileNumber, line.tax[n], JournalLeg::From);
    }
    rows.add(0, text::accountNumber(feeOffset), run.feeTotal, JournalLeg::To);
    for (int n = 0; n < kFeeTaxes; ++n)
        if (taxUsed(n))
            rows.add(n + 1, text::accountNumber(fee.taxHolding[n]), run.taxTotal[n], JournalLeg::To);
    return rows;
}

namespace {

// Each charged file's lowest balance from the Ledger Date Stamp onward as it
// is now, under the lock, for the files whose balance may have moved since
// the run was computed: only those touched by the rows posted since its
// mark, or every one when the run carries no mark or the marks cannot tell
// the new rows. Rows that left the ledger since (a run reversed) make the
// run be computed again outside the lock (RunLedgerMoved).
QHash<QString, Money> movedBalances(PostingContext& ctx, const FeeComputation& run, const QDate& dateStamp)
{
    const LedgerMark& now = ctx.ledgerMark();
    QHash<QString, Money> moved;
    if (run.mark && run.mark->tellsNewRows() && now.tellsNewRows() && now.reversedRuns != run.mark->reversedRuns)
        throw RunLedgerMoved(runLedgerChangedText(QStringLiteral("The Fee Run")));
    if (!run.mark || !run.mark->tellsNewRows() || !now.tellsNewRows()) {
        const QHash<QString, Money> all = LowestBalancesFrom(ctx.tx(), dateStamp);
        for (const FeeLine& line : run.lines)
            if (line.charged)
                moved.insert(line.file.fileNumber, all.value(line.file.fileNumber));
        return moved;
    }
    if (now.lastSeqNo == run.mark->lastSeqNo)
        return moved;
    QHash<QString, AccountFromDay> touched;
    for (const PostedRow& r : RowsPostedSince(ctx.tx(), run.mark->lastSeqNo)) {
        auto it = touched.find(r.account);
        if (it == touched.end()) {
            const auto seen = run.chargedSeen.find(r.account);
            if (seen == run.chargedSeen.end())
                continue; // not a charged file
            it = touched.insert(r.account, *seen);
        }
        addMovement(*it, dateStamp, r.at, r.amount);
    }
    for (auto it = touched.cbegin(); it != touched.cend(); ++it)
        moved.insert(it.key(), lowestBalanceFrom(it.value()));
    return moved;
}

} // namespace

void FeeRunPosting::write(PostingContext& ctx, const RunJournalRows& rows)
{
    // Another fee run posted since this one was computed would be charged
    // again on top of it.
    if (run.mark && runPostedSince(ctx.tx(), QStringLiteral("FEERUN"), QStringLiteral("FEEREFNO"), run.mark->lastSeqNo))
        throw PostingRefusal(postedMeanwhileText());
    // The balances may have moved since the run was computed: each charge
    // must still be covered from the Ledger Date Stamp onward.
    QHash<QString, Money> moved;
    try {
        moved = movedBalances(ctx, run, dateStamp);
    } catch (const RunLedgerMoved&) {
        ledgerMoved = true;
        throw;
    }
    if (!moved.isEmpty()) {
        for (const FeeLine& line : run.lines) {
            if (!line.charged)
                continue;
            const auto it = moved.find(line.file.fileNumber);
            if (it != moved.end() && *it < line.charge)
                throw PostingRefusal(noLongerCoveredText(line, dateStamp, *it));
        }
    }

    feeRefNo = QString::number(ctx.takeCounter(Counter::Journal));
    for (int n = 0; n < kFeeTaxes; ++n)
        taxRefNo[n] = fee.taxPercent[n] > 0 ? QString::number(ctx.takeCounter(Counter::Journal)) : QString();
    // FEEPOST may lag behind the runs stored (a database brought over from
    // an earlier version numbered runs without it): a new run is numbered
    // above every one of them, so no two runs share a number.
    const int stored = db::queryValue(ctx.tx(), QStringLiteral("SELECT MAX(FEEPOSTNO) FROM FEERUN")).toInt();
    runNo = std::max(ctx.control().value(counterColumn(Counter::FeeRun)).toInt(), stored) + 1;
    ctx.setCounter(Counter::FeeRun, runNo);
    ctx.nameAs(QStringLiteral("fee run ") + QString::number(runNo));
    ctx.identifyBy(QStringLiteral("FEERUN"), QStringLiteral("FEEPOSTNO"), runNo);

    rows.write(ctx, {feeRefNo, taxRefNo[0], taxRefNo[1], taxRefNo[2]});
    const QDateTime at = postedAt();

    auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    auto flag = [](bool on) { return on ? QStringLiteral("T") : QStringLiteral("F"); };
    db::exec(ctx.tx(),
             QStringLiteral("INSERT INTO FEERUN (FEERUNNAME, FEENAME, NARRATION, FEEOFFSET, TOTALFEE, FEETYPE, "
                            "FEEREFNO, APPLYAMT, DIVIDEAMT, TAX1HOLDING, TAX1TOTAL, TAX1REFNO, TAX2HOLDING, TAX2TOTAL, "
                            "TAX2REFNO, TAX3HOLDING, TAX3TOTAL, TAX3REFNO, DATESTAMP, APPLYTOFILETYPE, REVERSED, "
                            "FEEPOSTNO, RECSAFFECTED, TOTALFEECOLLECTED) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'F', ?, ?, ?)"),
             {feeRunName, feeName, narration, text::accountNumber(feeOffset), fee.amount.toVariant(), kRunJournalType,
              feeRefNo, flag(!fee.divide), flag(fee.divide), orNull(fee.taxHolding[0]), run.taxTotal[0].toVariant(),
              orNull(taxRefNo[0]), orNull(fee.taxHolding[1]), run.taxTotal[1].toVariant(), orNull(taxRefNo[1]),
              orNull(fee.taxHolding[2]), run.taxTotal[2].toVariant(), orNull(taxRefNo[2]), at, orNull(fileType), runNo,
              run.charged, run.feeTotal.toVariant()});
    if (beforeCommit)
        beforeCommit();
}

Decision PostFeeRun(db::Transaction& tx, FeeRunPosting& posting)
{
    // The legs are gathered and their sequence numbers reserved with the
    // lock, so that under it the rows go in a few statements.
    RunJournalRows rows = posting.journalRows();
    PostingTransaction pt(tx, FeeRunPosting::texts());
    pt.lockedPeriodOn(posting.dateStamp).reserve(std::nullopt, rows.rows());
    for (int computed = 0;; ++computed) {
        posting.ledgerMoved = false;
        pt.run([&](PostingContext& ctx) { posting.write(ctx, rows); });
        posting.lockHeldNs = pt.lockHeldNs();
        if (!posting.ledgerMoved)
            return pt.decision();
        if (computed >= posting.recomputations)
            return Decision::refused(runLedgerChangedText(QStringLiteral("The Fee Run")));
        // Rows left the ledger since the run was computed: computed again
        // outside the lock, in a snapshot of its own with a new mark.
        posting.run = ComputeFeeRun(tx, posting.fee, posting.fileType, posting.dateStamp);
        tx.commit();
        if (posting.run.lines.empty())
            return Decision::refused(noFeeFilesText(posting.fileType));
        rows = posting.journalRows();
        pt.reserve(std::nullopt, rows.rows());
    }
}

QStringList SettleLeftoverFeeRunReports(db::Transaction& tx, const QString& folder)
{
    return settleLeftoverRunReportsUnderLock(tx, folder, kFeeReportStem,
                                             QStringLiteral("SELECT COUNT(*) FROM FEERUN WHERE FEEPOSTNO = ?"));
}

Decision ReverseFeeRun(db::Transaction& tx, const FeeRunKey& key, bool overdrawAccepted)
{
    // A run stored without FEEPOSTNO is known by its fee journal alone.
    const QString where = key.runNo ? QStringLiteral(" WHERE FEEPOSTNO = ?")
                                    : QStringLiteral(" WHERE FEEPOSTNO IS NULL AND FEEREFNO = ?");
    const QVariant keyValue = key.runNo ? QVariant(*key.runNo) : QVariant(key.feeRefNo.trimmed());
    const auto readRun = [&](db::Transaction& t, bool lock) -> std::variant<Decision, RunJournals> {
        if (!key.runNo && key.feeRefNo.trimmed().isEmpty())
            return Decision::refused(kReversalInformationIncorrect);
        const auto row = lockRunRow(
            t,
            QStringLiteral("SELECT REVERSED, DATESTAMP, FEEREFNO, TAX1TOTAL, TAX1REFNO, TAX2TOTAL, TAX2REFNO, "
                           "TAX3TOTAL, TAX3REFNO FROM FEERUN") +
                where + (lock ? QStringLiteral(" WITH LOCK") : QString()),
            keyValue);
        if (!row)
            return Decision::refused(kReversalInformationIncorrect);
        if (row->value(0).toString() == QLatin1String("T"))
            return Decision::refused(QStringLiteral("This Fee has alreday been reversed!"));
        // The fee journal, and the journal of each tax that collected anything.
        QStringList journals = {row->value(2).toString().trimmed()};
        for (int n = 0; n < kFeeTaxes; ++n)
            if (row->value(3 + 2 * n).toDouble() > 0)
                journals << row->value(4 + 2 * n).toString().trimmed();
        if (journals.contains(QString()))
            return Decision::refused(kReversalInformationIncorrect);
        return RunJournals{journals, row->value(1).toDate()};
    };
    return reverseRunInOneTransaction(
        tx,
        {QStringLiteral("Fee Reversal failed to complete, contact Zentaro Solutions"),
         anotherWorkstationPostingText(QStringLiteral("the Fee Run was not reversed")),
         QStringLiteral("Fee Reversal completed successfully!")},
        readRun,
        [&](db::Transaction& t) { db::exec(t, QStringLiteral("UPDATE FEERUN SET REVERSED = 'T'") + where, {keyValue}); },
        overdrawAccepted);
}

} // namespace qm::trust
