// Cancelling a payment on a real database: the refusals, the "CX" credit and
// the new reference, the payment checked again under the lock, and nothing
// written whenever it fails.
#include "engine/bank_reconciliation.h"
#include "engine/payment_cancellation.h"
#include "platform/db/control_lock.h"
#include "support/sample_postings.h"
#include "support/temp_database.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

// Lets googletest print a QString in quotes when an expectation on one fails.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
namespace qm {
// Prints a Decision as its kind number and its text, so a failed EXPECT_EQ on two Decisions shows
// both sides; being in namespace qm, argument-dependent lookup finds it.
inline void PrintTo(const Decision& d, std::ostream* os) { *os << int(d.kind) << ':' << d.text.toStdString(); }
} // namespace qm

using namespace qm;
using namespace qm::trust;

namespace {

// The file number as CHEQUE and LEDGER store it, blanks first to make ten characters; the final
// question below shows it as [123].
const QString kFile = QStringLiteral("       123");
// The day of every payment in most tests, posted at kAt, 10:00 on that day.
const QDate kDay(2024, 7, 10);
const QDateTime kAt(kDay, QTime(10, 0));
// The fixed clock's time, a day after the payment; a cancellation records it as the moment it was
// entered, apart from the date typed for its credit.
const QDateTime kNow(kDay.addDays(1), QTime(8, 30, 5));
// The two texts postCancellation answers with, compared whole.
const QString kFailed = QStringLiteral("WARNING! This Payment failed to CANCEL, no files have been updated!");
const QString kCancelled = QStringLiteral("This Payment has been cancelled successfully!");

// Each test gets a fresh temporary database, with one transaction for setup and checks and another
// handed to the postings and cancellations under test.
struct PaymentCancellationTest : ::testing::Test {
    test::TempDatabase db;
    // Read-committed and committed before each query, so it sees what the posting transaction and
    // other connections committed meanwhile.
    db::Transaction read{db.conn(), db::TxKind::ReadCommitted};
    db::Transaction posting{db.conn(), db::TxKind::Snapshot};
    FixedClock clock{kNow};
    // The session's user is "Clerk", expected later in CANCELLEDBYUSER and LUSER; its clock is the
    // fixed one, so the cancellation moment is always kNow.
    Session session{db.conn(), QStringLiteral("Clerk"), {}, &clock};

    // Commits at once, so the change is visible to the posting transaction before the code under
    // test runs.
    void sql(const QString& text, const QVariantList& params = {})
    {
        db::exec(read, text, params);
        read.commit();
    }
    QList<QVariantList> rows(const QString& text, const QVariantList& params = {})
    {
        // Ends the previous read before the query, so rows committed since are seen.
        read.commit();
        return db::queryRows(read, text, params);
    }
    // First column of the first row; QList::value gives an invalid QVariant when the query returns
    // nothing.
    QVariant value(const QString& text, const QVariantList& params = {}) { return rows(text, params).value(0).value(0); }
    // Reads the columns PaymentToCancel::fromRow is given, as a map keyed by column name.
    QVariantMap cheque(const QString& ref)
    {
        read.commit();
        const auto r = db::queryRows(read, "SELECT REF, FILENUMBER, VORP, CTYPE, CLEAR, CLEAREDATBANK, CANCEL, "
                                           "CANCELLED, AMOUNT FROM CHEQUE WHERE REF = ?",
                                     {ref});
        QVariantMap m;
        const QStringList names{"REF", "FILENUMBER", "VORP", "CTYPE", "CLEAR", "CLEAREDATBANK", "CANCEL", "CANCELLED",
                                "AMOUNT"};
        // With no row the map stays empty; the Refusals test shows an empty row is refused for
        // having no file number.
        for (int i = 0; i < names.size() && !r.isEmpty(); ++i)
            m.insert(names[i], r[0][i]);
        return m;
    }
    // A payment posted through the payment body, then ticked for cancellation.
    PaymentToCancel pay(const QString& ref, double amount, const QString& type = "EFT")
    {
        // Posts through the ordinary payment body inside its own posting transaction; failing to
        // post fails the test and prints the posting's failure text.
        PaymentPosting p = test::samplePayment(kFile, kAt, amount, type, ref);
        PostingTransaction t(posting, {});
        EXPECT_EQ(t.run([&](PostingContext& c) { p.write(c); }), PostingOutcome::Posted) << t.failure().toStdString();
        // The tick is set after posting, then the row is read back, so the PaymentToCancel carries
        // CANCEL as ticked.
        setCancelTick(db.conn(), ref, true);
        return PaymentToCancel::fromRow(cheque(ref));
    }
    // A snapshot of the four tables a cancellation writes to, compared before and after to show a
    // failed or refused cancellation changed nothing.
    QList<QList<QVariantList>> everything()
    {
        return {rows("SELECT * FROM CHEQUE ORDER BY REF"), rows("SELECT * FROM LEDGER ORDER BY SEQNO"),
                rows("SELECT * FROM TXREF ORDER BY TRUSTSEQ"), rows("SELECT * FROM CONTROL")};
    }
    // The file's balance as seen by the read transaction.
    Money balance() { return FileBalanceMoney(read, kFile); }
};

} // namespace

TEST_F(PaymentCancellationTest, Refusals)
{
    // A receipt of 1000 three days before, so the file has funds for the payments posted below.
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) VALUES (1, ?, ?, 1000, 'MR')",
        {kFile, QDateTime(kDay.addDays(-3), QTime(9, 0))});
    // Brings CONTROL's last trust sequence number up to the ledger row inserted by hand above.
    sql("UPDATE CONTROL SET LASTTRUSTSEQNO = 1");
    struct Case {
        const char* name;
        QString ref;
        // untick is expected true when the refusal also asks for the row's Cancel tick to be
        // cleared; only the bank-cleared case does.
        QString set; // an UPDATE of the row before it is read
        QString refusal;
        bool untick = false;
    };
    // An empty refusal means the payment may be cancelled; a C elsewhere in a reference and a NULL
    // CANCEL both pass, while a digit-then-C reference such as 1CEFT3 is refused, the shape
    // postCancellation renames to.
    const Case cases[] = {
        {"cleared at the bank loses its tick", "EFT1", "CLEAREDATBANK = 'T'",
         "This cheque [EFT1] has been cleared at bank, it can no longer be cancelled", true},
        {"without a file", "EFT2", "FILENUMBER = '   '",
         "This payment cannot be cancelled because it has no corresponding File Number"},
        {"a reference a cancellation wrote", "1CEFT3", {},
         "This is a previous cancellation reference and cannot be cancelled"},
        {"a payment marked cancelled", "EFT4", "CANCELLED = 'T'",
         "This is a previous cancellation reference and cannot be cancelled"},
        {"not ticked", "EFT5", "CANCEL = 'F'",
         "Please tick the box in the Cancel column to confirm cancellation request"},
        {"a C in a payment's own reference is no cancellation", "CSH12", {}, {}},
        {"nor at its end", "CHQ5", {}, {}},
        {"ticked but never answered", "EFT6", "CANCEL = NULL", {}},
        {"a new reference longer than the column", "EFT1234567", {},
         "This Payment cannot be cancelled, its cancelled reference [1CEFT1234567] would be longer than 10 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case posts its own reference, so the rows of earlier cases stay without clashing.
        pay(c.ref, 10);
        if (!c.set.isEmpty())
            sql("UPDATE CHEQUE SET " + c.set + " WHERE REF = ?", {c.ref});
        // Read again after the UPDATE, so the refusal is judged on the changed row.
        const CancellationRefusal r = cancellationRefusal(read, PaymentToCancel::fromRow(cheque(c.ref)));
        EXPECT_EQ(r.text, c.refusal);
        EXPECT_EQ(r.untick, c.untick);
    }
    // A row with no fields at all is refused as having no file number.
    EXPECT_EQ(cancellationRefusal(read, PaymentToCancel::fromRow({})).text,
              "This payment cannot be cancelled because it has no corresponding File Number");
}

TEST_F(PaymentCancellationTest, ACreditBackAndANewReferenceEachTimeAReferenceIsReused)
{
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) VALUES (1, ?, ?, 1000, 'MR')",
        {kFile, QDateTime(kDay.addDays(-3), QTime(9, 0))});
    sql("UPDATE CONTROL SET LASTTRUSTSEQNO = 1");
    // The same reference cancelled twice: the first cancellation renames the cheque to 1CEFT17,
    // which frees EFT17 to be paid again, and the second is numbered 2CEFT17.
    for (const QString& expected : {QStringLiteral("1CEFT17"), QStringLiteral("2CEFT17")}) {
        SCOPED_TRACE(expected.toStdString());
        const Money before = balance();
        PaymentToCancel p = pay("EFT17", 130.25);
        // The payment of 130.25 lowers the file's balance by exactly that.
        EXPECT_EQ(balance(), before - Money::fromDouble(130.25));
        EXPECT_EQ(cancellationQuestion(p), "Payment: [EFT17] has been selected for cancellation, these funds will be "
                                           "credited back to the Trust Account, continue?");
        // The final question shows the amount padded and the file number without its blanks.
        EXPECT_EQ(cancellationFinalQuestion(p), "        $130.25 will be credited to the ledger of File: [123] "
                                                "FINAL Confirmation");
        // Between the payment (kAt) and kNow: the credit is dated at this time, while the cheque
        // records kNow.
        const QDateTime at(kDay.addDays(1), QTime(7, 45, 12)); // back-dated by 45 minutes
        EXPECT_EQ(postCancellation(posting, session, p, at, "Cheque has been lost"), Decision::done(kCancelled));

        EXPECT_EQ(balance(), before); // the credit equals the payment's debit
        // DATETIMECANCELLED: the moment the cancellation was entered; the
        // typed date is the credit's.
        EXPECT_EQ(rows("SELECT REF, CANCELLED, DATETIMECANCELLED, CANCELLEDBYUSER, AMOUNT FROM CHEQUE WHERE REF = ?",
                       {expected}),
                  (QList<QVariantList>{{expected, "T", kNow, "Clerk", 130.25}}));
        // The newest CX credit joined to its cross-reference row; the expected row has a NULL
        // DB_AMOUNT, the payee "Cheque EFT17 Cancelled", the old reference in REF and CX before it
        // in LREF.
        const auto cx = rows("SELECT L.FILENUMBER, L.CR_AMOUNT, L.DB_AMOUNT, L.LDATETIME, L.DETAILS, L.PAYEE, L.REF, "
                             "L.LUSER, X.LREF FROM LEDGER L JOIN TXREF X ON X.TRUSTSEQ = L.SEQNO "
                             "WHERE L.LTYPE = 'CX' ORDER BY L.SEQNO DESC");
        ASSERT_FALSE(cx.isEmpty());
        EXPECT_EQ(cx[0], (QVariantList{kFile, 130.25, QVariant(), at, "Cheque has been lost", "Cheque EFT17 Cancelled",
                                       "EFT17", "Clerk", "CXEFT17"}));
        // The payment's own debit stays.
        EXPECT_EQ(value("SELECT COUNT(*) FROM LEDGER WHERE LTYPE = 'MC'").toInt(), expected.startsWith('1') ? 1 : 2);
        // The renamed row is itself refused as an earlier cancellation.
        EXPECT_EQ(cancellationRefusal(read, PaymentToCancel::fromRow(cheque(expected))).text,
                  "This is a previous cancellation reference and cannot be cancelled");
    }
}

// A cancellation dated before the payment would give the file a credit for
// money that had not gone out yet: refused before anything is written.
TEST_F(PaymentCancellationTest, NotDatedBeforeThePayment)
{
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) VALUES (1, ?, ?, 1000, 'MR')",
        {kFile, QDateTime(kDay.addDays(-3), QTime(9, 0))});
    sql("UPDATE CONTROL SET LASTTRUSTSEQNO = 1");
    // %1 is the cancellation's date in the same day/month/year format as the payment's.
    const QString refused = QStringLiteral(
        "A payment cannot be cancelled before it was made: payment [EFT17] was made on 10/07/2024 10:00:00 and the "
        "cancellation is dated %1. Please enter a date and time on or after the payment's.");
    struct Case {
        const char* name;
        QDateTime at;
        Decision decision;
    };
    // Equal to the payment's moment is accepted; a single second earlier is refused.
    const Case cases[] = {
        {"the day before", kAt.addDays(-1), Decision::refused(refused.arg("09/07/2024 10:00:00"))},
        {"a second before", kAt.addSecs(-1), Decision::refused(refused.arg("10/07/2024 09:59:59"))},
        {"the same moment", kAt, Decision::done(kCancelled)},
        {"the day after", kAt.addDays(1), Decision::done(kCancelled)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties CHEQUE so EFT17 can be paid again; ledger rows from earlier cases stay.
        sql("DELETE FROM CHEQUE");
        const PaymentToCancel p = pay("EFT17", 50);
        // The check on its own gives the same text as postCancellation's refusal, or none when the
        // date is accepted.
        EXPECT_EQ(cancellationDateRefusal(read, "EFT17", c.at).value_or(QString()),
                  c.decision.isDone() ? QString() : c.decision.text);
        // Ends the read used by the check, so the snapshot below starts fresh.
        read.commit();
        const auto before = everything();
        EXPECT_EQ(postCancellation(posting, session, p, c.at, "Lost"), c.decision);
        // A refusal leaves the four tables as they were; an accepted cancellation dates its CX
        // credit at the typed moment.
        if (!c.decision.isDone())
            EXPECT_EQ(everything(), before);
        else
            EXPECT_EQ(value("SELECT LDATETIME FROM LEDGER WHERE LTYPE = 'CX' ORDER BY SEQNO DESC").toDateTime(), c.at);
    }
}

TEST_F(PaymentCancellationTest, WritesNothingWhenThePaymentOrTheOfficeChangedMeanwhile)
{
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) VALUES (1, ?, ?, 1000, 'MR')",
        {kFile, QDateTime(kDay.addDays(-3), QTime(9, 0))});
    sql("UPDATE CONTROL SET LASTTRUSTSEQNO = 1");
    struct Case {
        const char* name;
        std::function<void()> meanwhile;
        Decision decision;
    };
    // A second connection stands for another workstation; its Snapshot transaction can hold the
    // CONTROL row.
    db::ConnectionPtr other = db.attachAnother();
    db::Transaction theirs{other, db::TxKind::Snapshot};
    // Each meanwhile step changes the data after p was read and before postCancellation, so only
    // the check made again under the lock can notice it.
    const Case cases[] = {
        {"cleared at the bank", [&] { sql("UPDATE CHEQUE SET CLEAREDATBANK = 'T'"); }, Decision::failed(kFailed)},
        {"cleared in the cash book", [&] { sql("UPDATE CHEQUE SET CLEAR = 'T'"); }, Decision::failed(kFailed)},
        {"cancelled elsewhere", [&] { sql("UPDATE CHEQUE SET CANCELLED = 'T'"); }, Decision::failed(kFailed)},
        {"renamed", [&] { sql("UPDATE CHEQUE SET REF = 'EFT99'"); }, Decision::failed(kFailed)},
        {"reconciled up to the cancellation's day",
         [&] { sql("UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(kDay, QTime(18, 0))}); },
         Decision::refused("Your trying to back post into a locked period!, Your system was last reconciled on: "
                           "10/07/2024 you may post to : 11/07/2024 onwards")},
        {"CONTROL held by another workstation", [&] { ASSERT_TRUE(db::editControlRow(theirs, 1, 0)); },
         Decision::failed(kFailed)},
        {"a failure at the cross-reference",
         [&] {
             // A trigger that raises on every TXREF insert makes the cancellation fail after its
             // earlier writes in the same transaction; the comparison of everything() shows those
             // were undone too.
             db::runScript(read, "CREATE EXCEPTION TXREF_BROKEN 'refused';\nSET TERM ^ ;\n"
                                 "CREATE TRIGGER TXREF_FAIL FOR TXREF BEFORE INSERT AS BEGIN EXCEPTION TXREF_BROKEN; "
                                 "END^\nSET TERM ; ^\n");
             read.commit();
         },
         Decision::failed(kFailed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sql("DELETE FROM CHEQUE");
        // Clears the statement date the reconciliation case set, so it does not carry into later
        // cases.
        sql("UPDATE CONTROL SET LASTSTATEMENTDATE = NULL");
        const PaymentToCancel p = pay("EFT17", 50);
        c.meanwhile();
        const auto before = everything();
        // 12:00 on the payment's day is after its 10:00, so the date check alone would accept it.
        EXPECT_EQ(postCancellation(posting, session, p, QDateTime(kDay, QTime(12, 0)), "Lost"), c.decision);
        EXPECT_EQ(everything(), before);
        // Ends the other workstation's transaction, releasing any CONTROL row it took before the
        // next case.
        theirs.rollbackQuietly();
    }
}

TEST_F(PaymentCancellationTest, AnUnpostedChequeIsDeletedWithoutALedgerRow)
{
    // Written straight into CHEQUE with no ledger row, so the cheque was never posted.
    sql("INSERT INTO CHEQUE (REF, FILENUMBER, CTYPE, AMOUNT, CANCEL, CLEAREDATBANK) "
        "VALUES ('000311', ?, 'PCheque', 25, 'T', 'F')",
        {kFile});
    const PaymentToCancel p = PaymentToCancel::fromRow(cheque("000311"));
    ASSERT_TRUE(p.isUnposted());
    EXPECT_EQ(cancellationRefusal(read, p).text, QString());
    EXPECT_EQ(unpostedChequeQuestion(p),
              "This cheque [000311] has not been posted, release cheque number? FINAL Confirmation");
    // A deletion, not a cancellation: the row goes and no credit is written.
    EXPECT_EQ(deleteUnpostedCheque(posting, p).kind, Decision::Kind::Done);
    EXPECT_EQ(value("SELECT COUNT(*) FROM CHEQUE").toInt(), 0);
    EXPECT_EQ(value("SELECT COUNT(*) FROM LEDGER").toInt(), 0);
    // Gone already: the deletion fails and says so.
    EXPECT_EQ(deleteUnpostedCheque(posting, p),
              Decision::failed("WARNING! This cheque failed to CANCEL, no files have been updated!"));
}

// EFT "E1" of 200.00 on 10 January is cancelled on 28 January; its
// reference is then reused for a payment of 300.00 dated 12 January,
// cancelled on 14 January. Each cancellation is tied to its own credit, so
// a statement of 20 January still has the first payment out with the bank.
// Cancellations written before the ties are read by their reference: the
// earliest credit of it that no tie claims.
TEST_F(PaymentCancellationTest, AReusedReferenceKeepsEachCancellationsOwnMoment)
{
    // A moment on a day of January 2024, at 10:00 unless another hour is given.
    const auto jan = [](int d, int h = 10) { return QDateTime(QDate(2024, 1, d), QTime(h, 0)); };
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) VALUES (1, ?, ?, 1000, 'MR')",
        {kFile, jan(5)});
    sql("UPDATE CONTROL SET LASTTRUSTSEQNO = 1");
    const auto payAt = [&](const QString& ref, double amount, const QDateTime& at) {
        PaymentPosting p = test::samplePayment(kFile, at, amount, "EFT", ref);
        PostingTransaction t(posting, {});
        EXPECT_EQ(t.run([&](PostingContext& c) { p.write(c); }), PostingOutcome::Posted) << t.failure().toStdString();
        setCancelTick(db.conn(), ref, true);
        return PaymentToCancel::fromRow(cheque(ref));
    };
    // The first E1 is cancelled after the second E1 was paid and cancelled, so the order of
    // credits differs from the order of payments.
    EXPECT_EQ(postCancellation(posting, session, payAt("E1", 200, jan(10)), jan(28), "Lost"),
              Decision::done(kCancelled));
    EXPECT_EQ(postCancellation(posting, session, payAt("E1", 300, jan(12)), jan(14), "Lost"),
              Decision::done(kCancelled));
    payAt("E2", 70, jan(11));
    // Both E1 cheques are renamed 1CE1 and 2CE1 in order; E2 is left uncancelled.
    ASSERT_EQ(rows("SELECT REF FROM CHEQUE ORDER BY REF"), (QList<QVariantList>{{"1CE1"}, {"2CE1"}, {"E2"}}));

    const struct {
        const char* name;
        // Removing a tie makes that cancellation's moment fall back to the earliest CX credit of
        // its reference not claimed by a tie; with both ties gone both read 14 January, the second
        // cancellation's credit.
        QString untie; // a WHERE on CANCELLATIONLINK of the ties taken away
        QDateTime first, second;
    } cases[] = {
        {"both tied", {}, jan(28), jan(14)},
        {"the first written before the ties", "REF = '1CE1'", jan(28), jan(14)},
        {"both written before the ties: the reference's earliest credit", "1 = 1", jan(14), jan(14)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case deletes ties in its own transaction and rolls it back below, so every case
        // starts with both ties.
        db::Transaction edit(db.conn(), db::TxKind::Snapshot);
        if (!c.untie.isEmpty())
            db::exec(edit, "DELETE FROM CANCELLATIONLINK WHERE " + c.untie);
        // chequeCancelledAtSql gives an SQL expression for a cheque's cancellation moment, written
        // against the alias it is passed.
        EXPECT_EQ(db::queryRows(edit, "SELECT REF, " + chequeCancelledAtSql("C") +
                                          " FROM CHEQUE C WHERE C.CANCELLED = 'T' ORDER BY REF"),
                  (QList<QVariantList>{{"1CE1", c.first}, {"2CE1", c.second}}));
        // Reconciled only with both ties present, where each cancellation keeps its own date.
        if (c.untie.isEmpty()) {
            // The statement of 20 January: the first payment and E2 are still out.
            ReconciliationInput in;
            in.statementDate = QDate(2024, 1, 20);
            const Reconciliation r = Reconcile(edit, in);
            // 270 is the first E1's 200, cancelled only on 28 January, plus E2's 70; the second
            // E1, paid and cancelled before the 20th, is in neither.
            EXPECT_EQ(r.figures.unpresentedCheques, Money::fromDouble(270));
            // 1000 less 200, 300 and 70, plus the 300 credit of 14 January; the credit of 28
            // January falls after the statement.
            EXPECT_EQ(r.figures.ledgerBalance, Money::fromDouble(730));
        }
        edit.rollback();
    }
}

// A database made or restored from before the ties has no table for them:
// its first cancellation makes it and ties itself.
TEST_F(PaymentCancellationTest, ADatabaseFromBeforeTheTiesGetsTheirTableAtItsFirstCancellation)
{
    {
        // The table is dropped and committed first, so the cancellation meets a database without
        // it.
        db::Transaction ddl(db.conn(), db::TxKind::Snapshot);
        db::exec(ddl, "DROP TABLE CANCELLATIONLINK");
        ddl.commit();
    }
    sql("INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE) VALUES (1, ?, ?, 1000, 'MR')",
        {kFile, QDateTime(kDay.addDays(-3), QTime(9, 0))});
    sql("UPDATE CONTROL SET LASTTRUSTSEQNO = 1");
    const PaymentToCancel p = pay("EFT9", 50);
    EXPECT_EQ(postCancellation(posting, session, p, kNow, "Lost"), Decision::done(kCancelled));
    // Exactly one tie: the CX credit, whose REF is the old reference, joined to the renamed cheque
    // 1CEFT9.
    EXPECT_EQ(rows("SELECT L.LTYPE, L.REF, K.REF FROM CANCELLATIONLINK K JOIN LEDGER L ON L.SEQNO = K.SEQNO"),
              (QList<QVariantList>{{"CX", "EFT9", "1CEFT9"}}));
}
