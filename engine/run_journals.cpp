#include "engine/run_journals.h"

#include "engine/ext_trust_account_functions.h"
#include "engine/fee_run.h"
#include "engine/run_report_file.h"
#include "platform/db/control_lock.h"
#include "platform/text/dates.h"

#include <algorithm>
#include <stdexcept>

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

AccountFromDay withoutRunRows(AccountFromDay a, const std::vector<Movement>& runRows, const QDate& day)
{
    const QDateTime bound = endOfDayBound(day);
    bool moved = false;
    for (const Movement& m : runRows) {
        if (!m.at.isValid()) {
            a.undated -= m.amount;
        } else if (m.at < bound) {
            a.endOfDay -= m.amount;
        } else {
            a.later.push_back({m.at, -m.amount});
            moved = true;
        }
    }
    if (moved)
        std::stable_sort(a.later.begin(), a.later.end(),
                         [](const Movement& x, const Movement& y) { return x.at < y.at; });
    return a;
}

std::optional<ReversalOverdraft> firstOverdraftOf(const AccountFromDay& a, const QDate& runDay)
{
    Money balance = a.endOfDay;
    QDate day = runDay;
    QDateTime previous;
    for (const Movement& m : a.later) {
        if (previous.isValid() && m.at < previous)
            throw std::invalid_argument("The movements after a day are not in date-time order");
        // A new day: the balance so far closed the one before.
        if (m.at.date() != day) {
            if (balance.isNegative())
                return ReversalOverdraft{a.account, day, balance};
            day = m.at.date();
        }
        previous = m.at;
        balance += m.amount;
    }
    if (balance.isNegative())
        return ReversalOverdraft{a.account, day, balance};
    if ((balance + a.undated).isNegative())
        return ReversalOverdraft{a.account, QDate(), balance + a.undated};
    return std::nullopt;
}

std::optional<ReversalOverdraft> firstOverdraft(const std::vector<ReversalOverdraft>& found)
{
    const auto earlier = [](const ReversalOverdraft& x, const ReversalOverdraft& y) {
        if (x.day.isValid() != y.day.isValid())
            return x.day.isValid();
        if (x.day != y.day)
            return x.day < y.day;
        return x.account < y.account;
    };
    const auto it = std::min_element(found.begin(), found.end(), earlier);
    if (it == found.end())
        return std::nullopt;
    return *it;
}

QString reversalOverdraftText(const ReversalOverdraft& o, bool allowOverdraw)
{
    const QString account = o.account.trimmed();
    const QString who = account.startsWith(QLatin1Char('H')) ? QStringLiteral("Holding account ") + account
                                                               : QStringLiteral("File ") + account;
    const QString when =
        o.day.isValid() ? QStringLiteral(" at the end of ") + text::formatShortDate(o.day) : QString();
    return who + QStringLiteral(" would be left below zero") + when + QStringLiteral(" by this reversal.\n") +
           overdrawText(-o.balance, allowOverdraw);
}

std::optional<Decision> deleteRunJournals(db::Transaction& tx, const QVariantMap& control,
                                          const QStringList& journalNos, const QDate& runDay,
                                          bool overdrawAccepted)
{
    // The run's rows by account: what taking them out does to each.
    QHash<QString, Money> net;
    QHash<QString, std::vector<Movement>> runRows;
    for (const QString& no : journalNos)
        for (const QVariantList& r : db::queryRows(tx,
                                                    QStringLiteral("SELECT FILENUMBER, LDATETIME, "
                                                                   "ROUND(CR_AMOUNT * 100, 0), "
                                                                   "ROUND(DB_AMOUNT * 100, 0) FROM LEDGER "
                                                                   "WHERE LTYPE = 'AJ' AND REF = ?"),
                                                    {no})) {
            const QString account = r.value(0).toString();
            const Money amount = Money::fromCentsVariant(r.value(2)) - Money::fromCentsVariant(r.value(3));
            net[account] += amount;
            runRows[account].push_back({r.value(1).toDateTime(), amount});
        }
    // A run row without a Ledger Date Stamp starts at its first row.
    QDate day = runDay;
    if (!day.isValid())
        for (const auto& rows : std::as_const(runRows))
            for (const Movement& m : rows)
                if (m.at.isValid() && (!day.isValid() || m.at.date() < day))
                    day = m.at.date();
    if (!day.isValid())
        day = QDate(1, 1, 1);
    // Only an account the run credited can go lower by the reversal; one
    // the run debited only gains.
    std::vector<ReversalOverdraft> found;
    if (!net.isEmpty()) {
        ReadAccountsFromDay(tx, day, [&](AccountFromDay& a) {
            if (!(net.value(a.account) > Money()))
                return;
            const std::vector<Movement> rows = runRows.value(a.account);
            if (const auto o = firstOverdraftOf(withoutRunRows(std::move(a), rows, day), day))
                found.push_back(*o);
        });
    }
    if (const auto first = firstOverdraft(found)) {
        const bool allow = allowsOverdraw(control.value(QStringLiteral("ALLOWOVERDRAW")));
        if (!allow)
            return Decision::refused(reversalOverdraftText(*first, false));
        if (!overdrawAccepted)
            return Decision::ask(reversalOverdraftText(*first, true));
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

QStringList settleLeftoverRunReportsUnderLock(db::Transaction& tx, const QString& folder, const QString& stem,
                                              const QString& postedSql)
{
    QStringList errors;
    try {
        tx.commit();
        if (!db::editControlRow(tx, 1, 0, [](int) {}))
            return errors;
        errors = settleLeftoverRunReports(folder, stem, [&](int runNo) {
            return db::queryValue(tx, postedSql, {runNo}).toInt() > 0;
        });
        tx.rollback();
    } catch (const std::exception& e) {
        tx.rollbackQuietly();
        errors << db::errorText(e);
    }
    return errors;
}

std::optional<QVariantList> lockRunRow(db::Transaction& tx, const QString& sql, const QVariant& key)
{
    const auto rows = db::queryRows(tx, sql, {key});
    if (rows.size() != 1)
        return std::nullopt;
    return rows.first();
}

} // namespace qm::trust
