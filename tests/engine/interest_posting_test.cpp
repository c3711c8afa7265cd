// The live interest run on a real database: one "AJ" journal whose debit
// equals its credits, the locked period and the offset account's cover
// re-checked under the lock, nothing written on a failure, and a reversal
// that takes the run's rows back at once or not at all.
#include "engine/fee_posting.h"
#include "engine/interest_posting.h"
#include "engine/run_journals.h"
#include "platform/text/dates.h"
#include "support/money_printer.h"
#include "run_posting_fixture.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

Money cents(qint64 c) { return Money::cents(c); }

class InterestPosting : public test::RunPostingDatabase {
protected:
    void ledger(int seq, const QString& account, const QDateTime& at, double credit, double debit = 0)
    {
        sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, DB_AMOUNT, LTYPE) VALUES (?, ?, ?, ?, ?, 'MR')",
            {seq, account, at, credit ? QVariant(credit) : QVariant(), debit ? QVariant(debit) : QVariant()});
    }

    void SetUp() override
    {
        for (const QString f : {"         1", "         2", "         3"})
            sql("INSERT INTO TFILE (FILENUMBER, STATUS, FILETYPE) VALUES (?, 'Open', 'A')", {f});
        sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H1', 'Interest received')");
        sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H2', 'Interest remainder')");
        sql("UPDATE CONTROL SET LASTTRUSTSEQNO = 10, LASTJOURNALNO = 6, ALLOWOVERDRAW = 'F'");
        const QDateTime before(QDate(2022, 12, 31), QTime(10, 0));
        ledger(1, "         1", before, 10000);
        ledger(2, "         2", before, 20000);
        ledger(3, "         3", before, 9999.99); // below the minimum
        ledger(4, "H1", QDateTime(QDate(2023, 2, 1), QTime(9, 0)), 200);
    }

    InterestRunPosting run(Money total = cents(20000))
    {
        InterestRunPosting p;
        p.paymentName = "Run (1)  January";
        p.interestName = "January";
        p.narration = "Interest for January";
        p.holdingOffset = "H1";
        p.holdingBalance = "H2";
        p.terms = {QDate(2023, 1, 1), QDate(2023, 1, 31), 5, cents(1000000), total};
        p.dateStamp = QDate(2023, 2, 2);
        p.user = "Administrator";
        p.run = ComputeInterestRun(read, p.terms, {});
        read.commit();
        return p;
    }
    int count(const QString& table) { return one("SELECT COUNT(*) FROM " + table).toInt(); }

    // Another workstation, committing each of its postings at once.
    db::ConnectionPtr other = db.attachAnother();
    db::Transaction theirs{other, db::TxKind::ReadCommitted};
    void theyPost(const QString& account, const QDateTime& at, double credit, double debit = 0)
    {
        const int seq = db::queryValue(theirs, "UPDATE CONTROL SET LASTTRUSTSEQNO = LASTTRUSTSEQNO + 1 "
                                               "RETURNING LASTTRUSTSEQNO")
                            .toInt();
        db::exec(theirs,
                 "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, DB_AMOUNT, LTYPE) VALUES (?, ?, ?, ?, ?, ?)",
                 {seq, account, at.isValid() ? QVariant(at) : QVariant(), credit ? QVariant(credit) : QVariant(),
                  debit ? QVariant(debit) : QVariant(), debit ? "MC" : "MR"});
        theirs.commit();
    }

    // Each account's credit less debit in the run's journal.
    QMap<QString, Money> posted(const QString& journalNo)
    {
        QMap<QString, Money> m;
        for (const QVariantList& r : db::queryRows(read, "SELECT FILENUMBER, ROUND(CR_AMOUNT * 100, 0), "
                                                         "ROUND(DB_AMOUNT * 100, 0) FROM LEDGER "
                                                         "WHERE LTYPE = 'AJ' AND REF = ?",
                                                   {journalNo}))
            m[r[0].toString()] += Money::fromCentsVariant(r[1]) - Money::fromCentsVariant(r[2]);
        read.commit();
        return m;
    }
    // The same as the run would post them, from its computation.
    static QMap<QString, Money> credits(const InterestRunPosting& p)
    {
        QMap<QString, Money> m;
        m["H1"] = -p.terms.total;
        for (const InterestLine& line : p.run.lines)
            if (line.credited)
                m[line.file.fileNumber] = line.interest;
        if (!p.run.remainder.isZero())
            m["H2"] = p.run.remainder;
        return m;
    }
    // The run computed on the ledger as it is now.
    QMap<QString, Money> computedNow(const InterestRunPosting& p)
    {
        InterestRunPosting now = p;
        now.run = ComputeInterestRun(read, p.terms, {});
        read.commit();
        return credits(now);
    }
    void reset()
    {
        for (const char* s : {"DELETE FROM LEDGER WHERE SEQNO > 4", "DELETE FROM GENJNL", "DELETE FROM TXREF",
                              "DELETE FROM INTERESTPAYMENTS", "DELETE FROM FEERUN",
                              "UPDATE CONTROL SET LASTTRUSTSEQNO = 10, LASTJOURNALNO = 6, INTERESTPOST = 0, "
                              "ALLOWOVERDRAW = 'F'"})
            sql(s);
    }
    // A fee run of an earlier day that charged file 1 within the period:
    // its run number 9, its journal 50.
    void earlierFeeRun()
    {
        sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, DB_AMOUNT, LTYPE, REF, JNL) "
            "VALUES (5, '         1', '2023-01-10 00:00:00', 5000, 'AJ', '50', 'AJ50')");
        sql("INSERT INTO FEERUN (FEERUNNAME, FEEREFNO, FEEPOSTNO, DATESTAMP, REVERSED) "
            "VALUES ('Earlier', '50', 9, '2023-01-10 00:00:00', 'F')");
    }
};

// The run is computed; another workstation then commits a posting or a
// reversal before the run takes the CONTROL lock. The run posts the
// interest of the ledger at its commit, computed again when what it rests
// on moved (rows into its files up to the end of the period, a run
// reversed), never the figures computed before.
TEST_F(InterestPosting, PostsTheInterestOfTheLedgerAtItsCommit)
{
    const auto at = [](int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(10, 0)); };
    struct Case {
        const char* name;
        bool earlierRun;
        std::function<void()> meanwhile;
        bool moves; // the figures computed before are no longer right
    };
    const std::vector<Case> cases = {
        {"a receipt into a file within the period", false, [&] { theyPost("         1", at(2023, 1, 16), 10000); },
         true},
        {"a payment back-dated into the period", false, [&] { theyPost("         2", at(2023, 1, 10), 0, 5000); },
         true},
        {"a receipt before the period lifts a file over the minimum", false,
         [&] { theyPost("         3", at(2022, 12, 30), 1); }, true},
        {"a fee run reversed", true,
         [&] {
             db::Transaction t(other, db::TxKind::Snapshot);
             ASSERT_TRUE(ReverseFeeRun(t, 9).isDone());
         },
         true},
        {"a receipt numbered beyond the counter, which no mark can tell", false,
         [&] {
             db::exec(theirs, "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) "
                              "VALUES (100, '         1', '2023-01-16 10:00:00', 10000, 'MR')");
             theirs.commit();
         },
         true},
        {"a receipt after the period", false, [&] { theyPost("         1", at(2023, 2, 1), 10000); }, false},
        {"a receipt without a date-time", false, [&] { theyPost("         1", {}, 10000); }, false},
        {"a receipt into a holding account", false, [&] { theyPost("H1", at(2023, 1, 5), 10); }, false},
    };
    for (const Case& c : cases) {
        reset();
        if (c.earlierRun)
            earlierFeeRun();
        InterestRunPosting p = run();
        const auto before = credits(p);
        c.meanwhile();
        const auto expected = computedNow(p);
        EXPECT_EQ(expected != before, c.moves) << c.name;
        ASSERT_EQ(PostInterestRun(posting, p), Decision::done()) << c.name;
        EXPECT_EQ(posted(p.journalNo), expected) << c.name;
        EXPECT_EQ(credits(p), expected) << c.name; // what the report is written from
    }
}

// Moved again each time it is computed, the run is refused with a message
// that says so, and nothing is written.
TEST_F(InterestPosting, RefusedWhenTheLedgerKeepsChanging)
{
    InterestRunPosting p = run();
    p.recomputations = 0;
    theyPost("         1", QDateTime(QDate(2023, 1, 16), QTime(10, 0)), 10000);
    EXPECT_EQ(PostInterestRun(posting, p), Decision::refused(runLedgerChangedText("The Interest Payment Run")));
    EXPECT_EQ(count("INTERESTPAYMENTS") + count("GENJNL") + count("TXREF"), 0);
    EXPECT_EQ(one("SELECT LASTJOURNALNO FROM CONTROL").toInt(), 6);
}

// Two wizards compute the same run; another workstation posts its own
// first. Its credits are dated after the period, so they move no balance
// this run rests on; this one is refused under the lock rather than
// crediting every file again.
TEST_F(InterestPosting, TheSameRunFromTwoWizardsIsCreditedOnce)
{
    theyPost("H1", QDateTime(QDate(2023, 2, 1), QTime(9, 30)), 1000); // enough for both runs
    InterestRunPosting mine = run();
    InterestRunPosting theirs = run();
    {
        db::Transaction otherPosting(other, db::TxKind::Snapshot);
        ASSERT_EQ(PostInterestRun(otherPosting, theirs), Decision::done());
    }
    const int journals = count("GENJNL");
    EXPECT_EQ(PostInterestRun(posting, mine),
              Decision::failed(InterestRunPosting::texts().failed + "\n" + InterestRunPosting::postedMeanwhileText()));
    EXPECT_EQ(count("INTERESTPAYMENTS"), 1);
    EXPECT_EQ(count("GENJNL"), journals);
}

// While the overdraw question is on the screen another workstation posts a
// receipt into a file within the period: the Yes posts the interest of the
// ledger at the commit.
TEST_F(InterestPosting, TheOverdrawQuestionsYesPostsTheLedgerAtItsCommit)
{
    sql("UPDATE CONTROL SET ALLOWOVERDRAW = 'T'");
    InterestRunPosting p = run(cents(30000)); // H1 holds 200.00
    const auto before = credits(p);
    const Decision d = PostInterestRun(posting, p, [&](const QString&) {
        theyPost("         1", QDateTime(QDate(2023, 1, 16), QTime(10, 0)), 10000);
        return true;
    });
    ASSERT_TRUE(d.isDone()) << d.text.toStdString();
    const auto now = posted(p.journalNo);
    EXPECT_NE(now, before);
    // The run's own rows left out, the ledger gives the same figures.
    sql("DELETE FROM LEDGER WHERE LTYPE = 'AJ'");
    EXPECT_EQ(now, computedNow(p));
}

TEST_F(InterestPosting, DebitEqualsCreditsPlusRemainder)
{
    InterestRunPosting p = run();
    ASSERT_EQ(PostInterestRun(posting, p), Decision::done());
    EXPECT_EQ(p.journalNo, "7");
    EXPECT_EQ(p.runNo, 1);
    // 42.47 and 84.93 credited, 72.60 left for H2.
    const auto rows = db::queryRows(read, "SELECT FILENUMBER, DB_AMOUNT, CR_AMOUNT, REF, JNL, LDATETIME, DETAILS "
                                          "FROM LEDGER WHERE LTYPE = 'AJ' ORDER BY SEQNO");
    ASSERT_EQ(rows.size(), 4);
    const QString accounts[] = {"H1", "         1", "         2", "H2"};
    const QVariant debits[] = {200.0, {}, {}, {}};
    const QVariant credits[] = {{}, 42.47, 84.93, 72.60};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rows[i][0].toString(), accounts[i]);
        EXPECT_EQ(rows[i][1], debits[i]) << i;
        EXPECT_EQ(rows[i][2], credits[i]) << i;
        EXPECT_EQ(rows[i][3].toString(), "7");
        EXPECT_EQ(rows[i][4].toString(), "AJ7");
        EXPECT_EQ(rows[i][5].toDateTime(), QDateTime(QDate(2023, 2, 2), QTime(0, 0)));
        EXPECT_EQ(rows[i][6].toString(), "Interest for January");
    }
    EXPECT_EQ(one("SELECT SUM(DB_AMOUNT) - SUM(CR_AMOUNT) FROM GENJNL WHERE JOURNALNO = 'AJ7'").toDouble(), 0.0);
    EXPECT_EQ(count("GENJNL"), 4);
    EXPECT_EQ(count("TXREF"), 4);
    const auto runRow = db::queryRows(read, "SELECT JOURNALNO, INTERESTPOSTNO, RECSAFFECTED, REVERSED, TOTALINTEREST, "
                                            "HOLDINGOFFSETT, HOLDINGBALANCE, APPLYTOFILETYPE FROM INTERESTPAYMENTS");
    ASSERT_EQ(runRow.size(), 1);
    EXPECT_EQ(runRow[0][0].toString(), "7");
    EXPECT_EQ(runRow[0][1].toInt(), 1);
    EXPECT_EQ(runRow[0][2].toInt(), 2);
    EXPECT_EQ(runRow[0][3].toString(), "F");
    EXPECT_EQ(runRow[0][4].toDouble(), 200.0);
    EXPECT_TRUE(runRow[0][7].isNull());
    EXPECT_EQ(one("SELECT INTERESTPOST FROM CONTROL").toInt(), 1);
    EXPECT_EQ(one("SELECT LASTJOURNALNO FROM CONTROL").toInt(), 7);
    EXPECT_EQ(one("SELECT EASYSETUPCOMPLETE FROM CONTROL").toInt(), 2);
}

TEST_F(InterestPosting, LockedPeriodIsCheckedAgainAtThePost)
{
    struct Case {
        QDate reconciled;
        bool posts;
    };
    // The run is computed first; the reconciliation lands between the check and the post.
    for (const Case c : {Case{QDate(2023, 2, 2), false}, Case{QDate(2023, 2, 1), true}}) {
        InterestRunPosting p = run();
        sql("UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(c.reconciled, QTime(17, 0))});
        const Decision d = PostInterestRun(posting, p);
        EXPECT_EQ(d.kind, c.posts ? Decision::Kind::Done : Decision::Kind::Refused) << d.text.toStdString();
        EXPECT_EQ(count("INTERESTPAYMENTS"), c.posts ? 1 : 0);
    }
}

TEST_F(InterestPosting, RefusesWhatItCannotPayAndWritesNothingOnAFailure)
{
    InterestRunPosting small = run(cents(100)); // less than the shares
    EXPECT_EQ(PostInterestRun(posting, small).kind, Decision::Kind::Refused);

    InterestRunPosting uncovered = run(cents(30000)); // H1 holds 200.00
    const Decision d = PostInterestRun(posting, uncovered);
    EXPECT_EQ(d, Decision::refused(overdrawText(cents(10000), false)));

    InterestRunPosting broken = run();
    broken.paymentName = QString(81, 'x'); // the run row is the last thing written, and too long
    EXPECT_EQ(PostInterestRun(posting, broken), Decision::failed(InterestRunPosting::texts().failed));
    EXPECT_EQ(count("INTERESTPAYMENTS") + count("GENJNL") + count("TXREF"), 0);
    EXPECT_EQ(count("LEDGER"), 4);
    EXPECT_EQ(one("SELECT INTERESTPOST FROM CONTROL").toInt(), 0);
    EXPECT_EQ(one("SELECT LASTJOURNALNO FROM CONTROL").toInt(), 6);
}

// A window's run: the overdraw question goes to the window once; No posts
// nothing, Yes posts the run with that overdraft.
TEST_F(InterestPosting, AnAllowedOverdraftIsAskedOnceAndPostsOnYes)
{
    sql("UPDATE CONTROL SET ALLOWOVERDRAW = 'T'");
    for (const bool yes : {false, true}) {
        InterestRunPosting p = run(cents(30000)); // H1 holds 200.00
        QStringList asked;
        const Decision d = PostInterestRun(posting, p, [&](const QString& text) {
            asked << text;
            return yes;
        });
        EXPECT_EQ(asked, QStringList{overdrawText(cents(10000), true)});
        EXPECT_EQ(d.isDone(), yes);
        EXPECT_EQ(count("INTERESTPAYMENTS"), yes ? 1 : 0);
    }
}

TEST_F(InterestPosting, ReversalTakesTheRunBackOnceAndLeavesOtherJournals)
{
    InterestRunPosting p = run();
    ASSERT_TRUE(PostInterestRun(posting, p).isDone());
    // A user's journal that happens to carry the same number.
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE, REF, JNL) "
        "VALUES (100, '         3', '2023-02-03 10:00:00', 5, 'MJ', '7', 'MJ7')");
    sql("INSERT INTO GENJNL (FILENUMBER, JOURNALNO, CR_AMOUNT) VALUES ('         3', 'MJ7', 5)");

    EXPECT_EQ(ReverseInterestRun(posting, p.runNo), Decision::done("Interest Payment Reversal completed successfully!"));
    EXPECT_EQ(count("LEDGER"), 5);
    EXPECT_EQ(one("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'MJ' AND REF = '7'").toInt(), 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM GENJNL WHERE JOURNALNO = 'MJ7'").toInt(), 1);
    EXPECT_EQ(one("SELECT COUNT(*) FROM GENJNL WHERE JOURNALNO = 'AJ7'").toInt(), 0);
    EXPECT_EQ(one("SELECT REVERSED FROM INTERESTPAYMENTS").toString(), "T");
    EXPECT_EQ(ReverseInterestRun(posting, p.runNo),
              Decision::refused("The Interest Payments Run has already been reversed!"));
}

TEST_F(InterestPosting, ReversalRefusedWhenACreditWasPaidOutOrThePeriodIsLocked)
{
    InterestRunPosting p = run();
    ASSERT_TRUE(PostInterestRun(posting, p).isDone());
    // File 1's whole balance, interest included, paid out since.
    ledger(200, "         1", QDateTime(QDate(2023, 2, 5), QTime(9, 0)), 0, 10042.47);
    const ReversalOverdraft file1{"         1", QDate(2023, 2, 5), cents(-4247)};
    EXPECT_EQ(ReverseInterestRun(posting, p.runNo), Decision::refused(reversalOverdraftText(file1, false)));
    sql("UPDATE CONTROL SET ALLOWOVERDRAW = 'T'");
    EXPECT_EQ(ReverseInterestRun(posting, p.runNo), Decision::ask(reversalOverdraftText(file1, true)));
    sql("UPDATE CONTROL SET LASTSTATEMENTDATE = '2023-02-02 17:00:00'");
    EXPECT_EQ(ReverseInterestRun(posting, p.runNo, true).kind, Decision::Kind::Refused);
    EXPECT_EQ(one("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ'").toInt(), 4);
    sql("UPDATE CONTROL SET LASTSTATEMENTDATE = NULL");
    EXPECT_TRUE(ReverseInterestRun(posting, p.runNo, true).isDone());
    EXPECT_EQ(one("SELECT REVERSED FROM INTERESTPAYMENTS").toString(), "T");
}

// The interest credited on the run's day was paid out the next day with the
// rest of the balance, and money came in again later: the current balance
// is above zero, yet without the interest the file is below zero at the end
// of the day of the payment.
TEST_F(InterestPosting, ReversalRefusedWhenItLeavesAPastDayBelowZero)
{
    InterestRunPosting p = run(); // 42.47 to file 1 on 2 February
    ASSERT_TRUE(PostInterestRun(posting, p).isDone());
    ledger(200, "         1", QDateTime(QDate(2023, 2, 3), QTime(9, 0)), 0, 10042.47);
    ledger(201, "         1", QDateTime(QDate(2023, 2, 5), QTime(9, 0)), 100);
    const Decision d = ReverseInterestRun(posting, p.runNo);
    EXPECT_EQ(d, Decision::refused(reversalOverdraftText({"         1", QDate(2023, 2, 3), cents(-4247)}, false)));
    EXPECT_EQ(d.text, "File 1 would be left below zero at the end of " + text::formatShortDate(QDate(2023, 2, 3)) +
                          " by this reversal.\n" + overdrawText(cents(4247), false));
    EXPECT_EQ(one("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ'").toInt(), 4);
    EXPECT_EQ(one("SELECT REVERSED FROM INTERESTPAYMENTS").toString(), "F");
    // Money in on the same day as the payment keeps every day at zero or more.
    ledger(202, "         1", QDateTime(QDate(2023, 2, 3), QTime(17, 0)), 42.47);
    EXPECT_TRUE(ReverseInterestRun(posting, p.runNo).isDone());
}

// The one ordered pass of a reversal over an account without the run's rows.
TEST(RunReversalPass, FirstDayBelowZero)
{
    const QDate runDay(2024, 4, 2);
    auto at = [](int day, int hour) { return QDateTime(QDate(2024, 4, day), QTime(hour, 0)); };
    struct Case {
        const char* name;
        AccountFromDay account;
        std::optional<ReversalOverdraft> expected;
    };
    const std::vector<Case> cases = {
        {"never below", {"1", cents(10000), {{at(3, 9), cents(-10000)}, {at(5, 9), cents(100)}}, {}}, std::nullopt},
        {"below at the end of the run's day", {"1", cents(-1), {{at(3, 9), cents(5)}}, {}},
         ReversalOverdraft{"1", runDay, cents(-1)}},
        {"the example: paid out on the 3rd, money in on the 5th",
         {"1", cents(1000000), {{at(3, 9), cents(-1004247)}, {at(5, 9), cents(10000)}}, {}},
         ReversalOverdraft{"1", QDate(2024, 4, 3), cents(-4247)}},
        {"below within a day only", {"1", cents(0), {{at(4, 9), cents(-500)}, {at(4, 17), cents(500)}}, {}},
         std::nullopt},
        {"below on the last day", {"1", cents(100), {{at(9, 9), cents(-101)}}, {}},
         ReversalOverdraft{"1", QDate(2024, 4, 9), cents(-1)}},
        {"only with rows without a date-time", {"1", cents(100), {}, cents(-200)},
         ReversalOverdraft{"1", QDate(), cents(-100)}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firstOverdraftOf(c.account, runDay), c.expected) << c.name;
    EXPECT_THROW(firstOverdraftOf({"1", cents(0), {{at(5, 9), cents(1)}, {at(4, 9), cents(1)}}, {}}, runDay),
                 std::invalid_argument);

    // The run's rows taken out: on its day from the end-of-day balance,
    // later or undated ones as counter-movements.
    const AccountFromDay without = withoutRunRows({"1", cents(5000), {{at(3, 9), cents(-100)}, {at(6, 9), cents(7)}}, {}},
                                                  {{at(2, 0), cents(4247)}, {at(4, 0), cents(10)}, {{}, cents(3)}},
                                                  runDay);
    EXPECT_EQ(without.endOfDay, cents(753));
    ASSERT_EQ(without.later.size(), 3u);
    EXPECT_EQ(without.later[1].at, at(4, 0));
    EXPECT_EQ(without.later[1].amount, cents(-10));
    EXPECT_EQ(without.undated, cents(-3));

    // Of several accounts: the earliest day, then the first account; a
    // current balance alone comes last.
    const ReversalOverdraft a{"         2", QDate(2024, 4, 3), cents(-1)};
    const ReversalOverdraft b{"         1", QDate(2024, 4, 3), cents(-5)};
    const ReversalOverdraft c{"         0", QDate(2024, 4, 4), cents(-9)};
    const ReversalOverdraft d{"         0", QDate(), cents(-9)};
    EXPECT_EQ(firstOverdraft({a, c, d, b}), b);
    EXPECT_EQ(firstOverdraft({d, c}), c);
    EXPECT_EQ(firstOverdraft({}), std::nullopt);
}

} // namespace
