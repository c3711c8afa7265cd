// The interest run's rules: its checks in order, the constants of a period,
// each file's share, and every file's average from one ordered pass equal to
// the per-file function, in memory and on a real database.
#include "engine/ext_trust_account_functions.h"
#include "engine/interest_run.h"
#include "platform/text/dates.h"
#include "support/money_printer.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <tuple>

using namespace qm;
using namespace qm::trust;

namespace {

Money cents(qint64 c) { return Money::cents(c); }

// An input that passes every check: the leading flag set, a 31-day March 2024 period, a ledger
// stamp of 2 April, total and verify both 1,000.00, and holding account "H2". Each case below
// changes one part of it.
InterestRunInput goodInput()
{
    return {true, QDate(2024, 3, 1), QDate(2024, 3, 31), QDate(2024, 4, 2), cents(100000), cents(100000), "H2"};
}

// Each case breaks one field and expects the refusal text of the first check that field fails.
// Several cases also clear the fields checked after it ("no start" also clears the end date), so
// the exact-text comparison only passes when the checks run in this order.
TEST(InterestRunChecks, RefuseInOrderWithTheirTexts)
{
    // The system was reconciled at 15:30 on 1 April. A ledger stamp on that date is locked, and
    // the message offers the day after, 2 April, onwards.
    const QVariant reconciled = QDateTime(QDate(2024, 4, 1), QTime(15, 30));
    struct Case {
        const char* name;
        std::function<void(InterestRunInput&)> change;
        QString text; // empty: accepted
    };
    // The expected text is built with text::formatShortDate. It is therefore compared in whatever
    // short-date form that function gives, not in a fixed spelling.
    const QString locked = QStringLiteral("Your trying to back post into a locked period!, Your system was last "
                                          "reconciled on: ") +
                           text::formatShortDate(QDate(2024, 4, 1)) + QStringLiteral(" you may post to : ") +
                           text::formatShortDate(QDate(2024, 4, 2)) + QStringLiteral(" onwards");
    // "no interest" replaces the whole input with a default one, so only the first check's text
    // can be expected. "no verify" shows that a verify of −0.01 counts as not entered. "a cent
    // apart" shows that 1,000.01 against 1,000.00 is already refused.
    const std::vector<Case> cases = {
        {"all good", [](InterestRunInput&) {}, {}},
        {"no interest", [](InterestRunInput& i) { i = InterestRunInput{}; }, "Please select Interest"},
        {"no start", [](InterestRunInput& i) { i.start = {}; i.end = {}; }, "Please select a Start Date!"},
        {"no end", [](InterestRunInput& i) { i.end = {}; i.dateStamp = {}; }, "Please select a End Date!"},
        {"start equals end", [](InterestRunInput& i) { i.end = i.start; },
         "The End Date cannot be less than or equal to the Start Date!"},
        {"no stamp", [](InterestRunInput& i) { i.dateStamp = {}; i.total = {}; }, "Please select a Ledger Date Stamp!"},
        {"stamp on the reconciled date", [](InterestRunInput& i) { i.dateStamp = QDate(2024, 4, 1); }, locked},
        {"no total", [](InterestRunInput& i) { i.total = {}; i.verify = {}; },
         "Please enter Total Interest to Distribute!"},
        {"no verify", [](InterestRunInput& i) { i.verify = cents(-1); }, "Please enter Verify Interest to Distribute!"},
        {"a cent apart", [](InterestRunInput& i) { i.verify = cents(100001); },
         "Verify Interest and Total Interest to Distribute do match please rectify!"},
        {"no holding account", [](InterestRunInput& i) { i.holdingBalance.clear(); },
         "Please select Holding Account to post Interest Balance to"},
    };
    // Each case starts from a fresh good input, so one case's change never carries into the next.
    for (const Case& c : cases) {
        InterestRunInput in = goodInput();
        c.change(in);
        const Decision d = checkInterestRun(in, reconciled);
        // An empty expected text means the case must be accepted with Decision::done(). The case
        // name is streamed so that a failure says which case broke.
        EXPECT_EQ(d, c.text.isEmpty() ? Decision::done() : Decision::refused(c.text)) << c.name;
    }
    // With a null reconciled value the locked-period check refuses nothing, so the good input
    // passes.
    EXPECT_TRUE(checkInterestRun(goodInput(), QVariant()).isDone()) << "nothing reconciled locks nothing";
}

// Year days follow the year of the start date, not the period. 1 March 2024 to 28 February 2025 is
// 365 days in a 366-day year, while December 2023 to November 2024 is 366 days in a 365-day year.
// Period days count both ends (1 to 31 January gives 31). 2000 is a leap year and 1900 is not.
TEST(InterestRunConstants, YearDaysPeriodDaysAndShare)
{
    struct Case {
        QDate start, end;
        int yearDays, days;
    };
    const Case cases[] = {
        {QDate(2024, 3, 1), QDate(2025, 2, 28), 366, 365},
        {QDate(2023, 12, 1), QDate(2024, 11, 30), 365, 366},
        {QDate(2023, 1, 1), QDate(2023, 1, 31), 365, 31},
        {QDate(2000, 2, 1), QDate(2000, 2, 29), 366, 29},
        {QDate(1900, 2, 1), QDate(1900, 2, 28), 365, 28},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(interestYearDays(c.start), c.yearDays) << c.start.toString().toStdString();
        EXPECT_EQ(interestPeriodDays(c.start, c.end), c.days) << c.start.toString().toStdString();
    }
    // 10,000.00 at a rate of 5 for 31 days of a 365-day year is 500 × 31 / 365 = 42.4657..., which
    // is credited as 4247 cents.
    EXPECT_EQ(interestOn(cents(1000000), 5, 365, 31), cents(4247)); // 42.465...
    EXPECT_EQ(interestOn(cents(0), 5, 365, 31), cents(0));
    // A negative balance gives a negative amount of the same size, so −42.4657 becomes −42.47
    // rather than −42.46.
    EXPECT_EQ(interestOn(cents(-1000000), 5, 365, 31), cents(-4247));
}

TEST(InterestRunComputation, MinimumBalanceAndRemainder)
{
    // File numbers are right-aligned in ten characters as they are stored, and file 3 has an empty
    // name.
    const std::vector<RunFile> files = {
        {"         1", "Adams"}, {"         2", "Brown"}, {"         3", ""}, {"         4", "Doe"}, {"         5", "Eve"}};
    const QHash<QString, Money> averages = {
        {"         1", cents(1000000)}, // 10,000.00: on the minimum, credited 42.47
        {"         2", cents(999999)},  // a cent below the minimum
        {"         3", cents(2000000)}, // 20,000.00: 84.93
        // file 4 has no rows: average 0, below the minimum
        {"         5", cents(1000000)},
    };
    // The terms are January 2023 (31 days of a 365-day year), a rate of 5, a minimum average of
    // 10,000.00 and 200.00 to distribute.
    const InterestTerms terms{QDate(2023, 1, 1), QDate(2023, 1, 31), 5, cents(1000000), cents(20000)};
    const InterestComputation run = computeInterest(files, averages, terms);
    // There is one line per file, in the order of the files given, including the file that has no
    // average.
    ASSERT_EQ(run.lines.size(), 5u);
    struct Expect {
        Money average, interest;
        bool credited, below;
    };
    // An average equal to the minimum qualifies, and one cent under it does not. File 4, absent
    // from the averages, is taken as 0 and so falls below the minimum.
    const Expect expect[] = {{cents(1000000), cents(4247), true, false},
                             {cents(999999), cents(0), false, true},
                             {cents(2000000), cents(8493), true, false},
                             {cents(0), cents(0), false, true},
                             {cents(1000000), cents(4247), true, false}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(run.lines[i].file, files[i]);
        EXPECT_EQ(run.lines[i].average, expect[i].average) << i;
        EXPECT_EQ(run.lines[i].interest, expect[i].interest) << i;
        EXPECT_EQ(run.lines[i].credited, expect[i].credited) << i;
        EXPECT_EQ(run.lines[i].belowMinimum, expect[i].below) << i;
    }
    // Three files are credited and two are below the minimum. The remainder is the total less what
    // was credited: 20000 − 16987 = 3013 cents.
    EXPECT_EQ(run.credited, 3);
    EXPECT_EQ(run.belowMinimum, 2);
    EXPECT_EQ(run.distributed, cents(4247 + 8493 + 4247));
    EXPECT_EQ(run.remainder, cents(20000 - 4247 - 8493 - 4247));
    // What is credited and what remains add back to exactly the total, with no cent lost to
    // rounding.
    EXPECT_EQ(run.distributed + run.remainder, terms.total);
}

TEST(InterestRunComputation, NoFileIsCreditedZeroOrLess)
{
    // A minimum below zero lets an overdrawn file through the minimum test;
    // its share would be a debit, and a tiny average rounds to nothing.
    const std::vector<RunFile> files = {{"         1", "A"}, {"         2", "B"}};
    // Two files reach the minimum but get nothing. File 1's −500.00 passes the −1,000.00 minimum,
    // but its share would be negative. File 2's one cent earns 0.01 × 5% × 31/365 ≈ 0.00004, which
    // rounds to zero.
    const QHash<QString, Money> averages = {{"         1", cents(-50000)}, {"         2", cents(1)}};
    const InterestComputation run =
        computeInterest(files, averages, {QDate(2023, 1, 1), QDate(2023, 1, 31), 5, cents(-100000), cents(1000)});
    // A file that fails only for a share of zero or less is neither credited nor counted below the
    // minimum, and it carries no interest.
    for (const InterestLine& l : run.lines) {
        EXPECT_FALSE(l.credited);
        EXPECT_FALSE(l.belowMinimum);
        EXPECT_EQ(l.interest, Money());
    }
    EXPECT_EQ(run.credited, 0);
    // Nothing is credited, so the whole 10.00 stays as the remainder.
    EXPECT_EQ(run.remainder, cents(1000));
}

// Random ledgers of a few accounts over a period with rows before, inside,
// on the bounds of and after it.
std::vector<LedgerRow> randomLedger(std::mt19937& rng, int rows, const QStringList& accounts)
{
    std::uniform_int_distribution<int> account(0, static_cast<int>(accounts.size()) - 1);
    // Day offsets from 1 February 2024 run from 22 December 2023 to 21 April 2024, putting rows
    // before, inside and after the February period.
    std::uniform_int_distribution<int> day(-40, 80);
    // Any second of the day can be drawn, so rows at midnight and at 23:59:59 are possible.
    std::uniform_int_distribution<int> second(0, 86399);
    // Amounts run up to ±5,000.00 in cents. Non-negative ones become credits and negative ones
    // debits of their absolute value, so each row has exactly one side set.
    std::uniform_int_distribution<int> amount(-500000, 500000);
    std::vector<LedgerRow> ledger;
    for (int i = 0; i < rows; ++i) {
        LedgerRow r;
        // Sequence numbers run from 1 and are unique, so the rows can also be inserted into LEDGER
        // as they are.
        r.seqNo = i + 1;
        r.fileNumber = accounts[account(rng)];
        r.at = QDateTime(QDate(2024, 2, 1).addDays(day(rng)), QTime(0, 0).addSecs(second(rng)));
        const int a = amount(rng);
        if (a >= 0)
            r.credit = a / 100.0;
        else
            r.debit = -a / 100.0;
        ledger.push_back(r);
    }
    return ledger;
}

// The test period is February 2024, a leap month of 29 days.
const QDate kFirst(2024, 2, 1);
const QDate kLast(2024, 2, 29);

// The ordered pass's input, as the adapter's query returns it.
std::vector<AccountMovement> orderedMovements(std::vector<LedgerRow> rows)
{
    // Rows are ordered by account, then by moment. The stable sort keeps rows of the same moment
    // in their drawn order.
    std::stable_sort(rows.begin(), rows.end(), [](const LedgerRow& a, const LedgerRow& b) {
        return std::tie(a.fileNumber, a.at) < std::tie(b.fileNumber, b.at);
    });
    std::vector<AccountMovement> moves;
    const QDateTime start(kFirst, QTime(0, 0));
    for (const LedgerRow& r : rows) {
        // Rows at or past the bound endOfDayBound gives for the last day fall after the period and
        // are dropped.
        if (r.at >= endOfDayBound(kLast))
            continue;
        // All of an account's rows before the period fold into one opening movement with a null
        // date-time. Because of the sort, that movement comes before the account's dated
        // movements.
        if (r.at < start) {
            if (moves.empty() || moves.back().account != r.fileNumber)
                moves.push_back({r.fileNumber, QDateTime(), Money()});
            moves.back().amount += rowAmount(r);
        } else {
            // Each row inside the period passes on as its own movement at its own moment.
            moves.push_back({r.fileNumber, r.at, rowAmount(r)});
        }
    }
    return moves;
}

// Picks the account's rows in ledger order, as the per-file functions take them.
std::vector<LedgerRow> rowsOf(const std::vector<LedgerRow>& ledger, const QString& account)
{
    std::vector<LedgerRow> rows;
    for (const LedgerRow& r : ledger)
        if (r.fileNumber == account)
            rows.push_back(r);
    return rows;
}

TEST(InterestRunAverages, OnePassEqualsThePerFileDefinitionOnRandomLedgers)
{
    // A fixed seed makes every run draw the same ledgers, so a failure can be repeated.
    std::mt19937 rng(25);
    const QStringList accounts = {"         1", "         2", "        10", "H1", "       777"};
    // The test runs 20 rounds of 200 rows over five accounts, among them a holding account "H1"
    // and a number with a different padding.
    for (int round = 0; round < 20; ++round) {
        const std::vector<LedgerRow> ledger = randomLedger(rng, 200, accounts);
        const QHash<QString, Money> averages = averageDailyBalances(orderedMovements(ledger), kFirst, kLast);
        for (const QString& a : accounts) {
            const std::vector<LedgerRow> rows = rowsOf(ledger, a);
            // An account that drew no rows in this round is skipped.
            if (rows.empty())
                continue;
            // The per-day definition: the mean of the end-of-day balances.
            qint64 sum = 0;
            for (QDate d = kFirst; d <= kLast; d = d.addDays(1))
                sum += balanceAtEndOf(rows, d).inCents();
            // The 29 end-of-day balances are summed in whole cents and converted to Money once.
            // For example, a sum of 2900 cents gives 2900 / 29 / 100 = 1.00.
            const Money perDay = Money::fromDouble(static_cast<double>(sum) / (kFirst.daysTo(kLast) + 1) / 100);
            // The one-pass average must equal both the per-file function and the day-by-day mean.
            EXPECT_EQ(averages.value(a), averageDailyBalance(rows, kFirst, kLast)) << round << a.toStdString();
            EXPECT_EQ(averages.value(a), perDay) << round << a.toStdString();
        }
    }
    // A first date after the last date is refused with std::invalid_argument.
    EXPECT_THROW(averageDailyBalances({}, kLast, kFirst), std::invalid_argument);
}

// Each test works in one read-committed transaction on a fresh temporary database.
class InterestRunDatabase : public ::testing::Test {
protected:
    test::TempDatabase db;
    db::Transaction tx{db.conn(), db::TxKind::ReadCommitted};

    void sql(const QString& s, const QVariantList& p = {}) { db::exec(tx, s, p); }
    // An empty client is stored as NULL, so the file has no main client and its name is empty in
    // the selection.
    void file(const QString& number, const QString& status, const QString& type, const QString& client = {})
    {
        sql("INSERT INTO TFILE (FILENUMBER, STATUS, FILETYPE, MAINVCLIENT) VALUES (?, ?, ?, ?)",
            {number, status, type, client.isEmpty() ? QVariant() : QVariant(client)});
    }
};

// Repeats the random-ledger comparison in SQL: the all-accounts query against the per-account
// query, over 400 rows.
TEST_F(InterestRunDatabase, AveragesOfOnePassEqualThePerFileFunction)
{
    std::mt19937 rng(2025);
    const QStringList accounts = {"         1", "         2", "        10", "H1"};
    const std::vector<LedgerRow> ledger = randomLedger(rng, 400, accounts);
    // A side the row does not have is inserted as NULL, so the SQL sums must treat NULL as
    // nothing.
    for (const LedgerRow& r : ledger)
        sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, DB_AMOUNT, CR_AMOUNT, LTYPE) VALUES (?, ?, ?, ?, ?, 'MR')",
            {r.seqNo, r.fileNumber, r.at, r.debit ? QVariant(*r.debit) : QVariant(),
             r.credit ? QVariant(*r.credit) : QVariant()});
    // A row without a date-time counts in no average.
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, CR_AMOUNT, LTYPE) VALUES (9999, '         1', 500, 'MR')");
    const QHash<QString, Money> averages = AverageDailyBalances(tx, kFirst, kLast);
    for (const QString& a : accounts)
        EXPECT_EQ(averages.value(a), AverageDailyBalanceMoney(tx, a, kFirst, kLast)) << a.toStdString();
}

// Only status "Open" with that exact case is selected, so "open" is left out. The given type must
// match exactly, quotes included, and a holding account is excluded even when open. Files come in
// stored-number order: "         3", with more leading blanks, sorts before "        11". A file's
// name comes from its client's LASTNAME and is empty without a client.
TEST_F(InterestRunDatabase, SelectsOpenFilesOfTheTypeInFileNumberOrder)
{
    sql("INSERT INTO CLIENT (NUMBER, LASTNAME) VALUES ('         1', 'Adams')");
    file("        20", "Open", "Say \"when\"", "         1");
    file("         3", "Open", "Conveyancing");
    file("         7", "Closed", "Say \"when\"");
    file("        11", "Open", "Say \"when\"");
    file("H1", "Open", "Say \"when\""); // a holding account never takes part
    file("        12", "open", "Say \"when\"");
    const std::vector<RunFile> typed = SelectRunFiles(tx, "Say \"when\"");
    EXPECT_EQ(typed, (std::vector<RunFile>{{"        11", ""}, {"        20", "Adams"}}));
    // An empty type selects open files of every type.
    const std::vector<RunFile> all = SelectRunFiles(tx, {});
    EXPECT_EQ(all, (std::vector<RunFile>{{"         3", ""}, {"        11", ""}, {"        20", "Adams"}}));
    EXPECT_TRUE(SelectRunFiles(tx, "Probate").empty());
    EXPECT_EQ(noInterestFilesText(), "No files were selected for Interest Payments, please change your selection");
}

// File 3 is closed, so only files 1 and 2 of type A take part even though file 3 holds the same
// balance.
TEST_F(InterestRunDatabase, ComputesTheRunOverTheSelectedFiles)
{
    file("         1", "Open", "A");
    file("         2", "Open", "A");
    file("         3", "Closed", "A");
    // 10,000.00 held through January 2023 by files 1 and 3; file 2 a cent less.
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) VALUES "
        "(1, '         1', '2022-12-31 10:00:00', 10000, 'MR')");
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) VALUES "
        "(2, '         2', '2022-12-31 10:00:00', 9999.99, 'MR')");
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) VALUES "
        "(3, '         3', '2022-12-31 10:00:00', 10000, 'MR')");
    tx.commit(); // the run reads the committed ledger
    // With a minimum of 10,000.00 and 100.00 to distribute, file 1 is credited 42.47 and file 2's
    // 9,999.99 is below the minimum, leaving 57.53.
    const InterestComputation run =
        ComputeInterestRun(tx, {QDate(2023, 1, 1), QDate(2023, 1, 31), 5, cents(1000000), cents(10000)}, "A");
    ASSERT_EQ(run.lines.size(), 2u);
    EXPECT_EQ(run.lines[0].interest, cents(4247));
    EXPECT_TRUE(run.lines[1].belowMinimum);
    EXPECT_EQ(run.lines[1].average, cents(999999));
    EXPECT_EQ(run.remainder, cents(10000 - 4247));
}

} // namespace
