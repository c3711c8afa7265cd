// Holding accounts on a real database: their numbers under the CONTROL
// lock, their deletion, and the names the journal windows show.
#include "engine/ext_trust_account_functions.h"
#include "engine/ledger_accounts.h"
#include "platform/db/control_lock.h"
#include "support/money_printer.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {
// A fixed moment is passed as the modification time, so the stored DATELASTMODIFIED can be
// compared exactly.
const QDateTime kNow(QDate(2024, 7, 1), QTime(9, 0));

struct LedgerAccountsTest : ::testing::Test {
    test::TempDatabase db;
    db::Transaction tx{db.conn(), db::TxKind::Snapshot};
    db::Transaction read{db.conn(), db::TxKind::ReadCommitted};

    // Fixture rows go in through their own committed transaction, so tx and read both see them.
    void sql(const QString& s, const QVariantList& p = {})
    {
        db::Transaction t(db.conn(), db::TxKind::Snapshot);
        db::exec(t, s, p);
        t.commit();
    }
    QVariant value(const QString& s, const QVariantList& p = {})
    {
        // read is committed before each query, so the query sees what tx and sql have committed
        // since.
        read.commit();
        return db::queryValue(read, s, p);
    }
};
} // namespace

TEST_F(LedgerAccountsTest, NewHoldingAccountsTakeTheNextFreeNumberUnderTheControlLock)
{
    // A number typed by hand takes a slot the counter would otherwise give next.
    sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H002', 'Typed by hand')");
    EXPECT_EQ(addHoldingAccount(tx, "Rent", "Rent held for the landlord", kNow), "H001");
    EXPECT_EQ(addHoldingAccount(tx, "Bond", {}, kNow), "H003"); // H002 is taken
    EXPECT_EQ(value("SELECT LASTHOLDACCNO FROM CONTROL").toInt(), 3);
    EXPECT_EQ(value("SELECT SHORTNAME FROM HLDACC WHERE ACCOUNTNUMBER = 'H001'"), "Rent");
    EXPECT_EQ(value("SELECT DATELASTMODIFIED FROM HLDACC WHERE ACCOUNTNUMBER = 'H003'"), kNow);
    // Numbers are padded to three digits, and a larger number keeps all its digits.
    EXPECT_EQ(holdingAccountNumber(1234), "H1234");

    // Another workstation holds CONTROL: nothing is numbered or written.
    db::ConnectionPtr other = db.attachAnother();
    db::Transaction theirs(other, db::TxKind::Snapshot);
    // Another connection's transaction now holds the CONTROL row.
    ASSERT_TRUE(db::editControlRow(theirs, 1, 0));
    std::vector<int> waits;
    // Three attempts with 500 ms waits give two waits, one between each pair of attempts. The
    // callback records the waits instead of sleeping, and the result is nullopt.
    EXPECT_EQ(addHoldingAccount(tx, "Trust", {}, kNow, 3, 500, [&](int ms) { waits.push_back(ms); }), std::nullopt);
    EXPECT_EQ(waits, (std::vector<int>{500, 500}));
    theirs.rollback();
    // Only the three earlier accounts exist: the refused add wrote nothing.
    EXPECT_EQ(value("SELECT COUNT(*) FROM HLDACC").toInt(), 3);

    updateHoldingAccount(tx, "H001", "Rent (old)", "Closed", kNow.addDays(1));
    EXPECT_EQ(value("SELECT SHORTNAME FROM HLDACC WHERE ACCOUNTNUMBER = 'H001'"), "Rent (old)");
}

TEST_F(LedgerAccountsTest, AHoldingAccountWithLedgerRowsCannotBeDeleted)
{
    sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H001', 'Rent')");
    sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H002', 'Bond')");
    // The helper posts a 5.00 credit of the receipt type to H001 and commits it, so H001 has a
    // LEDGER row.
    PostLedgerEntry(tx, {"H001", "Administrator", "", "1", "Payee", "Details", kReceiptType, Money::fromDouble(5),
                         kCredit, kNow});
    tx.commit();
    EXPECT_EQ(deleteHoldingAccount(tx, "H001"),
              Decision::refused("Holding Account: H001 has trust transactions and cannot be deleted!"));
    // H002 has no LEDGER rows, so it is deleted, which leaves one account.
    EXPECT_EQ(deleteHoldingAccount(tx, "H002"), Decision::done());
    EXPECT_EQ(value("SELECT COUNT(*) FROM HLDACC").toInt(), 1);
    EXPECT_EQ(deleteHoldingAccountQuestion("H002"), "Delete Holding Account: H002, are you sure?");
}

TEST_F(LedgerAccountsTest, FindsFilesAndHoldingAccountsByTheirStoredNumber)
{
    sql("INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES ('H001', 'Rent')");
    sql("INSERT INTO TFILE (FILENUMBER, MAINVLASTNAME, MAINPLASTNAME) VALUES ('      1234', 'Smith', 'Jones')");
    // A holding account shows its short name in the journal windows.
    EXPECT_EQ(findLedgerAccount(read, "H001")->journalName(), "Rent");
    // A file shows its two last names joined with " / ", and its title is the first of them.
    EXPECT_EQ(findLedgerAccount(read, "      1234")->journalName(), "Smith / Jones");
    EXPECT_EQ(findLedgerAccount(read, "      1234")->title, "Smith");
    EXPECT_FALSE(findLedgerAccount(read, "H009"));
    // The lookup uses the stored, padded number, so "1234" does not find "      1234".
    EXPECT_FALSE(findLedgerAccount(read, "1234")); // unpadded: no such file
}
