// The reconciliation figures and tests from cheques, receipts and ledger rows
// in a real database: the end of the statement date, cancelled, printed-only
// and external cheques, rows cleared at the bank and NULL flags; and
// accepting a reconciliation under the CONTROL lock.
#include "engine/bank_reconciliation.h"
#include "engine/payment_cancellation.h"
#include "engine/reconciliation_acceptance.h"
#include "engine/reconciliation_lists.h"
#include "platform/db/dataset.h"
#include "platform/db/control_lock.h"
#include "support/money_printer.h"
#include "support/sample_postings.h"
#include "support/temp_database.h"
#include "support/test_clock.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

QDateTime at(int y, int m, int d, int hh = 12, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

Money dollars(double d) { return Money::fromDouble(d); }

const QVariant T = QStringLiteral("T");
const QVariant F = QStringLiteral("F");
const QVariant NUL;

class BankReconciliation : public ::testing::Test {
protected:
    test::TempDatabase db;
    db::Transaction tx{db.conn(), db::TxKind::ReadCommitted};

    void SetUp() override
    {
        // REF, DATETIME, AMOUNT, CTYPE, CLEAR, CLEAREDATBANK, CANCELLED, CEXTERNAL
        const QVariantList cheques[] = {
            {"C1", at(2026, 3, 10), 100.00, "Cheque", T, F, F, F},           // presented, drawn
            {"C2", at(2026, 3, 31, 23, 59, 59), 50.00, "Cheque", F, F, F, F}, // un-presented, drawn
            {"C3", at(2026, 4, 1, 0, 0, 0), 70.00, "Cheque", T, F, F, F},     // after the statement date
            {"C4", at(2026, 3, 15), 30.00, "Cheque", T, F, T, F},             // cancelled: drawn only
            {"C5", at(2026, 3, 16), 20.00, "PCheque", F, F, F, F},            // printed only: drawn only
            {"C6", at(2026, 3, 17), 10.00, "Cheque", F, F, F, T},             // external: drawn only
            {"C7", at(2026, 2, 10), 40.00, "Cheque", T, F, F, F},             // before the period, presented now
            {"C8", at(2026, 3, 5), 99.00, "Cheque", T, T, F, F},              // cleared at the bank before
            {"C9", at(2026, 3, 20), 5.00, "Cheque", NUL, NUL, NUL, NUL},      // NULL flags count as "F"
        };
        for (const auto& c : cheques)
            db::exec(tx, "INSERT INTO CHEQUE (REF, DATETIME, AMOUNT, CTYPE, CLEAR, CLEAREDATBANK, CANCELLED, CEXTERNAL) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                     c);
        // RECEIPTNO, RDATETIME, AMOUNT, CLEAR, CLEAREDATBANK, REXTERNAL
        const QVariantList receipts[] = {
            {"1", at(2026, 3, 12), 500.00, T, F, F},
            {"2", at(2026, 3, 31, 23, 59, 59), 25.00, F, F, F},
            {"3", at(2026, 4, 1, 0, 0, 0), 60.00, T, F, F},
            {"4", at(2026, 3, 20), 15.00, F, F, T}, // external receipts count like any other
            {"5", at(2026, 3, 2), 8.00, NUL, NUL, NUL},
            {"6", at(2026, 3, 3), 77.00, T, T, F},
        };
        for (const auto& r : receipts)
            db::exec(tx, "INSERT INTO RECEIPT (RECEIPTNO, RDATETIME, AMOUNT, CLEAR, CLEAREDATBANK, REXTERNAL) "
                         "VALUES (?, ?, ?, ?, ?, ?)",
                     r);
        // SEQNO, LDATETIME, DB_AMOUNT, CR_AMOUNT
        const QVariantList ledger[] = {
            {1, at(2026, 1, 5), NUL, 1000.00},
            {2, at(2026, 3, 31, 23, 59, 59), NUL, 353.00},
            {3, at(2026, 4, 1, 0, 0, 0), 999.00, NUL},
            {4, at(2026, 3, 1), 0.10, 0.10},
        };
        for (const auto& l : ledger)
            db::exec(tx, "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, DB_AMOUNT, CR_AMOUNT, LTYPE) "
                         "VALUES (?, '         1', ?, ?, ?, 'MR')",
                     l);
        tx.commit();
    }

    ReconciliationInput input(double actual, double openingCashBook) const
    {
        ReconciliationInput in;
        in.statementDate = QDate(2026, 3, 31);
        in.lastStatementDate = QDate(2026, 2, 28);
        in.openingBank = dollars(1000.00);
        in.openingCashBook = dollars(openingCashBook);
        in.actualClosing = dollars(actual);
        return in;
    }
};

} // namespace

TEST_F(BankReconciliation, FiguresCountEachRowWhereItBelongs)
{
    const Reconciliation r = Reconcile(tx, input(1360.00, 1020.00));
    ReconciliationFigures want;
    want.presentedCheques = dollars(140.00);    // C1, C7
    want.presentedReceipts = dollars(500.00);   // 1
    want.closingBalance = dollars(1360.00);
    want.unpresentedCheques = dollars(55.00);   // C2, C9
    want.unpresentedReceipts = dollars(48.00);  // 2, 4, 5
    want.trustBalance = dollars(1353.00);
    want.drawnCheques = dollars(215.00);        // C1, C2, C4, C5, C6, C9
    want.receipts = dollars(548.00);            // 1, 2, 4, 5
    want.cashBookBalance = dollars(1353.00);
    want.ledgerBalance = dollars(1353.00);
    EXPECT_EQ(r.figures, want);
    EXPECT_EQ(r.outcome(), Decision::done(kReconciledInBalance));
    EXPECT_TRUE(r.balanced());
}

TEST_F(BankReconciliation, TestsInOrderWithTheirMessages)
{
    struct Case {
        const char* name;
        double actual;
        double openingCashBook;
        QVariant extraLedgerDebit; // one more ledger row on the statement date
        Decision want;
        bool balanced;
    };
    const Case cases[] = {
        {"all three agree", 1360.00, 1020.00, NUL, Decision::done(kReconciledInBalance), true},
        {"statement a cent over", 1360.01, 1020.00, NUL, Decision::refused(kStatementBalanceMismatch), false},
        {"statement a cent under", 1359.99, 1020.00, NUL, Decision::refused(kStatementBalanceMismatch), false},
        // Cheques cancelled, printed only or external in the period leave the
        // cash book out while the bank and the ledger agree.
        {"cash book only", 1360.00, 1000.00, NUL, Decision::refused(kCashBookMismatch), true},
        {"ledger a cent short", 1360.00, 1019.99, 0.01, Decision::refused(kLedgerMismatch), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.extraLedgerDebit.isNull())
            db::exec(tx, "INSERT INTO LEDGER (SEQNO, LDATETIME, DB_AMOUNT, LTYPE) VALUES (99, ?, ?, 'MC')",
                     {at(2026, 3, 31, 23, 59, 59), c.extraLedgerDebit});
        const Reconciliation r = Reconcile(tx, input(c.actual, c.openingCashBook));
        tx.rollback();
        EXPECT_EQ(r.outcome(), c.want);
        EXPECT_EQ(r.balanced(), c.balanced);
    }
}

TEST_F(BankReconciliation, FirstReconciliationReachesBackBeforeEveryRow)
{
    ReconciliationInput in = input(1360.00, 1020.00);
    in.lastStatementDate.reset();
    const Reconciliation r = Reconcile(tx, in);
    EXPECT_EQ(r.figures.drawnCheques, dollars(255.00)); // C7 too
    EXPECT_EQ(r.figures.receipts, dollars(548.00));
    EXPECT_EQ(r.figures.presentedCheques, dollars(140.00));
}

TEST(BankReconciliationFlags, OnlyTIsSet)
{
    EXPECT_TRUE(flagSet(T));
    EXPECT_FALSE(flagSet(F));
    EXPECT_FALSE(flagSet(NUL));
    EXPECT_FALSE(flagSet(QVariant(QMetaType(QMetaType::QString))));
    EXPECT_FALSE(flagSet(QStringLiteral("t")));
}

namespace {

class AcceptingReconciliation : public BankReconciliation {
protected:
    void SetUp() override
    {
        BankReconciliation::SetUp();
        // Opening balances of 1000.00 each: the cancelled, printed-only and
        // external cheques of the period fail the cash-book test alone.
        db::exec(tx, "UPDATE CONTROL SET LASTSTATEMENTDATE = ?, LASTSTATEMENTBALANCE = 1000, CLOSINGCASHBOOKBAL = 1000",
                 {at(2026, 2, 28, 0, 0, 0)});
        tx.commit();
    }

    AcceptRequest request(double actual = 1360.00)
    {
        AcceptRequest a;
        a.input = input(actual, 0.0); // the opening balances come from CONTROL
        a.lastStatementDateSeen = QDate(2026, 2, 28);
        a.today = QDate(2026, 4, 2);
        ReconciliationInput in = a.input;
        in.openingCashBook = dollars(1000.00);
        a.finalReportFigures = Reconcile(tx, in).figures;
        tx.commit();
        return a;
    }

    Decision accept(const AcceptRequest& a) { return AcceptReconciliation(tx, a, 1, 0, [](int) {}); }

    QList<QVariantList> rows(const QString& sql)
    {
        const auto r = db::queryRows(tx, sql);
        tx.commit();
        return r;
    }
};

} // namespace

TEST_F(AcceptingReconciliation, ClearsExactlyThePresentedRowsAndClosesThePeriod)
{
    const AcceptRequest a = request();
    EXPECT_EQ(accept(a), Decision::done(kAccepted));
    const QVariant stamp = at(2026, 3, 31, 0, 0, 0);
    // C7, drawn before the period and ticked now, is cleared; the cancelled C4
    // and C3 of the next day stay as they were.
    EXPECT_EQ(rows("SELECT REF, STATEMENTDATE FROM CHEQUE WHERE CLEAREDATBANK = 'T' AND REF <> 'C8' ORDER BY REF"),
              (QList<QVariantList>{{"C1", stamp}, {"C7", stamp}}));
    EXPECT_EQ(rows("SELECT RECEIPTNO, STATEMENTDATE FROM RECEIPT WHERE CLEAREDATBANK = 'T' AND RECEIPTNO <> '6'"),
              (QList<QVariantList>{{"1", stamp}}));
    EXPECT_EQ(rows("SELECT LASTSTATEMENTDATE, LASTSTATEMENTBALANCE, CLOSINGCASHBOOKBAL FROM CONTROL"),
              (QList<QVariantList>{{stamp, 1360.00, 1353.00}}));

    // The next reconciliation opens with the accepted figures.
    const ReconciliationStart next = ReadReconciliationStart(tx);
    tx.commit();
    EXPECT_FALSE(next.isFirst());
    EXPECT_EQ(next.lastStatementDate, QDate(2026, 3, 31));
    EXPECT_EQ(next.openingBank, dollars(1360.00));
    EXPECT_EQ(next.openingCashBook, dollars(1353.00));
}

TEST_F(AcceptingReconciliation, RefusalsChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(AcceptRequest&)> change;
        QString want;
    };
    const Case cases[] = {
        {"statement date on the last one", [](AcceptRequest& a) { a.input.statementDate = QDate(2026, 2, 28); },
         kAcceptDateNotAfterLast},
        {"statement date after today", [](AcceptRequest& a) { a.today = QDate(2026, 3, 30); }, kAcceptDateInFuture},
        {"accepted elsewhere meanwhile", [](AcceptRequest& a) { a.lastStatementDateSeen = QDate(2026, 1, 31); },
         kAcceptedElsewhere},
        {"statement a cent out", [](AcceptRequest& a) { a.input.actualClosing = dollars(1360.01); }, kAcceptNotBalanced},
        {"no final report", [](AcceptRequest& a) { a.finalReportFigures.reset(); }, kAcceptFinalReportFirst},
        {"figures changed since the final report",
         [](AcceptRequest& a) { a.finalReportFigures->unpresentedCheques += Money::cents(1); }, kAcceptFinalReportFirst},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AcceptRequest a = request();
        c.change(a);
        EXPECT_EQ(accept(a), Decision::refused(c.want));
    }
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CHEQUE WHERE CLEAREDATBANK = 'T'"), (QList<QVariantList>{{1}}));
    EXPECT_EQ(rows("SELECT LASTSTATEMENTDATE, LASTSTATEMENTBALANCE FROM CONTROL"),
              (QList<QVariantList>{{at(2026, 2, 28, 0, 0, 0), 1000.00}}));
}

TEST_F(AcceptingReconciliation, ChequeCancelledElsewhereAfterTheFinalReportIsNotCleared)
{
    const AcceptRequest a = request();
    // The figures are recomputed under the lock: the bank no longer agrees.
    db::exec(tx, "UPDATE CHEQUE SET CANCELLED = 'T' WHERE REF = 'C1'");
    tx.commit();
    EXPECT_EQ(accept(a), Decision::refused(kAcceptNotBalanced));
    EXPECT_EQ(rows("SELECT COUNT(*) FROM CHEQUE WHERE CLEAREDATBANK = 'T'"), (QList<QVariantList>{{1}}));
}

TEST_F(AcceptingReconciliation, RefusedWhileAnotherWorkstationHoldsControl)
{
    const AcceptRequest a = request();
    auto other = db.attachAnother();
    db::Transaction theirs(other, db::TxKind::Snapshot);
    ASSERT_TRUE(db::editControlRow(theirs, 1, 0));
    EXPECT_EQ(accept(a), Decision::refused(kAcceptLocked));
    theirs.rollback();
    EXPECT_EQ(rows("SELECT LASTSTATEMENTBALANCE FROM CONTROL"), (QList<QVariantList>{{1000.00}}));
}

TEST_F(BankReconciliation, FirstAcceptanceTakesTheTypedOpeningBalances)
{
    const ReconciliationStart start = ReadReconciliationStart(tx);
    tx.commit();
    ASSERT_TRUE(start.isFirst());
    AcceptRequest a;
    a.input = input(1360.00, 1020.00);
    a.input.lastStatementDate.reset();
    a.today = QDate(2026, 3, 31);
    a.finalReportFigures = Reconcile(tx, a.input).figures;
    tx.commit();
    EXPECT_EQ(AcceptReconciliation(tx, a, 1, 0, [](int) {}), Decision::done(kAccepted));
    EXPECT_EQ(db::queryRows(tx, "SELECT LASTSTATEMENTDATE, LASTSTATEMENTBALANCE, CLOSINGCASHBOOKBAL FROM CONTROL"),
              (QList<QVariantList>{{at(2026, 3, 31, 0, 0, 0), 1360.00, 1353.00}}));
}

// A cancelled cheque waits for the bank until its "CX" credit: at a statement
// date before the credit it is un-presented, from the credit's date on it is
// out, exactly as the ledger counts the credit.
TEST(BankReconciliationCancelled, ACancelledChequeCountsUntilItsCancellationDate)
{
    const QDateTime cx = at(2026, 2, 3, 9, 15);
    struct Case {
        const char* name;
        QVariant cancelled;
        QDateTime cancelledAt;
        QDate statementDate;
        bool out;
    };
    const Case cases[] = {
        {"not cancelled", F, {}, QDate(2026, 2, 28), false},
        {"cancelled on a date not recorded", T, {}, QDate(2026, 1, 31), true},
        {"statement before the cancellation", T, cx, QDate(2026, 1, 31), false},
        {"statement the day before", T, cx, QDate(2026, 2, 2), false},
        {"statement on the cancellation date", T, cx, QDate(2026, 2, 3), true},
        {"statement after it", T, cx, QDate(2026, 2, 28), true},
        {"cancelled in the last second of the statement date", T, at(2026, 1, 31, 23, 59, 59), QDate(2026, 1, 31),
         true},
        {"cancelled at the first instant of the next day", T, at(2026, 2, 1, 0, 0, 0), QDate(2026, 1, 31), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReconChequeRow row{at(2026, 1, 10), dollars(200.00), "EFT", false, false, flagSet(c.cancelled), false,
                           c.cancelledAt};
        EXPECT_EQ(cancelledBy(row, endOfDayBound(c.statementDate)), c.out);
        ReconciliationInput in;
        in.statementDate = c.statementDate;
        const Reconciliation r = reconcile(in, {row}, {}, Money());
        EXPECT_EQ(r.figures.unpresentedCheques, c.out ? Money() : dollars(200.00));
        EXPECT_EQ(r.figures.drawnCheques, dollars(200.00)); // drawn in the period either way
    }
}

namespace {

// Receipt 1,000 on 5 January (presented), an EFT payment of 200 on 10
// January (un-presented), the January statement closing at 1,000, and the
// payment cancelled on 3 February, after the statement date.
class ReconciliationAfterALaterCancellation : public ::testing::Test {
protected:
    const QString file = QStringLiteral("       101");
    test::TempDatabase db;
    db::Transaction tx{db.conn(), db::TxKind::Snapshot};
    FixedClock clock{at(2026, 2, 3, 9, 30)};
    Session session{db.conn(), QStringLiteral("Clerk"), {}, &clock};

    void SetUp() override
    {
        trust::ReceiptPosting receipt = test::sampleReceipt(file, at(2026, 1, 5, 10), 1000.00);
        trust::PaymentPosting payment = test::samplePayment(file, at(2026, 1, 10, 11), 200.00, "EFT", "EFT1");
        const auto post = [&](const std::function<void(PostingContext&)>& body) {
            PostingTransaction t(tx, {});
            EXPECT_EQ(t.run(body), PostingOutcome::Posted) << t.failure().toStdString();
        };
        post([&](PostingContext& c) { receipt.write(c); });
        post([&](PostingContext& c) { payment.write(c); });
        db::exec(tx, "UPDATE RECEIPT SET CLEAR = 'T'");
        tx.commit();
    }

    ReconciliationInput january() const
    {
        ReconciliationInput in;
        in.statementDate = QDate(2026, 1, 31);
        in.actualClosing = dollars(1000.00);
        return in;
    }

    // February's statement, opening where the accepted January closed.
    ReconciliationInput februaryAfterJanuary(Money actualClosing)
    {
        const ReconciliationStart start = ReadReconciliationStart(tx);
        tx.commit();
        ReconciliationInput february;
        february.statementDate = QDate(2026, 2, 28);
        february.lastStatementDate = start.lastStatementDate;
        february.openingBank = *start.openingBank;
        february.openingCashBook = *start.openingCashBook;
        february.actualClosing = actualClosing;
        return february;
    }

    Reconciliation reconcileNow(const ReconciliationInput& in)
    {
        const Reconciliation r = Reconcile(tx, in);
        tx.commit();
        return r;
    }

    void post(const QString& ref, const QDateTime& when, double amount)
    {
        trust::PaymentPosting payment = test::samplePayment(file, when, amount, "EFT", ref);
        PostingTransaction t(tx, {});
        EXPECT_EQ(t.run([&](PostingContext& c) { payment.write(c); }), PostingOutcome::Posted)
            << t.failure().toStdString();
    }

    // Cancels the payment `ref`, dated `when` (default: now).
    void cancelPayment(const QString& ref = "EFT1", QDateTime when = {})
    {
        if (!when.isValid())
            when = clock.now();
        setCancelTick(db.conn(), ref, true);
        const auto row = db::queryRows(tx, "SELECT REF, FILENUMBER, VORP, CTYPE, CLEAR, CLEAREDATBANK, CANCEL, "
                                           "CANCELLED, AMOUNT FROM CHEQUE WHERE REF = ?", {ref});
        tx.commit();
        ASSERT_EQ(row.size(), 1);
        QVariantMap m;
        const QStringList names{"REF", "FILENUMBER", "VORP", "CTYPE", "CLEAR", "CLEAREDATBANK", "CANCEL", "CANCELLED",
                                "AMOUNT"};
        for (int i = 0; i < names.size(); ++i)
            m.insert(names[i], row[0][i]);
        ASSERT_EQ(postCancellation(tx, session, PaymentToCancel::fromRow(m), when, "Cheque has been lost"),
                  Decision::done(QStringLiteral("This Payment has been cancelled successfully!")));
    }
};

} // namespace

TEST_F(ReconciliationAfterALaterCancellation, JanuaryStillBalancesAndIsAccepted)
{
    const Reconciliation before = reconcileNow(january());
    EXPECT_EQ(before.figures.unpresentedCheques, dollars(200.00));
    EXPECT_EQ(before.figures.ledgerBalance, dollars(800.00));
    EXPECT_EQ(before.outcome(), Decision::done(kReconciledInBalance));

    cancelPayment();
    EXPECT_EQ(db::queryRows(tx, "SELECT REF, DATETIMECANCELLED FROM CHEQUE"),
              (QList<QVariantList>{{"1CEFT1", at(2026, 2, 3, 9, 30)}}));
    tx.commit();

    // January: the same figures as before the cancellation.
    const Reconciliation after = reconcileNow(january());
    EXPECT_EQ(after.figures, before.figures);
    EXPECT_EQ(after.outcome(), Decision::done(kReconciledInBalance));

    // From the cancellation date on the cheque is out and the credit is in.
    ReconciliationInput third = january();
    third.statementDate = QDate(2026, 2, 3);
    const Reconciliation onTheDay = reconcileNow(third);
    EXPECT_EQ(onTheDay.figures.unpresentedCheques, Money());
    EXPECT_EQ(onTheDay.figures.ledgerBalance, dollars(1000.00));
    EXPECT_TRUE(onTheDay.balanced());

    AcceptRequest a;
    a.input = january();
    a.today = QDate(2026, 2, 3);
    a.finalReportFigures = after.figures;
    EXPECT_EQ(AcceptReconciliation(tx, a, 1, 0, [](int) {}), Decision::done(kAccepted));
    EXPECT_EQ(db::queryRows(tx, "SELECT REF, CLEAREDATBANK FROM CHEQUE"), (QList<QVariantList>{{"1CEFT1", "F"}}));
    EXPECT_EQ(db::queryRows(tx, "SELECT CLEAREDATBANK FROM RECEIPT"), (QList<QVariantList>{{"T"}}));
    tx.commit();

    // February opens at 1,000 and balances with the cheque gone.
    const ReconciliationInput february = februaryAfterJanuary(dollars(1000.00));
    const Reconciliation next = reconcileNow(february);
    EXPECT_EQ(next.figures.unpresentedCheques, Money());
    EXPECT_EQ(next.figures.trustBalance, dollars(1000.00));
    EXPECT_EQ(next.figures.ledgerBalance, dollars(1000.00));
    EXPECT_TRUE(next.balanced());
    // The cash book counts the credit-back among February's receipts, as it
    // counted the cheque among January's drawn cheques: the books are right.
    EXPECT_EQ(next.figures.receipts, dollars(200.00));
    EXPECT_EQ(next.figures.cashBookBalance, dollars(1000.00));
    EXPECT_EQ(next.outcome(), Decision::done(kReconciledInBalance));

    // A payment drawn and cancelled within the period: on both sides.
    post("EFT3", at(2026, 2, 10, 9), 150.00);
    cancelPayment("EFT3", at(2026, 2, 12, 9));
    const Reconciliation both = reconcileNow(february);
    EXPECT_EQ(both.figures.drawnCheques, dollars(150.00));
    EXPECT_EQ(both.figures.receipts, dollars(350.00));
    EXPECT_EQ(both.figures.cashBookBalance, dollars(1000.00));
    EXPECT_EQ(both.outcome(), Decision::done(kReconciledInBalance));
}

// The bank paid EFT1 on 30 January; the office, not knowing, cancelled it on
// 3 February and ticks it on the January statement. A cancelled cheque never
// counts as presented: the tick is refused, a tick already there counts for
// nothing and stops Accept, and the January statement balances once the
// payment is posted again.
TEST_F(ReconciliationAfterALaterCancellation, ACancelledChequeTheBankPaidIsNeverPresented)
{
    cancelPayment();
    const QString refusal = ClearTickRefusal(tx, "1CEFT1");
    tx.commit();
    EXPECT_EQ(refusal, "Cheque [EFT1] was cancelled on 03/02/2026 (reference 1CEFT1) and its amount has been credited "
                       "back to the file, so it cannot be cleared. If the bank has paid this cheque, the payment must "
                       "be posted again.");
    EXPECT_EQ(ClearTickRefusal(tx, "EFT1"), QString()); // no longer there under its old reference
    tx.commit();

    // Ticked all the same (an older tick, another program): still un-presented.
    db::exec(tx, "UPDATE CHEQUE SET CLEAR = 'T'");
    tx.commit();
    ReconciliationInput in = january();
    in.actualClosing = dollars(800.00); // the bank paid it
    const Reconciliation ticked = reconcileNow(in);
    EXPECT_EQ(ticked.figures.presentedCheques, Money());
    EXPECT_EQ(ticked.figures.unpresentedCheques, dollars(200.00));
    EXPECT_EQ(ticked.outcome(), Decision::refused(kStatementBalanceMismatch));

    // The office posts the payment again, dated in January, and ticks it.
    post("EFT2", at(2026, 1, 31, 9), 200.00);
    db::exec(tx, "UPDATE CHEQUE SET CLEAR = 'T' WHERE REF = 'EFT2'");
    tx.commit();
    const Reconciliation reposted = reconcileNow(in);
    EXPECT_EQ(reposted.figures.presentedCheques, dollars(200.00));
    EXPECT_EQ(reposted.figures.unpresentedCheques, dollars(200.00)); // the cancelled one, until its credit
    EXPECT_EQ(reposted.figures.ledgerBalance, dollars(600.00));
    EXPECT_EQ(reposted.outcome(), Decision::done(kReconciledInBalance));

    AcceptRequest a;
    a.input = in;
    a.today = QDate(2026, 2, 3);
    a.finalReportFigures = reposted.figures;
    EXPECT_EQ(AcceptReconciliation(tx, a, 1, 0, [](int) {}), Decision::refused(kAcceptCancelledTicked + "[1CEFT1]"));
    EXPECT_EQ(db::queryRows(tx, "SELECT COUNT(*) FROM CHEQUE WHERE CLEAREDATBANK = 'T'"), (QList<QVariantList>{{0}}));
    db::exec(tx, "UPDATE CHEQUE SET CLEAR = 'F' WHERE REF = '1CEFT1'");
    tx.commit();
    EXPECT_EQ(AcceptReconciliation(tx, a, 1, 0, [](int) {}), Decision::done(kAccepted));
    EXPECT_EQ(db::queryRows(tx, "SELECT REF, CLEAREDATBANK FROM CHEQUE ORDER BY REF"),
              (QList<QVariantList>{{"1CEFT1", "F"}, {"EFT2", "T"}}));
    tx.commit();

    // February: the credit-back brings the file to 800, as the bank holds.
    const Reconciliation next = reconcileNow(februaryAfterJanuary(dollars(800.00)));
    EXPECT_EQ(next.figures.unpresentedCheques, Money());
    EXPECT_EQ(next.figures.ledgerBalance, dollars(800.00));
    EXPECT_EQ(next.outcome(), Decision::done(kReconciledInBalance));
}

// When a cheque was cancelled, for the reconciliation, is the date of its
// "CX" credit; DATETIMECANCELLED (now the moment the cancellation was
// entered) stands in only where no credit is found, as in rows stored while
// it held the typed date.
TEST(BankReconciliationCancelled, TheCancellationDateIsTheCreditsDate)
{
    test::TempDatabase db;
    db::Transaction tx{db.conn(), db::TxKind::ReadCommitted};
    const QString file = QStringLiteral("       101");
    const QString other = QStringLiteral("       202");
    struct Row {
        const char* ref;
        QString file;
        QDateTime paid;
        QDateTime datetimeCancelled;
        QDateTime credit; // the "CX" row's date; invalid: none
        QString creditFile;
        QDateTime expected;
    };
    const Row rows[] = {
        // entered on 20 February, dated 3 February
        {"1CEFT5", file, at(2026, 1, 10), at(2026, 2, 20, 16), at(2026, 2, 3, 9), file, at(2026, 2, 3, 9)},
        // stored while DATETIMECANCELLED held the typed date, credit there
        {"1CEFT6", file, at(2026, 1, 10), at(2026, 2, 3, 9), at(2026, 2, 3, 9), file, at(2026, 2, 3, 9)},
        // stored so, and the credit no longer in the ledger
        {"1CEFT7", file, at(2026, 1, 10), at(2026, 2, 3, 9), {}, {}, at(2026, 2, 3, 9)},
        // a reference reused after its cancellation finds its own credit
        {"1CEFT8", file, at(2026, 1, 10), at(2026, 1, 20), at(2026, 1, 20), file, at(2026, 1, 20)},
        {"2CEFT8", file, at(2026, 2, 1), at(2026, 3, 1), at(2026, 3, 1), file, at(2026, 3, 1)},
        // another file's credit of the same reference is not this cheque's
        {"1CEFT9", file, at(2026, 1, 10), at(2026, 3, 10), at(2026, 2, 3, 9), other, at(2026, 3, 10)},
    };
    int seq = 0;
    for (const Row& r : rows) {
        db::exec(tx, "INSERT INTO CHEQUE (REF, FILENUMBER, DATETIME, AMOUNT, CTYPE, CLEAR, CLEAREDATBANK, CANCELLED, "
                     "CEXTERNAL, DATETIMECANCELLED) VALUES (?, ?, ?, 200, 'EFT', 'F', 'F', 'T', 'F', ?)",
                 {r.ref, r.file, r.paid, r.datetimeCancelled});
        if (r.credit.isValid())
            db::exec(tx, "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT, LTYPE, REF) "
                         "VALUES (?, ?, ?, 200, 'CX', ?)",
                     {++seq, r.creditFile, r.credit, refBeforeCancellation(r.ref)});
    }
    tx.commit();
    QList<QVariantList> expected;
    for (const Row& r : rows)
        expected << QVariantList{r.ref, r.expected};
    std::sort(expected.begin(), expected.end(),
              [](const QVariantList& a, const QVariantList& b) { return a[0].toString() < b[0].toString(); });
    EXPECT_EQ(db::queryRows(tx, "SELECT REF, " + chequeCancelledAtSql("CHEQUE") + " FROM CHEQUE ORDER BY REF"),
              expected);
    tx.commit();

    // The list, the figures and the acceptance follow it: on 5 February
    // 2CEFT8 and 1CEFT9 still wait for the bank.
    auto listTx = std::make_shared<db::Transaction>(db.conn(), db::TxKind::ReadCommitted);
    db::DataSet list(listTx);
    LoadUnclearedCheques(list, QDate(2026, 2, 5));
    QStringList listed;
    for (int i = 0; i < list.recordCount(); ++i)
        listed << list.valueAt(i, list.fieldIndex("REF")).toString();
    EXPECT_EQ(listed, (QStringList{"1CEFT9", "2CEFT8"}));
    list.close();
    listTx->commit();
    ReconciliationInput in;
    in.statementDate = QDate(2026, 2, 5);
    EXPECT_EQ(Reconcile(tx, in).figures.unpresentedCheques, dollars(400.00));
    tx.commit();

    // The two report definitions use the same rule; the drawn cheques show
    // the same date.
    const auto sqlOf = [](const char* name) {
        QFile f(QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/") + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return QJsonDocument::fromJson(f.readAll()).object().value("sql").toString();
    };
    for (const char* name : {"Reconciliation.rpt", "FinalReconciliation.rpt"})
        EXPECT_TRUE(sqlOf(name).contains(chequeNotCancelledBySql("C").replace("?", ":statementDate.next"))) << name;
    EXPECT_TRUE(sqlOf("DrawnCheques.rpt").contains(chequeCancelledAtSql("C") + " AS CANCELLEDON"));
}
