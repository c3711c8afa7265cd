// The interest and fee reports line by line with a fixed clock: the golden
// layout, the test and live wordings, and the report names.
#include "engine/run_reports.h"
#include "platform/text/dates.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

Money cents(qint64 c) { return Money::cents(c); }

const QDateTime kStarted(QDate(2024, 2, 2), QTime(9, 30, 15));
const QDateTime kCompleted(QDate(2024, 2, 2), QTime(9, 30, 17));

TEST(RunReports, InterestReportGolden)
{
    text::setShortDateFormat({});
    InterestComputation run;
    run.lines = {{{"         1", "Adams"}, cents(1000000), cents(4247), true, false},
                 {{"         2", "Brown"}, cents(999999), cents(0), false, true},
                 {{"        30", ""}, cents(123456789), cents(524290), true, false}};
    run.credited = 2;
    run.belowMinimum = 1;
    run.distributed = cents(528537);
    run.remainder = cents(1000000 - 528537);
    const QStringList test = interestReportLines({"Law & Co", false, kStarted, kCompleted}, run, cents(1000000), "H2");
    const QStringList golden = {
        " ",
        " ",
        "Law & Co - Test Interest Distribution",
        "Test Interest Payment Run - Started 02/02/2024 09:30:15",
        QString(80, '-'),
        "File Number     Client                   Interest Credit     Daily Average Bal",
        QString(80, '-'),
        "         1      Adams                             $42.47            $10,000.00",
        "         2                     Brown               $0.00             $9,999.99",
        "        30                                     $5,242.90         $1,234,567.89",
        " ",
        QString(80, '-'),
        "Test Interest Payment Run - Completed: 02/02/2024 09:30:17",
        " ",
        "  Total Ledgers that interest will be distributed to = 2",
        "  Ledgers with an average daily balance less than $10,000.00 = 1",
        "  Remaining Interest Balance of $4,714.63 to be posted to Holding Account: H2",
    };
    EXPECT_EQ(test, golden);

    const QStringList live = interestReportLines({"Law & Co", true, kStarted, kCompleted}, run, cents(1000000), "H2");
    ASSERT_EQ(live.size(), golden.size());
    EXPECT_EQ(live[3], "Live Interest Payment Run - Started 02/02/2024 09:30:15");
    EXPECT_EQ(live[12], "Live Interest Payment Run - Completed: 02/02/2024 09:30:17");
    EXPECT_EQ(live[14], "  Total Ledgers that interest was distributed to = 2");
    EXPECT_EQ(live[16], "  Remaining Interest Balance of $4,714.63 was posted to Holding Account: H2");
}

TEST(RunReports, FeeReportGolden)
{
    text::setShortDateFormat({});
    FeeComputation run;
    run.lines = {{{"         1", "Adams"}, cents(3666), cents(3333), {cents(333), {}, {}}, cents(3666), true},
                 {{"         2", "A very long client surname"}, cents(3665), {}, {}, cents(3666), false}};
    run.charged = 1;
    run.shortOfFunds = 1;
    run.feeTotal = cents(3333);
    run.taxTotal = {cents(333), {}, {}};
    const QStringList test = feeReportLines({"Law & Co", false, kStarted, kCompleted}, "Keeping fee", run, "H1",
                                            {"H2", "", ""});
    const QStringList golden = {
        " ",
        " ",
        "Law & Co - Keeping fee",
        "Test Fee Run - Started 02/02/2024 09:30:15",
        QString(84, '-'),
        "File Number     Client                       Fee Applied    Tax 1     Tax 2    Tax 3",
        QString(84, '-'),
        "         1      Adams                             $36.66    $3.33     $0.00    $0.00",
        "         2      A very long client s      Error - Insufficient funds",
        " ",
        QString(84, '-'),
        "Test Fee Run - Completed: 02/02/2024 09:30:17",
        " ",
        "  Total Ledgers that fees will be collected from = 1",
        "  Total Ledgers with insufficient funds = 1",
        "  Total Fees of $33.33 to be posted to Holding Account: H1",
        "  Tax 1 - a total of $3.33 to be posted to Holding Account: H2",
        "  Tax 2 - a total of $0.00 to be posted to Holding Account: ",
        "  Tax 3 - a total of $0.00 to be posted to Holding Account: ",
    };
    EXPECT_EQ(test, golden);
    const QStringList live = feeReportLines({"Law & Co", true, kStarted, kCompleted}, "Keeping fee", run, "H1",
                                            {"H2", "", ""});
    EXPECT_EQ(live[3], "Live Fee Run - Started 02/02/2024 09:30:15");
    EXPECT_EQ(live[13], "  Total Ledgers that fees were collected from = 1");
    EXPECT_EQ(live[15], "  Total Fees of $33.33 was posted to Holding Account: H1");
}

TEST(RunReports, Names)
{
    EXPECT_EQ(interestReportName(false, QDate(2024, 2, 2), 7), "TIPost.txt");
    EXPECT_EQ(interestReportName(true, QDate(2024, 2, 2), 7), "TIPost_20240202_7.txt");
    EXPECT_EQ(feeReportName(false, QDate(2024, 2, 2), 3), "TFPost.txt");
    EXPECT_EQ(feeReportName(true, QDate(2024, 12, 31), 3), "TFPost_20241231_3.txt");
}

} // namespace
