// The steps of a posting as a window takes them, on a real database: each
// case answers the sequence's questions as a user would and checks every
// decision it returned, in order, and what was written.
#include "platform/db/schema.h"
#include "support/sample_postings.h"
#include "support/temp_database.h"
#include "engine/posting_sequence.h"

#include <gtest/gtest.h>

#include <deque>

using namespace qm;
using namespace qm::trust;

namespace {

// The same padded string is used as the ledger row's FILENUMBER and as steps.debitAccount, so the
// overdraw check finds the 100.00 credit seeded below.
const QString kFile = QStringLiteral("       123");
// Postings are dated 10:00 on this day; the lock message's dates 01/07/2024 and 02/07/2024 are
// this day and the next.
const QDate kDay(2024, 7, 1);

// Set as steps.question, so every case that gets past the lock and field checks is first asked
// exactly this.
const QString kQuestion = QStringLiteral("Payment $130.00 From: 123, continue?");
const QString kLocked = QStringLiteral("Your trying to back post into a locked period!, Your system was last "
                                       "reconciled on: 01/07/2024 you may post to : 02/07/2024 onwards");
// -$30.00 is 100.00 on the file less a 130.00 payment; the cases end it with ", cannot allow!"
// when ALLOWOVERDRAW is "F" and ", continue?" when it is "T".
const QString kOverdrawBy =
    QStringLiteral("WARNING! This transaction will overdraw the trust account by:         -$30.00");
const QString kPosted = QStringLiteral("This payment has been posted successfully!");

// One scripted run: the decisions cover both check and post in order, and outcome stays empty when
// nothing is posted.
struct Case {
    const char* name;
    QVariant lastStatement; // CONTROL.LASTSTATEMENTDATE
    QString allowOverdraw;  // CONTROL.ALLOWOVERDRAW
    QString refusal;        // the window's field checks
    double amount;          // the payment; 100.00 is on the file
    // One answer per question, taken front first; any left over fails the case through
    // EXPECT_TRUE(answers.empty()).
    std::deque<bool> answers;
    std::vector<Decision> decisions;
    std::optional<PostingOutcome> outcome;
};

} // namespace

TEST(PostingSequence, DecidesEachStepInOrder)
{
    // In the first case the reconciliation at 18:00 on kDay locks a 10:00 posting that day, and
    // kLocked wins over the refusal text. So the period is decided before the field checks. In the
    // second, a reconciliation at 23:59 the day before leaves kDay open.
    const Case cases[] = {
        {"a locked period is refused before anything else",
         QDateTime(kDay, QTime(18, 0)), "F", "You must enter a Payee", 10, {}, {Decision::refused(kLocked)}, {}},
        {"the day after the last reconciliation is open",
         QDateTime(kDay.addDays(-1), QTime(23, 59)), "F", {}, 10, {true},
         {Decision::ask(kQuestion), Decision::done(), Decision::done(kPosted)}, PostingOutcome::Posted},
        {"a field check refuses",
         {}, "F", "You must enter a Payee", 10, {}, {Decision::refused("You must enter a Payee")}, {}},
        {"No to the confirmation stops silently",
         {}, "F", {}, 10, {false}, {Decision::ask(kQuestion), Decision::refused({})}, {}},
        {"an overdraw the office does not allow is refused",
         {}, "F", {}, 130, {true}, {Decision::ask(kQuestion), Decision::refused(kOverdrawBy + ", cannot allow!")}, {}},
        {"an overdraw the office allows is asked: No stops",
         {}, "T", {}, 130, {true, false},
         {Decision::ask(kQuestion), Decision::ask(kOverdrawBy + ", continue?"), Decision::refused({})}, {}},
        {"an overdraw the office allows is asked: Yes posts without asking again under the lock",
         {}, "T", {}, 130, {true, true},
         {Decision::ask(kQuestion), Decision::ask(kOverdrawBy + ", continue?"), Decision::done(),
          Decision::done(kPosted)},
         PostingOutcome::Posted},
        {"exactly the balance passes without a question",
         {}, "F", {}, 100, {true}, {Decision::ask(kQuestion), Decision::done(), Decision::done(kPosted)},
         PostingOutcome::Posted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh database per case, so the CHEQUE and LEDGER counts at the end start from the
        // seed alone.
        test::TempDatabase db;
        // Both transactions share one connection: read-committed for the seed and the checks,
        // snapshot for the posting.
        db::Transaction read{db.conn(), db::TxKind::ReadCommitted};
        db::Transaction posting{db.conn(), db::TxKind::Snapshot};
        db::exec(read, "UPDATE CONTROL SET LASTSTATEMENTDATE = ?, ALLOWOVERDRAW = ?",
                 {c.lastStatement, c.allowOverdraw});
        // One 100.00 credit ten days back, with LASTTRUSTSEQNO moved to 1 to match it, so a
        // posting writes SEQNO 2 and LEDGER holds 2 rows.
        db::exec(read,
                 "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) VALUES (1, ?, ?, 100, 'MR')",
                 {kFile, QDateTime(kDay.addDays(-10), QTime(9, 0))});
        db::exec(read, "UPDATE CONTROL SET LASTTRUSTSEQNO = 1");
        read.commit();

        PaymentPosting p = test::samplePayment(kFile, QDateTime(kDay, QTime(10, 0)), c.amount, "EFT", "EFT1");
        PostingSteps steps = PostingSteps::of<PaymentPosting>(kDay);
        steps.refusal = c.refusal;
        steps.question = kQuestion;
        steps.debitAccount = kFile;
        // The debit checked for an overdraw is the same Money the payment writes.
        steps.debit = p.amount;
        // No pause between lock attempts.
        steps.lockWaitMs = 0;
        PostingSequence sequence(steps);

        std::deque<bool> answers = c.answers;
        std::vector<Decision> decisions;
        // As a window does: show, ask and answer until the step is done or stops.
        const auto settle = [&](const std::function<Decision()>& next) {
            for (;;) {
                decisions.push_back(next());
                if (decisions.back().kind != Decision::Kind::Ask)
                    return decisions.back().isDone();
                // Stops here instead of calling next() again with no answer.
                if (answers.empty()) {
                    ADD_FAILURE() << "an unexpected question";
                    return false;
                }
                sequence.answer(answers.front());
                answers.pop_front();
            }
        };
        // post runs only when check settled Done, so refused cases record only the check's
        // decisions.
        if (settle([&] { return sequence.check(read); }))
            settle([&] { return sequence.post(posting, [&](PostingContext& ctx) { p.write(ctx); }); });

        EXPECT_EQ(decisions, c.decisions);
        EXPECT_TRUE(answers.empty());
        EXPECT_EQ(sequence.outcome(), c.outcome);
        // Finished is expected whether the sequence posted or stopped.
        EXPECT_EQ(sequence.step(), PostingSequence::Step::Finished);
        // Committed first so this read-committed transaction sees what the posting committed.
        read.commit();
        EXPECT_EQ(db::queryValue(read, "SELECT COUNT(*) FROM CHEQUE").toInt(), c.outcome ? 1 : 0);
        EXPECT_EQ(db::queryValue(read, "SELECT COUNT(*) FROM LEDGER").toInt(), c.outcome ? 2 : 1);
    }
}

TEST(PostingSequence, AsksAgainUnderTheLockWhenTheOverdraftGrew)
{
    // The user accepts 30.00 over; before the lock another workstation takes
    // 10.00 more out of the file: the posting asks again, for 40.00.
    test::TempDatabase db;
    db::Transaction read{db.conn(), db::TxKind::ReadCommitted};
    db::Transaction posting{db.conn(), db::TxKind::Snapshot};
    db::exec(read, "UPDATE CONTROL SET ALLOWOVERDRAW = 'T', LASTTRUSTSEQNO = 1");
    db::exec(read, "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) VALUES (1, ?, ?, 100, 'MR')",
             {kFile, QDateTime(kDay.addDays(-10), QTime(9, 0))});
    read.commit();

    PaymentPosting p = test::samplePayment(kFile, QDateTime(kDay, QTime(10, 0)), 130, "EFT", "EFT1");
    PostingSteps steps = PostingSteps::of<PaymentPosting>(kDay);
    steps.debitAccount = kFile;
    steps.debit = p.amount;
    PostingSequence sequence(steps);
    // No question is set here, so the first ask is the overdraw: 100.00 - 130.00 = -30.00.
    ASSERT_EQ(sequence.check(read), Decision::ask(kOverdrawBy + ", continue?"));
    sequence.answer(true);
    // After the Yes the check is asked again and now reports Done.
    ASSERT_EQ(sequence.check(read), Decision::done());

    // Stands for another workstation: a 10.00 debit five days before kDay, counter moved to 2. The
    // lowest balance falls to 90.00, so 90.00 - 130.00 = -40.00.
    db::exec(read, "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, DB_AMOUNT, LTYPE) VALUES (2, ?, ?, 10, 'MC')",
             {kFile, QDateTime(kDay.addDays(-5), QTime(9, 0))});
    db::exec(read, "UPDATE CONTROL SET LASTTRUSTSEQNO = 2");
    read.commit();
    const auto body = [&](PostingContext& ctx) { p.write(ctx); };
    // The accepted 30.00 no longer covers the shortfall, so post asks again, and the step stays
    // Posting for the next post call.
    EXPECT_EQ(sequence.post(posting, body),
              Decision::ask("WARNING! This transaction will overdraw the trust account by:         -$40.00, continue?"));
    EXPECT_EQ(sequence.step(), PostingSequence::Step::Posting);
    sequence.answer(true);
    EXPECT_EQ(sequence.post(posting, body), Decision::done(kPosted));
    EXPECT_EQ(sequence.outcome(), PostingOutcome::Posted);
    // Seeded row 1 and the other workstation's row 2 leave 3 for this payment.
    EXPECT_EQ(p.seqNo, 3);
}
