// Logon, password change and access rights on a real database.
#include "core/access_rights.h"
#include "core/logon_dialog.h"
#include "platform/security/password.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::db;

TEST(AccessRights, Table)
{
    // The first rows test accessLevelsGrant on level strings alone. Each right reads one
    // character, so "11" grants Supervisor and AccMaint but not rights placed further along. An
    // empty or null string grants nothing. In these rows an unknown right name follows the first
    // character: granted for "10000", refused for "01111".
    const struct {
        QString levels;
        QString right;
        bool granted;
    } cases[] = {
        {"11", "Supervisor", true},   {"11", "AccMaint", true},    {"11", "DBMaint", false},
        {"11", "TrustAcc", false},    {"", "Supervisor", false},   {QString(), "Supervisor", false},
        {"00001", "TrustAcc", true},  {"00001", "Supervisor", false}, {"10000", "NoSuchRight", true},
        {"01111", "NoSuchRight", false}, {"11111", "LetterMaint", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(accessLevelsGrant(c.levels, c.right), c.granted)
            << c.levels.toStdString() << " " << c.right.toStdString();

    // HasAccessRight reads the user's levels from the seeded database. The name is matched
    // case-sensitively, so "administrator" fails, and an unknown user is refused rather than
    // raising an error.
    test::TempDatabase db;
    Transaction tx(db.conn(), TxKind::ReadCommitted);
    EXPECT_TRUE(HasAccessRight(tx, "Administrator", "TrustAcc"));
    EXPECT_FALSE(HasAccessRight(tx, "administrator", "TrustAcc"));
    EXPECT_FALSE(HasAccessRight(tx, "Nobody", "Supervisor"));
}

namespace {
// db is declared before tx because tx opens on db.conn(). prompter is declared before scope
// because scope installs a pointer to it for the fixture's lifetime.
struct LogonFixture : ::testing::Test {
    test::TempDatabase db;
    // The dialog under test uses this snapshot transaction.
    Transaction tx{db.conn(), TxKind::Snapshot};
    ScriptedPrompter prompter;
    ScopedPrompter scope{&prompter};

    QString storedPassword()
    {
        // A separate read-committed transaction sees what the dialog committed, which the
        // fixture's snapshot may not show.
        Transaction rd(db.conn(), TxKind::ReadCommitted);
        return queryValue(rd, "SELECT UPASSWORD FROM LUSER WHERE USERNAME = 'Administrator'").toString();
    }
};
} // namespace

TEST_F(LogonFixture, UnknownUserWrongCaseAndWrongPassword)
{
    // User names are matched case-sensitively. Every failed logon leaves edResult empty.
    TDlg_Logon dlg(tx, "Nobody");
    dlg.edPassword->setText("x");
    dlg.performLogon();
    EXPECT_EQ(prompter.lastText(), "User: Nobody does not exist, contact your System Administrator!");
    EXPECT_TRUE(dlg.edResult->text().isEmpty());

    dlg.edUsername->setText("administrator");
    dlg.edPassword->setText(test::kAdminPassword);
    dlg.performLogon();
    EXPECT_EQ(prompter.lastText(), "User: administrator does not exist, contact your System Administrator!");

    dlg.edUsername->setText("Administrator");
    dlg.edPassword->setText("wrong");
    // Answering Cancel to the wrong-password warning rejects the dialog. The flow test answers OK,
    // which retries instead.
    prompter.answer(BtnCancel);
    dlg.performLogon();
    EXPECT_EQ(prompter.lastText(), "Password Incorrect!");
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.edResult->text().isEmpty());
}

TEST_F(LogonFixture, SuccessStampsTheLogonAndCommits)
{
    // A good password sets edResult to "PASS", accepts the dialog and raises no prompt.
    TDlg_Logon dlg(tx, "Administrator");
    dlg.edPassword->setText(test::kAdminPassword);
    dlg.performLogon();
    EXPECT_EQ(dlg.edResult->text(), "PASS");
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(prompter.prompts.empty());
    // Committed: another workstation sees the stamp and can lock the row.
    auto other = db.attachAnother();
    Transaction o(other, TxKind::ReadCommitted);
    EXPECT_TRUE(queryValue(o, "SELECT DATETIMELASTLOGGEDON FROM LUSER WHERE USERNAME = 'Administrator'").isValid());
    EXPECT_EQ(exec(o, "SELECT USERCOUNT FROM LUSER WHERE USERNAME = 'Administrator' WITH LOCK"), 1);
}

TEST_F(LogonFixture, PasswordChange)
{
    TDlg_Logon dlg(tx, "Administrator");
    // With CheckBox1 checked, a correct current password switches the dialog into change mode
    // instead of finishing. The checkbox is then disabled.
    dlg.CheckBox1->setChecked(true);
    dlg.edPassword->setText(test::kAdminPassword);
    dlg.performLogon();
    ASSERT_TRUE(dlg.inChangeMode());
    EXPECT_EQ(dlg.windowTitle(), "Change Password");
    EXPECT_FALSE(dlg.CheckBox1->isEnabled());

    // Mismatched fields give "Retype passwords!", clear the new password and keep the dialog open.
    dlg.edNewPassword->setText("one");
    dlg.edPassword->setText("two");
    dlg.performLogon();
    EXPECT_EQ(prompter.lastText(), "Retype passwords!");
    EXPECT_TRUE(dlg.edNewPassword->text().isEmpty());
    EXPECT_FALSE(dlg.done());

    dlg.edNewPassword->setText("n3w-pass");
    dlg.edPassword->setText("n3w-pass");
    // Clicking OK in change mode goes through the same path as performLogon. The stored value must
    // verify the new password and no longer the old one.
    dlg.btn_OK->click();
    EXPECT_TRUE(dlg.done());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const QString stored = storedPassword();
    EXPECT_TRUE(security::verifyPassword("n3w-pass", stored));
    EXPECT_FALSE(security::verifyPassword(test::kAdminPassword, stored));
}

// A blank new password would let anyone log on by pressing Enter.
TEST_F(LogonFixture, ABlankNewPasswordIsRefused)
{
    // The stored value is read before the attempts so the test can show that none of them wrote
    // anything.
    const QString before = storedPassword();
    TDlg_Logon dlg(tx, "Administrator");
    dlg.CheckBox1->setChecked(true);
    dlg.edPassword->setText(test::kAdminPassword);
    dlg.performLogon();
    ASSERT_TRUE(dlg.inChangeMode());
    // An empty string, spaces only and a tab plus space are each refused with the same message.
    // Each leaves change mode on and the new-password field cleared.
    for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("\t ")}) {
        SCOPED_TRACE(blank.toStdString());
        prompter.clear();
        dlg.edNewPassword->setText(blank);
        dlg.edPassword->setText(blank);
        dlg.btn_OK->click();
        EXPECT_EQ(prompter.texts(),
                  QStringList{"A password cannot be blank, please enter a password that is not empty or only spaces"});
        EXPECT_FALSE(dlg.done());
        EXPECT_TRUE(dlg.inChangeMode());
        EXPECT_TRUE(dlg.edNewPassword->text().isEmpty());
    }
    EXPECT_EQ(storedPassword(), before);
    EXPECT_TRUE(security::verifyPassword(test::kAdminPassword, storedPassword()));
}

TEST_F(LogonFixture, PlainTextPasswordLogsOnAndIsHashedAfterwards)
{
    {
        // A plain-text password is committed straight into LUSER before the dialog runs.
        Transaction w(db.conn(), TxKind::Snapshot);
        exec(w, "UPDATE LUSER SET UPASSWORD = 'plain' WHERE USERNAME = 'Administrator'");
        w.commit();
    }
    TDlg_Logon dlg(tx, "Administrator");
    dlg.edPassword->setText("plain");
    // The plain value is still accepted, and the logon replaces it with a hash that verifies the
    // same password.
    dlg.performLogon();
    EXPECT_EQ(dlg.edResult->text(), "PASS");
    const QString stored = storedPassword();
    EXPECT_TRUE(security::isPasswordHash(stored));
    EXPECT_TRUE(security::verifyPassword("plain", stored));
}

TEST_F(LogonFixture, UserHeldByAnotherWorkstation)
{
    // Another attachment holds the user's row with WITH LOCK, so the logon cannot stamp the row.
    // It reports the lock and rejects the dialog with no result.
    auto other = db.attachAnother();
    Transaction holder(other, TxKind::ReadCommitted);
    ASSERT_EQ(exec(holder, "SELECT USERCOUNT FROM LUSER WHERE USERNAME = 'Administrator' WITH LOCK"), 1);
    TDlg_Logon dlg(tx, "Administrator");
    dlg.edPassword->setText(test::kAdminPassword);
    dlg.performLogon();
    EXPECT_EQ(prompter.lastText(), "User: Administrator is locked by another workstation!");
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.edResult->text().isEmpty());
}
