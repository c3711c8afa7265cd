// The live fee run on a real database: per journal the debits equal the
// credits equal the run row's totals, a balance that no longer covers its
// charge stops the whole run, and a reversal takes every journal of the run
// back at once, leaving a user's journal of the same number alone.
#include "engine/fee_posting.h"
#include "engine/run_journals.h"
#include "support/money_printer.h"
#include "run_posting_fixture.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

Money cents(qint64 c) { return Money::cents(c); }

class FeePosting : public test::RunPostingDatabase {
protected:

    void SetUp() override
    {
        const double balances[] = {36.66, 36.65, 500};
        for (int i = 0; i < 3; ++i) {
            const QString f = QStringLiteral("%1").arg(i + 1, 10);
            sql("INSERT INTO TFILE (FILENUMBER, STATUS, FILETYPE) VALUES (?, 'Open', 'A')", {f});
            sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) "
                "VALUES (?, ?, '2024-01-02 09:00:00', ?, 'MR')",
                {i + 1, f, balances[i]});
        }
        sql("UPDATE CONTROL SET LASTTRUSTSEQNO = 10, LASTJOURNALNO = 6, ALLOWOVERDRAW = 'F'");
    }

    FeeRunPosting run()
    {
        FeeRunPosting p;
        p.feeRunName = "Keeping fee";
        p.feeName = "Keeping";
        p.narration = "Account keeping fee";
        p.feeOffset = "H1";
        p.taxNarration = {"Tax on fees", "", ""};
        p.fee = {cents(10000), true, {10, 0, 0}, {"H2", "", ""}};
        p.dateStamp = QDate(2024, 2, 1);
        p.user = "Administrator";
        p.run = ComputeFeeRun(read, p.fee, {}, p.dateStamp);
        read.commit();
        return p;
    }
};

TEST_F(FeePosting, EachJournalBalancesAndMatchesTheRunRow)
{
    FeeRunPosting p = run();
    ASSERT_EQ(PostFeeRun(posting, p), Decision::done());
    EXPECT_EQ(p.feeRefNo, "7");
    EXPECT_EQ(p.taxRefNo[0], "8");
    EXPECT_TRUE(p.taxRefNo[1].isEmpty());
    EXPECT_EQ(p.runNo, 1);
    struct Journal {
        QString no;
        double total;
    };
    for (const Journal& j : {Journal{"7", 66.66}, Journal{"8", 6.66}}) {
        const auto sums = db::queryRows(read, "SELECT SUM(DB_AMOUNT), SUM(CR_AMOUNT), COUNT(*) FROM LEDGER "
                                              "WHERE LTYPE = 'AJ' AND REF = ?",
                                        {j.no});
        EXPECT_DOUBLE_EQ(sums[0][0].toDouble(), j.total) << j.no.toStdString();
        EXPECT_DOUBLE_EQ(sums[0][1].toDouble(), j.total) << j.no.toStdString();
        EXPECT_EQ(sums[0][2].toInt(), 3) << j.no.toStdString(); // two files and the holding account
        const auto g = db::queryRows(read, "SELECT SUM(DB_AMOUNT), SUM(CR_AMOUNT) FROM GENJNL WHERE JOURNALNO = ?",
                                     {"AJ" + j.no});
        EXPECT_DOUBLE_EQ(g[0][0].toDouble(), j.total);
        EXPECT_DOUBLE_EQ(g[0][1].toDouble(), j.total);
    }
    const auto row = db::queryRows(read, "SELECT TOTALFEECOLLECTED, TAX1TOTAL, TAX2TOTAL, RECSAFFECTED, FEEREFNO, "
                                         "TAX1REFNO, TAX2REFNO, FEEPOSTNO, REVERSED FROM FEERUN");
    ASSERT_EQ(row.size(), 1);
    EXPECT_DOUBLE_EQ(row[0][0].toDouble(), 66.66);
    EXPECT_DOUBLE_EQ(row[0][1].toDouble(), 6.66);
    EXPECT_DOUBLE_EQ(row[0][2].toDouble(), 0);
    EXPECT_EQ(row[0][3].toInt(), 2);
    EXPECT_EQ(row[0][4].toString(), "7");
    EXPECT_EQ(row[0][5].toString(), "8");
    EXPECT_TRUE(row[0][6].isNull());
    EXPECT_EQ(row[0][7].toInt(), 1);
    EXPECT_EQ(row[0][8].toString(), "F");
    EXPECT_EQ(one("SELECT FEEPOST FROM CONTROL").toInt(), 1);
    EXPECT_EQ(one("SELECT LASTJOURNALNO FROM CONTROL").toInt(), 8);
    // The exact balance is charged to nothing.
    EXPECT_EQ(one("SELECT SUM(CR_AMOUNT) - SUM(DB_AMOUNT) FROM LEDGER WHERE FILENUMBER = '         1'").toDouble(),
              0.0);
}

TEST_F(FeePosting, ABalanceThatNoLongerCoversStopsTheWholeRun)
{
    FeeRunPosting p = run();
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, DB_AMOUNT, LTYPE) "
        "VALUES (50, '         3', '2024-01-20 09:00:00', 470, 'MC')");
    EXPECT_EQ(PostFeeRun(posting, p), Decision::failed(FeeRunPosting::texts().failed));
    EXPECT_EQ(one("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ'").toInt(), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM FEERUN").toInt(), 0);
    EXPECT_EQ(one("SELECT LASTJOURNALNO FROM CONTROL").toInt(), 6);

    // Paid out after the Ledger Date Stamp and back again: the current
    // balance covers the fee, the balance at the end of 3 February does not.
    sql("DELETE FROM LEDGER WHERE SEQNO = 50");
    FeeRunPosting later = run();
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, DB_AMOUNT, LTYPE) "
        "VALUES (51, '         3', '2024-02-03 09:00:00', 480, 'MC')");
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) "
        "VALUES (52, '         3', '2024-02-05 09:00:00', 480, 'MR')");
    EXPECT_EQ(PostFeeRun(posting, later), Decision::failed(FeeRunPosting::texts().failed));
    EXPECT_EQ(one("SELECT COUNT(*) FROM FEERUN").toInt(), 0);

    sql("UPDATE CONTROL SET LASTSTATEMENTDATE = '2024-02-01 17:00:00'");
    FeeRunPosting locked = run();
    EXPECT_EQ(PostFeeRun(posting, locked).kind, Decision::Kind::Refused);
}

TEST_F(FeePosting, ReversalTakesEveryJournalBackOnce)
{
    FeeRunPosting p = run();
    ASSERT_TRUE(PostFeeRun(posting, p).isDone());
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE, REF, JNL) "
        "VALUES (100, '         3', '2024-02-03 10:00:00', 5, 'MJ', '7', 'MJ7')");
    sql("INSERT INTO GENJNL (FILENUMBER, JOURNALNO, CR_AMOUNT) VALUES ('         3', 'MJ7', 5)");
    // The collected tax paid out since: taking its credit back would overdraw H2.
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, DB_AMOUNT, LTYPE) "
        "VALUES (101, 'H2', '2024-02-04 10:00:00', 6.66, 'MC')");
    EXPECT_EQ(ReverseFeeRun(posting, p.runNo),
              Decision::refused(reversalOverdraftText({"H2", QDate(2024, 2, 4), cents(-666)}, false)));
    sql("DELETE FROM LEDGER WHERE SEQNO = 101");

    EXPECT_EQ(ReverseFeeRun(posting, p.runNo), Decision::done("Fee Reversal completed successfully!"));
    EXPECT_EQ(one("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ'").toInt(), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM GENJNL WHERE JOURNALNO STARTING WITH 'AJ'").toInt(), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'MJ' AND REF = '7'").toInt(), 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM GENJNL WHERE JOURNALNO = 'MJ7'").toInt(), 1);
    EXPECT_EQ(one("SELECT REVERSED FROM FEERUN").toString(), "T");
    EXPECT_EQ(ReverseFeeRun(posting, p.runNo), Decision::refused("This Fee has alreday been reversed!"));
}

// A run stored by an earlier version holds its fee journal but no run
// number (FEEPOSTNO NULL, FEEPOST not kept): it is reversed by its journal,
// and the next run is numbered above every run stored.
TEST_F(FeePosting, RunWithoutARunNumberIsReversedByItsJournal)
{
    FeeRunPosting old = run();
    ASSERT_TRUE(PostFeeRun(posting, old).isDone());
    sql("UPDATE FEERUN SET FEEPOSTNO = NULL");
    sql("UPDATE CONTROL SET FEEPOST = NULL");
    // Another run of an earlier version, numbered 5 but never counted in FEEPOST.
    sql("INSERT INTO FEERUN (FEERUNNAME, FEEREFNO, FEEPOSTNO, REVERSED) VALUES ('Older', '99', 5, 'T')");

    struct Case {
        const char* name;
        FeeRunKey key;
        Decision expected;
    };
    const Case cases[] = {
        {"no journal given", {std::nullopt, "  "}, Decision::refused(kReversalInformationIncorrect)},
        {"no such journal", {std::nullopt, "42"}, Decision::refused(kReversalInformationIncorrect)},
        {"a numbered run's journal", {std::nullopt, "99"}, Decision::refused(kReversalInformationIncorrect)},
        {"by its journal", {std::nullopt, old.feeRefNo}, Decision::done("Fee Reversal completed successfully!")},
        {"once", {std::nullopt, old.feeRefNo}, Decision::refused("This Fee has alreday been reversed!")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReverseFeeRun(posting, c.key), c.expected) << c.name;
    EXPECT_EQ(one("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ'").toInt(), 0);
    EXPECT_EQ(one("SELECT REVERSED FROM FEERUN WHERE FEEPOSTNO IS NULL").toString(), "T");

    FeeRunPosting next = run();
    ASSERT_TRUE(PostFeeRun(posting, next).isDone());
    EXPECT_EQ(next.runNo, 6);
    EXPECT_EQ(one("SELECT FEEPOST FROM CONTROL").toInt(), 6);
    EXPECT_EQ(one("SELECT COUNT(*) FROM FEERUN WHERE FEEPOSTNO = 6").toInt(), 1);
}

} // namespace
