#include "engine/interest_posting.h"

#include "engine/fee_run.h"
#include "platform/db/control_lock.h"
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
    const QString jnl = kRunJournalType + journalNo;
    const QDateTime at = postedAt();
    const QString insert = QStringLiteral("INSERT INTO GENJNL (FILENUMBER, VORP, GDATETIME, GUSER, DESCRIPTION, "
                                          "DB_AMOUNT, CR_AMOUNT, JOURNALNO) VALUES (?, '', ?, ?, ?, ?, ?, ?)");
    auto post = [&](const QString& account, Money amount, JournalLeg leg) {
        const SidedAmount side = sideOf(kRunJournalType, amount, leg);
        const bool debit = side.drCr != kCredit;
        db::exec(ctx.tx(), insert,
                 {account, at, user, narration, debit ? side.amount.toVariant() : QVariant(),
                  debit ? QVariant() : side.amount.toVariant(), jnl});
        ctx.postLedger({account, user, QStringLiteral(""), journalNo, paymentName, narration, kRunJournalType,
                        side.amount, side.drCr, at},
                       jnl);
    };
    post(text::accountNumber(holdingOffset), terms.total, JournalLeg::From);
    for (const InterestLine& line : run.lines)
        if (line.credited)
            post(line.file.fileNumber, line.interest, JournalLeg::To);
    if (!run.remainder.isZero())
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
}

std::optional<QString> negativeRemainderText(const InterestComputation& run)
{
    if (!run.remainder.isNegative())
        return std::nullopt;
    return QStringLiteral("The interest credited exceeds the Total Interest to Distribute by ") +
           (-run.remainder).format() + QStringLiteral(", please rectify!");
}

Decision PostInterestRun(db::Transaction& tx, InterestRunPosting& posting, OverdrawDecision decided)
{
    if (const auto text = negativeRemainderText(posting.run))
        return Decision::refused(*text);
    PostingTransaction pt(tx, InterestRunPosting::texts());
    pt.lockedPeriodOn(posting.dateStamp)
        .coverFrom(text::accountNumber(posting.holdingOffset), posting.dateStamp, posting.terms.total, decided);
    pt.run([&](PostingContext& ctx) { posting.write(ctx); });
    return pt.decision();
}

namespace {

const QString kReversalFailed = QStringLiteral("Interest Reversal failed to complete, contact Zentaro Solutions");

} // namespace

Decision ReverseInterestRun(db::Transaction& tx, int runNo, bool overdrawAccepted)
{
    try {
        tx.commit();
        // CONTROL first, so no reconciliation moves the locked period under
        // the reversal, then the run itself: the run tables have no key, the
        // run number is what names one run.
        const std::optional<QVariantMap> control = db::editControlRow(tx);
        if (!control) {
            tx.rollbackQuietly();
            return Decision::failed(kReversalFailed);
        }
        const auto rows = db::queryRows(tx,
                                        QStringLiteral("SELECT REVERSED, JOURNALNO, DATESTAMP FROM INTERESTPAYMENTS "
                                                       "WHERE INTERESTPOSTNO = ? WITH LOCK"),
                                        {runNo});
        auto refuse = [&](const QString& text) {
            tx.rollbackQuietly();
            return Decision::refused(text);
        };
        if (rows.size() != 1)
            return refuse(
                QStringLiteral("The information required to do the reversal is incorrect, contact Zentaro Support"));
        const QVariantList& row = rows.first();
        if (row.value(0).toString() == QLatin1String("T"))
            return refuse(QStringLiteral("The Interest Payments Run has already been reversed!"));
        const QString journalNo = row.value(1).toString().trimmed();
        if (journalNo.isEmpty())
            return refuse(
                QStringLiteral("The information required to do the reversal is incorrect, contact Zentaro Support"));
        if (const auto text =
                lockedPeriodText(row.value(2).toDate(), control->value(QStringLiteral("LASTSTATEMENTDATE"))))
            return refuse(*text);

        // Deleting a credit that was paid out since would overdraw its account.
        const QHash<QString, Money> balances = CurrentBalances(tx);
        Money worst;
        for (const QVariantList& r : db::queryRows(tx,
                                                    QStringLiteral("SELECT FILENUMBER, SUM(ROUND(CR_AMOUNT * 100, 0)), "
                                                                   "SUM(ROUND(DB_AMOUNT * 100, 0)) FROM LEDGER "
                                                                   "WHERE LTYPE = 'AJ' AND REF = ? GROUP BY FILENUMBER"),
                                                    {journalNo})) {
            const Money runAmount = Money::fromCentsVariant(r.value(1)) - Money::fromCentsVariant(r.value(2));
            worst = std::max(worst, shortfallOf(balances.value(r.value(0).toString()), runAmount));
        }
        if (!worst.isZero()) {
            const bool allow = allowsOverdraw(control->value(QStringLiteral("ALLOWOVERDRAW")));
            if (!allow)
                return refuse(overdrawText(worst, false));
            if (!overdrawAccepted) {
                tx.rollbackQuietly();
                return Decision::ask(overdrawText(worst, true));
            }
        }

        db::exec(tx, QStringLiteral("DELETE FROM LEDGER WHERE LTYPE = 'AJ' AND REF = ?"), {journalNo});
        db::exec(tx, QStringLiteral("DELETE FROM GENJNL WHERE JOURNALNO = ?"), {kRunJournalType + journalNo});
        db::exec(tx, QStringLiteral("UPDATE INTERESTPAYMENTS SET REVERSED = 'T' WHERE INTERESTPOSTNO = ?"), {runNo});
        tx.commit();
    } catch (const std::exception&) {
        tx.rollbackQuietly();
        return Decision::failed(kReversalFailed);
    }
    return Decision::done(QStringLiteral("Interest Payment Reversal completed successfully!"));
}

} // namespace qm::trust
