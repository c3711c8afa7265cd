#include "engine/fee_posting.h"

#include "engine/run_journals.h"
#include "engine/run_reports.h"
#include "platform/text/format.h"

#include <algorithm>
#include <stdexcept>

namespace qm::trust {

PostingTexts FeeRunPosting::texts()
{
    const QString failed = QStringLiteral("The Fee Run failed to post, no files have been updated!");
    return {failed, Decision::Kind::Failed, failed, QString()};
}

void FeeRunPosting::write(PostingContext& ctx)
{
    // The balances may have moved since the run was computed: each charge
    // must still be covered from the Ledger Date Stamp onward.
    const QHash<QString, Money> balances = LowestBalancesFrom(ctx.tx(), dateStamp);
    for (const FeeLine& line : run.lines)
        if (line.charged && balances.value(line.file.fileNumber) < line.charge)
            throw std::runtime_error("A file's balance no longer covers its fee");

    feeRefNo = QString::number(ctx.takeCounter(Counter::Journal));
    for (int n = 0; n < kFeeTaxes; ++n)
        taxRefNo[n] = fee.taxPercent[n] > 0 ? QString::number(ctx.takeCounter(Counter::Journal)) : QString();
    // FEEPOST may lag behind the runs stored (a database brought over from
    // an earlier version numbered runs without it): a new run is numbered
    // above every one of them, so no two runs share a number.
    const int stored = db::queryValue(ctx.tx(), QStringLiteral("SELECT MAX(FEEPOSTNO) FROM FEERUN")).toInt();
    runNo = std::max(ctx.control().value(counterColumn(Counter::FeeRun)).toInt(), stored) + 1;
    ctx.setCounter(Counter::FeeRun, runNo);

    const QDateTime at = postedAt();
    auto post = [&](const QString& account, Money amount, JournalLeg leg, const QString& journalNo,
                    const QString& details) {
        postRunJournalRow(ctx, account, amount, leg, journalNo, feeRunName, details, user, at);
    };
    for (const FeeLine& line : run.lines) {
        if (!line.charged)
            continue;
        post(line.file.fileNumber, line.fee, JournalLeg::From, feeRefNo, narration);
        for (int n = 0; n < kFeeTaxes; ++n)
            if (!taxRefNo[n].isEmpty())
                post(line.file.fileNumber, line.tax[n], JournalLeg::From, taxRefNo[n], taxNarration[n]);
    }
    post(text::accountNumber(feeOffset), run.feeTotal, JournalLeg::To, feeRefNo, narration);
    for (int n = 0; n < kFeeTaxes; ++n)
        if (!taxRefNo[n].isEmpty())
            post(text::accountNumber(fee.taxHolding[n]), run.taxTotal[n], JournalLeg::To, taxRefNo[n],
                 taxNarration[n]);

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
    PostingTransaction pt(tx, FeeRunPosting::texts());
    pt.lockedPeriodOn(posting.dateStamp);
    pt.run([&](PostingContext& ctx) { posting.write(ctx); });
    return pt.decision();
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
    return reverseRunInOneTransaction(
        tx, QStringLiteral("Fee Reversal failed to complete, contact Zentaro Solutions"),
        QStringLiteral("Fee Reversal completed successfully!"),
        [&](const QVariantMap& control) -> std::optional<Decision> {
            if (!key.runNo && key.feeRefNo.trimmed().isEmpty())
                return Decision::refused(kReversalInformationIncorrect);
            const auto row = lockRunRow(
                tx,
                QStringLiteral("SELECT REVERSED, DATESTAMP, FEEREFNO, TAX1TOTAL, TAX1REFNO, TAX2TOTAL, TAX2REFNO, "
                               "TAX3TOTAL, TAX3REFNO FROM FEERUN") +
                    where + QStringLiteral(" WITH LOCK"),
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
            const QDate runDay = row->value(1).toDate();
            if (const auto text = lockedPeriodText(runDay, control.value("LASTSTATEMENTDATE")))
                return Decision::refused(*text);
            if (const auto stop = deleteRunJournals(tx, control, journals, runDay, overdrawAccepted))
                return stop;
            db::exec(tx, QStringLiteral("UPDATE FEERUN SET REVERSED = 'T'") + where, {keyValue});
            return std::nullopt;
        });
}

} // namespace qm::trust
