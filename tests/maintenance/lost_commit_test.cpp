// The maintenance program's commands that commit, cut at the commit by a
// relay between the program and a private Firebird server: after the server
// has the commit (it went in) or before (it did not). Neither is reported
// as "failed, nothing was changed" without knowing: the program asks the
// server again at once and says which it was.
#include "maintenance/data_reset.h"
#include "maintenance/system_upgrade.h"
#include "platform/db/control_lock.h"
#include "platform/db/lost_commits.h"
#include "support/tcp_relay.h"
#include "support/test_servers.h"

#include <gtest/gtest.h>

using namespace qm;
using qm::test::TcpRelay;

namespace {

// Each test gets a throwaway database on a found Firebird server and a relay in front of it. The
// relay's port is the part of the server string after the first '/': "host/3055" gives 3055, and a
// string with no '/' gives 0.
class MaintenanceLostCommit : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        const auto found = test::firebirdServer(&why);
        // With no server found the test is skipped with the reason given, so office and relay stay
        // null and no test body runs.
        if (!found)
            GTEST_SKIP() << why.toStdString();
        office = std::make_unique<test::TempDatabase>(found->server, found->credentials.user,
                                                      found->credentials.password);
        relay = std::make_unique<TcpRelay>(found->server.section('/', 1).toUShort());
    }
    // If the command throws, the clear at the end of cutAtCommit is never reached, so the hook is
    // cleared here as well; otherwise a relay cut could stay armed into the next test.
    void TearDown() override { db::setBeforeTrackedCommit({}); }

    // Reads over the fixture's own direct connection, not through the relay, so it sees what the
    // server really holds after a cut.
    QVariant one(const QString& s)
    {
        db::Transaction t(office->conn(), db::TxKind::ReadCommitted);
        const QVariant v = db::queryValue(t, s);
        t.commit();
        return v;
    }
    // Runs `command` on a workstation through the relay, cut at its commit.
    template <typename Command>
    void cutAtCommit(TcpRelay::Cut cut, const Command& command)
    {
        // Only this workstation connection passes through the relay, so only it is cut.
        const db::ConnectionPtr conn = test::attachThrough(*relay, *office);
        // The hook runs just before a tracked commit and arms the relay to cut at the next
        // request, which is that commit. It captures by reference, so it is cleared below before
        // this frame ends.
        db::setBeforeTrackedCommit([&] { relay->cutAtNextRequest(cut); });
        command(conn);
        db::setBeforeTrackedCommit({});
    }

    std::unique_ptr<test::TempDatabase> office;
    std::unique_ptr<TcpRelay> relay;
};

} // namespace

TEST_F(MaintenanceLostCommit, TheUpgradeSaysWhetherItWasMade)
{
    const struct {
        TcpRelay::Cut cut;
        const char* version;
        maint::JobOutcome outcome;
    } cases[] = {
        {TcpRelay::Cut::AnswerLost, "90.0",
         {true, "Quillmar and its database have been upgraded to Version: 90.0 (the connection to the database "
                "server was lost after the upgrade was saved)"}},
        {TcpRelay::Cut::RequestLost, "91.0",
         {false, "The upgrade failed, nothing was changed: the connection to the database server was lost before "
                 "it was saved"}},
    };
    // A case whose commit went in moves this expected version; a case whose commit did not go in
    // must leave it as it was.
    QString atVersion = one("SELECT CURRENTDBVERSION FROM CONTROL").toString();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        maint::JobOutcome outcome;
        cutAtCommit(c.cut, [&](const db::ConnectionPtr& conn) {
            // The job handed in reports success with no text, so the outcome text can come only
            // from how the commit ended.
            outcome = maint::upgradeDatabase(conn, c.version, {}, [] { return maint::JobOutcome{true, {}}; });
        });
        EXPECT_EQ(outcome.ok, c.outcome.ok) << outcome.text.toStdString();
        EXPECT_EQ(outcome.text, c.outcome.text);
        // Trace: the AnswerLost case sets the expected version to "90.0", and the RequestLost case
        // that follows must still read "90.0", not "91.0".
        if (c.outcome.ok)
            atVersion = c.version;
        // trimmed() so any padding in the stored value is ignored.
        EXPECT_EQ(one("SELECT CURRENTDBVERSION FROM CONTROL").toString().trimmed(), atVersion);
        // After the program asked the server again and settled the outcome, no commit may be left
        // recorded as lost.
        EXPECT_TRUE(db::lostCommits().empty());
    }
}

TEST_F(MaintenanceLostCommit, TheResetSaysWhetherItWasMade)
{
    const QString files = "SELECT COUNT(*) FROM TFILE";
    const struct {
        TcpRelay::Cut cut;
        QString told;
        int filesAfter;
    } cases[] = {
        {TcpRelay::Cut::RequestLost,
         "The Reset of your database was not made, nothing was deleted: the connection to the database server was "
         "lost before it was saved",
         1},
        {TcpRelay::Cut::AnswerLost,
         "The Reset of your database was made before the connection to the database server was lost; run it again "
         "to complete it",
         0},
    };
    {
        // One file row is enough: a reset that went in leaves 0 rows, and one that did not leaves
        // 1.
        db::Transaction t(office->conn(), db::TxKind::ReadCommitted);
        db::exec(t, "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES ('         1', 'Open')");
        t.commit();
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        QStringList told;
        cutAtCommit(c.cut, [&](const db::ConnectionPtr& conn) {
            // Both cuts throw CommitOutcomeUnknown. The text is then asked for on the same
            // connection, and the server's state decides which text is returned.
            EXPECT_THROW(maint::resetAllData(conn), db::CommitOutcomeUnknown);
            told = maint::resetOutcomeTexts(conn);
        });
        // Exactly one text per case, matching which side of the commit the cut fell.
        EXPECT_EQ(told, QStringList{c.told});
        EXPECT_EQ(one(files).toInt(), c.filesAfter);
    }
}
