#include "engine/run_journals.h"

#include "engine/ext_trust_account_functions.h"
#include "engine/fee_run.h"
#include "platform/db/control_lock.h"

namespace qm::trust {

void postRunJournalRow(PostingContext& ctx, const QString& account, Money amount, JournalLeg leg,
                       const QString& journalNo, const QString& runName, const QString& details,
                       const QString& user, const QDateTime& at)
{
    if (amount.isZero())
        return;
    const QString jnl = kRunJournalType + journalNo;
    const SidedAmount side = sideOf(kRunJournalType, amount, leg);
    const bool debit = side.drCr != kCredit;
    db::exec(ctx.tx(),
             QStringLiteral("INSERT INTO GENJNL (FILENUMBER, VORP, GDATETIME, GUSER, DESCRIPTION, DB_AMOUNT, "
                            "CR_AMOUNT, JOURNALNO) VALUES (?, '', ?, ?, ?, ?, ?, ?)"),
             {account, at, user, details, debit ? side.amount.toVariant() : QVariant(),
              debit ? QVariant() : side.amount.toVariant(), jnl});
    ctx.postLedger({account, user, QStringLiteral(""), journalNo, runName, details, kRunJournalType, side.amount,
                    side.drCr, at},
                   jnl);
}

std::optional<Decision> deleteRunJournals(db::Transaction& tx, const QVariantMap& control,
                                          const QStringList& journalNos, bool overdrawAccepted)
{
    QHash<QString, Money> runAmounts;
    for (const QString& no : journalNos)
        for (const QVariantList& r : db::queryRows(tx,
                                                    QStringLiteral("SELECT FILENUMBER, SUM(ROUND(CR_AMOUNT * 100, 0)), "
                                                                   "SUM(ROUND(DB_AMOUNT * 100, 0)) FROM LEDGER "
                                                                   "WHERE LTYPE = 'AJ' AND REF = ? GROUP BY FILENUMBER"),
                                                    {no}))
            runAmounts[r.value(0).toString()] +=
                Money::fromCentsVariant(r.value(1)) - Money::fromCentsVariant(r.value(2));
    const QHash<QString, Money> balances = CurrentBalances(tx);
    Money worst;
    for (auto it = runAmounts.cbegin(); it != runAmounts.cend(); ++it)
        worst = std::max(worst, shortfallOf(balances.value(it.key()), it.value()));
    if (!worst.isZero()) {
        const bool allow = allowsOverdraw(control.value(QStringLiteral("ALLOWOVERDRAW")));
        if (!allow)
            return Decision::refused(overdrawText(worst, false));
        if (!overdrawAccepted)
            return Decision::ask(overdrawText(worst, true));
    }
    for (const QString& no : journalNos) {
        db::exec(tx, QStringLiteral("DELETE FROM LEDGER WHERE LTYPE = 'AJ' AND REF = ?"), {no});
        db::exec(tx, QStringLiteral("DELETE FROM GENJNL WHERE JOURNALNO = ?"), {kRunJournalType + no});
    }
    return std::nullopt;
}

Decision reverseRunInOneTransaction(db::Transaction& tx, const QString& failedText, const QString& doneText,
                                    const std::function<std::optional<Decision>(const QVariantMap&)>& reverse)
{
    try {
        tx.commit();
        const std::optional<QVariantMap> control = db::editControlRow(tx);
        if (!control)
            return Decision::failed(failedText);
        if (const auto stop = reverse(*control)) {
            tx.rollbackQuietly();
            return *stop;
        }
        tx.commit();
    } catch (const std::exception&) {
        tx.rollbackQuietly();
        return Decision::failed(failedText);
    }
    return Decision::done(doneText);
}

std::optional<QVariantList> lockRunRow(db::Transaction& tx, const QString& sql, int runNo)
{
    const auto rows = db::queryRows(tx, sql, {runNo});
    if (rows.size() != 1)
        return std::nullopt;
    return rows.first();
}

} // namespace qm::trust
