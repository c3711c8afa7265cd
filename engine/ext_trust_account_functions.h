#pragma once
#include "platform/text/dates.h"
// Ext_TrustAccount_Functions: the trust-ledger primitives and the posting rules.
//
// The ledger (LEDGER) is the one record of every movement of clients' money;
// no balance is stored anywhere: a balance is always summed from the ledger.
// Each primitive is a pure computation on rows in memory plus a thin adapter
// that runs it against the database inside the caller's transaction. None of
// the adapters starts, commits or rolls back a transaction and none catches
// a database error: the caller's posting transaction does that.
//
// Money: amounts are stored as doubles rounded to cents (RoundCents); sums,
// balances and comparisons are made in whole cents (Money).
#include "engine/decision.h"
#include "engine/money.h"
#include "platform/db/firebird.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace qm::trust {

// ---------------------------------------------------------------- entry types

inline const QString kReceiptType = QStringLiteral("MR");      // receipt into the trust account
inline const QString kPaymentType = QStringLiteral("MC");      // payment out of the trust account
inline const QString kCancellationType = QStringLiteral("CX"); // cancellation of a payment
inline const QString kJournalType = QStringLiteral("MJ");      // journal entered by a user
inline const QString kRunJournalType = QStringLiteral("AJ");   // journal of an interest or fee run

inline const QString kCredit = QStringLiteral("C");
inline const QString kDebit = QStringLiteral("D");

// Which leg of a journal a row is: the account the money comes from is
// debited, the one it goes to is credited.
enum class JournalLeg { From, To };

// The side ("C" or "D") and the non-negative amount of a LEDGER row.
struct SidedAmount {
    QString drCr;
    Money amount;
    bool operator==(const SidedAmount&) const = default;
};

// Side of a LEDGER row for an entry type and a signed amount:
//   "MR": credit when the amount is zero or more, else debit of its absolute value;
//   "MC": debit when zero or more, else credit of the absolute value;
//   "CX": credit (a negative amount takes the other side);
//   "MJ"/"AJ": `leg` From is a debit, To a credit (a negative amount swaps them).
// Throws std::invalid_argument for any other type.
SidedAmount sideOf(const QString& ltype, Money amount, JournalLeg leg = JournalLeg::From);

// True when the entry type's LEDGER rows carry JNL (type followed by REF).
bool isJournalType(const QString& ltype);

// ---------------------------------------------------------------- rows

// The arguments of PostLedgerEntry.
struct LedgerEntry {
    QString fileNumber;   // the account as stored (file number padded, holding account unpadded)
    QString user;
    QString vorp;         // party side; postings write it empty
    QString ref;          // document number
    QString payee;
    QString details;
    QString ltype;
    Money amount;         // the amount of the side below
    QString drCr;         // "C" credit; anything else debit
    QDateTime postedAt;   // the posting date-time as entered
};

// A LEDGER row as stored (or as read back).
struct LedgerRow {
    int seqNo = 0;
    QString fileNumber;
    QString vorp;
    QDateTime at;                  // LDATETIME; invalid = NULL
    QString user;
    QString ref;
    QString payee;
    QString details;
    std::optional<double> debit;   // DB_AMOUNT; nullopt = NULL
    std::optional<double> credit;  // CR_AMOUNT; nullopt = NULL
    QString ltype;
    QString jnl;                   // null string = NULL
};

// The row PostLedgerEntry writes for an entry and its sequence number: the
// amount on the entry's side (the other side NULL), JNL set
// for journal types, the time to the whole second.
LedgerRow ledgerRowOf(const LedgerEntry& e, int seqNo);

// Credit less debit of one row; a NULL amount counts 0.
Money rowAmount(const LedgerRow& row);

// ---------------------------------------------------------------- balances (pure)

// Rows stamped before text::endOfDayBound(day) count in the day's end-of-day balance.
using text::endOfDayBound;

// Balance of rows (all of one account): credits less debits.
Money balanceOf(const std::vector<LedgerRow>& rows);
// Balance at the end of `day`: rows stamped before day+1 00:00:00 (a row
// without a date-time counts in no end-of-day balance).
Money balanceAtEndOf(const std::vector<LedgerRow>& rows, const QDate& day);

// Mean of the end-of-day balances over the days first..last (both included),
// rounded half away from zero to cents. `rows` are one account's rows in
// order of date-time (they are sorted first when they are not). Computed as
// the opening balance before `first` plus, for each day with movements, the
// end-of-day balance times the number of days it lasts.
// Throws std::invalid_argument when first is after last (or either is invalid).
Money averageDailyBalance(const std::vector<LedgerRow>& rows, const QDate& first, const QDate& last);

// One movement for the average daily balance: an invalid `at` marks the
// opening balance (everything before the first day).
struct Movement {
    QDateTime at;
    Money amount;
};
// The same mean from an opening-first list of movements ordered by date-time.
Money averageDailyBalance(const std::vector<Movement>& ordered, const QDate& first, const QDate& last);

// The lowest balance an account has from the end of `day` onward: its
// end-of-day balance on `day` and on every later day with movements, and its
// current balance (which also counts rows without a date-time). A debit dated
// `day` must be covered by all of them, or it overdraws a later balance.
Money lowestBalanceFrom(const std::vector<LedgerRow>& rows, const QDate& day);
// The same in one ordered pass: `endOfDay` is the balance at the end of the
// day, `later` the movements stamped after it in date-time order, `undated`
// the sum of the rows without a date-time.
// Throws std::invalid_argument when `later` is out of order.
Money lowestBalanceFrom(Money endOfDay, const std::vector<Movement>& later, Money undated);

// One account's ledger as seen from the end of a day: its balance then, the
// movements stamped after it in date-time order and the sum of its rows
// without a date-time (which count only in its current balance).
struct AccountFromDay {
    QString account;
    Money endOfDay;
    std::vector<Movement> later;
    Money undated;
};
// lowestBalanceFrom over the account as seen from the end of its day.
Money lowestBalanceFrom(const AccountFromDay& a);
// Adds one row (stamped `at`, invalid: without a date-time; credit less
// debit `amount`) to the account as seen from the end of `day`: the
// movements stay in date-time order, a row of the same moment after those
// already there.
void addMovement(AccountFromDay& a, const QDate& day, const QDateTime& at, Money amount);

// ---------------------------------------------------------------- database adapters

// A SUM(ROUND(amount * 100, 0)) column as whole cents; NULL (no rows) is 0.
Money wholeCents(const QVariant& v);

// Appends one LEDGER row and returns its SEQNO: LASTTRUSTSEQNO + 1, stored
// back in CONTROL by the same statement. The CONTROL row must be free or held
// by `tx`; a lock held elsewhere raises db::LockConflict (no retries here).
int PostLedgerEntry(db::Transaction& tx, const LedgerEntry& entry);
int PostLedgerEntry(db::Transaction& tx, const QString& fileNumber, const QString& user, const QString& vorp,
                    const QString& ref, const QString& payee, const QString& details, const QString& ltype,
                    Money amount, const QString& drCr, const QDateTime& postedAt);

// Appends the LEDGER row of `entry` with a SEQNO already taken from CONTROL
// (for example together with the lock of a posting).
void InsertLedgerRow(db::Transaction& tx, const LedgerEntry& entry, int seqNo);

// Appends one TXREF row (LREF, TRUSTSEQ).
void AddTrustXref(db::Transaction& tx, const QString& lref, int trustSeq);

// The account's current balance (0 for an account without rows).
Money FileBalanceMoney(db::Transaction& tx, const QString& fileNumber);
// The same as a double, for the windows.
double FileBalance(db::Transaction& tx, const QString& fileNumber);

// The account's balance at the end of `day` (rows stamped before day+1 00:00:00).
Money FileBalanceAtEndOfMoney(db::Transaction& tx, const QString& fileNumber, const QDate& day);
// The same as a double, for the windows.
double FileBalanceAtEndOf(db::Transaction& tx, const QString& fileNumber, const QDate& day);

// lowestBalanceFrom with one ordered query: the balance at the end of `day`
// from one SUM over the index on (FILENUMBER, LDATETIME), then the account's
// rows after it in date-time order.
Money LowestBalanceFrom(db::Transaction& tx, const QString& fileNumber, const QDate& day);
// The account as seen from the end of `day`, from the same query.
AccountFromDay ReadAccountFromDay(db::Transaction& tx, const QString& account, const QDate& day);

// How far the ledger had come when balances were read: rows are added only
// with a SEQNO above CONTROL.LASTTRUSTSEQNO, and rows leave LEDGER only when
// an interest or fee run is reversed (its run row is marked reversed in the
// same transaction) or when a holding account's rows are archived.
struct LedgerMark {
    int lastSeqNo = 0;    // CONTROL.LASTTRUSTSEQNO
    int reversedRuns = 0; // interest and fee runs marked reversed
    // Rows numbered above LASTTRUSTSEQNO were found (written around the
    // counter, not by a posting): the mark cannot tell which rows came after it.
    bool numberedBeyond = false;
    // True when the rows above `lastSeqNo` are exactly those posted after it.
    bool tellsNewRows() const { return !numberedBeyond; }
    bool operator==(const LedgerMark&) const = default;
};
// Read it before the rows it stands for: a posting or a reversal committed
// in between then makes what was read look stale, never fresh.
LedgerMark MarkLedger(db::Transaction& tx);

// Runs `read` (balances read in the transaction it is given) once after
// marking the ledger, in one snapshot, so that what it saw is the ledger at
// the mark (`exact`, when the mark also tells the rows posted after it): in
// `tx` when it is a snapshot, else in a snapshot of its own on `tx`'s
// attachment.
struct MarkedRead {
    LedgerMark mark;
    bool exact = false;
};
MarkedRead ReadMarked(db::Transaction& tx, const std::function<void(db::Transaction&)>& read);

// A row posted after a mark: its account, date-time (invalid: none) and
// credit less debit.
struct PostedRow {
    QString account;
    QDateTime at;
    Money amount;
};
// The rows with a SEQNO above `lastSeqNo` (of `account` alone unless it is
// empty), through the index on SEQNO: what it costs depends on the rows
// posted since, not on the ledger's history.
std::vector<PostedRow> RowsPostedSince(db::Transaction& tx, int lastSeqNo, const QString& account = {});

// A balance that an overdraw rule rests on, as computed before the CONTROL
// lock, with the mark of the ledger it saw: the account's lowest balance
// from the end of `day` onward, or its current balance when there is no day.
struct BalanceNote {
    QString account;
    std::optional<QDate> day;
    Money balance;
    LedgerMark mark;
    int earliestSeqNo = 0; // a holding account's earliest row (the first an archive removes); 0: none
    // The account as seen from the end of the day (with a day), which the
    // rows posted since the mark are added to under the lock.
    AccountFromDay view;
    // True when the mark and the balance come from one snapshot: only then
    // is the balance exactly the ledger up to the mark, so that adding the
    // rows posted since gives the balance now.
    bool exact = false;
};

// Marks the ledger, then computes the balance (ReadMarked).
BalanceNote NoteBalance(db::Transaction& tx, const QString& account, std::optional<QDate> day);
// The same with a mark read before (one mark serves every account of a run):
// exact only when `tx` is the snapshot transaction the mark was read in.
BalanceNote NoteBalance(db::Transaction& tx, const QString& account, std::optional<QDate> day, const LedgerMark& mark);

// Under the CONTROL lock, with the ledger at `now`: keeps the noted balance
// when the note holds (no row of the account posted since its mark, no run
// reversed, no archive took the account's earliest row); when rows of the
// account were posted since, adds just those (one lookup in the index on
// SEQNO over the rows posted since: the account's history is not summed
// again) to an exact note, else computes it again in `tx`, as when rows
// left the ledger. Either way the note then stands for the ledger as it is
// now. True when the note held.
bool ConfirmBalanceNote(db::Transaction& tx, BalanceNote& note, const LedgerMark& now);

// One account's balance.
struct AccountBalance {
    QString account; // as stored (file number padded, holding account unpadded)
    Money balance;
    bool operator==(const AccountBalance&) const = default;
};

// The balance at the end of `day` of every account, in account order: every
// file and holding account (0 without rows) and any other account with rows
// stamped before the end of the day. One pass over the ledger, summed per account before anything is
// joined to it, so an all-file run costs about one scan of LEDGER rather
// than one query per file.
std::vector<AccountBalance> BalancesAtEndOf(db::Transaction& tx, const QDate& day);

// Mean of the end-of-day balances over first..last, from one ordered query.
// Throws std::invalid_argument when first is after last.
Money AverageDailyBalanceMoney(db::Transaction& tx, const QString& fileNumber, const QDate& first,
                               const QDate& last);
// The same as a double, for the windows.
double AverageDailyBalance(db::Transaction& tx, const QString& fileNumber, const QDate& first, const QDate& last);

// ---------------------------------------------------------------- posting rules

using text::shortDateFormat;

// The locked-period rule. `lastStatementDate` is CONTROL.LASTSTATEMENTDATE
// (a QDateTime or QDate; NULL locks nothing). Returns the warning text when a
// posting dated `postingDate` falls on or before the date of the last
// reconciliation, else nothing.
std::optional<QString> lockedPeriodText(const QDate& postingDate, const QVariant& lastStatementDate);

// Applies the rule with the LASTSTATEMENTDATE given (for example as read under
// the CONTROL lock): Refused with the warning, or Done.
Decision CheckLockedPeriod(const QDate& postingDate, const QVariant& lastStatementDate);
// Re-reads CONTROL in `tx` first.
Decision CheckLockedPeriod(db::Transaction& tx, const QDate& postingDate);

// What the overdraw rule decided. `acceptedShortfall` is the overdraft the
// user agreed to (0 when the account covers the amount).
struct OverdrawDecision {
    bool proceed = true;
    Money acceptedShortfall;
};

// Shortfall of a debit against a balance (0 when covered; exactly zero left
// is covered).
Money shortfallOf(Money balance, Money amount);

// The overdraw text for a shortfall, with ", continue?" when the office allows
// overdrawing, else ", cannot allow!".
QString overdrawText(Money shortfall, bool allowOverdraw);

// True when CONTROL.ALLOWOVERDRAW lets an overdrawing posting through after a question.
bool allowsOverdraw(const QVariant& allowOverdraw);

// The overdraw rule on a balance and an amount: Done when the balance covers
// it, else Refused with the warning, or Ask (a warning with Yes and No) when
// `allowOverdraw` is "T"; a No stops the posting.
Decision CheckOverdraw(Money balance, Money amount, const QVariant& allowOverdraw);
// With the account's lowest balance from the end of `day` onward (for a
// posting dated today with nothing after it, its balance at the end of the
// day) and CONTROL.ALLOWOVERDRAW read in `tx`.
Decision CheckOverdraw(db::Transaction& tx, const QString& account, const QDate& day, Money amount);

} // namespace qm::trust
