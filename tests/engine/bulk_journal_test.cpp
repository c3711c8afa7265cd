// A bulk journal on a real database: its checks in the window's order, the
// six rows it writes, and the overdraw rule on the From account's lowest
// balance from the journal date onward.
#include "engine/bulk_journal.h"
#include "support/money_printer.h"
#include "support/sample_postings.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

// The journal date; movements are dated relative to kAt, so one posted a day earlier is already in
// the balance the overdraw test reads.
const QDate kDay(2024, 7, 1);
const QDateTime kAt(kDay, QTime(10, 0, 0));
// Stored file numbers are padded to ten characters. Entries type the short form "1234", and the
// tests expect the rows, the names and the "does not exist" refusal to use the padded form.
const QString kFile = QStringLiteral("      1234");

// Checks run in the ReadCommitted `read` transaction and posting runs in the Snapshot `posting`
// transaction. `asked` holds every question the journal put during the last run().
struct BulkJournalTest : ::testing::Test {
    test::TempDatabase db;
    db::Transaction read{db.conn(), db::TxKind::ReadCommitted};
    db::Transaction posting{db.conn(), db::TxKind::Snapshot};
    QStringList asked;

    // Sets up an open file whose two names give "Vendor / Purchaser", a holding account named
    // "Rent", and an archived file 88 for the archived-To refusal.
    void SetUp() override
    {
        sql("INSERT INTO TFILE (FILENUMBER, MAINVLASTNAME, MAINPLASTNAME, STATUS) VALUES (?, ?, ?, ?)",
            {kFile, "Vendor", "Purchaser", "Open"});
        sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES (?, ?)", {"H001", "Rent"});
        sql("INSERT INTO TFILE (FILENUMBER, MAINVLASTNAME, STATUS) VALUES (?, ?, ?)",
            {"        88", "Stored", "Archived"});
    }
    // Each statement commits in its own transaction, so `read` sees it once its next statement
    // starts.
    void sql(const QString& s, const QVariantList& p = {})
    {
        db::Transaction t(db.conn(), db::TxKind::Snapshot);
        db::exec(t, s, p);
        t.commit();
    }
    void move(const QString& account, const QDateTime& when, double amount)
    {
        test::postMovement(db.conn(), account, when, amount);
    }
    // Commits `read` first so the balance query starts fresh and sees rows that `posting` has
    // committed since.
    Money balance(const QString& account)
    {
        read.commit();
        return FileBalanceMoney(read, account);
    }
    // The amount goes in twice, as a value and as the typed text: 120.5 becomes "120.50", the
    // figure the confirmation question shows. "Administrator" ends up in GENJNL.GUSER.
    static BulkJournalEntry entry(const QString& from, const QString& to, double amount,
                                  const QString& description = "Transfer")
    {
        return {kAt, from, to, description, EnteredAmount::of(amount), QString::number(amount, 'f', 2),
                "Administrator"};
    }
    // Checks and posts, answering the questions in turn from `answers`
    // (recorded in `asked`); returns the last decision.
    Decision run(BulkJournal& j, std::vector<bool> answers = {})
    {
        // Runs check() until it stops asking, then post(). Each Ask is recorded and answered from
        // `answers` in order; once they run out every answer is No. Example: the allow-overdraw
        // test expects three questions, two from check() and a second overdraw warning from
        // post().
        asked.clear();
        size_t next = 0;
        Decision d;
        for (bool posted = false;;) {
            d = posted ? j.post(posting, {}, [](int) {}) : j.check(read);
            if (d.kind == Decision::Kind::Ask) {
                asked << d.text;
                // After the answer the loop calls the same step again, so check() or post()
                // resumes past that question.
                j.answer(next < answers.size() && answers[next++]);
                continue;
            }
            // A refusal, or any non-Done result, from check() returns without posting. After
            // posting, any result ends the run.
            if (d.kind != Decision::Kind::Done || posted)
                return d;
            posted = true;
        }
    }
};

} // namespace

TEST_F(BulkJournalTest, JournalFromAFileToAHoldingAccountWritesItsSixRows)
{
    // 500 is in the file the day before, so the 120.50 journal passes the overdraw test and only
    // the confirmation is asked.
    move(kFile, kAt.addDays(-1), 500);
    BulkJournal j(entry("1234", "H001", 120.5));
    EXPECT_EQ(run(j, {true}), Decision::done("This journal posted successfully!"));
    EXPECT_EQ(asked, QStringList{"Journal 120.50 From: 1234 To: H001, continue?"});
    EXPECT_EQ(j.fromName, "Vendor / Purchaser");
    EXPECT_EQ(j.toName, "Rent");

    read.commit();
    // The JNL column holds "MJ" plus the journal number, and the first journal in an empty
    // database gets number 1.
    const QString jnl = "MJ" + j.posting().journalNo;
    EXPECT_EQ(j.posting().journalNo, "1");
    // NULLS FIRST puts the debit row, the From side, ahead of the credit row.
    const auto genjnl =
        db::queryRows(read, "SELECT FILENUMBER, BFILENUMBER, VORP, GDATETIME, GUSER, DESCRIPTION, DB_AMOUNT, "
                            "CR_AMOUNT, JOURNALNO FROM GENJNL ORDER BY CR_AMOUNT NULLS FIRST");
    const QList<QVariantList> expectedGenjnl = {
        {kFile, "H001", "", kAt, "Administrator", "Transfer", 120.5, QVariant(), jnl},
        {"H001", kFile, "", kAt, "Administrator", "Transfer", QVariant(), 120.5, jnl}};
    ASSERT_EQ(genjnl.size(), 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < expectedGenjnl[r].size(); ++c)
            EXPECT_EQ(genjnl[r][c], expectedGenjnl[r][c]) << "GENJNL row " << r << " column " << c;

    // The From file is debited and the To account credited, and PAYEE names the other side. SEQNO
    // is fetched only to match TXREF, and the column loop never compares it.
    const auto ledger = db::queryRows(read, "SELECT FILENUMBER, VORP, LTYPE, DETAILS, PAYEE, REF, JNL, DB_AMOUNT, "
                                            "CR_AMOUNT, SEQNO FROM LEDGER WHERE LTYPE = 'MJ' ORDER BY SEQNO");
    const QList<QVariantList> expectedLedger = {
        {kFile, "", "MJ", "Transfer", "File: H001 (Holding Account)", "1", jnl, 120.5, QVariant()},
        {"H001", "", "MJ", "Transfer", "File: 1234 (Holding Account)", "1", jnl, QVariant(), 120.5}};
    ASSERT_EQ(ledger.size(), 2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < expectedLedger[r].size(); ++c)
            EXPECT_EQ(ledger[r][c], expectedLedger[r][c]) << "LEDGER row " << r << " column " << c;

    // Two TXREF rows, one per ledger row, make six rows in all with the two GENJNL and two LEDGER
    // rows.
    const auto txref = db::queryRows(read, "SELECT LREF, TRUSTSEQ FROM TXREF ORDER BY TRUSTSEQ");
    ASSERT_EQ(txref.size(), 2);
    EXPECT_EQ(txref[0], (QVariantList{jnl, ledger[0][9]}));
    EXPECT_EQ(txref[1], (QVariantList{jnl, ledger[1][9]}));
    EXPECT_EQ(balance("H001"), Money::fromDouble(120.5));
}

TEST_F(BulkJournalTest, ChecksInTheWindowsOrder)
{
    move(kFile, kAt.addDays(-1), 100);
    // With 100 available, a journal of 150 falls short by 50.
    const QString shortBy = overdrawText(Money::fromDouble(50), false);
    const struct {
        const char* name;
        BulkJournalEntry entry;
        QString refusal;
        // clearFrom and clearTo say which field the refusal clears; only an unknown To account or
        // file clears To.
        bool clearFrom, clearTo;
    } cases[] = {
        {"no description", entry("1234", "H001", 10, " "), "You must enter a Description", false, false},
        // The overdraw test comes before the accounts are looked up.
        {"overdrawn, To unknown", entry("1234", "H999", 150), shortBy, false, false},
        {"unknown From overdraws first", entry("H999", "H001", 10), overdrawText(Money::fromDouble(10), false),
         false, false},
        {"To empty", entry("1234", "", 10), "You must enter a valid (To Account) !", false, false},
        {"unknown To", entry("1234", "H999", 10),
         "Holding Account: H999 does not exist!, please select a valid Holding Account", false, true},
        {"unknown file", entry("1234", "77", 10),
         "File:         77 does not exist!, please select a valid file number", false, true},
        {"archived To", entry("1234", "88", 10),
         "File: 88 has been archived, nothing can be posted to it until it is De-Archived!", false, false},
        {"zero, after the overdraw test", entry("1234", "H001", 0), "You must enter a valid amount greater than zero!",
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BulkJournal j(c.entry);
        EXPECT_EQ(run(j, {true}), Decision::refused(c.refusal));
        // No question is asked, because the confirmation comes only after every check has passed.
        EXPECT_TRUE(asked.isEmpty());
        EXPECT_EQ(j.clearFrom, c.clearFrom);
        EXPECT_EQ(j.clearTo, c.clearTo);
    }
    read.commit();
    EXPECT_EQ(db::queryValue(read, "SELECT COUNT(*) FROM GENJNL").toInt(), 0);
}

TEST_F(BulkJournalTest, AnOfficeThatAllowsOverdrawingAsksBothOverdrawQuestionsInOrder)
{
    // With ALLOWOVERDRAW set, the overdraw refusal turns into a warning question, and post() asks
    // it again.
    sql("UPDATE CONTROL SET ALLOWOVERDRAW = 'T'");
    move(kFile, kAt.addDays(-1), 100);
    const QString warning = overdrawText(Money::fromDouble(50), true);
    const QString confirmation = "Journal 150.00 From: 1234 To: H001, continue?";
    {
        BulkJournal j(entry("1234", "H001", 150));
        EXPECT_EQ(run(j, {true, true, true}).kind, Decision::Kind::Done);
        EXPECT_EQ(asked, (QStringList{warning, confirmation, warning}));
        EXPECT_EQ(balance(kFile), Money::fromDouble(-50));
    }
    // A No to each question in turn stops the run right after that question. Each journal of 1
    // comes from a file already at -50, so the warning is asked first.
    for (size_t no = 0; no < 3; ++no) {
        std::vector<bool> answers{true, true, true};
        answers[no] = false;
        BulkJournal j(entry("1234", "H001", 1));
        run(j, answers);
        EXPECT_EQ(asked.size(), static_cast<int>(no + 1));
        EXPECT_FALSE(j.outcome().has_value()); // nothing posted after a No
    }
    EXPECT_EQ(balance(kFile), Money::fromDouble(-50));
}

TEST_F(BulkJournalTest, OverdrawTestsTakeTheLowestBalanceFromTheJournalDateOnward)
{
    // 100 at the journal date, 80 of it paid out two days later: only 20 may leave on the journal date.
    move(kFile, kAt.addDays(-1), 100);
    // The lowest balance from the journal date onward is 100 - 80 = 20, so a journal of 50 falls
    // short by 30.
    move(kFile, kAt.addDays(2), -80);
    BulkJournal j(entry("1234", "H001", 50));
    EXPECT_EQ(run(j, {true}), Decision::refused(overdrawText(Money::fromDouble(30), false)));
    // A journal of exactly the lowest balance passes.
    BulkJournal covered(entry("1234", "H001", 20));
    EXPECT_EQ(run(covered, {true}).kind, Decision::Kind::Done);
}

TEST_F(BulkJournalTest, AJournalFromAnAccountToItselfLeavesItsBalance)
{
    move("H001", kAt.addDays(-1), 40);
    BulkJournal j(entry("H001", "H001", 40));
    EXPECT_EQ(run(j, {true}), Decision::done("This journal posted successfully!"));
    EXPECT_EQ(balance("H001"), Money::fromDouble(40));
    read.commit();
    // The movement's ledger row plus the journal's debit and credit rows on the same account make
    // 3, netting back to 40.
    EXPECT_EQ(db::queryValue(read, "SELECT COUNT(*) FROM LEDGER WHERE FILENUMBER = 'H001'").toInt(), 3);
}
