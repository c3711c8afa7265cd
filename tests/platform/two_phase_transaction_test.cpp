// One transaction over the office database and an archive database: both
// sides commit together, or neither keeps anything.
#include "platform/db/limbo_recovery.h"
#include "platform/db/schema.h"
#include "platform/db/two_phase_transaction.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

#include <map>

using namespace qm;
using namespace qm::db;

namespace {
struct TwoDatabases : ::testing::Test {
    test::TempDatabase office;
    ConnectionPtr archive;
    void SetUp() override
    {
        ConnectParams p;
        p.database = office.dir() + "/archive.fdb";
        archive = createArchiveDatabase(p);
        Transaction seed(office.conn(), TxKind::Snapshot);
        exec(seed, "INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES (?, ?)", {"H001", "Rent"});
        seed.commit();
    }
    void TearDown() override { archive->detach(); }

    // Moves the HLDACC row's name into the archive's TFILE, then ends as told.
    void move(TwoPhaseTransaction& tx)
    {
        exec(tx.second(), "INSERT INTO TFILE (FILENUMBER, MAINVLASTNAME) VALUES (?, ?)", {"H001", "Rent"});
        exec(tx.first(), "DELETE FROM HLDACC WHERE ACCOUNTNUMBER = ?", {"H001"});
    }
    int officeRows()
    {
        Transaction t(office.conn(), TxKind::ReadCommitted);
        return queryValue(t, "SELECT COUNT(*) FROM HLDACC").toInt();
    }
    int archiveRows()
    {
        Transaction t(archive, TxKind::ReadCommitted);
        return queryValue(t, "SELECT COUNT(*) FROM TFILE").toInt();
    }
};
} // namespace

TEST_F(TwoDatabases, CommitKeepsBothSidesAndRollbackNeither)
{
    {
        TwoPhaseTransaction tx(office.conn(), archive);
        move(tx);
        EXPECT_TRUE(tx.active());
        EXPECT_TRUE(tx.first().active() && tx.second().active());
        tx.rollback();
        EXPECT_FALSE(tx.active());
    }
    EXPECT_EQ(officeRows(), 1);
    EXPECT_EQ(archiveRows(), 0);
    {
        TwoPhaseTransaction tx(office.conn(), archive);
        move(tx);
    } // going out of scope rolls back
    EXPECT_EQ(officeRows(), 1);
    EXPECT_EQ(archiveRows(), 0);

    TwoPhaseTransaction tx(office.conn(), archive);
    move(tx);
    tx.commit();
    EXPECT_FALSE(tx.active());
    EXPECT_EQ(officeRows(), 0);
    EXPECT_EQ(archiveRows(), 1);
}

TEST_F(TwoDatabases, AFailedStatementOnOneSideLeavesTheOtherUntouchedAfterRollback)
{
    TwoPhaseTransaction tx(office.conn(), archive);
    exec(tx.first(), "DELETE FROM HLDACC WHERE ACCOUNTNUMBER = ?", {"H001"});
    EXPECT_THROW(exec(tx.second(), "INSERT INTO TFILE (FILENUMBER) VALUES (?)", {QVariant()}), DbError);
    tx.rollback();
    EXPECT_EQ(officeRows(), 1);
    EXPECT_EQ(archiveRows(), 0);
}

TEST_F(TwoDatabases, ThePairIsRecordedBeforeEitherSidePreparesAndForgottenOnceBothCommitted)
{
    // An office database made before moves were recorded gets the table.
    {
        office.conn()->dropStatementCache();
        Transaction drop(office.conn(), TxKind::Snapshot);
        exec(drop, "DROP TABLE TWOPHASEMOVE");
        drop.commit();
    }
    auto records = [&](const char* stage) {
        Transaction t(office.conn(), TxKind::ReadOnly);
        startSkippingLimbo(t); // a prepared side's rows are not read
        return queryValue(t, "SELECT COUNT(*) FROM TWOPHASEMOVE WHERE STAGE = ?", {stage}).toInt();
    };
    std::map<std::string, std::pair<int, int>> seen; // step: committed 'R' rows, committed 'C' rows
    qint64 firstId = 0, secondId = 0;
    setTwoPhaseStepHook([&](const char* step) { seen[step] = {records("R"), records("C")}; });
    {
        TwoPhaseTransaction tx(office.conn(), archive);
        move(tx);
        firstId = transactionId(tx.first());
        secondId = transactionId(tx.second());
        tx.commit();
    }
    setTwoPhaseStepHook(nullptr);
    using Counts = std::pair<int, int>;
    EXPECT_EQ(seen["commit-begins"], Counts(0, 0));
    EXPECT_EQ(seen["recorded"], Counts(1, 0)); // the first side's own copy is not committed yet
    EXPECT_EQ(seen["prepared-second"], Counts(1, 0));
    EXPECT_EQ(seen["committed-first"], Counts(1, 1));
    EXPECT_EQ(seen["committed-second"], Counts(1, 1));
    EXPECT_EQ(records("R") + records("C"), 0);
    EXPECT_EQ(officeRows(), 0);
    EXPECT_EQ(archiveRows(), 1);
    EXPECT_NE(firstId, secondId);
}

TEST_F(TwoDatabases, AFailureOnceBothArePreparedLeavesThemForTheRecovery)
{
    // The office side's commit fails before it takes effect, or takes effect
    // with its answer lost: either way the recovery settles both alike.
    struct Case {
        const char* step;
        int officeRows, archiveRows;
    } cases[] = {{"prepared-second", 1, 0}, {"committed-first", 0, 1}};
    ConnectionPtr live = office.conn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        setTwoPhaseStepHook([&](const char* step) {
            if (std::string(step) == c.step)
                throw DbError("the connection to the server was lost");
        });
        {
            TwoPhaseTransaction tx(live, archive);
            exec(tx.second(), "INSERT INTO TFILE (FILENUMBER, MAINVLASTNAME) VALUES (?, ?)", {"H001", "Rent"});
            exec(tx.first(), "DELETE FROM HLDACC WHERE ACCOUNTNUMBER = ?", {"H001"});
            EXPECT_THROW(tx.commit(), DbError);
        }
        setTwoPhaseStepHook(nullptr);
        // The program goes; the next start settles what it left.
        const ConnectParams p = archive->params();
        archive->detach();
        live->detach();
        office.detachFirst();
        live = Connection::attach(office.params());
        archive = Connection::attach(p);
        recoverPairLimbo(live, archive);
        EXPECT_TRUE(limboTransactionIds(live).isEmpty());
        EXPECT_TRUE(limboTransactionIds(archive).isEmpty());
        Transaction t(live, TxKind::Snapshot);
        EXPECT_EQ(queryValue(t, "SELECT COUNT(*) FROM HLDACC").toInt(), c.officeRows);
        EXPECT_EQ(archiveRows(), c.archiveRows);
        // The next case starts as the first did.
        exec(t, "DELETE FROM HLDACC");
        exec(t, "INSERT INTO HLDACC (ACCOUNTNUMBER, SHORTNAME) VALUES (?, ?)", {"H001", "Rent"});
        t.commit();
        Transaction clear(archive, TxKind::Snapshot);
        exec(clear, "DELETE FROM TFILE");
        clear.commit();
    }
    live->detach();
}
