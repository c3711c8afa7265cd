// Archiving a holding account's old rows: which rows may move, and the move
// itself over the office and archive databases.
#include "engine/ledger_archive.h"
#include "platform/db/schema.h"
#include "support/money_printer.h"
#include "support/sample_postings.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {
const QDate kStatement(2024, 6, 30);
// at() returns a moment the given number of days from the statement date, at 10:00 unless another
// time is given.
QDateTime at(int dayOffset, int h = 10, int m = 0, int s = 0)
{
    return QDateTime(kStatement.addDays(dayOffset), QTime(h, m, s));
}
} // namespace

// archivableRows counts rows from the start up to the last moment at which the running balance is
// nil. In "nil once", 100 − 100 = 0 after two rows, so 2 rows may move. In "nil inside a moment",
// the second moment nets 100 − 100 + 30 = 30, so no moment ends at nil.
TEST(ArchivableRows, UpToTheLastMomentWithANilBalance)
{
    const auto mv = [](int day, double amount) { return Movement{at(day), Money::fromDouble(amount)}; };
    const struct {
        const char* name;
        std::vector<Movement> rows;
        int count;
    } cases[] = {
        {"none", {}, 0},
        {"never nil", {mv(-3, 100), mv(-2, -40)}, 0},
        {"nil once", {mv(-3, 100), mv(-2, -100), mv(-1, 50)}, 2},
        {"the last nil counts", {mv(-5, 100), mv(-4, -100), mv(-3, 20), mv(-2, -20), mv(-1, 5)}, 4},
        // Rows of one moment count together: nil within the moment is not nil at it.
        {"nil inside a moment", {mv(-3, 100), mv(-2, -100), mv(-2, 30)}, 0},
        {"nil at the end of a moment", {mv(-3, 100), mv(-2, 30), mv(-2, -130)}, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(archivableRows(c.rows), c.count) << c.name;
}

namespace {
// Each test has a fresh office database and an archive database created beside it, with CONTROL's
// last statement date set to midnight of kStatement.
struct LedgerArchiveTest : ::testing::Test {
    test::TempDatabase office;
    db::ConnectionPtr archive;
    db::Transaction read{office.conn(), db::TxKind::ReadCommitted};

    void SetUp() override
    {
        db::ConnectParams p;
        p.database = office.dir() + "/archive.fdb";
        archive = db::createArchiveDatabase(p);
        sql("UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(kStatement, QTime(0, 0))});
    }
    // The archive connection is detached after each test.
    void TearDown() override { archive->detach(); }
    void sql(const QString& s, const QVariantList& p = {})
    {
        db::Transaction t(office.conn(), db::TxKind::Snapshot);
        db::exec(t, s, p);
        t.commit();
    }
    void move(const QString& account, const QDateTime& when, double amount)
    {
        test::postMovement(office.conn(), account, when, amount);
    }
    ArchiveResult archiveOf(const QString& typed)
    {
        // The archive connection is reached through a callable, so a test can make opening it
        // throw.
        return archiveHoldingAccount(office.conn(), [this] { return archive; }, typed);
    }
    QList<QVariantList> ledgerRows(const QString& account)
    {
        // read is committed first, so the rows read include everything committed since.
        read.commit();
        return db::queryRows(read, "SELECT * FROM LEDGER WHERE FILENUMBER = ? ORDER BY SEQNO", {account});
    }
    QList<QVariantList> archivedRows()
    {
        db::Transaction t(archive, db::TxKind::ReadCommitted);
        // The archive's table is named "Ledger.DB", and its rows are read in sequence order for
        // comparison by position.
        return db::queryRows(t, "SELECT * FROM \"Ledger.DB\" ORDER BY SEQNO");
    }
};
} // namespace

TEST_F(LedgerArchiveTest, MovesTheRowsUpToTheLastNilBalanceOnOrBeforeTheStatementDate)
{
    move("H001", at(-3), 100);
    // H001 is nil at 23:59:59 on the statement date, after +100 and −100.
    move("H001", at(0, 23, 59, 59), -100); // the last moment of the statement date
    move("H001", at(1, 0, 0, 0), 70);      // the day after stays, though it nets to nil
    move("H001", at(1, 9), -70);
    move("H002", at(-3), 100);
    move("H002", at(-2), -100); // another account's rows stay
    const QList<QVariantList> before = ledgerRows("H001");

    // The typed number is given with spaces around it, and the result text shows it trimmed.
    const ArchiveResult r = archiveOf(" H001 ");
    EXPECT_EQ(r.decision, Decision::done("2 transactions of Holding Account: H001 have been archived"));
    EXPECT_EQ(r.moved, 2);
    // The first two LEDGER rows reach the archive column for column.
    EXPECT_EQ(archivedRows(), before.mid(0, 2)); // every column, by position
    EXPECT_EQ(ledgerRows("H001"), before.mid(2));
    EXPECT_EQ(ledgerRows("H002").size(), 2);
    read.commit();
    // The rows moved net to nil, so H001's balance in LEDGER is still zero.
    EXPECT_EQ(FileBalanceMoney(read, "H001"), Money());
}

// Each case is refused for a different reason. "1234" is not a holding account. The opener throws,
// so archiving is not set up. H001's balance is 100 then 40 and never nil. H003's only row falls
// after 30 June.
TEST_F(LedgerArchiveTest, RefusesWithTheReasonAndMovesNothing)
{
    move("H001", at(-3), 100);
    move("H001", at(-2), -60);
    move("H003", at(2), 10);
    const struct {
        const char* name;
        QString typed;
        bool setUp;
        Decision decision;
    } cases[] = {
        {"a file number", "1234", true, Decision::refused("This function may only be used for holding accounts")},
        {"no archive", "H001", false,
         Decision::refused("Archiving has not been setup on system, please contact Corlanth Hotline")},
        {"balance never nil", "H001", true,
         Decision::refused("No transactions archived: the balance of Holding Account: H001 is not nil at any time "
                           "on or before 30/06/2024")},
        {"only later rows", "H003", true,
         Decision::refused("Holding Account: H003 has no transactions on or before 30/06/2024 to archive")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ArchiveResult r = archiveHoldingAccount(
            office.conn(),
            [&]() -> db::ConnectionPtr {
                // When c.setUp is false the opener throws db::DbError, and the run refuses with
                // the set-up text instead of passing on the error.
                if (!c.setUp)
                    throw db::DbError("I/O error during \"open\" operation");
                return archive;
            },
            c.typed);
        EXPECT_EQ(r.decision, c.decision);
        EXPECT_EQ(r.moved, 0);
    }
    // No case moved anything: the archive is empty and H001 keeps both rows.
    EXPECT_TRUE(archivedRows().isEmpty());
    EXPECT_EQ(ledgerRows("H001").size(), 2);
}

TEST_F(LedgerArchiveTest, AFailedCopyDeletesNothing)
{
    move("H001", at(-3), 100);
    move("H001", at(-2), -100);
    const QList<QVariantList> before = ledgerRows("H001");
    // The archive refuses the second row's copy.
    {
        db::Transaction t(archive, db::TxKind::Snapshot);
        // before[1][1] is the second column of the second LEDGER row. The new check makes the
        // archive reject that row's copy after the first row has gone in.
        db::exec(t, QStringLiteral("ALTER TABLE \"Ledger.DB\" ADD CONSTRAINT NO_SECOND CHECK (SEQNO <> %1)")
                        .arg(before[1][1].toInt()));
        t.commit();
    }
    const ArchiveResult r = archiveOf("H001");
    // The failure is reported as Failed, not Refused. Both databases stay as they were, so the
    // copy and the delete succeed or fail together.
    EXPECT_EQ(r.decision.kind, Decision::Kind::Failed);
    EXPECT_TRUE(r.decision.text.startsWith("Archiving failed, no transactions have been moved: "));
    EXPECT_EQ(ledgerRows("H001"), before);
    EXPECT_TRUE(archivedRows().isEmpty());
}

TEST_F(LedgerArchiveTest, AnAutoIncrementColumnOfTheArchiveFillsItself)
{
    // An archive whose second column numbers its own rows: LEDGER's SEQNO is not copied there.
    {
        db::Transaction t(archive, db::TxKind::Snapshot);
        // The archive table is rebuilt with an identity column ARCHIVENO in the second position,
        // where LEDGER has SEQNO.
        db::runScript(t, "DROP TABLE \"Ledger.DB\";\n"
                         "CREATE TABLE \"Ledger.DB\" (FILENUMBER VARCHAR(10), "
                         "ARCHIVENO INTEGER GENERATED BY DEFAULT AS IDENTITY, VORP VARCHAR(1), LDATETIME TIMESTAMP, "
                         "LUSER VARCHAR(20), REF VARCHAR(10), PAYEE VARCHAR(100), DETAILS VARCHAR(100), "
                         "DB_AMOUNT DOUBLE PRECISION, CR_AMOUNT DOUBLE PRECISION, LTYPE VARCHAR(5), JNL VARCHAR(10));");
        t.commit();
    }
    // LEDGER's sequence numbers are pushed past 40, so they differ from the 1 and 2 the identity
    // gives.
    sql("UPDATE CONTROL SET LASTTRUSTSEQNO = 40"); // sequence numbers unlike the archive's own
    move("H001", at(-3), 100);
    move("H001", at(-2), -100);
    QList<QVariantList> expected = ledgerRows("H001");
    // The expected archive rows are LEDGER's rows with the second column replaced by 1 and 2.
    for (int r = 0; r < expected.size(); ++r)
        expected[r][1] = r + 1;

    EXPECT_EQ(archiveOf("H001").moved, 2);
    db::Transaction t(archive, db::TxKind::ReadCommitted);
    // Every other column is copied as it was, and the identity fills ARCHIVENO.
    EXPECT_EQ(db::queryRows(t, "SELECT * FROM \"Ledger.DB\" ORDER BY ARCHIVENO"), expected);
    EXPECT_TRUE(ledgerRows("H001").isEmpty());
}
