// Opening balances on a real database: un-presented cheques, new files with
// their staged balances, the gate that closes it all once the trust account
// is in use, and the Commit that hands the position to the first
// reconciliation.
#include "engine/bank_reconciliation.h"
#include "engine/mailing_name.h"
#include "engine/opening_balances.h"
#include "engine/reconciliation_acceptance.h"
#include "support/money_printer.h"
#include "support/temp_database.h"
#include "support/test_clock.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

// Amounts are written in dollars and turned into cents by Money::fromDouble.
Money dollars(double d) { return Money::fromDouble(d); }

// tx is handed to the functions under test; read is a second transaction on the same connection
// that each helper refreshes before querying, so it sees what they committed; the clock is fixed
// at 9:15:30.500 on 2 April 2026.
class OpeningBalances : public ::testing::Test {
protected:
    test::TempDatabase db;
    db::Transaction tx{db.conn(), db::TxKind::ReadCommitted};
    db::Transaction read{db.conn(), db::TxKind::ReadCommitted};
    const FixedClock clock{QDateTime(QDate(2026, 4, 2), QTime(9, 15, 30, 500))};
    const Session session{db.conn(), QStringLiteral("Administrator"), QString(), &clock};

    int count(const QString& sql, const QVariantList& params = {})
    {
        read.refresh();
        return db::queryValue(read, sql, params).toInt();
    }
    QVariantList row(const QString& sql, const QVariantList& params = {})
    {
        read.refresh();
        const auto rows = db::queryRows(read, sql, params);
        return rows.isEmpty() ? QVariantList() : rows.first();
    }
    // Writes and commits in its own transaction, to set up or change data outside the functions
    // under test.
    void sql(const QString& text, const QVariantList& params = {})
    {
        db::Transaction w(db.conn(), db::TxKind::ReadCommitted);
        db::exec(w, text, params);
        w.commit();
    }
    // Stages a file with only a surname and a balance, expects success, and returns the new file
    // number.
    QString stage(const QString& surname, double balance)
    {
        FileAndBalance d;
        d.surname = surname;
        d.balance = dollars(balance);
        const auto r = createStagedFile(tx, d, session);
        EXPECT_EQ(r.decision, Decision::done());
        return r.fileNumber;
    }
    void cheque(const QString& number, const QDate& date, double amount)
    {
        EXPECT_EQ(saveUnpresentedCheque(tx, {number, date, dollars(amount), "Payee", "Old cheque"}), Decision::done());
    }
};

} // namespace

TEST_F(OpeningBalances, ChequeNumbers)
{
    // Cheque 7 is stored as 000007, the number the cases below clash with or keep.
    cheque("7", QDate(2026, 3, 1), 10);
    // Typed numbers are padded to six digits, so 0007 clashes with 000007 for a new cheque, while
    // typing 7 when editing 000007 keeps it.
    struct Case {
        QString typed;
        QString editedRef;
        Decision expected;
    } cases[] = {
        {"42", "", Decision::done()},
        {"", "", Decision::refused(kChequeNumberMissingText)},
        {"abc", "", Decision::refused(kChequeNotNumericText)},
        {"0007", QString(), Decision::refused(chequeNumberClashText("000007"))}, // a new cheque
        {"7", "000007", Decision::done()}, // its own number, unchanged on edit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(saveUnpresentedCheque(tx, {c.typed, QDate(2026, 3, 2), dollars(5), "P", "D"}, c.editedRef),
                  c.expected)
            << c.typed.toStdString();
    }
    // Spaces are trimmed before padding: " 42 " becomes 000042.
    EXPECT_EQ(storedChequeNumber(" 42 "), std::optional<QString>("000042"));
    EXPECT_EQ(saveUnpresentedCheque(tx, {"9", QDate(2026, 3, 2), Money(), "P", "D"}),
              Decision::refused(kChequeAmountText));
    // A saved cheque is an uncleared, uncancelled Cheque with EXTERNALORIGIN set to T.
    EXPECT_EQ(row("SELECT CTYPE, CEXTERNAL, CLEAR, CLEAREDATBANK, CANCELLED, EXTERNALORIGIN, AMOUNT FROM CHEQUE "
                  "WHERE REF = '000042'"),
              (QVariantList{"Cheque", "F", "F", "F", "F", "T", 5.0}));
    EXPECT_EQ(unpresentedChequesTotal(read), dollars(10)); // the edit made cheque 000007 $5
}

TEST_F(OpeningBalances, EditAndDeleteTouchOnlyChequesEnteredHere)
{
    // A cheque with EXTERNALORIGIN F was not entered on this screen, so deleting or editing it
    // fails and its amount stays 20.
    sql("INSERT INTO CHEQUE (REF, AMOUNT, CTYPE, CEXTERNAL, CLEAREDATBANK, CANCELLED, EXTERNALORIGIN) "
        "VALUES ('000100', 20, 'Cheque', 'F', 'F', 'F', 'F')");
    EXPECT_EQ(deleteUnpresentedCheque(tx, "000100").kind, Decision::Kind::Failed);
    EXPECT_EQ(saveUnpresentedCheque(tx, {"100", QDate(2026, 3, 2), dollars(1), "P", "D"}, "000100").kind,
              Decision::Kind::Failed);
    EXPECT_EQ(row("SELECT AMOUNT FROM CHEQUE WHERE REF = '000100'"), QVariantList{20.0});
    // One entered here, stored as 000005, can be deleted.
    cheque("5", QDate(2026, 3, 1), 10);
    EXPECT_EQ(deleteUnpresentedCheque(tx, "000005"), Decision::done());
    EXPECT_EQ(count("SELECT COUNT(*) FROM CHEQUE WHERE REF = '000005'"), 0);
}

TEST(OpeningBalanceNames, MailingNameAndSalutation)
{
    // In these cases a mailing name is proposed when none was typed and title, given names and
    // surname are present, taking the given name's initial as in Mr J Smith; a salutation when
    // none was typed and there is a title.
    struct Case {
        QString title, given, surname, mailing, salutation;
        QString proposedMailing, proposedSalutation;
    } cases[] = {
        {"Mr", "John", "Smith", "", "", "Mr J Smith", "Dear Mr Smith"},
        {"Mr", "John", "Smith", "Johnny", "Hi John", "", ""},
        {"Mrs", "", "Brown", "", "", "", "Dear Mrs Brown"},
        {"", "Ann", "Brown", "", "", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(proposedMailingName(false, c.mailing, c.title, c.given, c.surname), c.proposedMailing);
        EXPECT_EQ(proposedSalutation(c.salutation, c.title, c.surname), c.proposedSalutation);
    }
}

TEST_F(OpeningBalances, NewFileWritesItsFourRowsOrNone)
{
    // With the counters at 41 and 9, the new file is number 42 and its client 10, both padded to
    // ten characters.
    sql("UPDATE CONTROL SET LASTFILENO = 41, LASTCLIENTNO = 9");
    FileAndBalance d;
    d.surname = "Smith";
    d.givenNames = "John";
    d.title = "Mr";
    d.email = "js@example.com";
    d.balance = dollars(1234.56);
    const auto r = createStagedFile(tx, d, session);
    ASSERT_EQ(r.decision, Decision::done());
    EXPECT_EQ(r.fileNumber, "        42");
    // A staged file writes four rows: TFILE, CLIENT, VFXREF linking the two, and a TEMPRECEIPT for
    // the balance.
    EXPECT_EQ(row("SELECT TRANCODE, STATUS, DATE_OPENED, NOOFCLIENTS, MAINVCLIENT, MAINVLASTNAME FROM TFILE "
                  "WHERE FILENUMBER = ?",
                  {r.fileNumber}),
              (QVariantList{"TR", "Open", QDateTime(QDate(2026, 4, 2), QTime(0, 0)), 1, "        10", "Smith"}));
    EXPECT_EQ(row("SELECT CTYPE, LASTNAME, FIRSTNAME, EMAIL FROM CLIENT WHERE NUMBER = '        10'"),
              (QVariantList{0, "Smith", "John", "js@example.com"}));
    EXPECT_EQ(row("SELECT CLIENTNO, NUMBER FROM VFXREF WHERE FILENO = ?", {r.fileNumber}),
              (QVariantList{"        10", 1}));
    // The receipt keeps the clock's time to the second, 9:15:30 without its 500 ms, while
    // DATE_OPENED keeps only the date.
    EXPECT_EQ(row("SELECT RDATETIME, BSB, PAIDBY, DRAWER, PARTICULARS, RTYPE, CLEAR, CLEAREDATBANK, AMOUNT "
                  "FROM TEMPRECEIPT WHERE FILENUMBER = ?",
                  {r.fileNumber}),
              (QVariantList{QDateTime(QDate(2026, 4, 2), QTime(9, 15, 30)), "000-000", "Previous Trust Account", "N/A",
                            kOpeningBalanceDescription, "Xfer", "T", "F", 1234.56}));

    // A typed number that exists keeps the dialog open; one that fails to
    // write leaves none of the four rows.
    EXPECT_EQ(checkTypedFileNumber(read, "42"), Decision::refused(kTypedFileExistsText));
    d.autoNumber = false;
    d.typedNumber = "77";
    // A description of 101 characters makes the write fail after the number check has passed.
    d.description = QString(101, 'x'); // longer than the column takes
    EXPECT_EQ(createStagedFile(tx, d, session).decision, Decision::failed(kFileAndBalanceFailedText));
    for (const char* table : {"TFILE WHERE FILENUMBER", "VFXREF WHERE FILENO", "TEMPRECEIPT WHERE FILENUMBER"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 = '        77'").arg(table)), 0) << table;
    // The one client is the first file's, so the failed file left no client row either.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENT"), 1);
}

TEST_F(OpeningBalances, EditAndDeleteOfAFile)
{
    const QString file = stage("Smith", 100);
    auto d = readStagedFile(read, file);
    ASSERT_TRUE(d);
    // The edited surname reaches TFILE's MAINVLASTNAME, and the new balance replaces the old one
    // in the staged total.
    d->surname = "Smythe";
    d->balance = dollars(150);
    EXPECT_EQ(updateStagedFile(tx, file, *d), Decision::done());
    EXPECT_EQ(row("SELECT MAINVLASTNAME FROM TFILE WHERE FILENUMBER = ?", {file}), QVariantList{"Smythe"});
    EXPECT_EQ(stagedBalancesTotal(read), dollars(150));

    EXPECT_EQ(deleteStagedFile(tx, file), Decision::done());
    for (const char* table : {"TFILE WHERE FILENUMBER", "VFXREF WHERE FILENO", "TEMPRECEIPT WHERE FILENUMBER"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 = ?").arg(table), {file}), 0) << table;
    // Deleting removes the file's three rows but keeps its client, whose surname the edit changed.
    EXPECT_EQ(count("SELECT COUNT(*) FROM CLIENT WHERE LASTNAME = 'Smythe'"), 1);
}

TEST_F(OpeningBalances, GateClosesOnceTheTrustAccountIsUsed)
{
    const QString file = stage("Smith", 100);
    // Each pass closes the gate one way, EASYSETUPCOMPLETE = 2 or a ledger row, checks that each
    // operation is refused with the closed text and writes nothing, then reopens it with the
    // matching statement.
    const char* closing[] = {
        "UPDATE CONTROL SET EASYSETUPCOMPLETE = 2",
        // A payment that takes no counter leaves EASYSETUPCOMPLETE alone.
        "INSERT INTO LEDGER (SEQNO, FILENUMBER, LDATETIME, DB_AMOUNT, LTYPE) VALUES (1, '        99', "
        "'2026-03-01', 5, 'MP')",
    };
    const char* reopening[] = {"UPDATE CONTROL SET EASYSETUPCOMPLETE = 0", "DELETE FROM LEDGER"};
    for (int i = 0; i < 2; ++i) {
        sql(closing[i]);
        const Decision closed = Decision::refused(kTrustSetupClosedText);
        EXPECT_FALSE(trustSetupOpen(read));
        EXPECT_EQ(saveUnpresentedCheque(tx, {"1", QDate(2026, 3, 1), dollars(1), "P", "D"}), closed);
        EXPECT_EQ(createStagedFile(tx, FileAndBalance{}, session).decision, closed);
        EXPECT_EQ(updateStagedFile(tx, file, *readStagedFile(read, file)), closed);
        EXPECT_EQ(deleteStagedFile(tx, file), closed);
        EXPECT_EQ(commitOpeningBalances(tx, QDate(2026, 3, 31), session).decision, closed);
        // One staged receipt and no cheques show that the refused calls changed nothing.
        EXPECT_EQ(count("SELECT COUNT(*) FROM TEMPRECEIPT"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM CHEQUE"), 0);
        sql(reopening[i]);
    }
}

TEST_F(OpeningBalances, CommitIsRefusedWithNothingWritten)
{
    // Three refusals in turn: an unpresented cheque dated after the commit date, a commit date
    // equal to LASTSTATEMENTDATE, and no date at all.
    stage("Smith", 100);
    cheque("1", QDate(2026, 3, 31), 10);
    EXPECT_EQ(commitOpeningBalances(tx, QDate(2026, 3, 30), session).decision,
              Decision::refused(kCommitChequeAfterDateText));
    sql("UPDATE CONTROL SET LASTSTATEMENTDATE = '2026-03-31'");
    EXPECT_EQ(commitOpeningBalances(tx, QDate(2026, 3, 31), session).decision,
              Decision::refused(kCommitDateNotAfterLastText));
    EXPECT_EQ(commitOpeningBalances(tx, QDate(), session).decision,
              Decision::refused(kReconciliationDateMissingText));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TEMPRECEIPT"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM RECEIPT") + count("SELECT COUNT(*) FROM LEDGER"), 0);
    // EASYSETUPCOMPLETE staying 0 means the gate is still open after the refusals.
    EXPECT_EQ(count("SELECT EASYSETUPCOMPLETE FROM CONTROL"), 0);
}

TEST_F(OpeningBalances, CommitHandsTheFirstReconciliationABalancedStart)
{
    // With LASTRECEIPTNO at 500, the staged balances become receipts 501 for Smith and 502 for
    // Brown.
    sql("UPDATE CONTROL SET LASTRECEIPTNO = 500");
    const QString a = stage("Smith", 1000);
    const QString b = stage("Brown", 250.50);
    cheque("300", QDate(2026, 3, 20), 300);
    cheque("301", QDate(2026, 3, 31), 45.25);

    const QDate date(2026, 3, 31);
    const CommitResult r = commitOpeningBalances(tx, date, session);
    ASSERT_EQ(r.decision, Decision::done());
    EXPECT_EQ(r.receiptNumbers, (QStringList{"501", "502"}));
    const QDateTime day(date, QTime(0, 0));
    // Opening receipts are dated the commit date at midnight and count as banked and cleared on
    // that statement.
    EXPECT_EQ(row("SELECT FILENUMBER, RDATETIME, RTYPE, BANKED, CLEAREDATBANK, STATEMENTDATE, AMOUNT FROM RECEIPT "
                  "WHERE RECEIPTNO = '502'"),
              (QVariantList{b, day, "Xfer", "T", "T", day, 250.50}));
    EXPECT_EQ(row("SELECT FILENUMBER, LTYPE, CR_AMOUNT, LDATETIME FROM LEDGER WHERE REF = '501'"),
              (QVariantList{a, "MR", 1000.0, day}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TEMPRECEIPT"), 0);
    // The statement balance 1595.75 is the cash book 1250.50 (1000 + 250.50) plus the unpresented
    // cheques 345.25 (300 + 45.25); the receipt counter ends at 502 and EASYSETUPCOMPLETE at 2.
    EXPECT_EQ(row("SELECT LASTSTATEMENTDATE, LASTSTATEMENTBALANCE, CLOSINGCASHBOOKBAL, EASYSETUPCOMPLETE, "
                  "LASTRECEIPTNO FROM CONTROL"),
              (QVariantList{day, 1595.75, 1250.50, 2, 502}));

    // The first reconciliation: cheque 000300 presented, nothing else moved.
    sql("UPDATE CHEQUE SET CLEAR = 'T' WHERE REF = '000300'");
    const ReconciliationStart start = ReadReconciliationStart(read);
    // A last statement is now on record, so start carries the opening figures dereferenced below.
    ASSERT_FALSE(start.isFirst());
    // The April statement closes at 1595.75 - 300 = 1295.75 because only cheque 000300 was
    // presented, leaving 45.25 unpresented.
    const ReconciliationInput in{QDate(2026, 4, 30), start.lastStatementDate, *start.openingBank,
                                 *start.openingCashBook, *start.openingBank - dollars(300)};
    const Reconciliation rec = Reconcile(read, in);
    EXPECT_TRUE(rec.statementAgrees);
    EXPECT_TRUE(rec.cashBookAgrees);
    EXPECT_TRUE(rec.ledgerAgrees);
    EXPECT_EQ(rec.figures.unpresentedCheques, dollars(45.25));
    EXPECT_EQ(rec.figures.presentedReceipts, Money());
}

// A file cannot start overdrawn: a balance below zero is refused when the
// file is made or edited, and one staged by other means stops the Commit. A
// zero balance makes the file and posts no receipt, using no receipt number.
TEST_F(OpeningBalances, NegativeBalancesAreRefusedAndZeroPostsNoReceipt)
{
    FileAndBalance negative;
    negative.surname = "Green";
    negative.balance = dollars(-50);
    // The refused file leaves neither a TFILE nor a TEMPRECEIPT row.
    EXPECT_EQ(createStagedFile(tx, negative, session).decision, Decision::refused(kNegativeOpeningBalanceText));
    EXPECT_EQ(count("SELECT COUNT(*) FROM TFILE") + count("SELECT COUNT(*) FROM TEMPRECEIPT"), 0);

    sql("UPDATE CONTROL SET LASTRECEIPTNO = 500");
    const QString zero = stage("Green", 0);
    const QString held = stage("Smith", 100);
    auto d = readStagedFile(read, held);
    ASSERT_TRUE(d);
    // Even one cent below zero is refused on edit, and the staged total keeps the 100, the zero
    // file adding nothing.
    d->balance = dollars(-0.01);
    EXPECT_EQ(updateStagedFile(tx, held, *d), Decision::refused(kNegativeOpeningBalanceText));
    EXPECT_EQ(stagedBalancesTotal(read), dollars(100));

    // Writing -50 straight into TEMPRECEIPT gets past the checks made on create and edit, yet the
    // Commit still refuses with nothing posted; the amount is then put back.
    sql("UPDATE TEMPRECEIPT SET AMOUNT = -50 WHERE FILENUMBER = ?", {held});
    EXPECT_EQ(commitOpeningBalances(tx, QDate(2026, 3, 31), session).decision,
              Decision::refused(kNegativeOpeningBalanceText));
    EXPECT_EQ(count("SELECT COUNT(*) FROM RECEIPT") + count("SELECT COUNT(*) FROM LEDGER"), 0);
    sql("UPDATE TEMPRECEIPT SET AMOUNT = 100 WHERE FILENUMBER = ?", {held});

    const CommitResult r = commitOpeningBalances(tx, QDate(2026, 3, 31), session);
    ASSERT_EQ(r.decision, Decision::done());
    // Only the 100 balance takes a receipt number, so the counter moves from 500 to 501 and the
    // zero-balance file gets no receipt or ledger row.
    EXPECT_EQ(r.receiptNumbers, QStringList{"501"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = ?", {zero}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM RECEIPT WHERE FILENUMBER = ?", {zero}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM LEDGER WHERE FILENUMBER = ?", {zero}), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM TEMPRECEIPT"), 0);
    EXPECT_EQ(count("SELECT LASTRECEIPTNO FROM CONTROL"), 501);
}

// The proposed last reconciliation is the last day of the month before
// today, across year ends and leap years, so that today stays open for posting.
TEST(OpeningBalanceDates, TheLastReconciliationProposedIsLastMonthsEnd)
{
    // The cases cross a year end (1 January 2026 to 31 December 2025), a leap February (29th in
    // 2024) and a plain one (28th in 2026).
    const std::pair<QDate, QDate> cases[] = {
        {QDate(2026, 12, 14), QDate(2026, 11, 30)}, {QDate(2026, 1, 1), QDate(2025, 12, 31)},
        {QDate(2024, 3, 31), QDate(2024, 2, 29)},   {QDate(2026, 3, 1), QDate(2026, 2, 28)},
    };
    for (const auto& [today, proposed] : cases) {
        EXPECT_EQ(qm::trust::proposedLastReconciliation(today), proposed) << today.toString(Qt::ISODate).toStdString();
        // Each proposal also falls before its today.
        EXPECT_LT(qm::trust::proposedLastReconciliation(today), today);
    }
}
