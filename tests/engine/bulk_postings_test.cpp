// Bulk receipts and payments on a real database: the account by its number,
// the checks in the bulk windows' order, and the shared posting sequence with
// the bulk texts, the overdraw rule before the confirmation, the lock timing
// and a cheque's reference kept as confirmed.
#include "engine/bulk_postings.h"
#include "engine/payment_number.h"
#include "platform/db/control_lock.h"
#include "support/sample_postings.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <deque>

// Lets gtest print QString values as quoted text in failure messages; it sits in the global
// namespace, as QString does, so argument-dependent lookup finds it.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
namespace qm {
// Prints a Decision as its kind's number, a colon and its text, so a mismatched vector of
// decisions shows which step differs; it lives in qm so lookup finds it for qm::Decision.
inline void PrintTo(const Decision& d, std::ostream* os) { *os << int(d.kind) << ':' << d.text.toStdString(); }
} // namespace qm

using namespace qm;
using namespace qm::trust;

namespace {

// The file number as stored, right-aligned to ten characters; lookUpBulkAccount turns a typed "
// 123 " into this form.
const QString kFile = QStringLiteral("       123");
const QDate kDay(2024, 7, 10);
// The entry time within kDay: the LEDGER row keeps it, while RECEIPT.RDATETIME is expected at
// kDay's midnight.
const QDateTime kAt(kDay, QTime(11, 15, 30));
// The amount follows this prefix padded with spaces, e.g. "        -$20.00", and then either
// "cannot allow!" or "continue?" depending on CONTROL.ALLOWOVERDRAW.
const QString kOverdrawBy = QStringLiteral("WARNING! This transaction will overdraw the trust account by: ");

// Two transactions on one connection: `read` sets up rows, runs the check step and reads results
// back; `posting` is handed only to the sequence's post step.
struct BulkPostingsTest : ::testing::Test {
    test::TempDatabase db;
    db::Transaction read{db.conn(), db::TxKind::ReadCommitted};
    db::Transaction posting{db.conn(), db::TxKind::Snapshot};

    // Seeds file 123, the holding account H1, deposit slip 41 and a CONTROL that refuses
    // overdraws; tests change CONTROL further as their cases need.
    BulkPostingsTest()
    {
        sql("INSERT INTO TFILE (FILENUMBER, MAINVLASTNAME, MAINPLASTNAME, STATUS) VALUES (?, 'Smith', 'Jones', 'Open')",
            {kFile});
        sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H1', 'Interest Holding')");
        sql("UPDATE CONTROL SET DEPOSITSLIPNUMBER = 41, ALLOWOVERDRAW = 'F'");
    }
    // Commits after every statement so each setup change stands on its own before anything else
    // runs.
    void sql(const QString& text, const QVariantList& params = {})
    {
        db::exec(read, text, params);
        read.commit();
    }
    QList<QVariantList> rows(const QString& text, const QVariantList& params = {})
    {
        // Ends read's current work first so the query runs afresh and sees what the posting
        // transaction committed since.
        read.commit();
        return db::queryRows(read, text, params);
    }
    // The first column of the first row; with no row, QList::value gives an invalid QVariant
    // rather than failing.
    QVariant value(const QString& text, const QVariantList& params = {}) { return rows(text, params).value(0).value(0); }
    // Writes an 'MR' credit into LEDGER for `account` at `at`, taking the next LASTTRUSTSEQNO and
    // storing it back; from a NULL counter the first row gets 1. Dates before or after kDay let a
    // test shape the balance a posting sees.
    void opening(const QString& account, double credit, const QDateTime& at)
    {
        const int seq = value("SELECT COALESCE(LASTTRUSTSEQNO, 0) + 1 FROM CONTROL").toInt();
        sql("UPDATE CONTROL SET LASTTRUSTSEQNO = ?", {seq});
        sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) VALUES (?, ?, ?, ?, 'MR')",
            {seq, account, at, credit});
    }

    // Runs the sequence as a window does, answering its questions from
    // `answers`, and returns every decision in order.
    std::vector<Decision> run(PostingSequence& sequence, const std::function<void(PostingContext&)>& body,
                              std::deque<bool> answers)
    {
        std::vector<Decision> decisions;
        // Keeps asking `next` while it returns Ask, feeding one queued answer each time, and
        // reports whether the final decision is done; every decision, the questions included, is
        // recorded.
        const auto settle = [&](const std::function<Decision()>& next) {
            for (;;) {
                decisions.push_back(next());
                if (decisions.back().kind != Decision::Kind::Ask)
                    return decisions.back().isDone();
                // More questions than planned answers stop the run as a test failure instead of
                // looping forever.
                if (answers.empty()) {
                    ADD_FAILURE() << "an unexpected question " << decisions.back().text.toStdString();
                    return false;
                }
                sequence.answer(answers.front());
                answers.pop_front();
            }
        };
        // Posting only follows a check that ended done; the last argument is the wait callback,
        // given milliseconds, which does nothing here.
        if (settle([&] { return sequence.check(read); }))
            settle([&] { return sequence.post(posting, body, {}, [](int) {}); });
        // Every planned answer must have been consumed, so a question that never came also fails.
        EXPECT_TRUE(answers.empty());
        return decisions;
    }
};

} // namespace

TEST_F(BulkPostingsTest, AccountsByTheirNumber)
{
    struct Case {
        QString typed;
        bool found;
        QString number, both, main;
    };
    // " 123 " is trimmed and padded; "H1" is a holding account; "h1" is treated as a file number
    // and padded to "        h1"; "H2" is a missing holding account kept as typed.
    const Case cases[] = {
        {" 123 ", true, kFile, "Smith / Jones", "Smith"},
        {"H1", true, "H1", "Interest Holding", "Interest Holding"},
        {"h1", false, "        h1", {}, {}}, // only a capital H marks a holding account
        {"H2", false, "H2", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const BulkAccount a = lookUpBulkAccount(read, c.typed);
        EXPECT_EQ(a.found, c.found);
        EXPECT_EQ(a.number, c.number);
        if (c.found) {
            EXPECT_EQ(a.bothNames(), c.both);
            EXPECT_EQ(a.mainName(), c.main);
        }
    }
    // The typed number is trimmed in the text (" 77 " gives "77"), and each window and action has
    // its own wording.
    EXPECT_EQ(MissingAccountTexts::receiptsSave().textFor(" 77 "),
              "File: 77 does not exist!, please select a valid File Number");
    EXPECT_EQ(MissingAccountTexts::paymentsSave().textFor("H9"),
              "Holding Account: H9 does not exist!, please select a valid Holding Account");
    EXPECT_EQ(MissingAccountTexts::paymentsEnter().textFor("77"),
              "File does not exist!, please select a valid file number");
}

TEST_F(BulkPostingsTest, ChecksInTheBulkOrder)
{
    const EnteredAmount ten = EnteredAmount::of(10);
    // A cheque's bank fields come before the payer and the purpose.
    EXPECT_EQ(bulkReceiptRefusal({"Cheque", "", "", "", "", "", "", ten}), "You must enter a valid BSB Number!");
    // With type Cash, the bank fields are not required, so the missing payer is the first refusal.
    EXPECT_EQ(bulkReceiptRefusal({"Cash", "", "", "", "Deposit", "", "", ten}),
              "You must enter the name of the party you are receiving the funds from!");
    // An empty QString means nothing is refused.
    EXPECT_EQ(bulkReceiptRefusal({"Cash", "", "Payer", "", "Deposit", "", "", ten}), QString());
    // The money text's leading space is dropped: " $100.00" reads "$100.00".
    EXPECT_EQ(bulkReceiptQuestion(" $100.00", "123"), "Receipt $100.00 For: 123 , continue?");
    // The account comes after payee and description, before type and amount.
    const QString missing = "File: 9 does not exist!, please select a valid file number";
    // The payee is checked before the missing account, even though both are wrong.
    EXPECT_EQ(bulkPaymentRefusal("", "", missing, "", ten), "You must enter a Payee");
    // Once payee and description are given, the account text supplied by the caller is returned
    // verbatim.
    EXPECT_EQ(bulkPaymentRefusal("Payee", "Descr", missing, "", ten), missing);
    EXPECT_EQ(bulkPaymentRefusal("Payee", "Descr", {}, "", ten), "You must select a payment type! i.e. Cheque, EFT etc.");
    // A zero amount is refused even with everything else filled.
    EXPECT_EQ(bulkPaymentRefusal("Payee", "Descr", {}, "EFT", EnteredAmount::of(0)),
              "You must enter a valid amount greater than zero!");
}

TEST_F(BulkPostingsTest, ReceiptsAskTheOverdrawBeforeTheConfirmation)
{
    struct Case {
        const char* name;
        double balance;
        QString type;
        double amount;
        QString allowOverdraw;
        std::deque<bool> answers;
        std::vector<Decision> decisions;
        QVariant credit, debit, banked; // the LEDGER row and RECEIPT.BANKED; no credit or debit: nothing posted
    };
    const QString question100 = "Receipt $100.00 For: 123 , continue?";
    const QString question50 = "Receipt -$50.00 For: 123 , continue?";
    const QString posted = "This receipt has been posted successfully!";
    // Overdraw trace: balance 30 and a refund of -50 leave 30 - 50 = -20. With ALLOWOVERDRAW 'F'
    // the check refuses before the confirmation and no answer is used; with 'T' it asks the
    // overdraw first, then the confirmation, so two answers are needed. Each posted case ends with
    // the check's done and then the post's message.
    const Case cases[] = {
        {"cash into the file", 0, "Cash", 100, "F", {true},
         {Decision::ask(question100), Decision::done(), Decision::done(posted)}, 100.0, {}, {}},
        {"a refund the file covers is a debit", 80, "Cash", -50, "F", {true},
         {Decision::ask(question50), Decision::done(), Decision::done(posted)}, {}, 50.0, {}},
        {"a refund the file does not cover is refused before the confirmation", 30, "Cash", -50, "F", {},
         {Decision::refused(kOverdrawBy + "        -$20.00, cannot allow!")}, {}, {}, {}},
        {"an overdraw the office allows is asked, then the confirmation", 30, "Cash", -50, "T", {true, true},
         {Decision::ask(kOverdrawBy + "        -$20.00, continue?"), Decision::ask(question50), Decision::done(),
          Decision::done(posted)},
         {}, 50.0, {}},
        {"EFT is banked", 0, "EFT", 100, "F", {true},
         {Decision::ask(question100), Decision::done(), Decision::done(posted)}, 100.0, {}, "T"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM LEDGER");
        sql("DELETE FROM RECEIPT");
        // LASTRECEIPTNO 6 makes the posted receipt number 7, and EASYSETUPCOMPLETE 0 lets the
        // later check see the posting set it to 2.
        sql("UPDATE CONTROL SET ALLOWOVERDRAW = ?, LASTRECEIPTNO = 6, EASYSETUPCOMPLETE = 0", {c.allowOverdraw});
        // A zero balance writes no opening row; otherwise the credit is dated three days before
        // kDay so it counts.
        if (c.balance)
            opening(kFile, c.balance, QDateTime(kDay.addDays(-3), QTime(9, 0)));

        ReceiptPosting r = test::sampleReceipt(kFile, kAt, c.amount);
        r.type = c.type;
        PostingSteps steps = bulkPostingSteps<ReceiptPosting>(kDay);
        steps.question = bulkReceiptQuestion(Money::fromDouble(c.amount).format(), "123");
        steps.debitAccount = kFile;
        // Only a refund carries a debit: -50 entered gives a debit of 50, which the overdraw rule
        // measures against the balance.
        if (c.amount < 0)
            steps.debit = -Money::fromDouble(c.amount);
        PostingSequence sequence(steps);
        EXPECT_EQ(run(sequence, [&](PostingContext& ctx) { r.write(ctx); }, c.answers), c.decisions);

        // A case expects a posting exactly when it names a ledger credit or debit.
        const bool isPosted = c.credit.isValid() || c.debit.isValid();
        const auto receipts = rows("SELECT RECEIPTNO, AMOUNT, BANKED, DEPOSITSLIPNO, RDATETIME FROM RECEIPT");
        ASSERT_EQ(receipts.size(), isPosted ? 1 : 0);
        // The receipt counter moves only when something was posted.
        EXPECT_EQ(value("SELECT LASTRECEIPTNO FROM CONTROL").toInt(), isPosted ? 7 : 6);
        if (!isPosted)
            continue;
        EXPECT_EQ(value("SELECT EASYSETUPCOMPLETE FROM CONTROL").toInt(), 2);
        EXPECT_EQ(receipts[0][0].toString(), "7");
        EXPECT_EQ(receipts[0][1].toDouble(), c.amount); // the sign as entered
        EXPECT_EQ(receipts[0][2], c.banked);
        EXPECT_EQ(receipts[0][3].toInt(), 41);
        // The receipt's date is kDay at midnight, not the entry time kept in LEDGER below.
        EXPECT_EQ(receipts[0][4].toDateTime(), QDateTime(kDay, QTime(0, 0)));
        // Joining TXREF checks that the ledger row also received its cross reference, built from
        // 'MR' and the receipt number.
        const auto ledger = rows("SELECT L.CR_AMOUNT, L.DB_AMOUNT, L.LTYPE, L.REF, L.LDATETIME, X.LREF "
                                 "FROM LEDGER L JOIN TXREF X ON X.TRUSTSEQ = L.SEQNO WHERE L.LTYPE = 'MR' AND L.REF = '7'");
        ASSERT_EQ(ledger.size(), 1);
        // An invalid QVariant stands for SQL NULL on the side the receipt did not use.
        EXPECT_EQ(ledger[0][0], c.credit.isValid() ? c.credit : QVariant());
        EXPECT_EQ(ledger[0][1], c.debit.isValid() ? c.debit : QVariant());
        EXPECT_EQ(ledger[0][4].toDateTime(), kAt);
        EXPECT_EQ(ledger[0][5].toString(), "MR7");
    }
}

TEST_F(BulkPostingsTest, ABackDatedPaymentIsNotCoveredByALaterReceipt)
{
    // Balance trace: on kDay only the 40 from five days before counts; the 100 dated two days
    // later does not, so paying 50 leaves -10.
    opening(kFile, 40, QDateTime(kDay.addDays(-5), QTime(9, 0)));
    opening(kFile, 100, QDateTime(kDay.addDays(2), QTime(9, 0)));
    BulkPaymentPosting p;
    // Copies only the PaymentPosting part of the sample into the bulk posting; its own fields stay
    // default.
    static_cast<PaymentPosting&>(p) = test::samplePayment(kFile, kAt, 50, "EFT", "EFT1");
    p.chequeRef = PaymentPosting::ChequeRef::AsConfirmed;
    PostingSteps steps = bulkPostingSteps<BulkPaymentPosting>(kDay);
    steps.question = paymentQuestion("$50.00", "123");
    steps.debitAccount = kFile;
    steps.debit = p.amount;
    PostingSequence sequence(steps);
    EXPECT_EQ(run(sequence, [&](PostingContext& ctx) { p.write(ctx); }, {}),
              std::vector<Decision>{Decision::refused(kOverdrawBy + "        -$10.00, cannot allow!")});
    // The refusal came from the check, so no CHEQUE row was written.
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHEQUE").toInt(), 0);
}

TEST_F(BulkPostingsTest, AChequeKeepsTheNumberAsConfirmedAndIsComparedByValue)
{
    opening(kFile, 1000, QDateTime(kDay.addDays(-5), QTime(9, 0)));
    sql("UPDATE CONTROL SET LASTCHEQUENUMBER = 123");
    // LASTCHEQUENUMBER 123 gives the proposal 124, zero-padded to six digits.
    EXPECT_EQ(nextChequeNumberProposal(read), "000124");
    EXPECT_TRUE(checkPaymentNumber(read, PaymentNumberKind::Cheque, "7").isDone());

    // Posts one payment of 10 with no confirmation question set, so no answers are queued and the
    // check goes straight to done.
    const auto pay = [&](const QString& type, const QString& number) {
        BulkPaymentPosting p;
        static_cast<PaymentPosting&>(p) = test::samplePayment(kFile, kAt, 10, type, number);
        p.chequeRef = PaymentPosting::ChequeRef::AsConfirmed;
        PostingSteps steps = bulkPostingSteps<BulkPaymentPosting>(kDay);
        steps.texts = BulkPaymentPosting::textsFor(p.isCheque());
        steps.debitAccount = kFile;
        steps.debit = p.amount;
        PostingSequence sequence(steps);
        return run(sequence, [&](PostingContext& ctx) { p.write(ctx); }, {});
    };
    const Decision posted = Decision::done("This Payment has been posted successfully!");
    EXPECT_EQ(pay("Cheque", "7"), (std::vector<Decision>{Decision::done(), posted}));
    EXPECT_EQ(rows("SELECT REF, CTYPE, CANCEL, CANCELLED FROM CHEQUE"),
              (QList<QVariantList>{{"7", "Cheque", "F", "F"}}));
    // The counter follows the confirmed number 7 even though it is below 123, so the next proposal
    // becomes 000008.
    EXPECT_EQ(value("SELECT LASTCHEQUENUMBER FROM CONTROL").toInt(), 7);
    EXPECT_EQ(value("SELECT EASYSETUPCOMPLETE FROM CONTROL").toInt(), 2);
    EXPECT_EQ(nextChequeNumberProposal(read), "000008");
    EXPECT_EQ(value("SELECT LREF FROM TXREF WHERE LREF STARTING WITH 'MC'").toString(), "MC7");

    // The same cheque in the file window's form, or with any leading zeros, is taken.
    for (const char* answer : {"000007", "07", "7"})
        EXPECT_EQ(checkPaymentNumber(read, PaymentNumberKind::Cheque, answer),
                  Decision::refused("This Cheque Number already exists, please enter another!"));
    // A number with a letter is refused for its form, not looked up.
    EXPECT_EQ(checkPaymentNumber(read, PaymentNumberKind::Cheque, "12A"),
              Decision::refused("Cheque Number must be a whole number greater than zero"));
    // Another EFT payment keeps its number; the CONTROL counter is left alone.
    EXPECT_EQ(pay("EFT", " EFT17 "), (std::vector<Decision>{Decision::done(), posted}));
    // The EFT reference is stored trimmed: " EFT17 " becomes "EFT17".
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHEQUE WHERE REF = 'EFT17'").toInt(), 1);
    EXPECT_EQ(value("SELECT LASTCHEQUENUMBER FROM CONTROL").toInt(), 7);

    // A cheque another workstation saved in the other form since the number
    // was asked fails the posting and writes nothing.
    const QVariant seq = value("SELECT LASTTRUSTSEQNO FROM CONTROL");
    // "0007" passes the check inside pay and fails only when written, because 7 already exists by
    // value.
    EXPECT_EQ(pay("Cheque", "0007"),
              (std::vector<Decision>{Decision::done(),
                                     Decision::failed("This Payment failed to post, no files have been updated!")}));
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHEQUE").toInt(), 2);
    EXPECT_EQ(value("SELECT LASTTRUSTSEQNO FROM CONTROL"), seq);
}

TEST_F(BulkPostingsTest, ControlHeldElsewhere)
{
    opening(kFile, 1000, QDateTime(kDay.addDays(-5), QTime(9, 0)));
    // A second connection with a snapshot transaction that holds the CONTROL row through
    // editControlRow.
    db::ConnectionPtr other = db.attachAnother();
    db::Transaction theirs{other, db::TxKind::Snapshot};
    ASSERT_TRUE(db::editControlRow(theirs, 1, 0));

    struct Case {
        const char* name;
        bool receipt;
        QString type;
        Decision decision;
    };
    const Case cases[] = {
        {"a receipt says so", true, "Cash", Decision::refused("Unable to post receipt, try again in a few seconds!")},
        {"a cheque says so as an error", false, "Cheque",
         Decision::failed("Unable to process cheques, try again in a few seconds")},
        {"another payment fails", false, "EFT",
         Decision::failed("This Payment failed to post, no files have been updated!")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Collects each wait the sequence asks for between lock attempts.
        std::vector<int> waits;
        ReceiptPosting r = test::sampleReceipt(kFile, kAt, 10);
        BulkPaymentPosting p;
        static_cast<PaymentPosting&>(p) = test::samplePayment(kFile, kAt, 10, c.type, "55");
        PostingSteps steps = c.receipt ? bulkPostingSteps<ReceiptPosting>(kDay) : bulkPostingSteps<BulkPaymentPosting>(kDay);
        if (!c.receipt)
            steps.texts = BulkPaymentPosting::textsFor(p.isCheque());
        PostingSequence sequence(steps);
        // The check step does not need the CONTROL lock, so it still succeeds.
        ASSERT_TRUE(sequence.check(read).isDone());
        const Decision d = sequence.post(
            posting, [&](PostingContext& ctx) { c.receipt ? r.write(ctx) : p.write(ctx); }, {},
            [&](int ms) { waits.push_back(ms); });
        EXPECT_EQ(d, c.decision);
        EXPECT_EQ(sequence.outcome(), PostingOutcome::LockUnavailable);
        // Three attempts with two waits of 500 ms each before giving up.
        EXPECT_EQ(waits, (std::vector<int>{500, 500})); // between the three attempts
    }
    // None of the three cases wrote a cheque or a receipt.
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHEQUE").toInt() + value("SELECT COUNT(*) FROM RECEIPT").toInt(), 0);
    // Releases the CONTROL row held by the other connection.
    theirs.rollback();
}
