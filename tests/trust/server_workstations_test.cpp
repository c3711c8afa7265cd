// Two workstations of an office on one Firebird server over TCP/IP: each has
// its own attachment to the server, they post receipts and payments through
// the posting transaction in turn and against each other's CONTROL lock, and
// every number stays gapless. Runs on the private server of the test run.
#include "platform/db/control_lock.h"
#include "support/sample_postings.h"
#include "support/temp_database.h"
#include "support/test_servers.h"
#include "engine/payment_posting.h"
#include "engine/posting_transaction.h"
#include "engine/receipt_posting.h"

#include <gtest/gtest.h>

#include <memory>

using namespace qm;
using namespace qm::trust;

namespace {

const QString kFile = QStringLiteral("       123");
const QDateTime kAt(QDate(2024, 7, 1), QTime(10, 0, 0));

ReceiptPosting receipt(double amount) { return test::sampleReceipt(kFile, kAt, amount); }

PaymentPosting cheque(double amount, int number)
{
    return test::samplePayment(kFile, kAt, amount, "Cheque", QString::number(number));
}

// One workstation: its own attachment to the server and its posting transaction.
struct Workstation {
    db::ConnectionPtr conn;
    std::unique_ptr<db::Transaction> tx;

    explicit Workstation(db::ConnectionPtr c)
        : conn(std::move(c)), tx(std::make_unique<db::Transaction>(conn, db::TxKind::Snapshot))
    {
    }

    // Posts through the shared sequence; `onWait` runs at each wait for the lock.
    template <typename Posting>
    PostingOutcome post(Posting& p, const std::function<void(int)>& onWait = {})
    {
        PostingTransaction t(*tx, Posting::texts());
        int waits = 0;
        t.lockAttempts(3, 1).waitWith([&](int) {
            ++waits;
            if (onWait)
                onWait(waits);
        });
        const PostingOutcome o = t.run([&](PostingContext& c) { p.write(c); });
        decision = t.decision();
        return o;
    }
    Decision decision; // of the last posting, for the window to show
};

class ServerWorkstations : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        const auto server = test::firebirdServer(&why);
        if (!server)
            GTEST_SKIP() << why.toStdString();
        db = std::make_unique<test::TempDatabase>(server->server, server->credentials.user,
                                                   server->credentials.password);
        front = std::make_unique<Workstation>(db->conn());
        back = std::make_unique<Workstation>(db->attachAnother());
    }

    QList<QVariantList> rows(const QString& sql)
    {
        db::Transaction read(db->conn(), db::TxKind::ReadCommitted);
        const auto r = db::queryRows(read, sql);
        read.commit();
        return r;
    }

    std::unique_ptr<test::TempDatabase> db;
    std::unique_ptr<Workstation> front, back;
};

QList<QVariantList> oneTo(int n)
{
    QList<QVariantList> v;
    for (int i = 1; i <= n; ++i)
        v.push_back({i});
    return v;
}

} // namespace

TEST_F(ServerWorkstations, PostAgainstEachOthersControlLockWithGaplessNumbers)
{
    // Two clients of the server, not two handles of one engine.
    const auto attachments = rows("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS "
                                  "WHERE MON$REMOTE_PROTOCOL IS NOT NULL AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    ASSERT_GE(attachments.size(), 1);
    EXPECT_TRUE(attachments[0].value(0).toString().startsWith("TCP")) << attachments[0].value(0).toString().toStdString();
    EXPECT_TRUE(rows("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION")
                    .value(0)
                    .value(0)
                    .toString()
                    .startsWith("TCP"));

    ReceiptPosting opening = receipt(1000);
    ASSERT_EQ(front->post(opening), PostingOutcome::Posted);

    // The back office holds CONTROL through all three attempts: the front gives up, nothing written.
    db::Transaction holder(back->conn, db::TxKind::Snapshot);
    ASSERT_TRUE(db::editControlRow(holder, 1, 0));
    ReceiptPosting refused = receipt(5);
    EXPECT_EQ(front->post(refused), PostingOutcome::LockUnavailable);
    EXPECT_EQ(front->decision, Decision::refused(ReceiptPosting::texts().lockFailed));

    // The back office lets go and posts a cheque of its own while the front
    // waits; the front's next attempt is a fresh transaction and follows it.
    ReceiptPosting waited = receipt(20);
    PaymentPosting theirs = cheque(30, 1);
    const auto outcome = front->post(waited, [&](int wait) {
        if (wait == 1) {
            holder.rollback();
            EXPECT_EQ(back->post(theirs), PostingOutcome::Posted);
        }
    });
    ASSERT_EQ(outcome, PostingOutcome::Posted);
    EXPECT_EQ(theirs.seqNo, 2);
    EXPECT_EQ(waited.seqNo, 3);
    EXPECT_EQ(waited.receiptNo, "2");

    // Then turn about, each on its own attachment.
    int receipts = 2, payments = 1;
    for (int i = 0; i < 6; ++i) {
        Workstation& w = i % 2 ? *back : *front;
        if (i % 3 == 2) {
            PaymentPosting p = cheque(10 + i, payments + 1);
            ASSERT_EQ(w.post(p), PostingOutcome::Posted) << i;
            ++payments;
        } else {
            ReceiptPosting r = receipt(10 + i);
            ASSERT_EQ(w.post(r), PostingOutcome::Posted) << i;
            ++receipts;
        }
    }

    const int postings = receipts + payments;
    EXPECT_EQ(rows("SELECT SEQNO FROM LEDGER ORDER BY SEQNO"), oneTo(postings));
    EXPECT_EQ(rows("SELECT TRUSTSEQ FROM TXREF ORDER BY TRUSTSEQ"), oneTo(postings));
    EXPECT_EQ(rows("SELECT CAST(RECEIPTNO AS INTEGER) FROM RECEIPT ORDER BY 1"), oneTo(receipts));
    EXPECT_EQ(rows("SELECT CAST(REF AS INTEGER) FROM CHEQUE ORDER BY 1"), oneTo(payments));
    EXPECT_EQ(rows("SELECT LASTTRUSTSEQNO, LASTRECEIPTNO, LASTCHEQUENUMBER FROM CONTROL"),
              (QList<QVariantList>{{postings, receipts, payments}}));
}
