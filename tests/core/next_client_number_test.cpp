// NextClientNumber against a real database: the CONTROL counter under its
// row lock, in a transaction of its own or in the caller's, with another
// workstation (a second attachment) holding CONTROL.
#include "core/data_module.h"
#include "core/globals.h"
#include "engine/file_numbering.h"
#include "core/next_client_number.h"
#include "support/scripted_prompter.h"
#include "support/test_clock.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::db;

namespace {

// The prompt text shown when no number could be reserved, compared word for word.
const QString kFailed = "Failed to create a new client, try again in a few seconds!";

// other is a second attachment to the same database that stands for another workstation. It reads
// committed values and holds the CONTROL row lock in the contention test.
struct NextClientNumberTest : ::testing::Test {
    test::TempDatabase db;
    Tdm module;
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};
    RecordingSleeper sleeper;
    ConnectionPtr other;

    NextClientNumberTest()
    {
        globals::resetGlobals();
        module.connectTo(db.conn());
        dm = &module;
        // Waits go to the recording sleeper, so retries take no real time and their lengths can be
        // checked.
        Sleeper::install(&sleeper);
        other = db.attachAnother();
        Transaction tx(db.conn(), TxKind::ReadCommitted);
        // Starting the counter at 41 makes the first number handed out 42.
        exec(tx, "UPDATE CONTROL SET LASTCLIENTNO = 41");
        tx.commit();
    }
    ~NextClientNumberTest() override
    {
        Sleeper::install(nullptr);
        dm = nullptr;
        other->detach();
    }
    int committedLast()
    {
        // Reading through the other attachment under ReadCommitted shows only counter values that
        // have been committed.
        Transaction tx(other, TxKind::ReadCommitted);
        const int n = queryValue(tx, "SELECT LASTCLIENTNO FROM CONTROL").toInt();
        tx.commit();
        return n;
    }
};

} // namespace

TEST_F(NextClientNumberTest, OwnTransactionCommitsEachNumber)
{
    EXPECT_EQ(NextClientNumber(true), "42");
    // The global copy is padded on the left to ten characters.
    EXPECT_EQ(globals::NewClientNumber, "        42");
    EXPECT_EQ(committedLast(), 42);
    EXPECT_EQ(NextClientNumber(true), "43");
    EXPECT_EQ(committedLast(), 43);
    EXPECT_TRUE(prompter.prompts.empty());
    EXPECT_TRUE(sleeper.waits.empty());
}

TEST_F(NextClientNumberTest, CounterHeldElsewhereGivesNothingAfterThreeAttempts)
{
    for (bool own : {true, false}) {
        SCOPED_TRACE(own ? "own transaction" : "caller's transaction");
        sleeper.waits.clear();
        prompter.prompts.clear();
        globals::NewClientNumber.clear();
        Transaction held(other, TxKind::ReadCommitted);
        // WITH LOCK takes the CONTROL row lock from the other attachment and keeps it until held
        // ends.
        queryRows(held, "SELECT LASTCLIENTNO FROM CONTROL WITH LOCK");
        EXPECT_EQ(NextClientNumber(own), "");
        EXPECT_EQ(prompter.lastText(), kFailed);
        // Three attempts with a 500 ms wait between them give two waits, then the prompt and an
        // empty result.
        EXPECT_EQ(sleeper.waits, (std::vector<int>{500, 500}));
        EXPECT_TRUE(globals::NewClientNumber.isEmpty());
        held.rollback();
        // Both sides are rolled back, so the lock is released and the counter is still 41 for the
        // next pass.
        module.dbtr_QuillMar->rollback();
        EXPECT_EQ(committedLast(), 41);
    }

    // Freed while waiting: the next attempt takes it.
    auto held = std::make_unique<Transaction>(other, TxKind::ReadCommitted);
    queryRows(*held, "SELECT LASTCLIENTNO FROM CONTROL WITH LOCK");
    sleeper.waits.clear();
    // The hook drops the held transaction during the first wait and so releases the lock. The
    // second attempt then gets 42 after only one recorded wait.
    sleeper.hook = [&](int) { held.reset(); };
    EXPECT_EQ(NextClientNumber(true), "42");
    EXPECT_EQ(sleeper.waits.size(), 1u);
}

TEST_F(NextClientNumberTest, CallersTransactionKeepsItsWorkUntilItCommits)
{
    Transaction& tx = *module.dbtr_QuillMar;
    tx.start();
    exec(tx, "INSERT INTO CLIENT (NUMBER, LASTNAME) VALUES (?, ?)", {"         1", "Earlier"});
    // With false the counter update runs in the caller's transaction. It stays uncommitted
    // alongside the earlier client insert until tx.commit.
    EXPECT_EQ(NextClientNumber(false), "42");
    EXPECT_EQ(committedLast(), 41); // not yet committed
    EXPECT_EQ(queryValue(tx, "SELECT COUNT(*) FROM CLIENT").toInt(), 1);
    tx.commit();
    EXPECT_EQ(committedLast(), 42);
}
