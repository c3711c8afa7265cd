// The ledger primitives against a real database: the rows a receipt, a
// payment and a journal write, balances in SQL against the same sums in
// memory, and the CONTROL lock held elsewhere.
#include "platform/db/control_lock.h"
#include "platform/text/money.h"
#include "support/temp_database.h"
#include "engine/ext_trust_account_functions.h"
#include "support/money_printer.h"
#include "engine/journal_posting.h"
#include "engine/payment_posting.h"
#include "engine/receipt_posting.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

// The file number is right-aligned in ten characters, as LEDGER stores it.
const QString kFile = QStringLiteral("       123");

// at() builds a moment at noon unless another time is given.
QDateTime at(int y, int m, int d, int hh = 12, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

// The only row of a query (fails the test when there is not exactly one).
QVariantList onlyRow(db::Transaction& tx, const QString& sql, const QVariantList& params = {})
{
    const auto rows = db::queryRows(tx, sql, params);
    EXPECT_EQ(rows.size(), 1) << sql.toStdString();
    // On a mismatch it returns an empty row, so the caller's comparison fails instead of reading
    // past the end.
    return rows.isEmpty() ? QVariantList() : rows.first();
}

// Postings run in the snapshot transaction posting. read, in read-committed mode, is used both to
// set CONTROL and rows up and to read the results back.
class LedgerDatabase : public ::testing::Test {
protected:
    test::TempDatabase db;
    db::Transaction posting{db.conn(), db::TxKind::Snapshot};
    db::Transaction read{db.conn(), db::TxKind::ReadCommitted};

    void setControl(const QString& sql, const QVariantList& params = {})
    {
        db::exec(read, sql, params);
        read.commit();
    }

    // A LEDGER row written straight, NULL amounts and all.
    struct Row {
        QString account;
        QVariant at;
        QVariant debit;
        QVariant credit;
    };
    // Sequence numbers restart at 1 on each call. The amounts go in as given, so a NULL stays
    // NULL, and every row has type 'MR'.
    void insertRows(std::initializer_list<Row> rows)
    {
        int seq = 0;
        for (const Row& r : rows)
            db::exec(read, "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, DB_AMOUNT, CR_AMOUNT, LTYPE) "
                           "VALUES (?, ?, ?, ?, ?, 'MR')",
                     {++seq, r.account, r.at, r.debit, r.credit});
        read.commit();
    }

    // Each posting type supplies its own texts and lock limits. waitWith gets a no-op, so lock
    // retries never sleep during a test.
    template <typename Posting>
    PostingOutcome post(Posting& p)
    {
        PostingTransaction t(posting, Posting::texts());
        t.lockAttempts(Posting::kLockAttempts, Posting::kLockWaitMs).waitWith([](int) {});
        // The posting's rows are written inside the run, and any decision text is kept in shown.
        const PostingOutcome o = t.run([&](PostingContext& c) { p.write(c); });
        if (!t.decision().text.isEmpty())
            shown << t.decision().text;
        read.commit(); // the next read sees the posting
        return o;
    }
    QStringList shown; // what the postings left for the window to show
};

} // namespace

TEST_F(LedgerDatabase, ReceiptWritesExactlyItsRows)
{
    // CONTROL starts with deposit slip 7, receipt 41 and sequence 99, so this receipt becomes
    // number 42 at sequence 100.
    setControl("UPDATE CONTROL SET DEPOSITSLIPNUMBER = 7, LASTRECEIPTNO = 41, LASTTRUSTSEQNO = 99");
    ReceiptPosting r;
    r.fileNumber = kFile;
    r.user = "Administrator";
    r.postedAt = at(2024, 7, 1, 9, 15, 30);
    r.type = "Cheque";
    r.bsb = "062-000";
    r.payer = "J Smith";
    r.drawer = "Smith Pty Ltd";
    r.purpose = "Deposit on sale";
    r.bankName = "Commonwealth";
    r.branchName = "Sydney";
    r.amount = Money::cents(-25000);
    ASSERT_EQ(post(r), PostingOutcome::Posted);
    // After the posting, LASTRECEIPTNO and LASTTRUSTSEQNO hold the numbers just used,
    // EASYSETUPCOMPLETE is 2, and the deposit slip number is copied unchanged.
    EXPECT_EQ(r.receiptNo, "42");
    EXPECT_EQ(r.seqNo, 100);
    EXPECT_EQ(shown, QStringList{"This receipt has been posted successfully!"});

    EXPECT_EQ(onlyRow(read, "SELECT LASTRECEIPTNO, LASTTRUSTSEQNO, EASYSETUPCOMPLETE, DEPOSITSLIPNUMBER FROM CONTROL"),
              (QVariantList{42, 100, 2, 7}));
    // RECEIPT keeps the posting date at midnight and the signed amount −250.00, while LEDGER keeps
    // the full time.
    EXPECT_EQ(onlyRow(read, "SELECT RDATETIME, RECEIPTNO, FILENUMBER, VORP, PAIDBY, DRAWER, PARTICULARS, BSB, AMOUNT, "
                            "RTYPE, CLEAR, CLEAREDATBANK, ACCEPT, REXTERNAL, BANKED, EXTERNALORIGIN, DEPOSITSLIPNO, "
                            "STATEMENTDATE, BANKNAME, BRANCHNAME FROM RECEIPT"),
              (QVariantList{at(2024, 7, 1, 0, 0, 0), "42", kFile, "", "J Smith", "Smith Pty Ltd", "Deposit on sale",
                            "062-000", -250.0, "Cheque", "F", "F", "F", "F", QVariant(), "F", 7, QVariant(),
                            "Commonwealth", "Sydney"}));
    // A negative receipt is a debit of its absolute amount.
    EXPECT_EQ(onlyRow(read, "SELECT SEQNO, FILENUMBER, VORP, LDATETIME, LUSER, REF, PAYEE, DETAILS, DB_AMOUNT, "
                            "CR_AMOUNT, LTYPE, JNL FROM LEDGER"),
              (QVariantList{100, kFile, "", at(2024, 7, 1, 9, 15, 30), "Administrator", "42", "J Smith",
                            "Deposit on sale", 250.0, QVariant(), "MR", QVariant()}));
    // TXREF ties sequence 100 to "MR" followed by the receipt number.
    EXPECT_EQ(onlyRow(read, "SELECT TRUSTSEQ, LREF FROM TXREF"), (QVariantList{100, "MR42"}));
}

TEST_F(LedgerDatabase, DocumentAndLedgerRowsHoldTheSameWholeCents)
{
    // An amount reaches a posting as whole cents (a stored or typed double is
    // rounded once, on the way in), so the document row and the ledger row
    // can never differ by a fraction of a cent.
    struct Case {
        QString type;
        double entered;
        double stored;
        QVariant banked;
    };
    // 100.004 rounds to 100.00 and 0.125 rounds up to 0.13. BANKED is "T" for "EFT", and it is
    // NULL for "Cash" and for "EFT " with a trailing space, so the type is compared as written. A
    // zero receipt is stored as a 0.00 credit.
    const Case cases[] = {{"EFT", 100.01, 100.01, "T"},
                          {"Cash", 0.0, 0.0, QVariant()},
                          {"EFT", 100.004, 100.00, "T"},
                          {"EFT ", 0.125, 0.13, QVariant()}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entered);
        ReceiptPosting r;
        r.fileNumber = kFile;
        r.user = "Administrator";
        r.postedAt = at(2024, 7, 2);
        r.type = c.type;
        r.payer = "Payer";
        r.purpose = "Purpose";
        r.amount = Money::fromDouble(c.entered);
        ASSERT_EQ(post(r), PostingOutcome::Posted);
        ++n;
        EXPECT_EQ(onlyRow(read, "SELECT AMOUNT, BANKED FROM RECEIPT WHERE RECEIPTNO = ?", {r.receiptNo}),
                  (QVariantList{c.stored, c.banked}));
        EXPECT_EQ(onlyRow(read, "SELECT CR_AMOUNT, DB_AMOUNT FROM LEDGER WHERE SEQNO = ?", {r.seqNo}),
                  (QVariantList{c.stored, QVariant()}));
        // CONTROL starts at 0 here, so the four receipts take sequence numbers 1 to 4.
        EXPECT_EQ(r.seqNo, n);
    }
    // A payment and a journal are held to the same.
    PaymentPosting p;
    p.fileNumber = kFile;
    p.type = "EFT";
    p.number = "E1";
    p.payee = "Payee";
    p.description = "Settlement";
    p.postedAt = at(2024, 7, 2);
    // 1234.565 is stored as 1234.57 in both CHEQUE and LEDGER.
    p.amount = Money::fromDouble(1234.565);
    ASSERT_EQ(post(p), PostingOutcome::Posted);
    EXPECT_EQ(onlyRow(read, "SELECT C.AMOUNT, L.DB_AMOUNT FROM CHEQUE C JOIN LEDGER L ON L.REF = C.REF"),
              (QVariantList{1234.57, 1234.57}));
    JournalPosting j;
    j.fromAccount = "H1";
    j.toAccount = "H2";
    j.description = "Transfer";
    j.postedAt = at(2024, 7, 2);
    // 0.001 rounds to 0.00, and the journal still posts a 0.00 debit row and a 0.00 credit row.
    j.amount = Money::fromDouble(0.001);
    ASSERT_EQ(post(j), PostingOutcome::Posted);
    EXPECT_EQ(db::queryRows(read, "SELECT G.DB_AMOUNT, G.CR_AMOUNT, L.DB_AMOUNT, L.CR_AMOUNT FROM GENJNL G "
                                  "JOIN LEDGER L ON L.JNL = G.JOURNALNO AND L.FILENUMBER = G.FILENUMBER "
                                  "ORDER BY L.SEQNO"),
              (QList<QVariantList>{{0.0, QVariant(), 0.0, QVariant()}, {QVariant(), 0.0, QVariant(), 0.0}}));
}

TEST_F(LedgerDatabase, ChequePaymentSetsTheConfirmedNumber)
{
    // The typed cheque number 130 moves the cheque counter from 123 to 130 once the posting is
    // made.
    setControl("UPDATE CONTROL SET LASTCHEQUENUMBER = 123");
    PaymentPosting p;
    p.fileNumber = kFile;
    p.user = "Administrator";
    p.postedAt = at(2024, 7, 3, 14, 0, 5);
    p.type = "Cheque";
    p.number = "130";
    p.payee = "Land Registry";
    p.description = "Search fees";
    p.amount = Money::fromDouble(42.56);
    ASSERT_EQ(post(p), PostingOutcome::Posted);
    // The reference is the cheque number padded with zeros to six digits.
    EXPECT_EQ(p.ref, "000130");
    EXPECT_EQ(onlyRow(read, "SELECT LASTCHEQUENUMBER, LASTTRUSTSEQNO, EASYSETUPCOMPLETE FROM CONTROL"),
              (QVariantList{130, 1, 2}));
    EXPECT_EQ(onlyRow(read, "SELECT REF, FILENUMBER, DATETIME, VORP, CTYPE, PAYEE, DESCRIPTION, STATEMENTDATE, AMOUNT, "
                            "CLEAR, CLEAREDATBANK, CANCEL, CANCELLED, DATETIMECANCELLED, CANCELLEDBYUSER, ACCEPT, "
                            "CEXTERNAL, DATEPRINTED, EXTERNALORIGIN FROM CHEQUE"),
              (QVariantList{"000130", kFile, at(2024, 7, 3, 14, 0, 5), "", "Cheque", "Land Registry", "Search fees",
                            QVariant(), 42.56, "F", "F", "F", "F", QVariant(), QVariant(), "F", "F", QVariant(), "F"}));
    // The ledger row has type "MC", the payment's amount as a debit and the padded reference.
    EXPECT_EQ(onlyRow(read, "SELECT SEQNO, FILENUMBER, VORP, LDATETIME, LUSER, REF, PAYEE, DETAILS, DB_AMOUNT, "
                            "CR_AMOUNT, LTYPE, JNL FROM LEDGER"),
              (QVariantList{1, kFile, "", at(2024, 7, 3, 14, 0, 5), "Administrator", "000130", "Land Registry",
                            "Search fees", 42.56, QVariant(), "MC", QVariant()}));
    EXPECT_EQ(onlyRow(read, "SELECT TRUSTSEQ, LREF FROM TXREF"), (QVariantList{1, "MC000130"}));
}

TEST_F(LedgerDatabase, OtherPaymentTypesTakeNoCounter)
{
    // The cheque counter is 123 before an EFT payment.
    setControl("UPDATE CONTROL SET LASTCHEQUENUMBER = 123");
    PaymentPosting p;
    p.fileNumber = kFile;
    p.user = "Administrator";
    p.postedAt = at(2024, 7, 3);
    p.type = "EFT";
    p.number = " EFT1 ";
    p.payee = "Vendor";
    p.description = "Settlement";
    p.amount = Money::cents(1000);
    ASSERT_EQ(post(p), PostingOutcome::Posted);
    // An EFT leaves the cheque counter at 123 and EASYSETUPCOMPLETE at 0, while the sequence
    // number still advances.
    EXPECT_EQ(onlyRow(read, "SELECT LASTCHEQUENUMBER, LASTTRUSTSEQNO, EASYSETUPCOMPLETE FROM CONTROL"),
              (QVariantList{123, 1, 0}));
    // The reference is the typed number trimmed.
    EXPECT_EQ(onlyRow(read, "SELECT REF, CTYPE FROM CHEQUE"), (QVariantList{"EFT1", "EFT"}));
    EXPECT_EQ(onlyRow(read, "SELECT TRUSTSEQ, LREF FROM TXREF"), (QVariantList{1, "MCEFT1"}));

    // A cheque number that is not a whole number fails the posting whole.
    p.type = "Cheque";
    // "12A" cannot become a cheque number, so the posting fails and CHEQUE keeps only the EFT row.
    p.number = "12A";
    EXPECT_EQ(post(p), PostingOutcome::Failed);
    EXPECT_EQ(shown.last(), "This payment failed to post, no files have been updated!");
    EXPECT_EQ(db::queryValue(read, "SELECT COUNT(*) FROM CHEQUE").toInt(), 1);
}

TEST_F(LedgerDatabase, JournalWritesTwoRowsOfEachKind)
{
    // CONTROL starts at journal 8 and sequence 20, so this journal is number 9 and writes
    // sequences 21 and 22.
    setControl("UPDATE CONTROL SET LASTJOURNALNO = 8, LASTTRUSTSEQNO = 20");
    JournalPosting j;
    // "123" is padded to the stored kFile and " H1 " is trimmed to "H1".
    j.fromAccount = "123";
    j.toAccount = " H1 ";
    j.user = "Administrator";
    j.postedAt = at(2024, 7, 4, 16, 45, 0);
    j.description = "Transfer to holding";
    j.amount = Money::fromDouble(75.5);
    ASSERT_EQ(post(j), PostingOutcome::Posted);
    EXPECT_EQ(j.journalNo, "9");
    // The from account is debited first, at 21, and the to account is credited at 22.
    EXPECT_EQ(j.debitSeqNo, 21);
    EXPECT_EQ(j.creditSeqNo, 22);
    EXPECT_EQ(shown, QStringList{"This journal has been posted successfully!"});
    EXPECT_EQ(onlyRow(read, "SELECT LASTJOURNALNO, LASTTRUSTSEQNO, EASYSETUPCOMPLETE FROM CONTROL"),
              (QVariantList{9, 22, 2}));
    // Each side gets one GENJNL row with the journal number "MJ9".
    const auto genjnl = db::queryRows(read, "SELECT FILENUMBER, VORP, JOURNALNO, GDATETIME, GUSER, DESCRIPTION, "
                                            "BFILENUMBER, DB_AMOUNT, CR_AMOUNT FROM GENJNL ORDER BY DB_AMOUNT");
    const QList<QVariantList> expectedGenjnl = {
        {"H1", "", "MJ9", at(2024, 7, 4, 16, 45, 0), "Administrator", "Transfer to holding", QVariant(), QVariant(), 75.5},
        {kFile, "", "MJ9", at(2024, 7, 4, 16, 45, 0), "Administrator", "Transfer to holding", QVariant(), 75.5, QVariant()},
    };
    EXPECT_EQ(genjnl, expectedGenjnl);
    const auto ledger = db::queryRows(read, "SELECT SEQNO, FILENUMBER, VORP, LDATETIME, LUSER, REF, PAYEE, DETAILS, "
                                            "DB_AMOUNT, CR_AMOUNT, LTYPE, JNL FROM LEDGER ORDER BY SEQNO");
    // LEDGER's REF holds the bare number "9" and JNL holds "MJ9". Each payee names the other
    // account as typed and trimmed, so it reads "File: 123", not the padded number.
    const QList<QVariantList> expectedLedger = {
        {21, kFile, "", at(2024, 7, 4, 16, 45, 0), "Administrator", "9", "File: H1", "Transfer to holding", 75.5,
         QVariant(), "MJ", "MJ9"},
        {22, "H1", "", at(2024, 7, 4, 16, 45, 0), "Administrator", "9", "File: 123", "Transfer to holding", QVariant(),
         75.5, "MJ", "MJ9"},
    };
    EXPECT_EQ(ledger, expectedLedger);
    // Both ledger rows get a TXREF row with the same journal reference.
    const auto txref = db::queryRows(read, "SELECT TRUSTSEQ, LREF FROM TXREF ORDER BY TRUSTSEQ");
    EXPECT_EQ(txref, (QList<QVariantList>{{21, "MJ9"}, {22, "MJ9"}}));
}

TEST_F(LedgerDatabase, PostLedgerEntryFailsWhileAnotherWorkstationHoldsControl)
{
    // A second connection holds CONTROL for the rest of the test.
    auto other = db.attachAnother();
    db::Transaction theirs(other, db::TxKind::Snapshot);
    ASSERT_TRUE(db::editControlRow(theirs, 1, 0));
    // PostLedgerEntry throws db::LockConflict while another connection holds CONTROL.
    EXPECT_THROW(PostLedgerEntry(posting, kFile, "Administrator", "", "1", "Payer", "Details", "MR", Money::cents(1000), "C",
                                 at(2024, 7, 1)),
                 db::LockConflict);
    posting.rollback();
    theirs.rollback();
    // After both rollbacks LEDGER is empty and the sequence counter is still 0.
    EXPECT_EQ(db::queryValue(read, "SELECT COUNT(*) FROM LEDGER").toInt(), 0);
    EXPECT_EQ(db::queryValue(read, "SELECT LASTTRUSTSEQNO FROM CONTROL").toInt(), 0);
}

TEST_F(LedgerDatabase, SqlBalancesEqualTheSumsInMemory)
{
    // A fixture with NULL amounts, a row with both amounts, rows on the day
    // boundaries, an undated row, the same number unpadded and a holding account.
    insertRows({
        {kFile, at(2024, 2, 28, 10), QVariant(), 1000.00},
        {kFile, at(2024, 2, 29, 23, 59, 59), 0.29, QVariant()},
        {kFile, at(2024, 3, 1, 0, 0, 0), QVariant(), 0.07},
        {kFile, at(2024, 3, 1, 8), QVariant(), QVariant()},
        {kFile, at(2024, 3, 3, 13), 250.10, 0.10},
        {kFile, QVariant(), QVariant(), 5.00},
        {kFile, at(2024, 3, 5, 23, 59, 59), 2000.00, QVariant()},
        {"123", at(2024, 3, 2), QVariant(), 77.00},
        {"H1", at(2024, 3, 2), QVariant(), 12.34},
    });

    // The same rows in memory, read back.
    auto rowsOf = [&](const QString& account) {
        // The rows are read back from LEDGER for the account, and a NULL side stays unset, as in
        // the database.
        std::vector<LedgerRow> rows;
        for (const auto& r : db::queryRows(read, "SELECT LDATETIME, DB_AMOUNT, CR_AMOUNT FROM LEDGER "
                                                 "WHERE FILENUMBER = ?",
                                           {account})) {
            LedgerRow row;
            row.at = r[0].toDateTime();
            if (!r[1].isNull())
                row.debit = r[1].toDouble();
            if (!r[2].isNull())
                row.credit = r[2].toDouble();
            rows.push_back(row);
        }
        return rows;
    };

    EXPECT_EQ(FileBalanceMoney(read, kFile).inCents(), 100000 - 29 + 7 - 25000 + 500 - 200000);
    EXPECT_EQ(FileBalance(read, kFile), -1245.22);
    // "   999" has no rows, so every balance and average for it must come out zero.
    for (const QString& account : {kFile, QStringLiteral("123"), QStringLiteral("H1"), QStringLiteral("   999")}) {
        const auto rows = rowsOf(account);
        EXPECT_EQ(FileBalanceMoney(read, account), balanceOf(rows)) << account.toStdString();
        // The days from 27 February to 7 March cover the rows on midnight and 23:59:59 bounds.
        for (QDate d(2024, 2, 27); d <= QDate(2024, 3, 7); d = d.addDays(1)) {
            EXPECT_EQ(FileBalanceAtEndOfMoney(read, account, d), balanceAtEndOf(rows, d))
                << account.toStdString() << " " << d.toString().toStdString();
            EXPECT_EQ(LowestBalanceFrom(read, account, d), lowestBalanceFrom(rows, d))
                << account.toStdString() << " " << d.toString().toStdString();
        }
        // The periods span the whole fixture, a single day and four days in between.
        for (const auto& [first, last] : {std::pair{QDate(2024, 2, 1), QDate(2024, 3, 31)},
                                          std::pair{QDate(2024, 3, 1), QDate(2024, 3, 1)},
                                          std::pair{QDate(2024, 3, 2), QDate(2024, 3, 5)}}) {
            // Against the rows in memory and against the day-by-day definition in SQL.
            double perDay = 0;
            for (QDate d = first; d <= last; d = d.addDays(1))
                perDay += FileBalanceAtEndOf(read, account, d);
            const Money adb = AverageDailyBalanceMoney(read, account, first, last);
            EXPECT_EQ(adb, averageDailyBalance(rows, first, last)) << account.toStdString();
            // perDay sums the SQL end-of-day balances. Their mean, converted once, must equal the
            // SQL average.
            EXPECT_EQ(adb, Money::fromDouble(perDay / (first.daysTo(last) + 1))) << account.toStdString();
        }
    }
    // The debit at 23:59:59 on the 29th counts in that day's balance, and the credit at midnight
    // on 1 March first counts on the 1st.
    EXPECT_EQ(FileBalanceAtEndOfMoney(read, kFile, QDate(2024, 2, 29)).inCents(), 100000 - 29);
    EXPECT_EQ(FileBalanceAtEndOfMoney(read, kFile, QDate(2024, 3, 1)).inCents(), 100000 - 29 + 7);
    // From 1 March on, the 5th's payment leaves the lowest balance (the undated receipt comes after).
    EXPECT_EQ(LowestBalanceFrom(read, kFile, QDate(2024, 3, 1)).inCents(), 100000 - 29 + 7 - 25000 - 200000);
    // An account without rows averages 0.0.
    EXPECT_EQ(AverageDailyBalance(read, "   999", QDate(2024, 1, 1), QDate(2024, 12, 31)), 0.0);
    // A period whose first date is after its last date throws std::invalid_argument.
    EXPECT_THROW(AverageDailyBalance(read, kFile, QDate(2024, 3, 2), QDate(2024, 3, 1)), std::invalid_argument);
}

TEST_F(LedgerDatabase, RulesReadControlFromTheDatabase)
{
    // The statement date is 30 June at 17:05, so 30 June is locked and posting is allowed from 1
    // July.
    setControl("UPDATE CONTROL SET LASTSTATEMENTDATE = ?, ALLOWOVERDRAW = 'F'", {at(2024, 6, 30, 17, 5, 0)});
    EXPECT_EQ(CheckLockedPeriod(read, QDate(2024, 6, 30)),
              Decision::refused("Your trying to back post into a locked period!, Your system was last "
                                "reconciled on: 30/06/2024 you may post to : 01/07/2024 onwards"));
    EXPECT_EQ(CheckLockedPeriod(read, QDate(2024, 7, 1)), Decision::done());

    db::exec(read, "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT) VALUES (1, ?, ?, 100)",
             {kFile, at(2024, 7, 1, 23, 59, 59)});
    db::exec(read, "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, CR_AMOUNT) VALUES (2, ?, ?, 100)",
             {kFile, at(2024, 7, 2, 0, 0, 0)});
    read.commit();
    // The balance at the end of the posting date: the next day's receipt does not count.
    EXPECT_EQ(CheckOverdraw(read, kFile, QDate(2024, 7, 1), Money::cents(10000)), Decision::done());
    EXPECT_EQ(CheckOverdraw(read, kFile, QDate(2024, 7, 1), Money::cents(10001)),
              Decision::refused("WARNING! This transaction will overdraw the trust account by:          -$0.01, "
                                "cannot allow!"));
}

TEST_F(LedgerDatabase, BalancesOfEveryAccountEqualEachAccountsOwn)
{
    // Files and holding accounts with and without rows, rows on both sides of
    // midnight, NULL amounts, an undated row and an account in no table.
    const QString noRows = QStringLiteral("       456");
    db::exec(read, "INSERT INTO TFILE (FILENUMBER, MAINVLASTNAME) VALUES (?, 'Smith')", {kFile});
    db::exec(read, "INSERT INTO TFILE (FILENUMBER, MAINVLASTNAME) VALUES (?, 'Jones')", {noRows});
    db::exec(read, "INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H1', 'Fees')");
    db::exec(read, "INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H2', 'Interest')");
    insertRows({
        {kFile, at(2024, 6, 30, 23, 59, 59), QVariant(), 100.00},
        {kFile, at(2024, 7, 1, 0, 0, 0), 30.00, QVariant()},
        {kFile, at(2024, 6, 2), QVariant(), QVariant()},
        {kFile, at(2024, 6, 3), 0.10, 0.25},
        {kFile, QVariant(), QVariant(), 5.00},
        {"H1", at(2024, 6, 30, 23, 59, 59), QVariant(), 0.15},
        {"H1", at(2024, 7, 1, 0, 0, 0), 0.05, QVariant()},
        {"   999", at(2024, 6, 1), 12.34, QVariant()},
    });

    // In account order, blanks before digits; the account in no table only once it has rows.
    const auto c = [](qint64 cents) { return Money::cents(cents); };
    // The list holds every file and holding account, plus "   999", which appears only once it has
    // a row by that day. Blank-padded numbers sort before "H" because a blank sorts before digits
    // and letters. kFile's June balance is 100.00 + 0.25 − 0.10 = 100.15, and its undated 5.00 row
    // is not counted.
    const std::vector<AccountBalance> june = {
        {kFile, c(10015)}, {noRows, c(0)}, {"   999", c(-1234)}, {"H1", c(15)}, {"H2", c(0)}};
    // The midnight 1 July debit of 30.00 brings kFile to 70.15, and 0.05 brings H1 to 0.10.
    const std::vector<AccountBalance> july = {
        {kFile, c(7015)}, {noRows, c(0)}, {"   999", c(-1234)}, {"H1", c(10)}, {"H2", c(0)}};
    const std::pair<QDate, std::vector<AccountBalance>> cases[] = {
        {QDate(2024, 5, 31), {{kFile, c(0)}, {noRows, c(0)}, {"H1", c(0)}, {"H2", c(0)}}},
        {QDate(2024, 6, 30), june},
        {QDate(2024, 7, 1), july},
    };
    for (const auto& [day, expected] : cases) {
        SCOPED_TRACE(day.toString(Qt::ISODate).toStdString());
        const std::vector<AccountBalance> all = BalancesAtEndOf(read, day);
        EXPECT_EQ(all, expected);
        // Each account's balance in the full list must match that account's own end-of-day
        // function.
        for (const AccountBalance& b : all)
            EXPECT_EQ(b.balance, FileBalanceAtEndOfMoney(read, b.account, day)) << b.account.toStdString();
    }
}
