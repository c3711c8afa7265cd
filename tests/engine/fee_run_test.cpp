// The fee run's rules: its checks in order, the fee per file and its taxes
// rounded to cents, which files pay, every balance from one grouped query
// equal to the per-file balance, and a charge covered from its Ledger Date
// Stamp onward.
#include "engine/ext_trust_account_functions.h"
#include "engine/fee_run.h"
#include "platform/text/dates.h"
#include "support/money_printer.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <functional>

using namespace qm;
using namespace qm::trust;

namespace {

// Shorthand for Money::cents, so the tables below read in whole cents: cents(1000) is 10.00 and
// cents(3333) is 33.33.
Money cents(qint64 c) { return Money::cents(c); }

TEST(FeeRunChecks, RefuseInOrderWithTheirTexts)
{
    // The ledger was last reconciled at 09:00 on 1 April, and a stamp on that day is refused, so 2
    // April is the first day a charge may be posted.
    const QVariant reconciled = QDateTime(QDate(2024, 4, 1), QTime(9, 0));
    const QDate dayAfter(2024, 4, 2);
    // A fee of 10.00 that is not divided, with taxes of 10, 0 and 5 per cent. Each non-zero
    // percentage has a holding account and the zero one has none, which the checks accept.
    const FeeDefinition good{cents(1000), false, {10, 0, 5}, {"H3", "", "H5"}};
    struct Case {
        const char* name;
        bool chosen;
        QDate stamp;
        std::function<void(FeeDefinition&)> change;
        QString text; // empty: accepted
    };
    // The dates go through text::formatShortDate, so the expected text follows that function's
    // format rather than a fixed spelling. The second date is the day after reconciliation.
    const QString locked = QStringLiteral("Your trying to back post into a locked period!, Your system was last "
                                          "reconciled on: ") +
                           text::formatShortDate(QDate(2024, 4, 1)) + QStringLiteral(" you may post to : ") +
                           text::formatShortDate(dayAfter) + QStringLiteral(" onwards");
    auto none = [](FeeDefinition&) {};
    // Several changes break more than one check, so the expected text fixes the order. An unchosen
    // fee is reported before the missing stamp, and a missing or locked stamp before the cleared
    // amount. The cleared amount comes before the Tax 1 account, and a blank-only Tax 1 account
    // before the cleared Tax 3 account. A holding account with a zero percentage is no error.
    const std::vector<Case> cases = {
        {"all good", true, dayAfter, none, {}},
        {"no fee", false, {}, none, "Please select Fee"},
        {"no stamp", true, {}, [](FeeDefinition& f) { f.amount = {}; }, "Please select a Ledger Date Stamp!"},
        {"stamp on the reconciled date", true, QDate(2024, 4, 1), [](FeeDefinition& f) { f.amount = {}; }, locked},
        {"no amount", true, dayAfter, [](FeeDefinition& f) { f.amount = {}; f.taxHolding[0].clear(); },
         "The fee selected has no amount set, please rectify!"},
        {"tax 1 without account", true, dayAfter, [](FeeDefinition& f) { f.taxHolding[0] = " "; f.taxHolding[2].clear(); },
         "The fee selected has incorrect settings for the Tax 1 setting, please rectify!"},
        {"tax 2 without account", true, dayAfter, [](FeeDefinition& f) { f.taxPercent[1] = 0.001; },
         "The fee selected has incorrect settings for the Tax 2 setting, please rectify!"},
        {"tax 3 without account", true, dayAfter, [](FeeDefinition& f) { f.taxHolding[2].clear(); },
         "The fee selected has incorrect settings for the Tax 3 setting, please rectify!"},
        {"account without percentage is ignored", true, dayAfter, [](FeeDefinition& f) { f.taxHolding[1] = "H4"; }, {}},
    };
    for (const Case& c : cases) {
        FeeDefinition fee = good;
        c.change(fee);
        const Decision d = checkFeeRun(c.chosen, c.stamp, reconciled, fee);
        // Each case works on a fresh copy of the good fee, so no change reaches the next case. An
        // empty expected text means the run may go ahead.
        EXPECT_EQ(d, c.text.isEmpty() ? Decision::done() : Decision::refused(c.text)) << c.name;
    }
    // An empty file type is shown as "(Apply to all Files)". Quotes inside a type are placed
    // between the outer quotes unchanged, not escaped.
    EXPECT_EQ(noFeeFilesText({}), "No files selected with File Type = \"(Apply to all Files)\"");
    EXPECT_EQ(noFeeFilesText("Say \"when\""), "No files selected with File Type = \"Say \"when\"\"");
}

TEST(FeeRunComputation, FeeTaxesAndWhoPays)
{
    // File numbers are right-justified to ten characters and serve as the keys of the balance map.
    const std::vector<RunFile> files = {{"         1", "Adams"}, {"         2", "Brown"}, {"         3", "Clark"}};
    struct Case {
        const char* name;
        FeeDefinition fee;
        std::vector<qint64> balances;    // of files 1..3, in cents
        // The charge is expected to be the same on every line, charged or not; fee and tax appear
        // only on lines that are charged.
        Money fee1, tax1, charge;        // per file
        std::vector<bool> charged;
        Money feeTotal, taxTotal1;
    };
    // Divided, 100.00 over three files is 33.33 each, so three payers total 99.99. Applied, 100.00
    // is charged per file, and a balance of exactly 100.00 pays. With 10% tax the charge is 33.33
    // + 3.33 = 36.66, so 36.65 falls short and the totals are 66.66 and 6.66. Balances of 99.99,
    // zero and -5.00 all fall short, leaving every total zero.
    const std::vector<Case> cases = {
        {"divided", {cents(10000), true, {}, {}}, {100000, 100000, 100000},
         cents(3333), cents(0), cents(3333), {true, true, true}, cents(9999), cents(0)},
        {"applied", {cents(10000), false, {}, {}}, {100000, 10000, 100000},
         cents(10000), cents(0), cents(10000), {true, true, true}, cents(30000), cents(0)},
        // 10% of 33.33 is 3.333: rounded to 3.33, so a balance of 36.66 pays.
        {"divided with a tax, exact balance and a cent short", {cents(10000), true, {10, 0, 0}, {"H2", "", ""}},
         {3666, 3665, 100000}, cents(3333), cents(333), cents(3666), {true, false, true}, cents(6666), cents(666)},
        {"applied, nobody can pay", {cents(10000), false, {}, {}}, {9999, 0, -500},
         cents(10000), cents(0), cents(10000), {false, false, false}, cents(0), cents(0)},
    };
    for (const Case& c : cases) {
        QHash<QString, Money> balances;
        for (size_t i = 0; i < files.size(); ++i)
            balances.insert(files[i].fileNumber, cents(c.balances[i]));
        const FeeComputation run = computeFees(files, balances, c.fee);
        // ASSERT rather than EXPECT, because a wrong line count would make the index loop below
        // read past the lines.
        ASSERT_EQ(run.lines.size(), files.size()) << c.name;
        int charged = 0;
        for (size_t i = 0; i < files.size(); ++i) {
            const FeeLine& l = run.lines[i];
            EXPECT_EQ(l.file, files[i]) << c.name;
            EXPECT_EQ(l.balance, cents(c.balances[i])) << c.name;
            EXPECT_EQ(l.charge, c.charge) << c.name << i;
            EXPECT_EQ(l.charged, c.charged[i]) << c.name << i;
            // A file short of funds carries no fee or tax, so the totals add up only the charged
            // lines, and charged plus shortOfFunds is the file count.
            EXPECT_EQ(l.fee, l.charged ? c.fee1 : Money()) << c.name << i;
            EXPECT_EQ(l.tax[0], l.charged ? c.tax1 : Money()) << c.name << i;
            charged += l.charged ? 1 : 0;
        }
        EXPECT_EQ(run.charged, charged) << c.name;
        EXPECT_EQ(run.shortOfFunds, static_cast<int>(files.size()) - charged) << c.name;
        EXPECT_EQ(run.feeTotal, c.feeTotal) << c.name;
        EXPECT_EQ(run.taxTotal[0], c.taxTotal1) << c.name;
        EXPECT_EQ(run.taxTotal[1], Money()) << c.name;
    }
}

// Each percentage is applied to one file's fee and rounded to the cent. 10% of 10.05 is 1.005,
// which becomes 1.01. 10% of 0.05 gives 0.01, and of 0.04 gives 0.00. 15% of 33.33 is 4.9995,
// which becomes 5.00. A negative percentage gives no tax rather than a credit.
TEST(FeeRunComputation, TaxesRoundToCentsPerFile)
{
    struct Case {
        qint64 fee;
        double percent;
        qint64 tax;
    };
    const Case cases[] = {{3333, 10, 333}, {1005, 10, 101}, {5, 10, 1}, {4, 10, 0}, {10000, 0, 0}, {10000, -5, 0},
                          {10000, 12.5, 1250}, {3333, 15, 500},
                          // Half a cent goes up, on the decimal value: 0.225 is 0.23.
                          {1500, 1.5, 23}};
    for (const Case& c : cases)
        EXPECT_EQ(feeTax(cents(c.fee), c.percent), cents(c.tax)) << c.fee << " " << c.percent;
    // A divided fee is rounded to the nearest cent, not cut: 2.00 over three files is 0.6667,
    // which becomes 0.67. An applied fee ignores the file count.
    EXPECT_EQ(feePerFile({cents(10000), true, {}, {}}, 3), cents(3333));
    EXPECT_EQ(feePerFile({cents(200), true, {}, {}}, 3), cents(67));
    EXPECT_EQ(feePerFile({cents(10000), false, {}, {}}, 3), cents(10000));
}

TEST(FeeRunDatabase, BalancesOfOneQueryAndTheRun)
{
    test::TempDatabase db;
    db::Transaction tx{db.conn(), db::TxKind::ReadCommitted};
    const QStringList open = {"         1", "         2", "         3"};
    for (const QString& f : open)
        db::exec(tx, "INSERT INTO TFILE (FILENUMBER, STATUS, FILETYPE) VALUES (?, 'Open', 'Fees')", {f});
    // File 4 is closed, so it has no line in the run, yet its ledger row is still among the
    // balances compared below.
    db::exec(tx, "INSERT INTO TFILE (FILENUMBER, STATUS, FILETYPE) VALUES ('         4', 'Closed', 'Fees')");
    struct Row {
        int seq;
        const char* account;
        QVariant at, debit, credit;
    };
    // Resulting balances: file 1 has 50.00 - 13.34 = 36.66, file 2 has 36.66 from one undated row,
    // and file 3 has 36.65. H1 is an account with no TFILE row.
    const Row rows[] = {
        {1, "         1", QDateTime(QDate(2024, 1, 2), QTime(9, 0)), QVariant(), 50.0},
        {2, "         1", QDateTime(QDate(2024, 1, 3), QTime(9, 0)), 13.34, QVariant()},
        {3, "         2", QVariant(), QVariant(), 36.66}, // a row without a date-time counts in the balance
        {4, "         3", QDateTime(QDate(2024, 1, 2), QTime(9, 0)), QVariant(), 36.65},
        {5, "H1", QDateTime(QDate(2024, 1, 2), QTime(9, 0)), QVariant(), 1000.0},
        {6, "         4", QDateTime(QDate(2024, 1, 2), QTime(9, 0)), QVariant(), 1000.0},
    };
    for (const Row& r : rows)
        db::exec(tx, "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, DB_AMOUNT, CR_AMOUNT, LTYPE) "
                     "VALUES (?, ?, ?, ?, ?, 'MR')",
                 {r.seq, r.account, r.at, r.debit, r.credit});
    const QHash<QString, Money> balances = CurrentBalances(tx);
    // The closed file and the holding account are compared as well, not only the files of the run.
    for (const QString a : {"         1", "         2", "         3", "         4", "H1"})
        EXPECT_EQ(balances.value(a), FileBalanceMoney(tx, a)) << a.toStdString();

    tx.commit(); // the run reads the committed ledger
    const FeeComputation run =
        ComputeFeeRun(tx, {cents(10000), true, {10, 0, 0}, {"H2", "", ""}}, "Fees", QDate(2024, 2, 1));
    ASSERT_EQ(run.lines.size(), 3u);
    EXPECT_TRUE(run.lines[0].charged);  // 36.66 exactly
    // 36.66 without a date-time is in the current balance but in no
    // end-of-day balance: like every dated debit, the charge is not covered.
    EXPECT_FALSE(run.lines[1].charged);
    EXPECT_FALSE(run.lines[2].charged); // a cent short
    EXPECT_EQ(run.feeTotal, cents(3333));
    EXPECT_EQ(run.taxTotal[0], cents(333));
}

// A charge dated before the money came in (or after it went out again)
// would leave the file below zero at the end of that day: the file is short
// of funds at its Ledger Date Stamp, and the grouped lowest balances agree
// with the per-account rule.
TEST(FeeRunDatabase, ChargeIsCoveredFromTheDateStampOnward)
{
    test::TempDatabase db;
    db::Transaction tx{db.conn(), db::TxKind::ReadCommitted};
    for (const QString f : {"       101", "       102", "       103"})
        db::exec(tx, "INSERT INTO TFILE (FILENUMBER, STATUS, FILETYPE) VALUES (?, 'Open', 'Fees')", {f});
    struct Row {
        const char* account;
        QVariant at;
        double amount; // credit above zero, debit below
    };
    const Row rows[] = {
        {"       101", QDateTime(QDate(2024, 3, 5), QTime(9, 0)), 100},   // receives 100.00 on 5 March
        {"       102", QDateTime(QDate(2024, 2, 1), QTime(9, 0)), 100},   // holds 100.00 ...
        {"       102", QDateTime(QDate(2024, 3, 10), QTime(9, 0)), -95},  // ... pays 95.00 on 10 March
        {"       102", QDateTime(QDate(2024, 3, 12), QTime(9, 0)), 95},   // ... and gets it back
        {"       103", QDateTime(QDate(2024, 2, 1), QTime(9, 0)), 11},    // exactly the charge
        {"       103", QVariant(), -0.01},                                // a cent out, undated
        {"H1", QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 5},
    };
    // SEQNO counts from 1 in row order. A positive amount goes to CR_AMOUNT and a negative one,
    // sign removed, to DB_AMOUNT, leaving the other column null.
    int seq = 0;
    for (const Row& r : rows)
        db::exec(tx, "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, DB_AMOUNT, CR_AMOUNT, LTYPE) "
                     "VALUES (?, ?, ?, ?, ?, 'MR')",
                 {++seq, r.account, r.at, r.amount < 0 ? QVariant(-r.amount) : QVariant(),
                  r.amount > 0 ? QVariant(r.amount) : QVariant()});
    // The days fall before any row, on H1's midnight row, on file 101's only credit, between file
    // 102's payment and its return, on the return, and after everything. H9 has no rows, so the
    // grouped map's default value must equal the per-account answer.
    for (const QDate day : {QDate(2024, 1, 1), QDate(2024, 3, 1), QDate(2024, 3, 5), QDate(2024, 3, 11),
                            QDate(2024, 3, 12), QDate(2025, 1, 1)}) {
        const QHash<QString, Money> lowest = LowestBalancesFrom(tx, day);
        for (const QString a : {"       101", "       102", "       103", "H1", "H9"})
            EXPECT_EQ(lowest.value(a), LowestBalanceFrom(tx, a, day)) << a.toStdString() << " "
                                                                       << day.toString().toStdString();
    }

    // A fee of 10.00 and a tax of 10 per cent: a charge of 11.00.
    const FeeDefinition fee{cents(1000), false, {10, 0, 0}, {"H2", "", ""}};
    struct Case {
        QDate stamp;
        std::vector<bool> charged; // files 101, 102, 103
    };
    // From 1 March, file 101 has nothing until the 5th, and from the 5th it holds 100.00. File 102
    // drops to 5.00 on 10 March, under 11.00, until the 12th. File 103 is never charged, since its
    // undated cent out leaves it a cent under the charge.
    const Case cases[] = {
        {QDate(2024, 3, 1), {false, false, false}},
        {QDate(2024, 3, 5), {true, false, false}},
        {QDate(2024, 3, 12), {true, true, false}},
    };
    tx.commit(); // the run reads the committed ledger
    for (const Case& c : cases) {
        const FeeComputation run = ComputeFeeRun(tx, fee, "Fees", c.stamp);
        ASSERT_EQ(run.lines.size(), 3u);
        int charged = 0;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(run.lines[i].charged, c.charged[i]) << c.stamp.toString().toStdString() << " " << i;
            charged += c.charged[i] ? 1 : 0;
        }
        EXPECT_EQ(run.charged, charged);
        EXPECT_EQ(run.shortOfFunds, 3 - charged);
        // The fee is applied, not divided, so each charged file adds 10.00. The 1.00 of tax in
        // each charge is not part of feeTotal.
        EXPECT_EQ(run.feeTotal, cents(1000LL * charged));
    }
}

} // namespace
