// Postings whose commit loses its answer, through a relay between the
// program and a private Firebird server that cuts the connection at the
// commit: after the server has it (the posting went in) or before (it did
// not). The window is never told "not posted"; once connected again the
// program says which it was, and the user who does as told posts it once.
#include "engine/fee_posting.h"
#include "engine/fee_run.h"
#include "engine/file_deletion.h"
#include "engine/interest_posting.h"
#include "engine/journal_posting.h"
#include "engine/payment_cancellation.h"
#include "platform/db/limbo_recovery.h"
#include "platform/db/schema.h"
#include "platform/db/two_phase_transaction.h"
#include "support/sample_postings.h"
#include "support/tcp_relay.h"
#include "support/temp_database.h"
#include "support/test_servers.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace qm;
using namespace qm::trust;
using qm::test::TcpRelay;

namespace {

// Every posting here is dated this fixed moment; file numbers are right-aligned in ten characters,
// so 1 becomes nine spaces then 1.
const QDateTime kAt(QDate(2024, 3, 1), QTime(10, 0));
const QString kFile1 = QStringLiteral("%1").arg(1, 10);
const QString kFile2 = QStringLiteral("%1").arg(2, 10);

// Skips itself when no Firebird server is found; otherwise builds a temporary office database on
// that server, a relay in front of its port, and the money and cheques that each kind of posting
// below draws on.
class LostCommit : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        const auto found = test::firebirdServer(&why);
        if (!found)
            GTEST_SKIP() << why.toStdString();
        server = *found;
        office = std::make_unique<test::TempDatabase>(server.server, server.credentials.user,
                                                      server.credentials.password);
        // The port is what follows the first slash of the server string, so a server given as
        // host/3050 gives the relay port 3050.
        relay = std::make_unique<TcpRelay>(server.server.section('/', 1).toUShort());
        // LASTTRUSTSEQNO starts at 0 so the checks that compare it with the ledger's sequence
        // numbers begin from an empty ledger.
        sql("UPDATE CONTROL SET LASTTRUSTSEQNO = 0, ALLOWOVERDRAW = 'T', EASYSETUPCOMPLETE = 2");
        for (const QString& f : {kFile1, kFile2})
            sql("INSERT INTO TFILE (FILENUMBER, STATUS, FILETYPE) VALUES (?, 'Open', 'A')", {f});
        for (const char* h : {"H1", "H2"})
            sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES (?, 'Interest')", {h});
        // Money on the files, and two cheques to cancel.
        for (const QString& f : {kFile1, kFile2, QStringLiteral("H1")})
            postDirect([r = test::sampleReceipt(f, kAt.addDays(-5), 1000)](PostingContext& c) mutable { r.write(c); });
        // Cheques 500 and 501 of 10 each are the ones postCancellation cancels, the lower one
        // first.
        for (const char* no : {"500", "501"})
            postDirect([p = test::samplePayment(kFile1, kAt.addDays(-4), 10, "Cheque", no)](PostingContext& c) mutable {
                p.write(c);
            });
    }
    // Clears the commit hook even when a test stops early, so no cut stays armed for a later test.
    void TearDown() override { db::setBeforeTrackedCommit({}); }

    // These helpers use the office connection directly, not the relay, so their commits are not
    // cut.
    void sql(const QString& s, const QVariantList& p = {})
    {
        db::Transaction t(office->conn(), db::TxKind::ReadCommitted);
        db::exec(t, s, p);
        t.commit();
    }
    QVariant one(const QString& s)
    {
        db::Transaction t(office->conn(), db::TxKind::ReadCommitted);
        const QVariant v = db::queryValue(t, s);
        t.commit();
        return v;
    }
    // Posts on the direct connection and stops the test unless the posting reports Posted.
    void postDirect(const std::function<void(PostingContext&)>& body)
    {
        db::Transaction t(office->conn(), db::TxKind::Snapshot);
        PostingTransaction pt(t, ReceiptPosting::texts());
        ASSERT_EQ(pt.run(body), PostingOutcome::Posted) << pt.failure().toStdString();
    }
    // A workstation that reaches the server through the relay.
    db::ConnectionPtr throughRelay() { return test::attachThrough(*relay, *office); }

    test::FirebirdServer server;
    std::unique_ptr<test::TempDatabase> office;
    std::unique_ptr<TcpRelay> relay;
};

// One posting of each kind: how it is posted (the n-th time) on a
// workstation, its name, and what counts it.
struct Kind {
    const char* name; // a pattern for the posting's name
    // post takes the workstation's transaction and a running number n; count is a query whose
    // result rises by one for each posting of that kind.
    std::function<Decision(db::Transaction&, int n)> post;
    const char* count;
};

Decision postReceipt(db::Transaction& tx, int)
{
    PostingTransaction pt(tx, ReceiptPosting::texts());
    // One receipt number is reserved before the run; the amount 66.66 sets these receipts apart
    // from the setup's receipts of 1000 for the count query.
    pt.reserve(Counter::Receipt, 1);
    ReceiptPosting r = test::sampleReceipt(kFile1, kAt, 66.66);
    pt.run([&](PostingContext& c) { r.write(c); });
    return pt.decision();
}

Decision postPayment(db::Transaction& tx, int n)
{
    PostingTransaction pt(tx, PaymentPosting::texts());
    // The cheque number 600 + n differs on each call, so posting again after a lost one does not
    // reuse a number, and its padded form matches the pattern payment 0006 followed by two digits.
    PaymentPosting p = test::samplePayment(kFile1, kAt, 12.5, "Cheque", QString::number(600 + n));
    pt.run([&](PostingContext& c) { p.write(c); });
    return pt.decision();
}

Decision postJournal(db::Transaction& tx, int)
{
    PostingTransaction pt(tx, JournalPosting::texts());
    JournalPosting j;
    j.fromAccount = kFile1;
    j.toAccount = kFile2;
    j.user = "Administrator";
    j.postedAt = kAt;
    j.description = "Moved";
    j.amount = Money::cents(500);
    pt.run([&](PostingContext& c) { j.write(c); });
    return pt.decision();
}

Decision postCancellation(db::Transaction& tx, int)
{
    // The first of the two cheques still to cancel.
    PaymentToCancel p;
    {
        // The cheque is looked up in its own ReadCommitted transaction on the same connection, so
        // a cancellation committed earlier is seen; once 500 is cancelled, 501 is the MIN.
        db::Transaction read(tx.connectionPtr(), db::TxKind::ReadCommitted);
        p.ref = db::queryValue(read, "SELECT MIN(REF) FROM CHEQUE WHERE CANCELLED = 'F' AND AMOUNT = 10").toString();
        read.commit();
    }
    p.fileNumber = kFile1;
    p.ctype = "Cheque";
    p.clear = p.clearedAtBank = p.cancel = p.cancelled = "F";
    // 1000 cents is the $10 of the setup cheques.
    p.amount = Money::cents(1000);
    return trust::postCancellation(tx, Session{tx.connectionPtr(), "Administrator", {}}, p, kAt, "Lost");
}

Decision postFeeRun(db::Transaction& tx, int)
{
    FeeRunPosting p;
    p.feeRunName = "Keeping fee";
    p.feeName = "Keeping";
    p.narration = "Account keeping fee";
    p.feeOffset = "H1";
    p.fee = {Money::cents(100), false, {0, 0, 0}, {"", "", ""}};
    p.dateStamp = kAt.date();
    p.user = "Administrator";
    {
        db::Transaction read(tx.connectionPtr(), db::TxKind::ReadCommitted);
        // The run's figures are computed in a separate read transaction before PostFeeRun posts
        // them in tx.
        p.run = ComputeFeeRun(read, p.fee, {}, p.dateStamp);
        read.commit();
    }
    return PostFeeRun(tx, p);
}

// n % 9 keeps the month between March and November; in the main test the interest kind is reached
// at n = 15, giving September, then October and, when reposted, November.
Decision postInterestRun(db::Transaction& tx, int n)
{
    // A month of its own each time: March onward.
    const QDate start(2024, 3 + n % 9, 1);
    InterestRunPosting p;
    p.paymentName = "Run";
    p.interestName = "Monthly";
    p.narration = "Interest";
    p.holdingOffset = "H1";
    p.holdingBalance = "H2";
    p.terms = {start, start.addMonths(1).addDays(-1), 5, Money::cents(10000), Money::cents(5000)};
    // The terms run from the first to the last day of that month and the run is stamped the second
    // day of the next month, e.g. May 1 to May 31 stamped June 2.
    p.dateStamp = start.addMonths(1).addDays(1);
    p.user = "Administrator";
    {
        db::Transaction read(tx.connectionPtr(), db::TxKind::ReadCommitted);
        p.run = ComputeInterestRun(read, p.terms, {});
        read.commit();
    }
    return PostInterestRun(tx, p);
}

// Each count query looks only at rows its own kind writes, so other kinds' postings do not move
// it.
const Kind kKinds[] = {
    {"receipt \\d+", postReceipt, "SELECT COUNT(*) FROM RECEIPT WHERE AMOUNT = 66.66"},
    {"payment 0006\\d\\d", postPayment, "SELECT COUNT(*) FROM CHEQUE WHERE AMOUNT = 12.5"},
    {"journal \\d+", postJournal, "SELECT COUNT(DISTINCT REF) FROM LEDGER WHERE LTYPE = 'MJ'"},
    {"the cancellation of payment 00050\\d", postCancellation, "SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'CX'"},
    {"fee run \\d+", postFeeRun, "SELECT COUNT(*) FROM FEERUN"},
    {"interest run \\d+", postInterestRun, "SELECT COUNT(*) FROM INTERESTPAYMENTS"},
};

} // namespace

TEST_F(LostCommit, IsToldOnceConnectedAgainAndThenPostedOnce)
{
    int n = 0;
    for (const Kind& kind : kKinds) {
        for (const TcpRelay::Cut cut : {TcpRelay::Cut::AnswerLost, TcpRelay::Cut::RequestLost}) {
            SCOPED_TRACE(std::string(kind.name) + (cut == TcpRelay::Cut::AnswerLost ? " answer lost" : " request lost"));
            const int before = one(kind.count).toInt();
            const int cuts = relay->cuts();
            QString name;
            {
                db::ConnectionPtr conn = throughRelay();
                db::Transaction tx(conn, db::TxKind::Snapshot);
                // The hook runs just before a tracked commit and arms the relay for the next
                // request, which is that commit: AnswerLost lets the server take it and drops the
                // reply, RequestLost drops the request.
                db::setBeforeTrackedCommit([&] { relay->cutAtNextRequest(cut); });
                const Decision d = kind.post(tx, n++);
                db::setBeforeTrackedCommit({});
                // Exactly one cut shows the commit went through the hook.
                ASSERT_EQ(relay->cuts(), cuts + 1) << d.text.toStdString();
                // Neither "posted" nor "failed": not known yet.
                EXPECT_EQ(d.kind, Decision::Kind::Refused) << d.text.toStdString();
                // The posting's name is taken from the text and must match the kind's whole
                // pattern, and the text must equal unknownOutcomeText for that name.
                name = QRegularExpression("whether (.+) was posted").match(d.text).captured(1);
                EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1$").arg(kind.name)).match(name).hasMatch())
                    << d.text.toStdString();
                EXPECT_EQ(d.text, unknownOutcomeText(name)) << d.text.toStdString();
                EXPECT_FALSE(d.text.contains("failed")) << d.text.toStdString();
            }
            // Checked on the direct connection: the count rose by one only when the server
            // received the commit.
            const bool wentIn = cut == TcpRelay::Cut::AnswerLost;
            EXPECT_EQ(one(kind.count).toInt(), before + (wentIn ? 1 : 0));

            // Connected again: told which it was.
            db::ConnectionPtr again = throughRelay();
            const db::LostCommit expected = lostPostingTold(name);
            // A fresh connection through the relay settles what was lost, giving one message, the
            // went-in or the did-not text for this name, and leaves nothing pending.
            const QStringList told = db::settleLostCommits(again);
            EXPECT_EQ(told, QStringList{wentIn ? expected.wentIn : expected.didNot})
                << told.join('|').toStdString();
            EXPECT_TRUE(db::lostCommits().empty());
            // The user does as told: enters it again only when it was not posted.
            if (!told.isEmpty() && told.first().contains("was not posted")) {
                // Reposting takes n++ so payments and interest runs get a new cheque number or
                // month.
                db::Transaction tx(again, db::TxKind::Snapshot);
                EXPECT_TRUE(kind.post(tx, n++).isDone());
            }
            // Either way the kind ends with exactly one more posting than before.
            EXPECT_EQ(one(kind.count).toInt(), before + 1);
            // No number taken twice or skipped.
            EXPECT_EQ(one("SELECT MAX(SEQNO) FROM LEDGER").toInt(), one("SELECT LASTTRUSTSEQNO FROM CONTROL").toInt());
            EXPECT_EQ(one("SELECT COUNT(*) FROM LEDGER").toInt(), one("SELECT LASTTRUSTSEQNO FROM CONTROL").toInt());
        }
    }
}

// A fee run's reversal cut at its commit: before the server has it the run
// stands and can be reversed again; after, it is reversed, once.
TEST_F(LostCommit, AReversalIsToldOnceConnectedAgain)
{
    {
        // The run to reverse is posted on the direct connection, so the cut falls only on the
        // reversal.
        db::Transaction tx(office->conn(), db::TxKind::Snapshot);
        ASSERT_TRUE(postFeeRun(tx, 0).isDone());
    }
    const int runNo = one("SELECT MAX(FEEPOSTNO) FROM FEERUN").toInt();
    const QString journal = one("SELECT FEEREFNO FROM FEERUN").toString().trimmed();
    const QString name = "the reversal of run journal " + journal;
    const QString runRows = "SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'AJ'";
    const int rows = one(runRows).toInt();
    ASSERT_GT(rows, 0);
    // RequestLost comes first: the run still stands after it, so the AnswerLost case can reverse
    // it; in the other order nothing would be left to reverse.
    const struct {
        TcpRelay::Cut cut;
        QString told;
        int rowsAfter;
    } cases[] = {
        {TcpRelay::Cut::RequestLost,
         "The reversal of run journal " + journal +
             " was not made: the connection was lost before it was saved, and nothing of it was written.",
         rows},
        {TcpRelay::Cut::AnswerLost, "The reversal of run journal " + journal + " was made before the connection was lost.",
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        {
            db::ConnectionPtr conn = throughRelay();
            db::Transaction tx(conn, db::TxKind::Snapshot);
            db::setBeforeTrackedCommit([&] { relay->cutAtNextRequest(c.cut); });
            const Decision d = ReverseFeeRun(tx, runNo);
            db::setBeforeTrackedCommit({});
            EXPECT_EQ(d.kind, Decision::Kind::Refused) << d.text.toStdString();
            // Reversals are named with made where postings use posted.
            EXPECT_TRUE(d.text.contains("it is not known yet whether " + name + " was made")) << d.text.toStdString();
        }
        // Settled on a new relay connection; the run's AJ rows are all there after the lost
        // request and all gone after the lost answer.
        EXPECT_EQ(db::settleLostCommits(throughRelay()), QStringList{c.told});
        EXPECT_EQ(one(runRows).toInt(), c.rowsAfter);
    }
    db::Transaction tx(throughRelay(), db::TxKind::Snapshot);
    // Reversing once more is refused, so the answer-lost reversal took effect once.
    EXPECT_EQ(ReverseFeeRun(tx, runNo), Decision::refused("This Fee has alreday been reversed!"));
}

// The deletion of a payment never posted (a "PCheque"), cut at its commit.
TEST_F(LostCommit, AnUnpostedChequesDeletionIsToldOnceConnectedAgain)
{
    // Two unposted cheques, one for each cut, since the answer-lost case deletes its own.
    for (const char* ref : {"P1", "P2"})
        sql("INSERT INTO CHEQUE (REF, FILENUMBER, CTYPE, AMOUNT) VALUES (?, ?, 'PCheque', 5)", {ref, kFile1});
    const struct {
        TcpRelay::Cut cut;
        const char* ref;
        bool gone;
    } cases[] = {{TcpRelay::Cut::RequestLost, "P1", false}, {TcpRelay::Cut::AnswerLost, "P2", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ref);
        const QString name = QStringLiteral("the cancellation of cheque ") + c.ref;
        {
            db::ConnectionPtr conn = throughRelay();
            db::Transaction tx(conn, db::TxKind::ReadCommitted);
            PaymentToCancel p;
            p.ref = c.ref;
            p.fileNumber = kFile1;
            p.ctype = "PCheque";
            db::setBeforeTrackedCommit([&] { relay->cutAtNextRequest(c.cut); });
            // The caller gets the not-known-yet text for made, not a failure.
            EXPECT_EQ(deleteUnpostedCheque(tx, p), Decision::refused(db::notKnownYetText(name, "made")));
            db::setBeforeTrackedCommit({});
        }
        const db::LostCommit told = db::lostCommitTold(name, "made");
        EXPECT_EQ(db::settleLostCommits(throughRelay()), QStringList{c.gone ? told.wentIn : told.didNot});
        EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM CHEQUE WHERE REF = '%1'").arg(c.ref)).toInt(), c.gone ? 0 : 1);
    }
}

// A move between the office (through the relay) and an archive database,
// cut at the office side's commit once both sides are prepared: the commit
// says its outcome is unknown (never "not moved"), and the recovery the
// next archive command runs settles both sides alike.
TEST_F(LostCommit, AMoveBetweenTwoDatabasesIsSettledByTheRecovery)
{
    db::ConnectParams archiveParams;
    // The archive database is made in the office's temporary directory and detached, then attached
    // again in each case.
    archiveParams.database = office->dir() + "/archive.fdb";
    db::createArchiveDatabase(archiveParams)->detach();
    sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H001', 'Rent')");
    const struct {
        TcpRelay::Cut cut;
        int officeRows, archiveRows;
    } cases[] = {{TcpRelay::Cut::RequestLost, 1, 0}, {TcpRelay::Cut::AnswerLost, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.officeRows);
        {
            db::ConnectionPtr live = throughRelay();
            db::ConnectionPtr archive = db::Connection::attach(archiveParams);
            // The cut is armed on the relay, which carries only the live connection, so it falls
            // on the office side; the archive connection is attached directly.
            db::setTwoPhaseStepHook([&](const char* step) {
                if (std::string(step) == "prepared-second")
                    relay->cutAtNextRequest(c.cut);
            });
            db::TwoPhaseTransaction tx(live, archive);
            db::exec(tx.second(), "INSERT INTO TFILE (FILENUMBER, MAINVLASTNAME) VALUES ('H001', 'Rent')");
            db::exec(tx.first(), "DELETE FROM HLDACC WHERE ACCOUNTNUMBER = 'H001'");
            // Both cuts end in CommitOutcomeUnknown rather than an ordinary failure.
            EXPECT_THROW(tx.commit(), db::CommitOutcomeUnknown);
            db::setTwoPhaseStepHook(nullptr);
            archive->detach();
        }
        // Recovery runs over a new direct office connection and the archive; after it no limbo
        // transaction remains, and the row is in the office alone after the lost request or in the
        // archive alone after the lost answer.
        const db::ConnectionPtr live = office->attachAnother();
        const db::ConnectionPtr archive = db::Connection::attach(archiveParams);
        db::recoverPairLimbo(live, archive);
        EXPECT_TRUE(db::limboTransactionIds(live).isEmpty());
        EXPECT_EQ(one("SELECT COUNT(*) FROM HLDACC WHERE ACCOUNTNUMBER = 'H001'").toInt(), c.officeRows);
        db::Transaction t(archive, db::TxKind::Snapshot);
        EXPECT_EQ(db::queryValue(t, "SELECT COUNT(*) FROM TFILE").toInt(), c.archiveRows);
        t.commit();
        archive->detach();
        live->detach();
    }
}

// The deletion of a file, cut at its commit.
TEST_F(LostCommit, AFilesDeletionIsToldOnceConnectedAgain)
{
    // Padded the same way as kFile1, e.g. 90 becomes eight spaces then 90.
    const QString file90 = QStringLiteral("%1").arg(90, 10), file91 = QStringLiteral("%1").arg(91, 10);
    for (const QString& f : {file90, file91})
        sql("INSERT INTO TFILE (FILENUMBER, STATUS) VALUES (?, 'Open')", {f});
    const struct {
        TcpRelay::Cut cut;
        QString file;
        bool gone;
    } cases[] = {{TcpRelay::Cut::RequestLost, file90, false}, {TcpRelay::Cut::AnswerLost, file91, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // The name shows the number trimmed, as in the deletion of File No: 90.
        const QString name = "the deletion of File No: " + c.file.trimmed();
        {
            db::ConnectionPtr conn = throughRelay();
            db::Transaction tx(conn, db::TxKind::ReadCommitted);
            db::setBeforeTrackedCommit([&] { relay->cutAtNextRequest(c.cut); });
            EXPECT_EQ(deleteFile(tx, c.file, true), Decision::refused(db::notKnownYetText(name, "made")));
            db::setBeforeTrackedCommit({});
        }
        const db::LostCommit told = db::lostCommitTold(name, "made");
        // After the lost answer the file is gone and the went-in text is told; after the lost
        // request it stays and the did-not text is told.
        EXPECT_EQ(db::settleLostCommits(throughRelay()), QStringList{c.gone ? told.wentIn : told.didNot});
        EXPECT_EQ(one(QStringLiteral("SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = '%1'").arg(c.file)).toInt(),
                  c.gone ? 0 : 1);
    }
}
