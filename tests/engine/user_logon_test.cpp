// The logon check, the stamp and re-hash it writes, and the change of a
// password, against LUSER in a real database.
#include "engine/user_logon.h"
#include "platform/security/password.h"
#include "support/temp_database.h"

#include <gtest/gtest.h>

using namespace qm;

namespace {

// A fixed clock for the stamps, so DATETIMELASTLOGGEDON and DATETIMELASTPASSWORDCHG can be
// compared exactly.
const QDateTime kNow(QDate(2024, 3, 5), QTime(8, 30));

struct UserLogon : ::testing::Test {
    test::TempDatabase db;
    // One snapshot transaction that every logOnUser and changeUserPassword call in a test shares.
    db::Transaction tx{db.conn(), db::TxKind::Snapshot};

    // Reads one column of the Administrator row in its own read-committed transaction, so it sees
    // only what the code under test has committed.
    QVariant column(const QString& name)
    {
        db::Transaction rd(db.conn(), db::TxKind::ReadCommitted);
        return db::queryValue(rd, QStringLiteral("SELECT ") + name +
                                      QStringLiteral(" FROM LUSER WHERE USERNAME = 'Administrator'"));
    }
    // Writes a raw UPASSWORD value and commits it, so a logon can start from a plain or an empty
    // stored password.
    void setPassword(const QString& stored)
    {
        db::Transaction w(db.conn(), db::TxKind::Snapshot);
        db::exec(w, "UPDATE LUSER SET UPASSWORD = ? WHERE USERNAME = 'Administrator'", {stored});
        w.commit();
    }
};

} // namespace

TEST_F(UserLogon, Checks)
{
    setPassword("plain");
    // The rows run in order and share state. The first successful logon replaces the stored
    // "plain" with its hash, and the next row proves the hashed form accepts the same password.
    // Names must match exactly: surrounding blanks or a lower-case first letter give an unknown
    // user, reported with the name trimmed. Every refusal allows another try and a success does
    // not.
    const struct {
        QString user, password;
        Decision expected;
        bool mayTryAgain;
    } cases[] = {
        {"Nobody", "x", Decision::refused("User: Nobody does not exist, contact your System Administrator!"), true},
        {" administrator ", "plain",
         Decision::refused("User: administrator does not exist, contact your System Administrator!"), true},
        // Typed on after the name the dialog proposes: longer than any user name can be.
        {"AdministratorAdministratorAdministratorAdministrator", "plain",
         Decision::refused(
             "User: AdministratorAdministratorAdministratorAdministrator does not exist, contact your System Administrator!"),
         true},
        {"Administrator", "Plain", Decision::refused("Password Incorrect!"), true},
        {"Administrator", "", Decision::refused("Password Incorrect!"), true},
        {"Administrator", "plain", Decision::done(), false},
        // Now stored as a hash, still the same password.
        {"Administrator", "plain", Decision::done(), false},
        {"Administrator", "wrong", Decision::refused("Password Incorrect!"), true},
    };
    for (const auto& c : cases) {
        const LogonResult r = logOnUser(tx, c.user, c.password, kNow);
        EXPECT_EQ(r.decision, c.expected) << c.user.toStdString() << "/" << c.password.toStdString();
        EXPECT_EQ(r.mayTryAgain, c.mayTryAgain) << c.user.toStdString();
        if (r.decision.isDone()) {
            // On success the returned userCount equals the USERCOUNT already committed;
            // changeUserPassword later needs that value.
            EXPECT_EQ(r.userCount, column("USERCOUNT").toInt());
        }
    }
    // The plain password was replaced by its hash; the logon was stamped and committed.
    const QString stored = column("UPASSWORD").toString();
    EXPECT_TRUE(security::isPasswordHash(stored));
    EXPECT_TRUE(security::verifyPassword("plain", stored));
    EXPECT_EQ(column("DATETIMELASTLOGGEDON").toDateTime(), kNow);
}

TEST_F(UserLogon, EmptyStoredPasswordNeverLogsOn)
{
    // An empty stored password refuses even an empty typed one, so two empty strings never count
    // as a match.
    setPassword("");
    EXPECT_EQ(logOnUser(tx, "Administrator", "", kNow).decision, Decision::refused("Password Incorrect!"));
}

TEST_F(UserLogon, UserRowHeldByAnotherWorkstation)
{
    // A second attachment plays another workstation, and its WITH LOCK select holds the
    // Administrator row.
    auto other = db.attachAnother();
    db::Transaction holder(other, db::TxKind::ReadCommitted);
    ASSERT_EQ(db::exec(holder, "SELECT USERCOUNT FROM LUSER WHERE USERNAME = 'Administrator' WITH LOCK"), 1);
    // While the row is held, the logon is refused without a retry and stamps nothing.
    // DATETIMELASTLOGGEDON is still null after the holder gives the row back.
    const LogonResult r = logOnUser(tx, "Administrator", test::kAdminPassword, kNow);
    EXPECT_EQ(r.decision, Decision::refused("User: Administrator is locked by another workstation!"));
    EXPECT_FALSE(r.mayTryAgain);
    holder.rollback();
    EXPECT_TRUE(column("DATETIMELASTLOGGEDON").isNull());
}

TEST_F(UserLogon, PasswordChange)
{
    const LogonResult logon = logOnUser(tx, "Administrator", test::kAdminPassword, kNow);
    ASSERT_TRUE(logon.decision.isDone());
    // The rows run in order after one logon. A confirmation that differs is refused. A userCount
    // other than the one the logon returned fails, and the password stays as it was. Only the
    // matching count with equal entries stores the new password. After each row, the stored hash
    // is verified against passwordAfter.
    const struct {
        int userCount;
        QString newPassword, confirmation;
        Decision expected;
        QString passwordAfter;
    } cases[] = {
        {logon.userCount, "one", "two", Decision::refused("Retype passwords!"), test::kAdminPassword},
        {logon.userCount + 1000, "one", "one",
         Decision::failed("The password could not be changed, please try again!"), test::kAdminPassword},
        {logon.userCount, "n3w-pass", "n3w-pass", Decision::done(), "n3w-pass"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(changeUserPassword(tx, c.userCount, c.newPassword, c.confirmation, kNow.addSecs(60)), c.expected)
            << c.newPassword.toStdString();
        EXPECT_TRUE(security::verifyPassword(c.passwordAfter, column("UPASSWORD").toString()))
            << c.newPassword.toStdString();
    }
    // The successful change stamps DATETIMELASTPASSWORDCHG with the time passed to
    // changeUserPassword, one minute after the logon.
    EXPECT_EQ(column("DATETIMELASTPASSWORDCHG").toDateTime(), kNow.addSecs(60));
}
