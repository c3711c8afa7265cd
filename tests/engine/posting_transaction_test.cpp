// The shared posting transaction with two workstations on one database: the
// CONTROL lock and its attempts, the rules repeated under the lock, and
// failures that leave the database exactly as it was.
#include "platform/db/control_lock.h"
#include "platform/db/schema.h"
#include "support/sample_postings.h"
#include "support/temp_database.h"
#include "engine/ext_trust_account_functions.h"
#include "support/money_printer.h"
#include "engine/journal_posting.h"
#include "engine/payment_posting.h"
#include "engine/posting_transaction.h"
#include "engine/receipt_posting.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

const QString kFile = QStringLiteral("       123");
const QDate kDay(2024, 7, 1);
const QDateTime kAt(kDay, QTime(10, 0, 0));

ReceiptPosting receipt(double amount) { return test::sampleReceipt(kFile, kAt, amount); }

// Defaults to an EFT payment numbered "EFT1".
PaymentPosting payment(double amount, const QString& type = "EFT", const QString& number = "EFT1")
{
    return test::samplePayment(kFile, kAt, amount, type, number);
}

JournalPosting journal(double amount)
{
    // Moves the amount from account "123" to H1; later tests read it as money taken out of the
    // file.
    JournalPosting j;
    j.fromAccount = "123";
    j.toAccount = "H1";
    j.user = "Administrator";
    j.postedAt = kAt;
    j.description = "Journal";
    j.amount = Money::fromDouble(amount);
    return j;
}

// mine and read share the first connection, and theirs runs on a second one. waits records every
// pause taken between lock attempts.
class PostingTransactionTest : public ::testing::Test {
protected:
    test::TempDatabase db;
    db::Transaction mine{db.conn(), db::TxKind::Snapshot};
    db::ConnectionPtr otherConn = db.attachAnother();
    db::Transaction theirs{otherConn, db::TxKind::Snapshot}; // another workstation
    db::Transaction read{db.conn(), db::TxKind::ReadCommitted};
    std::vector<int> waits;

    // Three lock attempts mean at most two waits of waitMs. Each wait reports the count so far to
    // onWait, so a test can change the database between attempts.
    PostingTransaction transaction(const PostingTexts& texts, int waitMs = 500)
    {
        PostingTransaction t(mine, texts);
        t.lockAttempts(3, waitMs).waitWith([this](int ms) {
            waits.push_back(ms);
            if (onWait)
                onWait(static_cast<int>(waits.size()));
        });
        return t;
    }
    std::function<void(int)> onWait;

    // Posts as the other workstation, committed.
    template <typename Posting>
    void theyPost(Posting p)
    {
        PostingTransaction t(theirs, Posting::texts());
        const PostingOutcome o = t.run([&](PostingContext& c) { p.write(c); });
        ASSERT_EQ(o, PostingOutcome::Posted) << t.failure().toStdString();
    }

    // Every row of the tables a posting touches, in a fixed order.
    QList<QList<QVariantList>> everything()
    {
        read.commit();
        QList<QList<QVariantList>> all;
        all << db::queryRows(read, "SELECT LASTTRUSTSEQNO, LASTRECEIPTNO, LASTCHEQUENUMBER, LASTJOURNALNO, "
                                   "EASYSETUPCOMPLETE, DEPOSITSLIPNUMBER, LASTSTATEMENTDATE, ALLOWOVERDRAW FROM CONTROL");
        for (const char* sql : {"SELECT * FROM LEDGER ORDER BY SEQNO", "SELECT * FROM TXREF ORDER BY TRUSTSEQ",
                                "SELECT * FROM RECEIPT ORDER BY RECEIPTNO", "SELECT * FROM CHEQUE ORDER BY REF",
                                "SELECT * FROM GENJNL ORDER BY JOURNALNO, FILENUMBER"})
            all << db::queryRows(read, sql);
        read.commit();
        return all;
    }

    int count(const char* table)
    {
        read.commit();
        return db::queryValue(read, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
    }
};

} // namespace

TEST_F(PostingTransactionTest, GivesUpAfterThreeAttemptsWhileControlIsLocked)
{
    // The other workstation holds the CONTROL row for the whole test, so every lock attempt fails.
    ASSERT_TRUE(db::editControlRow(theirs, 1, 0));
    const auto before = everything();
    struct Case {
        const char* name;
        PostingTexts texts;
        int waitMs;
        std::function<void(PostingContext&)> body;
        Decision::Kind kind;
    };
    ReceiptPosting r = receipt(10);
    PaymentPosting eft = payment(10);
    JournalPosting j = journal(10);
    // The decision kind that carries lockFailed depends on the posting type: Refused for receipts
    // and payments, Failed for journals.
    const Case cases[] = {
        {"receipt", ReceiptPosting::texts(), 500, [&](PostingContext& c) { r.write(c); }, Decision::Kind::Refused},
        // A payment that takes no counter still waits for the lock, not for PostLedgerEntry to fail.
        {"EFT payment", PaymentPosting::texts(), 1, [&](PostingContext& c) { eft.write(c); }, Decision::Kind::Refused},
        {"journal", JournalPosting::texts(), 500, [&](PostingContext& c) { j.write(c); }, Decision::Kind::Failed},
    };
    for (const Case& c : cases) {
        waits.clear();
        bool ran = false;
        auto t = transaction(c.texts, c.waitMs);
        // The body must never run while the lock was never taken.
        EXPECT_EQ(t.run([&](PostingContext& ctx) { ran = true; c.body(ctx); }), PostingOutcome::LockUnavailable)
            << c.name;
        EXPECT_FALSE(ran) << c.name;
        EXPECT_EQ(waits, (std::vector<int>{c.waitMs, c.waitMs})) << c.name; // three attempts
        EXPECT_EQ(t.decision(), (Decision{c.kind, c.texts.lockFailed})) << c.name;
        // Giving up ends our transaction.
        EXPECT_FALSE(mine.active()) << c.name;
    }
    EXPECT_EQ(JournalPosting::texts().lockFailed, "This journal failed to post, no files have been updated!");
    // Releasing their lock leaves the database exactly as before.
    theirs.rollback();
    EXPECT_EQ(everything(), before);
}

TEST_F(PostingTransactionTest, EachAttemptIsAFreshTransaction)
{
    // The other workstation holds CONTROL in the middle of a receipt; it
    // commits while we wait. A retry inside the old snapshot could never lock
    // the changed row; a fresh one sees the commit and takes the next numbers.
    ASSERT_TRUE(db::editControlRow(theirs, 1, 0));
    // They raise the receipt and sequence counters while holding the row. The commit in onWait
    // after the first wait lets the second attempt lock the row in a new snapshot and number from
    // 1, giving receipt 2 and SEQNO 2.
    db::exec(theirs, "UPDATE CONTROL SET LASTRECEIPTNO = 1, LASTTRUSTSEQNO = 1");
    onWait = [&](int n) {
        if (n == 1)
            theirs.commit();
    };
    ReceiptPosting mineR = receipt(20);
    auto t = transaction(ReceiptPosting::texts());
    ASSERT_EQ(t.run([&](PostingContext& c) { mineR.write(c); }), PostingOutcome::Posted);
    EXPECT_EQ(waits, std::vector<int>{500});
    EXPECT_EQ(mineR.receiptNo, "2");
    EXPECT_EQ(mineR.seqNo, 2);
    EXPECT_EQ(t.decision(), Decision::done("This receipt has been posted successfully!"));
}

TEST_F(PostingTransactionTest, AnotherWorkstationWaitsForTheFirstsCommit)
{
    // Receipt 1 at SEQNO 1.
    theyPost(receipt(100));
    // They hold CONTROL for a posting; we get it on the third attempt after they commit.
    ASSERT_TRUE(db::editControlRow(theirs, 1, 0));
    // On the second wait they drop their lock and post a 5.00 receipt at SEQNO 2, so our third
    // attempt takes SEQNO 3.
    onWait = [&](int n) {
        if (n == 2) {
            ReceiptPosting r = receipt(5);
            theirs.rollback();
            theyPost(r);
        }
    };
    PaymentPosting p = payment(50, "Cheque", "7");
    auto t = transaction(PaymentPosting::texts(), 1);
    ASSERT_EQ(t.run([&](PostingContext& c) { p.write(c); }), PostingOutcome::Posted);
    EXPECT_EQ(waits.size(), 2u);
    EXPECT_EQ(p.seqNo, 3);
    read.commit();
    EXPECT_EQ(db::queryRows(read, "SELECT SEQNO, LTYPE, REF FROM LEDGER ORDER BY SEQNO"),
              (QList<QVariantList>{{1, "MR", "1"}, {2, "MR", "2"}, {3, "MC", "000007"}}));
}

TEST_F(PostingTransactionTest, AFailureAfterTheCountersLeavesEverythingUnchanged)
{
    // Receipt at SEQNO 1; the journal takes two ledger rows, SEQNO 2 and 3.
    theyPost(receipt(500));
    theyPost(journal(20));
    const auto before = everything();
    struct Injected : std::runtime_error {
        Injected() : std::runtime_error("injected") {}
    };
    ReceiptPosting r = receipt(10);
    PaymentPosting cheque = payment(10, "Cheque", "55");
    JournalPosting j = journal(10);
    struct Case {
        const char* name;
        PostingTexts texts;
        std::function<void(PostingContext&)> body;
    };
    const Case cases[] = {
        {"receipt, after its counter", ReceiptPosting::texts(),
         [&](PostingContext& c) {
             // Fails after taking a counter and before writing any row.
             c.takeCounter(Counter::Receipt);
             throw Injected();
         }},
        {"receipt, after every row", ReceiptPosting::texts(),
         [&](PostingContext& c) {
             r.write(c);
             throw Injected();
         }},
        {"cheque, after every row", PaymentPosting::texts(),
         [&](PostingContext& c) {
             cheque.write(c);
             throw Injected();
         }},
        {"journal, after every row", JournalPosting::texts(),
         [&](PostingContext& c) {
             j.write(c);
             throw Injected();
         }},
        {"journal, a database error", JournalPosting::texts(),
         [&](PostingContext& c) {
             j.write(c);
             // A failing statement counts as a failure just like a thrown exception.
             db::exec(c.tx(), "INSERT INTO NO_SUCH_TABLE VALUES (1)");
         }},
    };
    for (const Case& c : cases) {
        auto t = transaction(c.texts);
        EXPECT_EQ(t.run(c.body), PostingOutcome::Failed) << c.name;
        EXPECT_FALSE(t.failure().isEmpty()) << c.name;
        // No sequence numbers are reported for a rolled-back posting.
        EXPECT_TRUE(t.seqNos().empty()) << c.name;
        EXPECT_EQ(t.decision(), Decision::failed(c.texts.failed)) << c.name;
        EXPECT_EQ(everything(), before) << c.name;
    }
    // And the next posting takes the very numbers the failed ones gave back.
    ReceiptPosting next = receipt(1);
    auto t = transaction(ReceiptPosting::texts());
    ASSERT_EQ(t.run([&](PostingContext& c) { next.write(c); }), PostingOutcome::Posted);
    EXPECT_EQ(next.receiptNo, "2");
    // Receipt 2 and SEQNO 4 follow the last committed ones, so the failed attempts used up no
    // numbers.
    EXPECT_EQ(next.seqNo, 4);
}

TEST_F(PostingTransactionTest, LockedPeriodIsCheckedAgainUnderTheLock)
{
    // Checked before the transaction: nothing is locked yet.
    read.commit();
    // Before the transaction the day is open.
    ASSERT_FALSE(lockedPeriodText(kDay, db::readControlRow(read).value("LASTSTATEMENTDATE")));
    // Meanwhile another workstation accepts a reconciliation dated the posting day.
    db::exec(theirs, "UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(kDay, QTime(18, 0))});
    theirs.commit();
    const auto before = everything();

    ReceiptPosting r = receipt(10);
    auto t = transaction(ReceiptPosting::texts());
    // Under the lock the newer reconciliation, at 18:00 on kDay, refuses the posting and nothing
    // is written.
    t.lockedPeriodOn(kDay);
    EXPECT_EQ(t.run([&](PostingContext& c) { r.write(c); }), PostingOutcome::Refused);
    EXPECT_EQ(t.decision(), Decision::refused("Your trying to back post into a locked period!, Your system was last "
                                              "reconciled on: 01/07/2024 you may post to : 02/07/2024 onwards"));
    EXPECT_EQ(everything(), before);
    EXPECT_FALSE(mine.active());

    // The day after the reconciliation is open, so the same receipt, moved one day on, posts.
    r.postedAt = r.postedAt.addDays(1);
    auto next = transaction(ReceiptPosting::texts());
    next.lockedPeriodOn(kDay.addDays(1));
    EXPECT_EQ(next.run([&](PostingContext& c) { r.write(c); }), PostingOutcome::Posted);
}

TEST_F(PostingTransactionTest, OverdrawIsCheckedAgainUnderTheLock)
{
    theyPost(receipt(100));
    // The payment passes the rule before the transaction ...
    read.commit();
    // 100.00 on the file covers an 80.00 payment: the shortfall is zero.
    ASSERT_EQ(shortfallOf(LowestBalanceFrom(read, kFile, kDay), Money::cents(8000)), Money());
    const OverdrawDecision decided;
    // ... then the other workstation pays 50 out of the same file.
    theyPost(payment(50, "EFT", "EFT9"));
    const auto before = everything();

    struct Case {
        const char* name;
        QString allow;
        std::optional<bool> yes; // the answer to the question; none: no question
        OverdrawDecision decided;
        PostingOutcome outcome;
        QStringList texts;
    };
    const QString refused = "WARNING! This transaction will overdraw the trust account by:         -$30.00, cannot allow!";
    const QString asked = "WARNING! This transaction will overdraw the trust account by:         -$30.00, continue?";
    const QString posted = "This payment has been posted successfully!";
    const Case cases[] = {
        {"not allowed", "F", {}, decided, PostingOutcome::Refused, {refused}},
        {"allowed, No", "T", false, decided, PostingOutcome::Asked, {asked}},
        {"allowed, already accepted a smaller overdraft", "T", false, {true, Money::cents(2999)}, PostingOutcome::Asked, {asked}},
        {"allowed, Yes", "T", true, decided, PostingOutcome::Posted, {asked, posted}},
    };
    int n = 0;
    for (const Case& c : cases) {
        db::exec(read, "UPDATE CONTROL SET ALLOWOVERDRAW = ?", {c.allow});
        read.commit();
        PaymentPosting p = payment(80, "EFT", QStringLiteral("EFT-%1").arg(++n));
        auto t = transaction(PaymentPosting::texts(), 1);
        // The default decided carries no accepted overdraft.
        t.coverFrom(kFile, kDay, Money::cents(8000), c.decided);
        const auto body = [&](PostingContext& ctx) { p.write(ctx); };
        PostingOutcome outcome = t.run(body);
        QStringList texts{t.decision().text};
        // A question comes only in the "T" cases, which each script an answer.
        EXPECT_EQ(outcome == PostingOutcome::Asked, c.yes.has_value()) << c.name;
        // Only after acceptOverdraw does a second run post.
        if (outcome == PostingOutcome::Asked && c.yes.value_or(false)) {
            t.acceptOverdraw();
            outcome = t.run(body);
            texts << t.decision().text;
        }
        EXPECT_EQ(outcome, c.outcome) << c.name;
        EXPECT_EQ(texts, c.texts) << c.name;
        if (c.outcome != PostingOutcome::Posted) {
            auto now = everything();
            // Restores ALLOWOVERDRAW, the only cell the loop itself changes, before comparing.
            now[0][0][7] = before[0][0][7]; // ALLOWOVERDRAW was changed by the test itself
            EXPECT_EQ(now, before) << c.name;
        }
    }
    read.commit();
    // 100.00 - 50.00 - 80.00, from the one case that posted.
    EXPECT_EQ(FileBalanceMoney(read, kFile).inCents(), -3000);

    // An overdraft the user accepted before the lock, unchanged under it, is not asked again.
    PaymentPosting again = payment(10, "EFT", "EFT-again");
    auto t = transaction(PaymentPosting::texts(), 1);
    // -30.00 - 10.00 leaves 40.00 short, exactly the 40.00 accepted, so it posts without asking.
    t.coverFrom(kFile, kDay, Money::cents(1000), {true, Money::cents(4000)});
    EXPECT_EQ(t.run([&](PostingContext& ctx) { again.write(ctx); }), PostingOutcome::Posted);
    EXPECT_EQ(t.decision(), Decision::done("This payment has been posted successfully!"));
}

TEST_F(PostingTransactionTest, ABalanceNotedBeforeTheLockIsKeptOnlyWhileNothingChangedIt)
{
    // What another workstation commits between the note and the lock, and
    // whether the note still stands for the ledger under the lock.
    theyPost(receipt(100));
    // H1's two rows sum to nil, and the file is back at 100.00 afterwards.
    theyPost(journal(30)); // H1 gets 30 from the file ...
    JournalPosting back = journal(30);
    back.fromAccount = "H1";
    back.toAccount = "123";
    theyPost(back); // ... and gives it back: its rows sum to nil, as an archive takes them
    db::exec(theirs, "INSERT INTO FEERUN (FEEPOSTNO, REVERSED) VALUES (1, 'F')");
    theirs.commit();
    {
        // A run journal on the file, as a fee run leaves it.
        PostingTransaction t(theirs, JournalPosting::texts());
        ASSERT_EQ(t.run([&](PostingContext& c) {
            // A 5.00 debit of run type on the file under reference "AJ77". The fee run case
            // deletes it by LTYPE 'AJ' and REF '77'.
            c.postLedger({kFile, "Administrator", "", "77", "Fee", "Fee", kRunJournalType, Money::cents(500),
                          kDebit, kAt},
                         "AJ77");
        }),
                  PostingOutcome::Posted);
    }
    struct Case {
        const char* name;
        QString account;
        std::function<void()> meanwhile;
        bool holds;
    };
    // Only a commit that touches nothing of the noted account keeps the note. A payment on the
    // file at any date, rows that net to zero, a reversed fee run, and archived H1 rows all break
    // it.
    const Case cases[] = {
        {"nothing", kFile, [] {}, true},
        {"a receipt on another file", kFile,
         [&] { theyPost(test::sampleReceipt(QStringLiteral("       999"), kAt, 5)); }, true},
        {"a payment on the file", kFile, [&] { theyPost(payment(20, "EFT", "EFT-1")); }, false},
        {"a payment dated later on the file", kFile,
         [&] {
             PaymentPosting p = payment(1, "EFT", "EFT-2");
             p.postedAt = kAt.addDays(40);
             theyPost(p);
         },
         false},
        {"a payment dated before the note's day on the file", kFile,
         [&] {
             PaymentPosting p = payment(2, "EFT", "EFT-3");
             p.postedAt = kAt.addDays(-3);
             theyPost(p);
         },
         false},
        {"money in later in the day than a payment out of the file", kFile,
         [&] {
             ReceiptPosting r = receipt(3);
             r.postedAt = kAt.addDays(2).addSecs(3600);
             theyPost(r);
             PaymentPosting p = payment(3, "EFT", "EFT-4");
             p.postedAt = kAt.addDays(2);
             theyPost(p);
         },
         false},
        {"a fee run reversed", kFile,
         [&] {
             db::exec(theirs, "DELETE FROM LEDGER WHERE LTYPE = 'AJ' AND REF = '77'");
             db::exec(theirs, "UPDATE FEERUN SET REVERSED = 'T' WHERE FEEPOSTNO = 1");
             theirs.commit();
         },
         false},
        {"a receipt on the file after all that", kFile, [&] { theyPost(receipt(1)); }, false},
        {"the holding account's rows archived", "H1",
         [&] {
             db::exec(theirs, "DELETE FROM LEDGER WHERE FILENUMBER = 'H1'");
             theirs.commit();
         },
         false},
    };
    for (const Case& c : cases) {
        read.commit();
        BalanceNote note = NoteBalance(read, c.account, kDay);
        read.commit();
        c.meanwhile();
        // Taking CONTROL as a posting would, so the ledger is marked under the lock.
        ASSERT_TRUE(db::editControlRow(mine, 1, 0)) << c.name;
        const LedgerMark now = MarkLedger(mine);
        // Whether or not the note held, it is brought up to the ledger under the lock. Its balance
        // and last sequence number must then match a fresh read.
        EXPECT_EQ(ConfirmBalanceNote(mine, note, now), c.holds) << c.name;
        EXPECT_EQ(note.balance, LowestBalanceFrom(mine, c.account, kDay)) << c.name;
        EXPECT_EQ(note.mark.lastSeqNo, now.lastSeqNo) << c.name;
        mine.rollback();
    }

    // A note of the current balance takes the rows posted since as they are.
    read.commit();
    // No day given: the note is of the current file balance, compared with FileBalanceMoney.
    BalanceNote current = NoteBalance(read, kFile, std::nullopt);
    read.commit();
    // A 4.00 payment posted after the note breaks it.
    theyPost(payment(4, "EFT", "EFT-5"));
    ASSERT_TRUE(db::editControlRow(mine, 1, 0));
    EXPECT_FALSE(ConfirmBalanceNote(mine, current, MarkLedger(mine)));
    EXPECT_EQ(current.balance, FileBalanceMoney(mine, kFile));
    mine.rollback();
}

TEST_F(PostingTransactionTest, AStaleNoteNeverLetsAnOverdraftThrough)
{
    theyPost(receipt(100));
    // The rule's check before the posting notes a balance of 100 ...
    read.commit();
    const BalanceNote noted = NoteBalance(read, kFile, kDay);
    // 100.00, read before the other payment.
    ASSERT_EQ(noted.balance.inCents(), 10000);
    // ... then another workstation pays 50 out of the same file.
    theyPost(payment(50, "EFT", "EFT9"));
    const auto before = everything();
    PaymentPosting p = payment(80, "EFT", "EFT10");
    auto t = transaction(PaymentPosting::texts(), 1);
    // Under the lock the file holds 50.00, so the 80.00 payment is 30.00 short and refused,
    // despite the note's 100.00.
    t.coverFrom(noted, Money::cents(8000));
    EXPECT_EQ(t.run([&](PostingContext& ctx) { p.write(ctx); }), PostingOutcome::Refused);
    EXPECT_EQ(t.decision(), Decision::refused("WARNING! This transaction will overdraw the trust account by:         "
                                              "-$30.00, cannot allow!"));
    EXPECT_EQ(everything(), before);

    // With the note still true the posting goes through on it.
    read.commit();
    PaymentPosting fits = payment(50, "EFT", "EFT11");
    auto next = transaction(PaymentPosting::texts(), 1);
    // A fresh note of 50.00 exactly covers 50.00 and posts, leaving the file at 0.
    next.coverFrom(NoteBalance(read, kFile, kDay), Money::cents(5000));
    EXPECT_EQ(next.run([&](PostingContext& ctx) { fits.write(ctx); }), PostingOutcome::Posted);
    // A posting that took the lock reports a positive time held.
    EXPECT_GT(next.lockHeldNs(), 0);
    read.commit();
    EXPECT_EQ(FileBalanceMoney(read, kFile).inCents(), 0);
}

TEST_F(PostingTransactionTest, NumbersTakenWithTheLockAreGivenBackWhenTheBodyLeavesThemUnused)
{
    // Receipt 1 at SEQNO 1.
    theyPost(receipt(100));
    struct Case {
        const char* name;
        std::optional<Counter> counter;
        int rows;
        std::function<void(PostingContext&)> body;
        // CONTROL after it: LASTTRUSTSEQNO, LASTRECEIPTNO, LASTJOURNALNO, EASYSETUPCOMPLETE, LASTCHEQUENUMBER.
        QVariantList control;
        // With a value, the counter is set to it instead of raised.
        std::optional<int> value = {}; // reserved as a value to set rather than raised
    };
    db::exec(read, "UPDATE CONTROL SET EASYSETUPCOMPLETE = 1");
    read.commit();
    // Worked through: reserving a receipt and writing nothing leaves CONTROL as it was. Reserving
    // two rows under Journal and writing one receipt moves only the sequence and receipt counters.
    // A journal with no counter reserved takes two sequence numbers, 4 and 5, and journal 1. A
    // cheque written as 9 over a reserved 8 records 9. A reserved 12 left unused leaves 9.
    const Case cases[] = {
        {"nothing used", Counter::Receipt, 1, [](PostingContext&) {}, {1, 1, 0, 1, 0}},
        {"a receipt as reserved", Counter::Receipt, 1,
         [](PostingContext& c) {
             ReceiptPosting r = receipt(5);
             r.write(c);
         },
         {2, 2, 0, 2, 0}},
        {"fewer rows and another counter", Counter::Journal, 2,
         [](PostingContext& c) {
             ReceiptPosting r = receipt(5);
             r.write(c);
         },
         {3, 3, 0, 2, 0}},
        {"more rows than reserved", std::nullopt, 1,
         [](PostingContext& c) {
             JournalPosting j = journal(5);
             j.write(c);
         },
         {5, 3, 1, 2, 0}},
        {"the cheque number as reserved", Counter::Cheque, 1,
         [](PostingContext& c) {
             PaymentPosting p = payment(1, "Cheque", "7");
             p.write(c);
         },
         {6, 3, 1, 2, 7}, 7},
        {"another cheque number than reserved", Counter::Cheque, 1,
         [](PostingContext& c) {
             PaymentPosting p = payment(1, "Cheque", "9");
             p.write(c);
         },
         {7, 3, 1, 2, 9}, 8},
        {"a reserved cheque number left unused", Counter::Cheque, 1, [](PostingContext&) {}, {7, 3, 1, 2, 9}, 12},
    };
    for (const Case& c : cases) {
        auto t = transaction(ReceiptPosting::texts());
        if (c.value)
            t.reserveValue(*c.counter, *c.value, c.rows);
        else
            t.reserve(c.counter, c.rows);
        // Every case posts, including those whose body writes nothing.
        ASSERT_EQ(t.run(c.body), PostingOutcome::Posted) << c.name << " " << t.failure().toStdString();
        read.commit();
        EXPECT_EQ(db::queryRows(read, "SELECT LASTTRUSTSEQNO, LASTRECEIPTNO, LASTJOURNALNO, EASYSETUPCOMPLETE, "
                                      "LASTCHEQUENUMBER FROM CONTROL"),
                  QList<QVariantList>{c.control})
            << c.name;
        // The ledger's sequence has no gap and no repeat.
        EXPECT_EQ(db::queryValue(read, "SELECT COUNT(*) FROM LEDGER").toInt(), c.control[0].toInt()) << c.name;
        EXPECT_EQ(db::queryValue(read, "SELECT MAX(SEQNO) FROM LEDGER").toInt(), c.control[0].toInt()) << c.name;
        // control() gives CONTROL's counters as this posting left them.
        EXPECT_EQ(t.control().value("LASTTRUSTSEQNO"), c.control[0]) << c.name;
    }
}

// A balance read in a read-committed transaction while another workstation
// commits a posting between the ledger's mark and the read: what is read is
// the ledger at the mark, so that the rows posted since the mark, added
// under the lock, count the other posting once.
TEST_F(PostingTransactionTest, AMarkedReadIsOneMomentWhileAnotherWorkstationPosts)
{
    theyPost(receipt(100));
    read.commit();
    // The flag keeps the other posting to one, however often ReadMarked calls the function.
    bool posted = false;
    Money seen;
    const MarkedRead marked = ReadMarked(read, [&](db::Transaction& t) {
        if (!posted) {
            posted = true;
            theyPost(receipt(50));
        }
        seen = FileBalanceMoney(t, kFile);
    });
    ASSERT_TRUE(marked.exact);
    read.commit();
    Money since;
    for (const PostedRow& r : RowsPostedSince(read, marked.mark.lastSeqNo, kFile))
        since += r.amount;
    // The balance read plus the rows posted since the mark equals the committed total, counting
    // the 50.00 receipt once: 100.00 + 50.00.
    EXPECT_EQ(seen + since, FileBalanceMoney(read, kFile));
    EXPECT_EQ(FileBalanceMoney(read, kFile).inCents(), 15000);
}
