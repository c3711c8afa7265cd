/*
 * Keeps the trust ledger's arithmetic and its database reads and writes together. Pure functions
 * turn an entry into a LEDGER row with a credit or a debit side. They sum rows into a balance, a
 * balance at a day's end, an average daily balance or the lowest balance from a day on, and the
 * database adapters compute the same figures from LEDGER in whole cents. Posting raises
 * CONTROL.LASTTRUSTSEQNO and inserts the row under that number. A BalanceNote keeps a balance with
 * the ledger mark it was read at, and ConfirmBalanceNote updates it from the rows posted since, or
 * reads it again when rows left the ledger. The posting rules turn the last statement date and the
 * overdraw setting into Decisions.
 */
#include "engine/ext_trust_account_functions.h"

#include "platform/db/control_lock.h"
#include "platform/text/format.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qm::trust {

// ---------------------------------------------------------------- entry types

bool isJournalType(const QString& ltype) { return ltype == kJournalType || ltype == kRunJournalType; }

// Example: a Payment of -50.00 would naturally be a debit, so it becomes a credit of 50.00; zero
// keeps the natural side. For journals the From leg is a debit and the other leg a credit; an
// unknown type throws rather than picking a side.
SidedAmount sideOf(const QString& ltype, Money amount, JournalLeg leg)
{
    // The side a non-negative amount takes; a negative amount takes the other.
    QString natural;
    if (ltype == kReceiptType || ltype == kCancellationType)
        natural = kCredit;
    else if (ltype == kPaymentType)
        natural = kDebit;
    else if (isJournalType(ltype))
        natural = leg == JournalLeg::From ? kDebit : kCredit;
    else
        throw std::invalid_argument("Unknown ledger entry type: " + ltype.toStdString());
    if (!amount.isNegative())
        return {natural, amount};
    return {natural == kCredit ? kDebit : kCredit, -amount};
}

// ---------------------------------------------------------------- rows

LedgerRow ledgerRowOf(const LedgerEntry& e, int seqNo)
{
    LedgerRow r;
    r.seqNo = seqNo;
    r.fileNumber = e.fileNumber;
    // A null VORP becomes an empty string, so the stored column is not NULL.
    r.vorp = e.vorp.isNull() ? QStringLiteral("") : e.vorp;
    if (e.postedAt.isValid()) {
        // The posting time is kept to the whole second.
        const QTime t = e.postedAt.time();
        // Example: 10:15:30.750 is kept as 10:15:30. An invalid posting time leaves r.at invalid,
        // and InsertLedgerRow then stores NULL.
        r.at = QDateTime(e.postedAt.date(), QTime(t.hour(), t.minute(), t.second()));
    }
    r.user = e.user;
    r.ref = e.ref;
    r.payee = e.payee;
    r.details = e.details;
    r.ltype = e.ltype;
    if (isJournalType(e.ltype))
        r.jnl = e.ltype + e.ref;
    const double amount = e.amount.toDouble();
    // Any drCr other than the credit text lands in debit; only one side is filled and the other
    // stays empty.
    if (e.drCr == kCredit)
        r.credit = amount;
    else
        r.debit = amount;
    return r;
}

Money rowAmount(const LedgerRow& row)
{
    // Credit counts positive and debit negative, with an empty side counting as zero. Example:
    // credit 100.00 gives +100.00, and debit 40.00 gives -40.00.
    return (row.credit ? Money::fromDouble(*row.credit) : Money()) - (row.debit ? Money::fromDouble(*row.debit) : Money());
}

// ---------------------------------------------------------------- balances (pure)


Money balanceOf(const std::vector<LedgerRow>& rows)
{
    // Sums every row, undated rows included.
    Money sum;
    for (const LedgerRow& r : rows)
        sum += rowAmount(r);
    return sum;
}

Money balanceAtEndOf(const std::vector<LedgerRow>& rows, const QDate& day)
{
    // Only dated rows before the day's end-of-day bound count; undated rows are left out, unlike
    // in balanceOf.
    const QDateTime bound = endOfDayBound(day);
    Money sum;
    for (const LedgerRow& r : rows)
        if (r.at.isValid() && r.at < bound)
            sum += rowAmount(r);
    return sum;
}

namespace {

void requirePeriod(const QDate& first, const QDate& last)
{
    // A one-day period (first equal to last) is allowed.
    if (!first.isValid() || !last.isValid())
        throw std::invalid_argument("The period of an average daily balance needs a first and a last day");
    if (first > last)
        throw std::invalid_argument("The first day of an average daily balance is after its last day");
}

// Mean of a total of cent-days over whole days, with money rounding.
Money mean(qint64 totalCentDays, qint64 days)
{
    // Example: 40000 cent-days over 3 days is 13333.33 cents per day, about 133.33.
    return Money::fromDouble(static_cast<double>(totalCentDays) / static_cast<double>(days) / 100.0);
}

} // namespace

// Each day of the period is weighted by its end-of-day balance. Example: opening 100.00, then
// +50.00 on day 2 of a 3-day period. Day 1 gives 10000 cent-days, then days 2 and 3 give 15000 ×
// 2, a total of 40000 over 3 days.
Money averageDailyBalance(const std::vector<Movement>& ordered, const QDate& first, const QDate& last)
{
    requirePeriod(first, last);
    const QDateTime start(first, QTime(0, 0));
    const QDateTime bound = endOfDayBound(last);
    qint64 balance = 0;      // balance at the end of `day` so far
    qint64 total = 0;        // sum of the end-of-day balances of the days before `day`
    QDate day = first;
    QDateTime previous;
    for (const Movement& m : ordered) {
        // Undated movements skip the order check and do not move `previous`.
        if (m.at.isValid() && previous.isValid() && m.at < previous)
            throw std::invalid_argument("The movements of an average daily balance are not in date-time order");
        // An undated movement is opening balance, so one that follows a movement inside the period
        // is out of place and throws.
        if (!m.at.isValid() && previous.isValid() && previous >= start)
            throw std::invalid_argument("The opening balance of an average daily balance comes after its movements");
        if (m.at.isValid())
            previous = m.at;
        // Undated movements and those before the first day are folded into the opening balance,
        // which counts for every day.
        if (!m.at.isValid() || m.at < start) {
            balance += m.amount.inCents(); // opening balance
            continue;
        }
        // Movements at or past the last day's bound are outside the period; the time order lets
        // the loop stop at the first one.
        if (m.at >= bound)
            break;
        const QDate d = m.at.date();
        if (d > day) {
            // The balance so far was the end-of-day balance of every day up to d.
            total += balance * day.daysTo(d);
            day = d;
        }
        balance += m.amount.inCents();
    }
    // The last balance holds from `day` through `last` inclusive; with no movement in the period
    // it holds for every day.
    total += balance * (day.daysTo(last) + 1);
    return mean(total, first.daysTo(last) + 1);
}

// Undated rows are dropped here, whereas the Movement version would take them as opening. Rows
// before the first day are summed into one opening movement placed first, and the rest are sorted
// by time, with ties kept in row order.
Money averageDailyBalance(const std::vector<LedgerRow>& rows, const QDate& first, const QDate& last)
{
    requirePeriod(first, last);
    std::vector<Movement> moves;
    moves.reserve(rows.size() + 1);
    const QDateTime start(first, QTime(0, 0));
    Money opening;
    for (const LedgerRow& r : rows) {
        if (!r.at.isValid())
            continue; // counts in no end-of-day balance
        if (r.at < start)
            opening += rowAmount(r);
        else
            moves.push_back({r.at, rowAmount(r)});
    }
    std::stable_sort(moves.begin(), moves.end(), [](const Movement& a, const Movement& b) { return a.at < b.at; });
    moves.insert(moves.begin(), Movement{QDateTime(), opening});
    return averageDailyBalance(moves, first, last);
}

// A day's balance is taken only once the day is over, so a dip recovered the same day does not
// count. Example: end of day 100.00, then -80.00 and +50.00 on one later day. The balance passes
// 20.00 but the lowest is min(100, 70) = 70.00.
Money lowestBalanceFrom(Money endOfDay, const std::vector<Movement>& later, Money undated)
{
    Money balance = endOfDay;
    Money lowest = balance;
    QDateTime previous;
    for (const Movement& m : later) {
        if (previous.isValid() && m.at < previous)
            throw std::invalid_argument("The movements after a day are not in date-time order");
        // A new day: the balance so far was the end-of-day balance of the one before.
        if (!previous.isValid() || m.at.date() != previous.date())
            lowest = std::min(lowest, balance);
        previous = m.at;
        balance += m.amount;
    }
    // The balance after the last movement is the last day's end.
    lowest = std::min(lowest, balance);
    // Undated movements count only against the final balance, never against an earlier day.
    return std::min(lowest, balance + undated);
}

Money lowestBalanceFrom(const AccountFromDay& a) { return lowestBalanceFrom(a.endOfDay, a.later, a.undated); }

void addMovement(AccountFromDay& a, const QDate& day, const QDateTime& at, Money amount)
{
    // Keeps the view as ReadAccountFromDay builds it. Undated amounts go to undated and those
    // before the day's bound go to endOfDay. Later ones are inserted after any equal time, so
    // `later` stays in the order lowestBalanceFrom requires.
    if (!at.isValid()) {
        a.undated += amount;
    } else if (at < endOfDayBound(day)) {
        a.endOfDay += amount;
    } else {
        const auto it = std::upper_bound(a.later.begin(), a.later.end(), at,
                                         [](const QDateTime& t, const Movement& m) { return t < m.at; });
        a.later.insert(it, Movement{at, amount});
    }
}

Money lowestBalanceFrom(const std::vector<LedgerRow>& rows, const QDate& day)
{
    const QDateTime bound = endOfDayBound(day);
    Money endOfDay, undated;
    std::vector<Movement> later;
    for (const LedgerRow& r : rows) {
        if (!r.at.isValid())
            undated += rowAmount(r);
        else if (r.at < bound)
            endOfDay += rowAmount(r);
        else
            later.push_back({r.at, rowAmount(r)});
    }
    // Same split as addMovement, done over all rows, then a stable sort of the later ones by time.
    std::stable_sort(later.begin(), later.end(), [](const Movement& a, const Movement& b) { return a.at < b.at; });
    return lowestBalanceFrom(endOfDay, later, undated);
}

// ---------------------------------------------------------------- database adapters

namespace {

// An empty optional or a null string is stored as SQL NULL; an empty but non-null string stays
// empty.
QVariant nullable(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }
QVariant nullable(const QString& s) { return s.isNull() ? QVariant() : QVariant(s); }

} // namespace

Money wholeCents(const QVariant& v) { return Money::fromCentsVariant(v); }

int PostLedgerEntry(db::Transaction& tx, const LedgerEntry& entry)
{
    // Raise the trust sequence in CONTROL and read it back in one statement:
    // under the posting's CONTROL lock this cannot fail; without it another
    // workstation's lock fails the posting at once (NO WAIT).
    const QVariant seq = db::queryValue(
        tx, QStringLiteral("UPDATE CONTROL SET LASTTRUSTSEQNO = COALESCE(LASTTRUSTSEQNO, 0) + 1 "
                           "RETURNING LASTTRUSTSEQNO"));
    // No CONTROL row means no value is returned, and the posting throws rather than taking a
    // number.
    if (!seq.isValid() || seq.isNull())
        throw db::DbError(QStringLiteral("The CONTROL row is missing"));
    const int seqNo = seq.toInt();
    // The row goes in the same transaction as the raise, so a rollback takes back both.
    InsertLedgerRow(tx, entry, seqNo);
    return seqNo;
}

void InsertLedgerRow(db::Transaction& tx, const LedgerEntry& entry, int seqNo)
{
    // Each side that is empty goes in as NULL, as does an invalid posting time.
    const LedgerRow r = ledgerRowOf(entry, seqNo);
    db::exec(tx,
             QStringLiteral("INSERT INTO LEDGER (SEQNO, FILENUMBER, VORP, LDATETIME, LUSER, REF, PAYEE, DETAILS, "
                            "DB_AMOUNT, CR_AMOUNT, LTYPE, JNL) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
             {r.seqNo, r.fileNumber, r.vorp, r.at.isValid() ? QVariant(r.at) : QVariant(), r.user, r.ref, r.payee,
              r.details, nullable(r.debit), nullable(r.credit), r.ltype, nullable(r.jnl)});
}

int PostLedgerEntry(db::Transaction& tx, const QString& fileNumber, const QString& user, const QString& vorp,
                    const QString& ref, const QString& payee, const QString& details, const QString& ltype,
                    Money amount, const QString& drCr, const QDateTime& postedAt)
{
    return PostLedgerEntry(tx, LedgerEntry{fileNumber, user, vorp, ref, payee, details, ltype, amount, drCr, postedAt});
}

void AddTrustXref(db::Transaction& tx, const QString& lref, int trustSeq)
{
    // Links the reference to a trust row by the SEQNO PostLedgerEntry returned.
    db::exec(tx, QStringLiteral("INSERT INTO TXREF (TRUSTSEQ, LREF) VALUES (?, ?)"), {trustSeq, lref});
}

Money FileBalanceMoney(db::Transaction& tx, const QString& fileNumber)
{
    // Each row's amount is rounded to whole cents before it is summed.
    db::Statement st(tx, QStringLiteral("SELECT SUM(ROUND(CR_AMOUNT * 100, 0)), SUM(ROUND(DB_AMOUNT * 100, 0)) "
                                        "FROM LEDGER WHERE FILENUMBER = ?"));
    st.execute({fileNumber});
    // An aggregate without GROUP BY returns one row, so this empty case is only a guard.
    if (!st.next())
        return {};
    const Money balance = Money::fromCentsVariant(st.value(0)) - Money::fromCentsVariant(st.value(1));
    st.close();
    return balance;
}

double FileBalance(db::Transaction& tx, const QString& fileNumber)
{
    // The same balance converted to a double.
    return FileBalanceMoney(tx, fileNumber).toDouble();
}

Money FileBalanceAtEndOfMoney(db::Transaction& tx, const QString& fileNumber, const QDate& day)
{
    // Undated rows (NULL LDATETIME) fail the comparison and are left out.
    db::Statement st(tx, QStringLiteral("SELECT SUM(ROUND(CR_AMOUNT * 100, 0)), SUM(ROUND(DB_AMOUNT * 100, 0)) "
                                        "FROM LEDGER WHERE FILENUMBER = ? AND LDATETIME < ?"));
    st.execute({fileNumber, endOfDayBound(day)});
    if (!st.next())
        return {};
    const Money balance = Money::fromCentsVariant(st.value(0)) - Money::fromCentsVariant(st.value(1));
    st.close();
    return balance;
}

double FileBalanceAtEndOf(db::Transaction& tx, const QString& fileNumber, const QDate& day)
{
    return FileBalanceAtEndOfMoney(tx, fileNumber, day).toDouble();
}

Money LowestBalanceFrom(db::Transaction& tx, const QString& fileNumber, const QDate& day)
{
    // Reads the account's view from the day in one query and takes its lowest balance.
    return lowestBalanceFrom(ReadAccountFromDay(tx, fileNumber, day));
}

AccountFromDay ReadAccountFromDay(db::Transaction& tx, const QString& fileNumber, const QDate& day)
{
    // One query: the balance at the end of the day (kind 0), the rows without
    // a date-time (kind 1), then the later rows in date-time order (kind 2).
    db::Statement st(
        tx, QStringLiteral("SELECT 0, CAST(NULL AS TIMESTAMP), SUM(ROUND(CR_AMOUNT * 100, 0)), "
                           "SUM(ROUND(DB_AMOUNT * 100, 0)) FROM LEDGER WHERE FILENUMBER = ? AND LDATETIME < ? "
                           "UNION ALL "
                           "SELECT 1, CAST(NULL AS TIMESTAMP), SUM(ROUND(CR_AMOUNT * 100, 0)), "
                           "SUM(ROUND(DB_AMOUNT * 100, 0)) FROM LEDGER WHERE FILENUMBER = ? AND LDATETIME IS NULL "
                           "UNION ALL "
                           "SELECT 2, LDATETIME, ROUND(CR_AMOUNT * 100, 0), ROUND(DB_AMOUNT * 100, 0) FROM LEDGER "
                           "WHERE FILENUMBER = ? AND LDATETIME >= ? "
                           "ORDER BY 1, 2"));
    // Kinds 0 and 1 are aggregates and give one row each even when no ledger row matches. ORDER BY
    // 1, 2 sorts them first, then the later rows in time order.
    const QDateTime bound = endOfDayBound(day);
    st.execute({fileNumber, bound, fileNumber, fileNumber, bound});
    AccountFromDay a{fileNumber, Money(), {}, Money()};
    while (st.next()) {
        const Money movement = Money::fromCentsVariant(st.value(2)) - Money::fromCentsVariant(st.value(3));
        switch (st.value(0).toInt()) {
        case 0:
            a.endOfDay = movement;
            break;
        case 1:
            a.undated = movement;
            break;
        default:
            // Only kind 2 rows carry a timestamp of their own.
            a.later.push_back({st.value(1).toDateTime(), movement});
        }
    }
    return a;
}

std::vector<PostedRow> RowsPostedSince(db::Transaction& tx, int lastSeqNo, const QString& account)
{
    // The plan keeps the lookup on a range of the index on SEQNO: the rows
    // posted since are few, an account's history may be long. (They are
    // added in any order: only end-of-day balances count.)
    const QString columns = QStringLiteral("SELECT FILENUMBER, LDATETIME, ROUND(CR_AMOUNT * 100, 0), "
                                           "ROUND(DB_AMOUNT * 100, 0) FROM LEDGER WHERE SEQNO > ?");
    const QString plan = QStringLiteral(" PLAN (LEDGER INDEX (UQ_LEDGER_SEQNO))");
    // An empty account means the rows of every account.
    db::Statement st(tx, account.isEmpty() ? columns + plan : columns + QStringLiteral(" AND FILENUMBER = ?") + plan);
    st.execute(account.isEmpty() ? QVariantList{lastSeqNo} : QVariantList{lastSeqNo, account});
    std::vector<PostedRow> rows;
    while (st.next()) {
        const QVariant at = st.value(1);
        // A NULL LDATETIME gives an invalid date-time, which addMovement treats as undated.
        rows.push_back({st.value(0).toString(), at.isNull() ? QDateTime() : at.toDateTime(),
                        Money::fromCentsVariant(st.value(2)) - Money::fromCentsVariant(st.value(3))});
    }
    return rows;
}

LedgerMark MarkLedger(db::Transaction& tx)
{
    // Three figures at one moment: CONTROL's last trust sequence number, the number of reversed
    // fee runs plus reversed interest payments, and whether any LEDGER row has a SEQNO beyond
    // CONTROL's.
    const QList<QVariantList> rows = db::queryRows(
        tx, QStringLiteral("SELECT (SELECT LASTTRUSTSEQNO FROM CONTROL), "
                           "(SELECT COUNT(*) FROM FEERUN WHERE REVERSED = 'T') + "
                           "(SELECT COUNT(*) FROM INTERESTPAYMENTS WHERE REVERSED = 'T'), "
                           "(SELECT FIRST 1 1 FROM LEDGER WHERE SEQNO > "
                           "(SELECT COALESCE(LASTTRUSTSEQNO, 0) FROM CONTROL)) FROM RDB$DATABASE"));
    if (rows.isEmpty())
        return {};
    // The third column is NULL when no such row exists, which makes it false.
    return {rows.first().value(0).toInt(), rows.first().value(1).toInt(), !rows.first().value(2).isNull()};
}

MarkedRead ReadMarked(db::Transaction& tx, const std::function<void(db::Transaction&)>& read)
{
    // The mark and what `read` sees must be one moment: a read-committed
    // transaction sees each posting as it commits, so it reads in a
    // snapshot of its own on the same attachment, once.
    if (tx.kind() == db::TxKind::Snapshot) {
        // Already a snapshot, so the mark and the read share it with no extra transaction.
        MarkedRead m{MarkLedger(tx), false};
        read(tx);
        m.exact = m.mark.tellsNewRows();
        return m;
    }
    // A fresh snapshot on the same connection; it only reads, and the commit just ends it.
    db::Transaction snapshot(tx.connectionPtr(), db::TxKind::Snapshot);
    MarkedRead m{MarkLedger(snapshot), false};
    read(snapshot);
    snapshot.commit();
    m.exact = m.mark.tellsNewRows();
    return m;
}

namespace {

// The SEQNO of a holding account's earliest dated row: an archive removes the
// account's rows from the earliest on, so this row goes with any archive.
int earliestSeqNo(db::Transaction& tx, const QString& account)
{
    // Other accounts get 0, which ConfirmBalanceNote takes as no row to check.
    if (!text::isHoldingAccount(account))
        return 0;
    // Only dated rows pass the lower bound; no row gives a NULL, which toInt turns into 0.
    return db::queryValue(tx, QStringLiteral("SELECT FIRST 1 SEQNO FROM LEDGER WHERE FILENUMBER = ? "
                                             "AND LDATETIME >= ? ORDER BY FILENUMBER, LDATETIME"),
                          {account, QDateTime(QDate(1, 1, 1), QTime(0, 0))})
        .toInt();
}

// The note's balance read again in `tx`, whole.
void readNoteBalance(db::Transaction& tx, BalanceNote& note)
{
    note.earliestSeqNo = earliestSeqNo(tx, note.account);
    // With a day the note keeps the whole view, so later postings can be added to it; without one
    // it keeps the file balance and an empty view.
    if (note.day) {
        note.view = ReadAccountFromDay(tx, note.account, *note.day);
        note.balance = lowestBalanceFrom(note.view);
    } else {
        note.view = AccountFromDay{note.account, Money(), {}, Money()};
        note.balance = FileBalanceMoney(tx, note.account);
    }
}

} // namespace

BalanceNote NoteBalance(db::Transaction& tx, const QString& account, std::optional<QDate> day, const LedgerMark& mark)
{
    BalanceNote note;
    note.account = account;
    note.day = day;
    note.mark = mark;
    // Exact only when read in a snapshot and the given mark tells new rows; the caller's mark is
    // taken as belonging to the same moment as `tx`.
    note.exact = tx.kind() == db::TxKind::Snapshot && mark.tellsNewRows();
    readNoteBalance(tx, note);
    return note;
}

BalanceNote NoteBalance(db::Transaction& tx, const QString& account, std::optional<QDate> day)
{
    BalanceNote note;
    note.account = account;
    note.day = day;
    // ReadMarked takes the mark and the balance in one snapshot.
    const MarkedRead marked = ReadMarked(tx, [&](db::Transaction& t) { readNoteBalance(t, note); });
    note.mark = marked.mark;
    note.exact = marked.exact;
    return note;
}

bool ConfirmBalanceNote(db::Transaction& tx, BalanceNote& note, const LedgerMark& now)
{
    // Rows count as removed when the count of reversed runs has changed or the account's earliest
    // dated row is gone.
    const bool removed = now.reversedRuns != note.mark.reversedRuns ||
                         (note.earliestSeqNo > 0 && db::queryValue(tx, QStringLiteral("SELECT 1 FROM LEDGER WHERE SEQNO = ?"),
                                                                   {note.earliestSeqNo})
                                                        .isNull());
    if (removed) {
        // Rows left the ledger: nothing since the mark tells which.
        readNoteBalance(tx, note);
        note.mark = now;
        note.exact = tx.kind() == db::TxKind::Snapshot && now.tellsNewRows();
        return false;
    }
    // No posting since the mark, so the note holds as it was.
    if (now.lastSeqNo == note.mark.lastSeqNo)
        return true;
    const std::vector<PostedRow> since = RowsPostedSince(tx, note.mark.lastSeqNo, note.account);
    // The note holds when no posting since touched this account; otherwise it is updated and false
    // is returned.
    const bool held = since.empty();
    if (!held) {
        // Adding only the new rows needs both the note and the current mark to be exact; otherwise
        // the balance is read whole again.
        if (note.exact && now.tellsNewRows()) {
            // The rows posted since the mark, added to what the note saw.
            for (const PostedRow& r : since) {
                if (note.day)
                    addMovement(note.view, *note.day, r.at, r.amount);
                else
                    note.balance += r.amount;
            }
            if (note.day)
                note.balance = lowestBalanceFrom(note.view);
        } else {
            readNoteBalance(tx, note);
        }
    }
    // The mark moves on even when the note held, so the next check starts from now.
    note.mark = now;
    note.exact = tx.kind() == db::TxKind::Snapshot && now.tellsNewRows();
    return held;
}

std::vector<AccountBalance> BalancesAtEndOf(db::Transaction& tx, const QDate& day)
{
    // The plan keeps the optimiser from walking LEDGER in account order
    // through an index, which jumps between data pages for every row: one
    // natural scan and a sort of the scanned rows is several times faster.
    db::Statement st(
        tx, QStringLiteral("SELECT ACCOUNT, SUM(CR), SUM(DB) FROM ("
                           "SELECT FILENUMBER AS ACCOUNT, SUM(ROUND(CR_AMOUNT * 100, 0)) AS CR, "
                           "SUM(ROUND(DB_AMOUNT * 100, 0)) AS DB FROM LEDGER WHERE LDATETIME < ? "
                           "GROUP BY FILENUMBER PLAN SORT (LEDGER NATURAL) "
                           "UNION ALL SELECT FILENUMBER, 0, 0 FROM TFILE "
                           "UNION ALL SELECT ACCOUNTNUMBER, 0, 0 FROM HLDACC) "
                           "GROUP BY ACCOUNT ORDER BY ACCOUNT"));
    // The TFILE and HLDACC unions add zero rows, so every file and holding account appears, with 0
    // when it has no ledger rows before the bound; the rows come ordered by account.
    st.execute({endOfDayBound(day)});
    std::vector<AccountBalance> balances;
    while (st.next())
        balances.push_back({st.value(0).toString(), Money::fromCentsVariant(st.value(1)) - Money::fromCentsVariant(st.value(2))});
    return balances;
}

Money AverageDailyBalanceMoney(db::Transaction& tx, const QString& fileNumber, const QDate& first,
                               const QDate& last)
{
    // The opening sum is an aggregate, so it is one row even with no earlier ledger rows, and
    // NULLS FIRST puts it before the period's rows.
    requirePeriod(first, last);
    // One query: the opening balance before the first day (the row without a
    // date-time, sorted first), then the period's rows in date-time order.
    db::Statement st(
        tx, QStringLiteral("SELECT CAST(NULL AS TIMESTAMP), SUM(ROUND(CR_AMOUNT * 100, 0)), "
                           "SUM(ROUND(DB_AMOUNT * 100, 0)) FROM LEDGER WHERE FILENUMBER = ? AND LDATETIME < ? "
                           "UNION ALL "
                           "SELECT LDATETIME, ROUND(CR_AMOUNT * 100, 0), ROUND(DB_AMOUNT * 100, 0) FROM LEDGER "
                           "WHERE FILENUMBER = ? AND LDATETIME >= ? AND LDATETIME < ? "
                           "ORDER BY 1 NULLS FIRST"));
    const QDateTime start(first, QTime(0, 0));
    // The period runs from midnight of the first day to the last day's bound; averageDailyBalance
    // then checks the order.
    st.execute({fileNumber, start, fileNumber, start, endOfDayBound(last)});
    std::vector<Movement> moves;
    while (st.next()) {
        const QVariant at = st.value(0);
        moves.push_back({at.isNull() ? QDateTime() : at.toDateTime(), Money::fromCentsVariant(st.value(1)) - Money::fromCentsVariant(st.value(2))});
    }
    return averageDailyBalance(moves, first, last);
}

double AverageDailyBalance(db::Transaction& tx, const QString& fileNumber, const QDate& first, const QDate& last)
{
    return AverageDailyBalanceMoney(tx, fileNumber, first, last).toDouble();
}

// ---------------------------------------------------------------- posting rules



namespace {

// The date part of a date or date-time value; invalid for NULL.
QDate dateOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return {};
    // A DATE is taken as it is; any other value is converted to a date-time and its date taken.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    return v.toDateTime().date();
}

} // namespace

// A posting on or before the last statement date is refused, while a NULL or invalid date locks
// nothing. Example: last reconciled on the 31st, a posting on the 31st is refused and the text
// offers the 1st onwards.
std::optional<QString> lockedPeriodText(const QDate& postingDate, const QVariant& lastStatementDate)
{
    const QDate locked = dateOf(lastStatementDate);
    if (!locked.isValid() || postingDate > locked)
        return std::nullopt;
    return QStringLiteral("Your trying to back post into a locked period!, Your system was last reconciled on: ") +
           text::formatShortDate(locked) + QStringLiteral(" you may post to : ") + text::formatShortDate(locked.addDays(1)) +
           QStringLiteral(" onwards");
}

Decision CheckLockedPeriod(const QDate& postingDate, const QVariant& lastStatementDate)
{
    // The refusal carries the text lockedPeriodText builds.
    if (const auto text = lockedPeriodText(postingDate, lastStatementDate))
        return Decision::refused(*text);
    return Decision::done();
}

Decision CheckLockedPeriod(db::Transaction& tx, const QDate& postingDate)
{
    // Reads LASTSTATEMENTDATE from CONTROL in the caller's transaction.
    const QVariantMap control = db::readControlRow(tx);
    return CheckLockedPeriod(postingDate, control.value(QStringLiteral("LASTSTATEMENTDATE")));
}

Money shortfallOf(Money balance, Money amount)
{
    // Example: balance 80.00 and amount 100.00 give 20.00; balance 120.00 gives 0, never a
    // negative shortfall.
    return std::max(Money(), amount - balance);
}

QString overdrawText(Money shortfall, bool allowOverdraw)
{
    // The shortfall is shown negated, as the amount the account would go below zero.
    return QStringLiteral("WARNING! This transaction will overdraw the trust account by: ") + (-shortfall).format(15) +
           (allowOverdraw ? QStringLiteral(", continue?") : QStringLiteral(", cannot allow!"));
}

// Only the exact text "T" allows overdrawing; NULL or anything else refuses it.
bool allowsOverdraw(const QVariant& allowOverdraw) { return allowOverdraw.toString() == QLatin1String("T"); }

Decision CheckOverdraw(Money balance, Money amount, const QVariant& allowOverdraw)
{
    const Money shortfall = shortfallOf(balance, amount);
    // No shortfall, so the posting goes ahead without a question.
    if (shortfall.isZero())
        return Decision::done();
    if (!allowsOverdraw(allowOverdraw))
        return Decision::refused(overdrawText(shortfall, false));
    // Even an allowed overdraw needs a Yes from the user before it goes on.
    return Decision::ask(overdrawText(shortfall, true));
}

Decision CheckOverdraw(db::Transaction& tx, const QString& account, const QDate& day, Money amount)
{
    const QVariantMap control = db::readControlRow(tx);
    // The balance checked is the lowest end-of-day balance from the posting day on, so a posting
    // into the past cannot overdraw any later day.
    return CheckOverdraw(LowestBalanceFrom(tx, account, day), amount,
                         control.value(QStringLiteral("ALLOWOVERDRAW")));
}

} // namespace qm::trust
