// The ledger primitives and posting rules on rows in memory: sides, rounding,
// balances, end-of-day boundaries, average daily balances, the locked-period
// and the overdraw rules.
#include "platform/text/format.h"
#include "platform/text/money.h"
#include "engine/ext_trust_account_functions.h"
#include "support/money_printer.h"
#include "engine/ledger_running_balance.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

// Builds a local date-time that defaults to noon, so a row given only a date sits well inside its
// day, clear of the midnight boundaries the end-of-day cases probe.
QDateTime at(int y, int m, int d, int hh = 12, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

// Sets only the credit side; the debit stays without a value, and the balance functions count it
// as zero.
LedgerRow credit(const QDateTime& t, double amount)
{
    LedgerRow r;
    r.at = t;
    r.credit = amount;
    return r;
}

LedgerRow debit(const QDateTime& t, double amount)
{
    LedgerRow r;
    r.at = t;
    r.debit = amount;
    return r;
}

// The average daily balance as first defined: the end-of-day balance of each
// day of the period, summed as money, divided by the number of days and
// rounded to cents.
qint64 perDayAverage(const std::vector<LedgerRow>& rows, const QDate& first, const QDate& last)
{
    // Summed as a double, as in the stated definition, so the comparison also checks that the
    // library's rounding matches this simpler path.
    double sum = 0;
    int days = 0;
    // The increment moves both the date and the count, so days ends as the number of dates from
    // first to last inclusive: March 1 to March 3 gives 3.
    for (QDate d = first; d <= last; d = d.addDays(1), ++days)
        sum += balanceAtEndOf(rows, d).toDouble();
    // For the half-cent case, end-of-day balances of 0.01 and 0.00 give 0.005, and the case below
    // expects this to become 1 cent; the negative mirror gives -1.
    return text::toCents(sum / days);
}

} // namespace

TEST(LedgerSides, EachEntryTypeAndSign)
{
    struct Case {
        QString ltype;
        double amount;
        JournalLeg leg;
        QString drCr;
        double sided;
    };
    // MR follows the sign of the amount and MC the opposite, with the amount always made positive.
    // Zero counts as a credit. The MJ and AJ journals take their side from the leg (From is a
    // debit, To a credit), and a negative amount swaps it.
    const Case cases[] = {
        {"MR", 250, JournalLeg::From, "C", 250},   {"MR", -250, JournalLeg::From, "D", 250},
        {"MR", 0, JournalLeg::From, "C", 0},       {"MC", 100, JournalLeg::From, "D", 100},
        {"MC", -100, JournalLeg::From, "C", 100},  {"CX", 75.5, JournalLeg::From, "C", 75.5},
        {"MJ", 10, JournalLeg::From, "D", 10},     {"MJ", 10, JournalLeg::To, "C", 10},
        {"AJ", 10, JournalLeg::From, "D", 10},     {"AJ", 10, JournalLeg::To, "C", 10},
        {"MJ", -10, JournalLeg::From, "C", 10},
    };
    for (const Case& c : cases) {
        const SidedAmount s = sideOf(c.ltype, Money::fromDouble(c.amount), c.leg);
        EXPECT_EQ(s.drCr, c.drCr) << c.ltype.toStdString() << " " << c.amount;
        EXPECT_EQ(s.amount, Money::fromDouble(c.sided)) << c.ltype.toStdString() << " " << c.amount;
    }
    // An unknown entry type throws, here through the overload without a leg.
    EXPECT_THROW(sideOf("XX", Money::cents(100)), std::invalid_argument);
}

TEST(LedgerAccounts, JournalAccountsAreNormalised)
{
    // Purely numeric accounts are trimmed and right-aligned with spaces to ten characters ("123"
    // becomes seven spaces then 123). Accounts with letters are only trimmed.
    const std::pair<QString, QString> cases[] = {
        {"123", "       123"}, {" 123 ", "       123"}, {"H1", "H1"}, {" H12 ", "H12"},
        {"1234567890", "1234567890"}, {"       123", "       123"},
    };
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(text::accountNumber(typed), stored) << typed.toStdString();
}

TEST(LedgerRows, RowOfAnEntryRoundsAndSetsTheJournalReference)
{
    LedgerEntry e{"       123", "Admin", "", "57", "Smith", "Deposit", "MR", Money::fromDouble(100.004), "C", at(2024, 7, 1, 9, 30, 15)};
    // Adds 678 ms so the check below shows the row's time keeps whole seconds only.
    e.postedAt = e.postedAt.addMSecs(678);
    LedgerRow r = ledgerRowOf(e, 12);
    EXPECT_EQ(r.seqNo, 12);
    ASSERT_TRUE(r.credit.has_value());
    // 100.004 is stored as 100.00, so the amount is rounded to cents.
    EXPECT_EQ(*r.credit, 100.00);
    EXPECT_FALSE(r.debit.has_value());
    EXPECT_TRUE(r.jnl.isNull());
    EXPECT_EQ(r.at, at(2024, 7, 1, 9, 30, 15)); // to the second

    // For MJ, any drCr other than "C" puts the amount on the debit side, and jnl becomes the type
    // followed by the entry's fourth field ("57").
    e.ltype = "MJ";
    e.drCr = "anything but C";
    e.amount = Money::fromDouble(0.125);
    r = ledgerRowOf(e, 13);
    EXPECT_EQ(r.jnl, "MJ57");
    ASSERT_TRUE(r.debit.has_value());
    // 0.125 comes out as 0.13, so an exact half cent goes up.
    EXPECT_EQ(*r.debit, 0.13);
    EXPECT_FALSE(r.credit.has_value());
}

TEST(LedgerBalances, NullAmountsCountZero)
{
    LedgerRow both;
    both.at = at(2024, 1, 3);
    both.credit = 0.1;
    both.debit = 0.2;
    LedgerRow neither;
    neither.at = at(2024, 1, 4);
    // 100 − 30.5 + (0.1 − 0.2) = 69.40, so 6940 cents. The row with neither side adds nothing.
    const std::vector<LedgerRow> rows = {credit(at(2024, 1, 1), 100), neither, debit(at(2024, 1, 2), 30.5), both};
    EXPECT_EQ(balanceOf(rows).inCents(), 6940);
    EXPECT_EQ(balanceOf({}).inCents(), 0);
    EXPECT_EQ(balanceAtEndOf({}, QDate(2024, 1, 1)).inCents(), 0);
}

TEST(LedgerBalances, EndOfDayCountsUpToMidnight)
{
    LedgerRow undated = credit(QDateTime(), 1000);
    const std::vector<LedgerRow> rows = {credit(at(2024, 6, 30, 23, 59, 59), 10),
                                         credit(at(2024, 7, 1, 0, 0, 0), 5), undated};
    // The 23:59:59 row on June 30 counts at the end of June 30, and the midnight row counts only
    // from July 1. The undated row never counts in an end-of-day balance.
    EXPECT_EQ(balanceAtEndOf(rows, QDate(2024, 6, 29)).inCents(), 0);
    EXPECT_EQ(balanceAtEndOf(rows, QDate(2024, 6, 30)).inCents(), 1000);
    EXPECT_EQ(balanceAtEndOf(rows, QDate(2024, 7, 1)).inCents(), 1500);
    // 1000 + 10 + 5 dollars is 101500 cents.
    EXPECT_EQ(balanceOf(rows).inCents(), 101500); // the undated row counts only in the balance
}

TEST(AverageDailyBalance, Cases)
{
    const QDate d1(2024, 3, 1), d2(2024, 3, 2), d3(2024, 3, 3);
    struct Case {
        const char* name;
        std::vector<LedgerRow> rows;
        QDate first, last;
        qint64 expected;
    };
    // One day: 50 + 25.25 = 75.25. A third of a cent: 0.01, 0, 0 over three days averages 0.0033,
    // which rounds to 0. Mid period: end-of-day balances 0, 30, 30 give 60 / 3 = 20.00.
    const Case cases[] = {
        {"empty", {}, d1, d3, 0},
        {"one day", {credit(at(2024, 2, 1), 50), credit(at(2024, 3, 1, 23, 59, 59), 25.25)}, d1, d1, 7525},
        {"half a cent rounds up", {credit(at(2024, 3, 1), 0.01), debit(at(2024, 3, 2), 0.01)}, d1, d2, 1},
        {"negative half a cent rounds down", {debit(at(2024, 3, 1), 0.01), credit(at(2024, 3, 2), 0.01)}, d1, d2, -1},
        {"a third of a cent", {credit(at(2024, 3, 1), 0.01), debit(at(2024, 3, 2), 0.01)}, d1, d3, 0},
        {"opening balance only", {credit(at(2023, 12, 31, 23, 59, 59), 100)}, d1, d3, 10000},
        {"after the period only", {credit(at(2024, 3, 4, 0, 0, 0), 100)}, d1, d3, 0},
        {"mid period", {credit(at(2024, 3, 2, 0, 0, 0), 30)}, d1, d3, 2000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(averageDailyBalance(c.rows, c.first, c.last).inCents(), c.expected) << c.name;
        // Each case is also checked against the per-day definition, so the two paths have to agree
        // on the fixed cases as well as the random ones.
        EXPECT_EQ(averageDailyBalance(c.rows, c.first, c.last).inCents(), perDayAverage(c.rows, c.first, c.last)) << c.name;
    }
}

TEST(AverageDailyBalance, RefusesAPeriodThatEndsBeforeItStarts)
{
    EXPECT_THROW(averageDailyBalance(std::vector<LedgerRow>{}, QDate(2024, 3, 2), QDate(2024, 3, 1)),
                 std::invalid_argument);
    // A one-day period is the shortest one allowed.
    EXPECT_NO_THROW(averageDailyBalance(std::vector<LedgerRow>{}, QDate(2024, 3, 1), QDate(2024, 3, 1)));
}

TEST(AverageDailyBalance, MovementsOutOfOrderAreRefused)
{
    // The dated movements go from March 2 back to March 1, which the movement overload refuses.
    const std::vector<Movement> moves = {{QDateTime(), Money()}, {at(2024, 3, 2), Money::cents(5)}, {at(2024, 3, 1), Money::cents(5)}};
    EXPECT_THROW(averageDailyBalance(moves, QDate(2024, 3, 1), QDate(2024, 3, 3)), std::invalid_argument);
}

TEST(AverageDailyBalance, EqualsThePerDayDefinitionOnRandomLedgers)
{
    // A fixed seed, so each run draws the same 40 ledgers.
    QRandomGenerator rng(20240301);
    const QDate first(2024, 1, 1), last(2024, 12, 31);
    for (int ledger = 0; ledger < 40; ++ledger) {
        std::vector<LedgerRow> rows;
        const int n = rng.bounded(0, 60);
        for (int i = 0; i < n; ++i) {
            // Rows from a month before the period to a month after, some at the day boundaries.
            const QDate d = first.addDays(rng.bounded(-31, 397));
            QTime t(rng.bounded(24), rng.bounded(60), rng.bounded(60));
            // When i is a multiple of both 7 and 11 (including i = 0), the 23:59:59 time set next
            // takes its place.
            if (i % 7 == 0)
                t = QTime(0, 0, 0);
            if (i % 11 == 0)
                t = QTime(23, 59, 59);
            // Amounts run from 0.01 to 49,999.99, and about one row in three is a debit.
            const double amount = text::fromCents(rng.bounded(1, 5000000));
            rows.push_back(rng.bounded(3) == 0 ? debit(QDateTime(d, t), amount) : credit(QDateTime(d, t), amount));
        }
        const QDate from = first.addDays(rng.bounded(0, 200));
        // to is never before from, so the random cases never reach the refusal tested above.
        const QDate to = from.addDays(rng.bounded(0, 165));
        EXPECT_EQ(averageDailyBalance(rows, from, to).inCents(), perDayAverage(rows, from, to)) << "ledger " << ledger;
    }
}

// The lowest balance from the end of a day onward, as first defined: the
// end-of-day balance of every day from `day` to the last dated row, and the
// current balance.
qint64 perDayLowest(const std::vector<LedgerRow>& rows, const QDate& day)
{
    // last starts at day, so when every dated row is earlier, only day itself is checked.
    QDate last = day;
    for (const LedgerRow& r : rows)
        if (r.at.isValid() && r.at.date() > last)
            last = r.at.date();
    // Starting from the current balance brings in undated rows, which no end-of-day balance
    // includes.
    qint64 lowest = balanceOf(rows).inCents();
    for (QDate d = day; d <= last; d = d.addDays(1))
        lowest = std::min(lowest, balanceAtEndOf(rows, d).inCents());
    return lowest;
}

TEST(LowestBalance, FromTheEndOfTheDayOnward)
{
    const QDate day(2024, 7, 3);
    const struct {
        const char* what;
        std::vector<LedgerRow> rows;
        qint64 lowest;
    } cases[] = {
        {"no rows", {}, 0},
        {"nothing after the day: its end-of-day balance", {credit(at(2024, 7, 1), 100), debit(at(2024, 7, 3, 23, 59, 59), 30)}, 7000},
        {"a later debit lowers it", {credit(at(2024, 7, 1), 100), debit(at(2024, 7, 5), 80)}, 2000},
        {"a later credit does not raise it", {credit(at(2024, 7, 1), 100), credit(at(2024, 7, 5), 500)}, 10000},
        {"a dip inside a later day counts only at its end",
         {credit(at(2024, 7, 1), 100), debit(at(2024, 7, 5, 9), 90), credit(at(2024, 7, 5, 15), 50)}, 6000},
        {"the lowest of several later days",
         {credit(at(2024, 7, 1), 100), debit(at(2024, 7, 4), 60), debit(at(2024, 7, 6), 30), credit(at(2024, 7, 8), 100)},
         1000},
        {"a row at midnight belongs to the next day",
         {credit(at(2024, 7, 1), 100), debit(at(2024, 7, 4, 0, 0, 0), 100), credit(at(2024, 7, 4, 0, 0, 1), 100)}, 10000},
        {"rows before the day count in its balance",
         {debit(at(2024, 6, 1), 10), credit(at(2024, 7, 2), 40)}, 3000},
        {"a row without a date-time counts in the current balance", {credit(at(2024, 7, 1), 100), debit(QDateTime(), 75)},
         2500},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lowestBalanceFrom(c.rows, day).inCents(), c.lowest) << c.what;
        EXPECT_EQ(lowestBalanceFrom(c.rows, day).inCents(), perDayLowest(c.rows, day)) << c.what;
    }
    // The movement overload refuses dates that go backwards, here July 5 then July 4.
    EXPECT_THROW(lowestBalanceFrom(Money(), {{at(2024, 7, 5), Money::cents(1)}, {at(2024, 7, 4), Money::cents(1)}}, Money()),
                 std::invalid_argument);
}

TEST(LowestBalance, EqualsThePerDayDefinitionOnRandomLedgers)
{
    QRandomGenerator rng(20240703);
    for (int ledger = 0; ledger < 40; ++ledger) {
        std::vector<LedgerRow> rows;
        const int n = rng.bounded(0, 40);
        for (int i = 0; i < n; ++i) {
            // Rows fall from July 1 to July 30, while day can reach August 4, so some cases have
            // no dated rows after day.
            const QDate d = QDate(2024, 7, 1).addDays(rng.bounded(0, 30));
            QTime t(rng.bounded(24), rng.bounded(60), rng.bounded(60));
            if (i % 7 == 0)
                t = QTime(0, 0, 0);
            // About one row in thirteen has no date-time, so it counts only in the current
            // balance.
            const QDateTime when = i % 13 == 5 ? QDateTime() : QDateTime(d, t);
            const double amount = text::fromCents(rng.bounded(1, 100000));
            rows.push_back(rng.bounded(2) == 0 ? debit(when, amount) : credit(when, amount));
        }
        const QDate day = QDate(2024, 7, 1).addDays(rng.bounded(0, 35));
        EXPECT_EQ(lowestBalanceFrom(rows, day).inCents(), perDayLowest(rows, day)) << "ledger " << ledger;
    }
}

TEST(LockedPeriod, RefusedOnAndBeforeTheLastStatementDate)
{
    // The time of day is ignored: June 30 itself is refused, even for postings earlier in that day
    // than 15:42.
    const QVariant lastStatement = at(2024, 6, 30, 15, 42, 0); // any time of day
    const QString text = "Your trying to back post into a locked period!, Your system was last reconciled on: "
                         "30/06/2024 you may post to : 01/07/2024 onwards";
    EXPECT_EQ(lockedPeriodText(QDate(2024, 6, 30), lastStatement), text);
    EXPECT_EQ(lockedPeriodText(QDate(2024, 1, 2), lastStatement), text);
    EXPECT_FALSE(lockedPeriodText(QDate(2024, 7, 1), lastStatement));
    // No last statement date, whether as an empty QVariant or as a null QDateTime inside one,
    // gives no refusal text.
    EXPECT_FALSE(lockedPeriodText(QDate(1900, 1, 1), QVariant()));
    EXPECT_FALSE(lockedPeriodText(QDate(2024, 6, 30), QVariant(QMetaType(QMetaType::QDateTime))));

    // A refusal is a warning with OK for the window to show.
    EXPECT_EQ(CheckLockedPeriod(QDate(2024, 6, 30), lastStatement), Decision::refused(text));
    EXPECT_EQ(CheckLockedPeriod(QDate(2024, 7, 1), lastStatement), Decision::done());
}

TEST(Overdraw, ExactlyZeroPassesOneCentOverIsRefusedOrAsked)
{
    const QString refused = "WARNING! This transaction will overdraw the trust account by:          -$0.01, cannot allow!";
    const QString asked = "WARNING! This transaction will overdraw the trust account by:          -$0.01, continue?";
    EXPECT_EQ(overdrawText(Money::cents(1), false), refused);
    EXPECT_EQ(overdrawText(Money::cents(1), true), asked);
    // A transaction that uses the balance exactly has no shortfall, and one cent more gives a
    // shortfall of exactly that cent.
    EXPECT_EQ(shortfallOf(Money::cents(10000), Money::cents(10000)), Money());
    EXPECT_EQ(shortfallOf(Money::cents(10000), Money::cents(10001)), Money::cents(1));

    // Refused: a warning with OK; Ask: a warning with Yes and No, where No stops.
    struct Case {
        const char* name;
        qint64 amountCents;
        QVariant allow;
        Decision decision;
    };
    // Only an allow value of "T" turns a refusal into a question. An empty value and "F" both
    // refuse.
    const Case cases[] = {
        {"exactly zero left", 10000, QVariant(), Decision::done()},
        {"one cent over", 10001, QVariant(), Decision::refused(refused)},
        {"one cent over, F", 10001, QVariant("F"), Decision::refused(refused)},
        {"one cent over, T", 10001, QVariant("T"), Decision::ask(asked)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckOverdraw(Money::cents(10000), Money::cents(c.amountCents), c.allow), c.decision) << c.name;
}

TEST(LedgerRunningBalance, MovementsAddUpInTheOrderShown)
{
    const QVariant null;
    const struct {
        QVariant credit, debit;
        qint64 movement, balance;
    } rows[] = {
        {100.0, null, 10000, 10000},
        {null, 30.5, -3050, 6950},
        {null, null, 0, 6950},
        {0.1, 0.2, -10, 6940},
        {QVariant(QMetaType(QMetaType::Double)), 0.004, 0, 6940},
    };
    std::vector<Money> movements;
    for (const auto& r : rows) {
        movements.push_back(ledgerMovement(r.credit, r.debit));
        EXPECT_EQ(movements.back().inCents(), r.movement);
    }
    // Balances are cumulative in the order given, one for each movement.
    const std::vector<Money> balances = runningBalances(movements);
    ASSERT_EQ(balances.size(), std::size(rows));
    for (size_t i = 0; i < balances.size(); ++i)
        EXPECT_EQ(balances[i].inCents(), rows[i].balance) << i;
    // Formats with a thousands separator and a leading minus, padded on the left to 12 characters
    // here.
    EXPECT_EQ(ledgerBalanceText(Money::cents(-123456)), "  -$1,234.56");
}
