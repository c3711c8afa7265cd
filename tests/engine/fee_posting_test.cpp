// The live fee run on a real database: per journal the debits equal the
// credits equal the run row's totals, a balance that no longer covers its
// charge stops the whole run, and a reversal takes every journal of the run
// back at once, leaving a user's journal of the same number alone.
#include "engine/fee_posting.h"
#include "engine/interest_posting.h"
#include "engine/run_journals.h"
#include "platform/db/control_lock.h"
#include "support/money_printer.h"
#include "support/test_clock.h"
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

    // The refusal under the lock: the run's failure text and the file that
    // no longer covers its charge, with its lowest balance now.
    static Decision refusedFor(const FeeRunPosting& p, const QString& file, Money lowest)
    {
        for (const FeeLine& line : p.run.lines)
            if (line.file.fileNumber == file)
                return Decision::failed(FeeRunPosting::texts().failed + "\n" +
                                        FeeRunPosting::noLongerCoveredText(line, p.dateStamp, lowest));
        ADD_FAILURE() << "no line for " << file.toStdString();
        return {};
    }

    // Everything a run writes or numbers.
    QList<QVariantList> written()
    {
        QList<QVariantList> all = db::queryRows(read, "SELECT SEQNO, FILENUMBER, DB_AMOUNT, CR_AMOUNT, REF FROM LEDGER "
                                                      "ORDER BY SEQNO");
        all << db::queryRows(read, "SELECT LASTTRUSTSEQNO, LASTJOURNALNO, FEEPOST FROM CONTROL");
        all << db::queryRows(read, "SELECT COUNT(*) FROM GENJNL");
        all << db::queryRows(read, "SELECT COUNT(*) FROM TXREF");
        all << db::queryRows(read, "SELECT COUNT(*) FROM FEERUN");
        read.commit();
        return all;
    }

    // Rows another workstation posts while a run or a reversal is under way.
    struct Row {
        QString account;
        QDateTime at; // invalid: without a date-time
        double credit, debit;
    };
    void postAll(const std::vector<Row>& rows)
    {
        for (const Row& r : rows)
            posted(r.account, r.at, r.credit, r.debit);
    }

    // The state of SetUp again.
    void reset()
    {
        for (const char* s : {"DELETE FROM LEDGER WHERE SEQNO > 3", "DELETE FROM GENJNL", "DELETE FROM TXREF",
                              "DELETE FROM FEERUN", "UPDATE CONTROL SET LASTTRUSTSEQNO = 10, LASTJOURNALNO = 6, FEEPOST = 0"})
            sql(s);
    }
};

// The run computed, then other workstations post before its lock: under the
// lock only the rows posted since the run's mark are read, and the run is
// refused, naming the first charged file, exactly when one of them no longer
// covers its charge from the Ledger Date Stamp onward. A refused run leaves
// no row and no number taken; a posted one numbers its rows right after
// those posted meanwhile, with no gap.
TEST_F(FeePosting, TheCheckUnderTheLockReadsOnlyTheRowsPostedSinceAndNeverLetsAnOverdraftThrough)
{
    const auto at = [](int month, int day, int hour) { return QDateTime(QDate(2024, month, day), QTime(hour, 0)); };
    struct Case {
        const char* name;
        std::vector<Row> meanwhile;
        QString refusedFile; // empty: posted
        Money lowest;        // the refused file's lowest balance now
    };
    const QString f1 = "         1", f2 = "         2", f3 = "         3";
    const std::vector<Case> cases = {
        {"nothing posted", {}, {}, {}},
        {"a receipt to a file the run does not charge", {{f2, at(1, 25, 9), 100, 0}}, {}, {}},
        {"a payment from a holding account", {{"H1", at(2, 3, 9), 0, 5}}, {}, {}},
        {"a cent out of the file charged its whole balance", {{f1, at(2, 2, 9), 0, 0.01}}, f1, cents(3665)},
        {"a cent in, then a cent out of it", {{f1, at(2, 2, 9), 0.01, 0}, {f1, at(2, 3, 9), 0, 0.01}}, {}, {}},
        {"paid out before the date stamp", {{f3, at(1, 20, 9), 0, 470}}, f3, cents(3000)},
        {"paid out after it and back two days later",
         {{f3, at(2, 3, 9), 0, 480}, {f3, at(2, 5, 9), 480, 0}}, f3, cents(2000)},
        {"paid out after it and back the same day",
         {{f3, at(2, 3, 9), 0, 480}, {f3, at(2, 3, 17), 480, 0}}, {}, {}},
        {"money back first, then paid out the same day",
         {{f3, at(2, 3, 17), 480, 0}, {f3, at(2, 3, 9), 0, 480}}, {}, {}},
        {"a row without a date-time", {{f3, {}, 0, 470}}, f3, cents(3000)},
        {"both files short: the first in the run's order is named",
         {{f3, at(2, 4, 9), 0, 499}, {f1, at(2, 4, 9), 0, 1}}, f1, cents(3566)},
    };
    for (const Case& c : cases) {
        reset();
        FeeRunPosting p = run();
        postAll(c.meanwhile);
        const auto before = written();
        const int lastSeq = one("SELECT LASTTRUSTSEQNO FROM CONTROL").toInt();
        const Decision d = PostFeeRun(posting, p);
        if (!c.refusedFile.isEmpty()) {
            EXPECT_EQ(d, refusedFor(p, c.refusedFile, c.lowest)) << c.name;
            EXPECT_TRUE(d.text.contains("File " + c.refusedFile.trimmed() + " no longer covers")) << c.name;
            EXPECT_EQ(written(), before) << c.name;
            continue;
        }
        ASSERT_EQ(d, Decision::done()) << c.name;
        // Four rows of the fee journal (two files and H1 ... ) and the tax's:
        // numbered from the next number on, every number used once.
        const int rows = one("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ'").toInt();
        EXPECT_EQ(rows, 6) << c.name;
        EXPECT_EQ(one("SELECT MIN(SEQNO) FROM LEDGER WHERE LTYPE = 'AJ'").toInt(), lastSeq + 1) << c.name;
        EXPECT_EQ(one("SELECT LASTTRUSTSEQNO FROM CONTROL").toInt(), lastSeq + rows) << c.name;
        EXPECT_EQ(one("SELECT MAX(SEQNO) FROM LEDGER").toInt(), lastSeq + rows) << c.name;
        EXPECT_EQ(one("SELECT COUNT(*) FROM TXREF T JOIN LEDGER L ON L.SEQNO = T.TRUSTSEQ AND T.LREF = L.JNL "
                      "WHERE L.LTYPE = 'AJ'")
                      .toInt(),
                  rows)
            << c.name;
    }
}

// A run that fails after writing its rows (here its report cannot be
// written) leaves no row and takes no number: the next run numbers its rows
// where the failed one would have.
TEST_F(FeePosting, AFailedRunLeavesNoRowAndNoGap)
{
    FeeRunPosting broken = run();
    broken.beforeCommit = [] { throw std::runtime_error("The report could not be written"); };
    const auto before = written();
    EXPECT_EQ(PostFeeRun(posting, broken), Decision::failed(FeeRunPosting::texts().failed));
    EXPECT_EQ(written(), before);

    FeeRunPosting next = run();
    ASSERT_TRUE(PostFeeRun(posting, next).isDone());
    EXPECT_EQ(next.feeRefNo, "7");
    EXPECT_EQ(db::queryRows(read, "SELECT MIN(SEQNO), MAX(SEQNO), COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ'"),
              (QList<QVariantList>{{11, 16, 6}}));
    read.commit();
}

// Two wizards compute the same run; another workstation posts its own
// first. This one, posted after, is refused under the lock rather than
// charging every file again, and computed again it posts.
TEST_F(FeePosting, TheSameRunFromTwoWizardsIsChargedOnce)
{
    FeeRunPosting mine = run();
    FeeRunPosting theirs = run();
    db::ConnectionPtr other = db.attachAnother();
    {
        db::Transaction otherPosting(other, db::TxKind::Snapshot);
        ASSERT_EQ(PostFeeRun(otherPosting, theirs), Decision::done());
    }
    const auto before = written();
    EXPECT_EQ(PostFeeRun(posting, mine),
              Decision::failed(FeeRunPosting::texts().failed + "\n" + FeeRunPosting::postedMeanwhileText()));
    EXPECT_EQ(written(), before);
    EXPECT_EQ(one("SELECT COUNT(*) FROM FEERUN").toInt(), 1);

    FeeRunPosting again = run();
    EXPECT_EQ(PostFeeRun(posting, again), Decision::done());
    EXPECT_EQ(one("SELECT COUNT(*) FROM FEERUN").toInt(), 2);
    other->detach();
}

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
    EXPECT_EQ(PostFeeRun(posting, p), refusedFor(p, "         3", cents(3000)));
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
    EXPECT_EQ(PostFeeRun(posting, later), refusedFor(later, "         3", cents(2000)));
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

// A reversal notes the run before the CONTROL lock; under it only the rows
// posted since the note are added. Whatever was posted meanwhile, it
// decides as the whole computation under the lock does.
TEST_F(FeePosting, AReversalUnderTheLockAddsOnlyTheRowsPostedSinceItsNote)
{
    FeeRunPosting p = run();
    ASSERT_TRUE(PostFeeRun(posting, p).isDone());
    const QStringList journals = {p.feeRefNo, p.taxRefNo[0]};
    const int lastSeq = one("SELECT LASTTRUSTSEQNO FROM CONTROL").toInt();
    const auto at = [](int day, int hour) { return QDateTime(QDate(2024, 2, day), QTime(hour, 0)); };
    struct Case {
        const char* name;
        std::vector<Row> meanwhile;
        std::optional<Decision> expected;
    };
    const std::vector<Case> cases = {
        {"nothing posted", {}, std::nullopt},
        {"the tax paid out of its holding account", {{"H2", at(4, 9), 0, 6.66}},
         Decision::refused(reversalOverdraftText({"H2", QDate(2024, 2, 4), cents(-666)}, false))},
        {"paid out and paid back the same day", {{"H2", at(4, 9), 0, 6.66}, {"H2", at(4, 17), 6.66, 0}}, std::nullopt},
        {"paid back first, then paid out", {{"H2", at(4, 17), 6.66, 0}, {"H2", at(4, 9), 0, 6.66}}, std::nullopt},
        {"the fees paid out without a date-time", {{"H1", {}, 0, 66.66}},
         Decision::refused(reversalOverdraftText({"H1", QDate(), cents(-6666)}, false))},
        {"a payment from a charged file", {{"         3", at(4, 9), 0, 100}}, std::nullopt},
    };
    for (const Case& c : cases) {
        sql("DELETE FROM LEDGER WHERE SEQNO > ?", {lastSeq});
        db::Transaction snapshot(db.conn(), db::TxKind::Snapshot);
        const ReversalNote note = NoteRunReversal(snapshot, journals, p.dateStamp);
        snapshot.commit();
        postAll(c.meanwhile);
        for (const ReversalNote* noted : {&note, static_cast<const ReversalNote*>(nullptr)}) {
            db::Transaction locked(db.conn(), db::TxKind::Snapshot);
            const auto control = db::editControlRow(locked, 1, 0);
            ASSERT_TRUE(control) << c.name;
            EXPECT_EQ(deleteRunJournals(locked, *control, journals, p.dateStamp, false, noted), c.expected)
                << c.name << (noted ? " (from the note)" : " (read again)");
            locked.rollback();
        }
    }
    EXPECT_EQ(one("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ'").toInt(), 6);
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

namespace {

class FeePostingBesideOthers : public FeePosting {
protected:
    // A hand-made interest run credited to `account` on 15 January 2024:
    // its run number `runNo`, its journal `journalNo`.
    void interestRun(int seq, int runNo, const QString& journalNo, const QString& account, double credit)
    {
        sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE, REF, JNL) "
            "VALUES (?, ?, '2024-01-15 00:00:00', ?, 'AJ', ?, ?)",
            {seq, account, credit, journalNo, "AJ" + journalNo});
        sql("INSERT INTO INTERESTPAYMENTS (PAYMENTNAME, JOURNALNO, INTERESTPOSTNO, DATESTAMP, REVERSED) "
            "VALUES ('Earlier', ?, ?, '2024-01-15 00:00:00', 'F')",
            {journalNo, runNo});
    }
    // Another workstation reverses interest run `runNo`, committed.
    void theyReverse(int runNo)
    {
        auto other = db.attachAnother();
        db::Transaction theirs(other, db::TxKind::Snapshot);
        ASSERT_TRUE(ReverseInterestRun(theirs, runNo).isDone());
    }
    RecordingSleeper sleeper;
    FeePostingBesideOthers() { Sleeper::install(&sleeper); }
    ~FeePostingBesideOthers() override { Sleeper::install(nullptr); }
};

} // namespace

// Another workstation reverses a run that credited a charged file between
// the fee run's computation and its lock: the file no longer covers its
// charge. The run is computed again outside the lock and posts without it;
// no file is overdrawn.
TEST_F(FeePostingBesideOthers, ARunReversedSinceTheComputationIsNoticed)
{
    interestRun(4, 1, "40", "         2", 10); // file 2: 46.65, covers 36.66
    FeeRunPosting p = run();
    ASSERT_TRUE(p.run.lines[1].charged);
    theyReverse(1);
    ASSERT_EQ(PostFeeRun(posting, p), Decision::done());
    EXPECT_FALSE(p.run.lines[1].charged); // what the report is written from
    EXPECT_EQ(one("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ' AND FILENUMBER = '         2'").toInt(), 0);
    EXPECT_EQ(one("SELECT RECSAFFECTED FROM FEERUN").toInt(), 2);
    for (const char* f : {"         1", "         2", "         3"})
        EXPECT_GE(one("SELECT SUM(ROUND(COALESCE(CR_AMOUNT, 0) * 100, 0) - ROUND(COALESCE(DB_AMOUNT, 0) * 100, 0)) "
                      "FROM LEDGER WHERE FILENUMBER = ?",
                      {f})
                      .toLongLong(),
                  0)
            << f;

    // Reversed again each time it is computed: refused, nothing written.
    reset();
    sql("DELETE FROM INTERESTPAYMENTS");
    interestRun(4, 2, "41", "         2", 10);
    FeeRunPosting again = run();
    again.recomputations = 0;
    theyReverse(2);
    const auto before = written();
    EXPECT_EQ(PostFeeRun(posting, again), Decision::refused(runLedgerChangedText("The Fee Run")));
    EXPECT_EQ(written(), before);
}

// A reversal's note is used under the lock only while it still tells the
// ledger: not after another run was reversed since it, nor when rows
// numbered beyond the counter make the rows posted since its mark unknown.
// Both times the note would let the tax holding account be overdrawn.
TEST_F(FeePostingBesideOthers, AReversalsNoteIsNotUsedWhenItNoLongerTellsTheLedger)
{
    FeeRunPosting p = run(); // credits H2 with 6.66 of tax
    ASSERT_TRUE(PostFeeRun(posting, p).isDone());
    const QStringList journals = {p.feeRefNo, p.taxRefNo[0]};
    const int lastSeq = one("SELECT LASTTRUSTSEQNO FROM CONTROL").toInt();
    const Decision overdrawn =
        Decision::refused(reversalOverdraftText({"H2", QDate(2024, 2, 4), cents(-666)}, false));
    struct Case {
        const char* name;
        std::function<void()> beforeTheNote;
        std::function<void()> meanwhile;
    };
    const std::vector<Case> cases = {
        {"another run that credited H2 reversed since",
         [&] {
             interestRun(lastSeq + 1, 7, "90", "H2", 6.66);
             sql("UPDATE CONTROL SET LASTTRUSTSEQNO = ?", {lastSeq + 1});
             posted("H2", QDateTime(QDate(2024, 2, 4), QTime(9, 0)), 0, 6.66);
         },
         [&] { theyReverse(7); }},
        {"a credit numbered beyond the counter",
         [&] {
             sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) "
                 "VALUES (?, 'H2', '2024-02-03 09:00:00', 6.66, 'MR')",
                 {lastSeq + 50});
         },
         [&] { posted("H2", QDateTime(QDate(2024, 2, 4), QTime(9, 0)), 0, 13.32); }},
    };
    for (const Case& c : cases) {
        sql("DELETE FROM LEDGER WHERE SEQNO > ?", {lastSeq});
        sql("DELETE FROM INTERESTPAYMENTS");
        sql("UPDATE CONTROL SET LASTTRUSTSEQNO = ?", {lastSeq});
        c.beforeTheNote();
        db::Transaction snapshot(db.conn(), db::TxKind::Snapshot);
        const ReversalNote note = NoteRunReversal(snapshot, journals, p.dateStamp);
        snapshot.commit();
        c.meanwhile();
        db::Transaction locked(db.conn(), db::TxKind::Snapshot);
        const auto control = db::editControlRow(locked, 1, 0);
        ASSERT_TRUE(control) << c.name;
        EXPECT_EQ(deleteRunJournals(locked, *control, journals, p.dateStamp, false, &note), overdrawn) << c.name;
        locked.rollback();
    }
}

// Another workstation holds the CONTROL lock through every attempt: the
// run and the reversal say so and ask to try again; nothing is written.
TEST_F(FeePostingBesideOthers, ABusyLockSaysAnotherWorkstationIsPosting)
{
    FeeRunPosting first = run();
    ASSERT_TRUE(PostFeeRun(posting, first).isDone());
    auto other = db.attachAnother();
    db::Transaction theirs(other, db::TxKind::Snapshot);
    ASSERT_TRUE(db::editControlRow(theirs, 1, 0));
    const auto before = written();
    FeeRunPosting p = run();
    EXPECT_EQ(PostFeeRun(posting, p),
              Decision::refused("Another workstation is posting, the Fee Run was not posted. Please try again in a few "
                                "seconds!"));
    EXPECT_EQ(ReverseFeeRun(posting, first.runNo),
              Decision::refused("Another workstation is posting, the Fee Run was not reversed. Please try again in a "
                                "few seconds!"));
    EXPECT_EQ(ReverseInterestRun(posting, 1),
              Decision::refused("Another workstation is posting, the Interest Payment Run was not reversed. Please "
                                "try again in a few seconds!"));
    EXPECT_EQ(written(), before);
    theirs.rollback();
}
