#include "engine/run_journals.h"
#include "platform/db/lost_commits.h"

#include "engine/ext_trust_account_functions.h"
#include "engine/fee_run.h"
#include "engine/run_report_file.h"
#include "platform/db/control_lock.h"
#include "platform/text/dates.h"

#include <algorithm>
#include <variant>
#include <stdexcept>

namespace qm::trust {

RunJournalRows::RunJournalRows(QString runName, QString user, QDateTime at)
    : m_runName(std::move(runName)), m_user(std::move(user)), m_at(std::move(at))
{
    // The posting time is kept to the whole second, as for every LEDGER row.
    if (m_at.isValid())
        m_at.setTime(QTime(m_at.time().hour(), m_at.time().minute(), m_at.time().second()));
}

void RunJournalRows::setDetails(int journal, const QString& details)
{
    if (journal >= static_cast<int>(m_details.size()))
        m_details.resize(journal + 1);
    m_details[journal] = details;
}

void RunJournalRows::add(int journal, const QString& account, Money amount, JournalLeg leg)
{
    if (amount.isZero())
        return;
    m_legs.push_back({journal, account, sideOf(kRunJournalType, amount, leg)});
}

namespace {

// The legs a block writes at once. The block's text is made of fixed
// statements and numbered parameter names only, so each size is prepared
// once per attachment (the full batch and the last, shorter one).
constexpr int kLegsPerBlock = 64;

QString runRowsBlock(int legs)
{
    // Shared: the first sequence number (rows are numbered in order from
    // it), the time, user and payee. Per leg: account, debit and credit (one
    // of them NULL), its journal's number and details.
    QStringList params = {QStringLiteral("S INTEGER = ?"), QStringLiteral("T TIMESTAMP = ?"),
                          QStringLiteral("U VARCHAR(20) = ?"), QStringLiteral("P VARCHAR(100) = ?")};
    QString body;
    for (int i = 0; i < legs; ++i) {
        const QString n = QString::number(i);
        params << QStringLiteral("A%1 VARCHAR(10) = ?").arg(n) << QStringLiteral("D%1 DOUBLE PRECISION = ?").arg(n)
               << QStringLiteral("C%1 DOUBLE PRECISION = ?").arg(n) << QStringLiteral("J%1 VARCHAR(8) = ?").arg(n)
               << QStringLiteral("N%1 VARCHAR(100) = ?").arg(n);
        body += QStringLiteral("INSERT INTO GENJNL (FILENUMBER, VORP, GDATETIME, GUSER, DESCRIPTION, DB_AMOUNT, "
                               "CR_AMOUNT, JOURNALNO) VALUES (:A%1, '', :T, :U, :N%1, :D%1, :C%1, 'AJ' || :J%1); "
                               "INSERT INTO LEDGER (SEQNO, FILENUMBER, VORP, LDATETIME, LUSER, REF, PAYEE, DETAILS, "
                               "DB_AMOUNT, CR_AMOUNT, LTYPE, JNL) VALUES (:S + %1, :A%1, '', :T, :U, :J%1, :P, :N%1, "
                               ":D%1, :C%1, 'AJ', 'AJ' || :J%1); "
                               "INSERT INTO TXREF (TRUSTSEQ, LREF) VALUES (:S + %1, 'AJ' || :J%1); ")
                    .arg(n);
    }
    return QStringLiteral("EXECUTE BLOCK (") + params.join(QStringLiteral(", ")) + QStringLiteral(") AS BEGIN ") +
           body + QStringLiteral("END");
}

} // namespace

void RunJournalRows::write(PostingContext& ctx, const std::vector<QString>& journalNos) const
{
    if (m_legs.empty())
        return;
    const int journals = static_cast<int>(journalNos.size());
    for (const Leg& l : m_legs)
        if (l.journal < 0 || l.journal >= journals || journalNos[l.journal].isEmpty())
            throw std::logic_error("A run leg's journal has no number");
    // A file archived since the run was computed (a reversal reaches files
    // closed and archived after their run) takes nothing.
    QStringList accounts;
    for (const Leg& l : m_legs)
        if (accounts.isEmpty() || accounts.back() != l.account)
            accounts << l.account;
    ctx.refuseArchived(accounts);
    // In the order added: a file's legs side by side, so that the pages of
    // the indexes by account are each met once.
    int seq = ctx.takeSeqNos(rows());
    for (std::size_t from = 0; from < m_legs.size(); from += kLegsPerBlock) {
        const int n = static_cast<int>(std::min<std::size_t>(kLegsPerBlock, m_legs.size() - from));
        QVariantList params = {seq, m_at, m_user, m_runName};
        for (int i = 0; i < n; ++i) {
            const Leg& l = m_legs[from + i];
            const bool debit = l.side.drCr != kCredit;
            params << l.account << (debit ? l.side.amount.toVariant() : QVariant())
                   << (debit ? QVariant() : l.side.amount.toVariant()) << journalNos[l.journal]
                   << (l.journal < static_cast<int>(m_details.size()) ? m_details[l.journal] : QString());
        }
        db::exec(ctx.tx(), runRowsBlock(n), params);
        seq += n;
    }
}

bool runPostedSince(db::Transaction& tx, const QString& table, const QString& journal, int lastSeqNo)
{
    // A run's rows are its journals' "AJ" rows (LEDGER_TYPE_REF serves them).
    return !db::queryRows(tx,
                          QStringLiteral("SELECT FIRST 1 1 FROM ") + table +
                              QStringLiteral(" R WHERE (R.REVERSED IS NULL OR R.REVERSED <> 'T') AND EXISTS "
                                             "(SELECT 1 FROM LEDGER L WHERE L.LTYPE = 'AJ' AND L.REF = R.") +
                              journal + QStringLiteral(" AND L.SEQNO > ?)"),
                          {lastSeqNo})
                .isEmpty();
}

QString runPostedMeanwhileText(const QString& other)
{
    return QStringLiteral("Another workstation has posted ") + other +
           QStringLiteral(" since this one was computed, so this one has not been posted. Please compute it again "
                          "before posting it.");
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

ReversalNote NoteRunReversal(db::Transaction& tx, const QStringList& journalNos, const QDate& runDay)
{
    ReversalNote note;
    note.mark = MarkLedger(tx);
    note.journalNos = journalNos;
    note.runDay = runDay;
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
    note.day = day.isValid() ? day : QDate(1, 1, 1);
    // Only an account the run credited can go lower by the reversal; one
    // the run debited only gains.
    QStringList credited;
    for (auto it = net.cbegin(); it != net.cend(); ++it)
        if (it.value() > Money())
            credited << it.key();
    const auto take = [&](AccountFromDay& a) {
        if (!(net.value(a.account) > Money()))
            return;
        const QString account = a.account;
        note.credited.insert(account, withoutRunRows(std::move(a), runRows.value(account), note.day));
    };
    // A few accounts (a fee run credits its holding accounts) are read one
    // by one; many (an interest run credits files) in one pass over the ledger.
    constexpr int kReadOneByOne = 32;
    if (credited.size() <= kReadOneByOne) {
        for (const QString& account : std::as_const(credited)) {
            AccountFromDay a = ReadAccountFromDay(tx, account, note.day);
            take(a);
        }
    } else {
        ReadAccountsFromDay(tx, note.day, take);
    }
    return note;
}

std::optional<Decision> deleteRunJournals(db::Transaction& tx, const QVariantMap& control,
                                          const QStringList& journalNos, const QDate& runDay,
                                          bool overdrawAccepted, const ReversalNote* noted)
{
    // The accounts the run credited as the note saw them, with the rows
    // posted since its mark; the whole computation again when the note is
    // not this run's or rows left the ledger since.
    const LedgerMark now = MarkLedger(tx);
    ReversalNote note;
    if (noted && noted->journalNos == journalNos && noted->runDay == runDay &&
        noted->mark.reversedRuns == now.reversedRuns && noted->mark.tellsNewRows() && now.tellsNewRows()) {
        note = *noted;
        if (now.lastSeqNo != note.mark.lastSeqNo)
            for (const PostedRow& r : RowsPostedSince(tx, note.mark.lastSeqNo)) {
                const auto it = note.credited.find(r.account);
                if (it != note.credited.end())
                    addMovement(*it, note.day, r.at, r.amount);
            }
    } else {
        note = NoteRunReversal(tx, journalNos, runDay);
    }
    std::vector<ReversalOverdraft> found;
    for (auto it = note.credited.cbegin(); it != note.credited.cend(); ++it)
        if (const auto o = firstOverdraftOf(it.value(), note.day))
            found.push_back(*o);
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

QString runLedgerChangedText(const QString& run)
{
    return run + QStringLiteral(" was not posted, no files have been updated: the ledger changed while the run was "
                                "being computed (another workstation posted or reversed a run). Please process it "
                                "again.");
}

QString anotherWorkstationPostingText(const QString& what)
{
    return QStringLiteral("Another workstation is posting, ") + what +
           QStringLiteral(". Please try again in a few seconds!");
}

namespace {

// A reversal whose commit lost its answer is told of once connected again:
// the run's journals tell whether it went in (they are gone) or not.
db::LostCommit lostReversal(const QString& name, const QStringList& journalNos)
{
    db::LostCommit c = db::lostCommitTold(name, QStringLiteral("made"));
    c.committed = [journalNos](db::Transaction& read, const db::TransactionIdentity&) {
        for (const QString& no : journalNos)
            if (db::queryValue(read, QStringLiteral("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ' AND REF = ?"),
                               {no})
                    .toInt() > 0)
                return false;
        return true;
    };
    return c;
}

} // namespace

Decision reverseRunInOneTransaction(db::Transaction& tx, const ReversalTexts& texts, const RunReader& readRun,
                                    const std::function<void(db::Transaction&)>& markReversed, bool overdrawAccepted)
{
    try {
        tx.commit();
        // Before the lock, in one snapshot: the run and what taking it out
        // does to the accounts it credited. Under the lock only the rows
        // posted since are added.
        std::optional<ReversalNote> note;
        {
            db::Transaction snapshot(tx.connectionPtr(), db::TxKind::Snapshot);
            const auto seen = readRun(snapshot, false);
            if (const auto* run = std::get_if<RunJournals>(&seen))
                note = NoteRunReversal(snapshot, run->journalNos, run->day);
            snapshot.commit();
        }
        const std::optional<QVariantMap> control = db::editControlRow(tx);
        if (!control)
            return Decision::refused(texts.busy);
        const auto locked = readRun(tx, true);
        if (const auto* stop = std::get_if<Decision>(&locked)) {
            tx.rollbackQuietly();
            return *stop;
        }
        const RunJournals& run = std::get<RunJournals>(locked);
        if (const auto text = lockedPeriodText(run.day, control->value(QStringLiteral("LASTSTATEMENTDATE")))) {
            tx.rollbackQuietly();
            return Decision::refused(*text);
        }
        if (const auto stop =
                deleteRunJournals(tx, *control, run.journalNos, run.day, overdrawAccepted, note ? &*note : nullptr)) {
            tx.rollbackQuietly();
            return *stop;
        }
        markReversed(tx);
        const QString name = QStringLiteral("the reversal of run journal ") + run.journalNos.join(QStringLiteral(", "));
        if (!db::commitTracked(tx, lostReversal(name, run.journalNos)))
            return Decision::refused(db::notKnownYetText(name, QStringLiteral("made")));
    } catch (const db::LockConflict&) {
        // The run's row, held by another workstation's reversal of it.
        tx.rollbackQuietly();
        return Decision::refused(texts.busy);
    } catch (const std::exception&) {
        tx.rollbackQuietly();
        return Decision::failed(texts.failed);
    }
    return Decision::done(texts.done);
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
