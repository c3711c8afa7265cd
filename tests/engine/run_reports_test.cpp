// The interest and fee reports line by line with a fixed clock: the golden
// layout, the test and live wordings, and the report names; a live run's
// report pending under its name until it is published, and the reports a
// stopped program left pending settled as a run window opens.
#include "engine/fee_posting.h"
#include "engine/interest_posting.h"
#include "engine/run_report_file.h"
#include "engine/run_reports.h"
#include "platform/text/dates.h"
#include "run_posting_fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

Money cents(qint64 c) { return Money::cents(c); }

// A fixed start and finish two seconds apart, so the Started and Completed lines of every report
// can be compared as literal strings.
const QDateTime kStarted(QDate(2024, 2, 2), QTime(9, 30, 15));
const QDateTime kCompleted(QDate(2024, 2, 2), QTime(9, 30, 17));

TEST(RunReports, InterestReportGolden)
{
    // Sets the short date format before any line is built, so the dates come out in the form the
    // golden lines expect, 02/02/2024.
    text::setShortDateFormat({});
    InterestComputation run;
    // Three accounts. Adams has a $10,000.00 average and $42.47 interest. Brown's flags are the
    // other way round, and its name lands in a later column with $0.00 interest. File 30 has no
    // name and still gets a blank name column.
    run.lines = {{{"         1", "Adams"}, cents(1000000), cents(4247), true, false},
                 {{"         2", "Brown"}, cents(999999), cents(0), false, true},
                 {{"        30", ""}, cents(123456789), cents(524290), true, false}};
    run.credited = 2;
    run.belowMinimum = 1;
    // distributed is the sum of the credits, 4247 + 524290 = 528537. The remainder is 1000000 −
    // 528537 = 471463, which the last golden line prints as $4,714.63.
    run.distributed = cents(528537);
    run.remainder = cents(1000000 - 528537);
    // false makes this a test run, which gives the "Test" and "will be" wordings. The third
    // amount, $10,000.00, is printed as the threshold in the below-minimum line.
    const QStringList test = interestReportLines({"Law & Co", false, kStarted, kCompleted}, run, cents(1000000), "H2");
    // Fixed-width layout: two single-space lines, the heading, and 80-dash rules. Amounts are
    // right-aligned with a dollar sign and thousands commas, and the totals block follows the
    // Completed line.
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

    // Only the wording changes for a live run ("Live", "was distributed", "was posted"). The line
    // count and every other line stay the same.
    const QStringList live = interestReportLines({"Law & Co", true, kStarted, kCompleted}, run, cents(1000000), "H2");
    // Asserted first so the indexed lines below stay in range.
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
    // Adams prints $36.66 under Fee Applied, which is the $33.33 fee plus $3.33 tax 1. The second
    // line's false flag prints "Error - Insufficient funds" in place of amounts. Its name is cut
    // to 20 characters, "A very long client s".
    run.lines = {{{"         1", "Adams"}, cents(3666), cents(3333), {cents(333), {}, {}}, cents(3666), true},
                 {{"         2", "A very long client surname"}, cents(3665), {}, {}, cents(3666), false}};
    run.charged = 1;
    run.shortOfFunds = 1;
    run.feeTotal = cents(3333);
    run.taxTotal = {cents(333), {}, {}};
    // The three tax holding accounts are H2 and two empty strings. The empty ones leave nothing
    // after the colon in their total lines, and the fee layout uses 84-dash rules.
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
    // For the live fee report only three lines are checked. They are the run line and the two
    // "were collected" and "was posted" wordings.
    const QStringList live = feeReportLines({"Law & Co", true, kStarted, kCompleted}, "Keeping fee", run, "H1",
                                            {"H2", "", ""});
    EXPECT_EQ(live[3], "Live Fee Run - Started 02/02/2024 09:30:15");
    EXPECT_EQ(live[13], "  Total Ledgers that fees were collected from = 1");
    EXPECT_EQ(live[15], "  Total Fees of $33.33 was posted to Holding Account: H1");
}

TEST(RunReports, Names)
{
    // A test run's report name ignores the date and run number. A live run's name adds the
    // yyyyMMdd date and the run number, for example TIPost_20240202_7.txt.
    EXPECT_EQ(interestReportName(false, QDate(2024, 2, 2), 7), "TIPost.txt");
    EXPECT_EQ(interestReportName(true, QDate(2024, 2, 2), 7), "TIPost_20240202_7.txt");
    EXPECT_EQ(feeReportName(false, QDate(2024, 2, 2), 3), "TFPost.txt");
    EXPECT_EQ(feeReportName(true, QDate(2024, 12, 31), 3), "TFPost_20241231_3.txt");
}

// Sorted by name, so the lists compared below do not depend on directory order.
QStringList filesIn(const QString& folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }

QByteArray contentOf(const QString& path)
{
    QFile f(path);
    // An unreadable file yields "(missing)", so a failed comparison shows that text rather than an
    // empty value.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

void put(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

TEST(RunReports, PendingReportNamesCarryTheRunNumber)
{
    struct Case {
        QString name;
        QString stem;
        std::optional<int> runNo;
    };
    // Only a pending name that starts with the exact stem and has an eight-digit date and a
    // numeric run number yields that number. Examples are TFPost_20240202_3.txt.pending giving 3
    // and TIPost_20241231_128.txt.pending giving 128. The wrong stem, no .pending suffix, no date,
    // a seven-digit date, a non-numeric run, or a prefixed stem all yield nullopt.
    const Case cases[] = {
        {"TFPost_20240202_3.txt.pending", "TFPost", 3},
        {"TIPost_20241231_128.txt.pending", "TIPost", 128},
        {"TIPost_20241231_128.txt.pending", "TFPost", std::nullopt},
        {"TFPost_20240202_3.txt", "TFPost", std::nullopt},
        {"TFPost.txt.pending", "TFPost", std::nullopt},
        {"TFPost_2024022_3.txt.pending", "TFPost", std::nullopt},
        {"TFPost_20240202_x.txt.pending", "TFPost", std::nullopt},
        {"XTFPost_20240202_3.txt.pending", "TFPost", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pendingReportRunNo(c.name, c.stem), c.runNo) << c.name.toStdString();
}

TEST(RunReports, LiveReportIsPendingUnderItsNameUntilPublished)
{
    QTemporaryDir home;
    const QString folder = home.filePath("SavedReports");
    const QString name = feeReportName(true, QDate(2024, 2, 2), 3);
    {
        PendingRunReport report(folder);
        // write leaves only the name with kPendingReportSuffix on disk, so the report does not yet
        // show under its own name.
        report.write(name, {"one", "two"});
        EXPECT_EQ(filesIn(folder), QStringList{name + kPendingReportSuffix});
        // An older report already holds the final name. The publish that follows still yields
        // nullopt, and that file ends up holding the new content.
        put(QDir(folder).filePath(name), "an older report of the same name");
        EXPECT_EQ(report.publish(), std::nullopt);
        EXPECT_EQ(report.path(), QDir(folder).filePath(name));
    }
    EXPECT_EQ(filesIn(folder), QStringList{name});
    // Each written line ends with a newline, so {"one", "two"} reads back as "one\ntwo\n".
    EXPECT_EQ(contentOf(QDir(folder).filePath(name)), "one\ntwo\n");

    // A run that did not post: its report goes with it.
    {
        PendingRunReport report(folder);
        // Written but never published. When this object goes out of scope the pending file is
        // gone, and only run 3's report is left.
        report.write(feeReportName(true, QDate(2024, 2, 2), 4), {"never posted"});
    }
    EXPECT_EQ(filesIn(folder), QStringList{name});

    // Published by another workstation's window in the meantime.
    {
        PendingRunReport report(folder);
        const QString fifth = feeReportName(true, QDate(2024, 2, 2), 5);
        report.write(fifth, {"five"});
        // Renames the pending file as another workstation's window would. publish then finds the
        // named report already there and still yields nullopt, with path() pointing at it.
        ASSERT_TRUE(QFile::rename(QDir(folder).filePath(fifth + kPendingReportSuffix), QDir(folder).filePath(fifth)));
        EXPECT_EQ(report.publish(), std::nullopt);
        EXPECT_EQ(report.path(), QDir(folder).filePath(fifth));
    }
}

class LeftoverRunReports : public test::RunPostingDatabase {
protected:
    QTemporaryDir home;
    QString folder = home.filePath("SavedReports");
    QString path(const QString& name) const { return QDir(folder).filePath(name); }

    void SetUp() override
    {
        QDir().mkpath(folder);
        // Each pending file holds its own name as content, so contentOf shows which pending file
        // became which published report.
        for (const char* name : {"TFPost_20240202_1.txt.pending", "TFPost_20240202_2.txt.pending",
                                 "TIPost_20240202_1.txt.pending", "TFPost_20240202_x.txt.pending", "notes.txt.pending"})
            put(path(name), name);
        // One fee run, FEEPOSTNO 1, is recorded as posted and not reversed. No row exists for fee
        // run 2.
        sql("INSERT INTO FEERUN (FEERUNNAME, FEEREFNO, FEEPOSTNO, REVERSED) VALUES ('Posted', '7', 1, 'F')");
    }
};

// The program stopped after run 1's commit and before run 2's: run 1's
// report takes its name, run 2's goes; the interest runs' reports and files
// of other names are not the fee window's.
TEST_F(LeftoverRunReports, PostedRunsArePublishedAndOthersRemoved)
{
    // Run 1's pending report is renamed to TFPost_20240202_1.txt and run 2's is deleted. The
    // unparsable run "x", the interest report and notes.txt stay as they were, since they are not
    // the fee window's.
    EXPECT_EQ(SettleLeftoverFeeRunReports(posting, folder), QStringList());
    EXPECT_EQ(filesIn(folder), (QStringList{"TFPost_20240202_1.txt", "TFPost_20240202_x.txt.pending",
                                            "TIPost_20240202_1.txt.pending", "notes.txt.pending"}));
    EXPECT_EQ(contentOf(path("TFPost_20240202_1.txt")), "TFPost_20240202_1.txt.pending");

    // The interest window deletes TIPost run 1's pending report rather than publishing it. It
    // leaves the fee window's files and notes.txt untouched.
    EXPECT_EQ(SettleLeftoverInterestRunReports(posting, folder), QStringList());
    EXPECT_EQ(filesIn(folder),
              (QStringList{"TFPost_20240202_1.txt", "TFPost_20240202_x.txt.pending", "notes.txt.pending"}));
}

// While another workstation holds CONTROL it may be between writing its
// run's report and its commit: nothing is settled until the next window.
TEST_F(LeftoverRunReports, NothingIsSettledWhileAPostingHoldsTheLock)
{
    const QStringList before = filesIn(folder);
    {
        db::Transaction other{db.conn(), db::TxKind::Snapshot};
        // A no-op update of CONTROL in an uncommitted transaction holds the CONTROL row the way a
        // posting in progress would.
        db::exec(other, "UPDATE CONTROL SET LASTJOURNALNO = LASTJOURNALNO");
        EXPECT_EQ(SettleLeftoverFeeRunReports(posting, folder), QStringList());
        EXPECT_EQ(filesIn(folder), before);
        other.rollback();
    }
    EXPECT_EQ(SettleLeftoverFeeRunReports(posting, folder), QStringList());
    // Once the lock is released, run 1 is renamed and run 2 deleted. The five files become four.
    EXPECT_EQ(filesIn(folder).size(), before.size() - 1);
}

} // namespace

