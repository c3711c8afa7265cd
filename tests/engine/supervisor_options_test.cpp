// The supervisor's rules on real databases: what the CONTROL page saves and
// refuses, the rights string, the deletion of a file and the users.
#include "engine/file_deletion.h"
#include "engine/posting_transaction.h"
#include "engine/supervisor_options.h"
#include "engine/template_opening.h"
#include "engine/user_accounts.h"
#include "platform/db/control_lock.h"
#include "platform/security/password.h"
#include "support/sample_postings.h"
#include "support/temp_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

// The file number is padded to ten characters like stored numbers, while the messages show it
// trimmed as "File No: 123".
const QString kFile = QStringLiteral("       123");
const QDateTime kAt(QDate(2024, 7, 1), QTime(10, 0));

// In this fixture, mine is the transaction under test, and theirs, on a second connection, acts as
// another workstation. read, on the first connection, checks results and commits around every
// query so it always sees the latest committed rows.
class SupervisorRules : public ::testing::Test {
protected:
    test::TempDatabase db;
    db::Transaction mine{db.conn(), db::TxKind::ReadCommitted};
    db::ConnectionPtr otherConn = db.attachAnother();
    db::Transaction theirs{otherConn, db::TxKind::Snapshot}; // another workstation
    db::Transaction read{db.conn(), db::TxKind::ReadCommitted};
    std::vector<int> waits;
    // lockWait allows three attempts 500 ms apart. The callback records each pause instead of
    // sleeping, so three failed attempts leave waits at {500, 500}, with no pause after the last
    // attempt.
    ControlLockWait lockWait{3, 500, [this](int ms) { waits.push_back(ms); }};

    void sql(const QString& statement, const QVariantList& params = {})
    {
        db::exec(read, statement, params);
        read.commit();
    }
    // value commits both before and after the query, so it reads what other transactions have
    // committed and never stays open to hold rows.
    QVariant value(const QString& query, const QVariantList& params = {})
    {
        read.commit();
        const QVariant v = db::queryValue(read, query, params);
        read.commit();
        return v;
    }
    void addFile(const QString& number, const QString& status = QStringLiteral("Open"))
    {
        sql("INSERT INTO TFILE (FILENUMBER, STATUS, MAINVLASTNAME) VALUES (?, ?, 'Smith')", {number, status});
    }
    // A receipt posted through theirs moves CONTROL's counters, LASTTRUSTSEQNO and LASTRECEIPTNO,
    // behind mine's back. The ASSERT ends only this helper and reports the posting's failure text.
    void theyPostAReceipt()
    {
        ReceiptPosting r = test::sampleReceipt(kFile, kAt, 10);
        PostingTransaction t(theirs, ReceiptPosting::texts());
        ASSERT_EQ(t.run([&](PostingContext& c) { r.write(c); }), PostingOutcome::Posted) << t.failure().toStdString();
    }
};

} // namespace

// The Administrator always stores "11111" whatever boxes are ticked. Every other user stores five
// digits padded to twenty characters. The name must match exactly, so "administrator" counts as an
// ordinary user.
TEST(SupervisorTexts, AccessStringsPeriodsAndFileNumbers)
{
    const struct {
        const char* user;
        AccessRights boxes;
        const char* stored;
    } access[] = {
        {"Administrator", {false, false, false, false, false}, "11111"},
        {"Jane", {true, false, true, false, false}, "10100               "},
        {"Jane", {}, "00000               "},
        {"administrator", {false, true, true, true, true}, "01111               "}, // only the exact name
    };
    for (const auto& c : access) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(accessLevelsFor(c.user, c.boxes), QString::fromLatin1(c.stored));
        // The Administrator's string does not reflect its boxes, so only other users are read
        // back.
        if (QLatin1String(c.user) != kAdministrator) {
            EXPECT_EQ(accessRightsOf(c.stored), c.boxes);
        }
    }
    // A string shorter than five characters reads its missing positions as false.
    EXPECT_EQ(accessRightsOf("1"), (AccessRights{true, false, false, false, false}));

    const struct {
        const char* stored;
        const char* shown;
        const char* savedAgain;
    } periods[] = {
        {"M", "Monthly", "M"}, {"F", "Fortnightly", "F"}, {"W", "Weekly", "W"},
        {"", "(Select Period)", ""}, {"X", "(Select Period)", ""},
    };
    // An unknown stored code such as "X" shows the placeholder, and saving the placeholder stores
    // an empty text, so a save drops the unknown code.
    for (const auto& p : periods) {
        EXPECT_EQ(reconciliationPeriodShown(p.stored), p.shown) << p.stored;
        EXPECT_EQ(reconciliationPeriodStored(p.shown), p.savedAgain) << p.stored;
    }
    EXPECT_EQ(reconciliationPeriods(), (QStringList{"(Select Period)", "Monthly", "Fortnightly", "Weekly"}));

    // A typed number is trimmed and right-aligned in ten characters, and only its first ten
    // characters are kept, so "12345678901" gives "1234567890". An empty entry gives ten spaces.
    const struct {
        const char* typed;
        const char* number;
    } numbers[] = {{"123", "       123"}, {" 45 ", "        45"}, {"12345678901", "1234567890"}, {"", "          "}};
    for (const auto& n : numbers)
        EXPECT_EQ(deletionFileNumber(n.typed), n.number) << n.typed;
    EXPECT_EQ(fileNotFoundText("       123"), "File No: 123 not found!");
}

// The window's CONTROL values are read under lock and then released before another workstation
// posts. Saving must take the lock again and write only the edited columns, so the other
// workstation's counters are not overwritten by stale values.
TEST_F(SupervisorRules, SaveWritesOnlyTheEditedColumnsUnderAFreshLock)
{
    addFile(kFile);
    // The window read CONTROL and then let it go; another workstation posts.
    const QVariantMap seen = holdControlRow(mine, lockWait);
    ASSERT_FALSE(seen.isEmpty());
    mine.commit();
    theyPostAReceipt();
    const int seqNo = value("SELECT LASTTRUSTSEQNO FROM CONTROL").toInt();
    ASSERT_GT(seqNo, seen.value("LASTTRUSTSEQNO").toInt());

    // An empty text is stored as NULL, as the check of ABN below shows.
    const Decision d = saveControlEdits(
        mine, {{"COMPANYNAME", "Smith & Co"}, {"RECONCILIATIONPERIOD", "W"}, {"ABN", ""}}, lockWait);
    EXPECT_EQ(d, Decision::done());
    // saveControlEdits ends mine's transaction itself, whether it saves or refuses.
    EXPECT_FALSE(mine.active());
    EXPECT_EQ(value("SELECT LASTTRUSTSEQNO FROM CONTROL").toInt(), seqNo);
    EXPECT_EQ(value("SELECT LASTRECEIPTNO FROM CONTROL").toInt(), 1);
    EXPECT_EQ(value("SELECT COMPANYNAME FROM CONTROL").toString(), "Smith & Co");
    EXPECT_EQ(value("SELECT RECONCILIATIONPERIOD FROM CONTROL").toString(), "W");
    EXPECT_TRUE(value("SELECT ABN FROM CONTROL").isNull());

    // A name that is not a CONTROL column is never written.
    EXPECT_EQ(saveControlEdits(mine, {{"COMPANYNAME = 'X', OFFICENAME", "Y"}}, lockWait).kind,
              Decision::Kind::Refused);
    EXPECT_EQ(value("SELECT COMPANYNAME FROM CONTROL").toString(), "Smith & Co");
}

// CHEQUETEMPLATETEXT holds at most 60 characters: 60 saves and 61 is refused. The refusal also
// discards the COMPANYNAME edit made in the same save, which stays NULL as in a new database.
TEST_F(SupervisorRules, ATextLongerThanItsColumnIsRefusedWithNothingWritten)
{
    const QString fits(60, QLatin1Char('t'));
    EXPECT_EQ(saveControlEdits(mine, {{"CHEQUETEMPLATETEXT", fits}}, lockWait), Decision::done());
    EXPECT_EQ(saveControlEdits(mine, {{"COMPANYNAME", "Smith & Co"}, {"CHEQUETEMPLATETEXT", fits + "x"}}, lockWait),
              Decision::refused(controlValueTooLongText("CHEQUETEMPLATETEXT", 60)));
    EXPECT_FALSE(mine.active());
    EXPECT_EQ(value("SELECT CHEQUETEMPLATETEXT FROM CONTROL").toString(), fits);
    EXPECT_TRUE(value("SELECT COMPANYNAME FROM CONTROL").isNull());
    EXPECT_EQ(controlValueTooLongText("CHEQUETEMPLATETEXT", 60),
              "The entry for CHEQUETEMPLATETEXT is too long: it may hold at most 60 characters, please shorten it");
}

// Another connection holds CONTROL, so all three attempts fail and two pauses of 500 ms lie
// between them. The busy refusal writes nothing, as the NULL COMPANYNAME after the rollback shows.
TEST_F(SupervisorRules, SaveWaitsThreeAttemptsForALockHeldElsewhere)
{
    ASSERT_TRUE(db::editControlRow(theirs, 1, 0));
    EXPECT_EQ(saveControlEdits(mine, {{"COMPANYNAME", "X"}}, lockWait), Decision::refused(kControlBusyText));
    EXPECT_EQ(waits, (std::vector<int>{500, 500}));
    theirs.rollback();
    EXPECT_TRUE(value("SELECT COMPANYNAME FROM CONTROL").isNull());
}

// Receipt numbers are compared as numbers: '9' is text-greater than '41', yet the limit is 41.
// 'EFT-777' and the EFT payment's 999999 leave the limits at 41 and 124. Equal to the highest is
// accepted, and below it is refused.
TEST_F(SupervisorRules, LastPrintedNumbersBelowTheHighestStoredAreRefused)
{
    sql("INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER) VALUES ('41', ?)", {kFile});
    sql("INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER) VALUES ('9', ?)", {kFile});
    sql("INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER) VALUES ('EFT-777', ?)", {kFile});
    sql("INSERT INTO CHEQUE (REF, FILENUMBER, CTYPE) VALUES ('000124', ?, 'Cheque')", {kFile});
    sql("INSERT INTO CHEQUE (REF, FILENUMBER, CTYPE) VALUES ('999999', ?, 'EFT')", {kFile});
    sql("UPDATE CONTROL SET LASTRECEIPTNO = 50, LASTCHEQUENUMBER = 130");
    const struct {
        const char* column;
        int value;
        const char* refusal; // empty: saved
    } cases[] = {
        {"LASTRECEIPTNO", 40,
         "The Last Receipt Number Printed cannot be less than 41, the highest receipt number already stored"},
        {"LASTRECEIPTNO", 41, ""},
        {"LASTCHEQUENUMBER", 123,
         "The Last Cheque Number Printed cannot be less than 124, the highest cheque number already stored"},
        {"LASTCHEQUENUMBER", 124, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + std::to_string(c.value));
        const QVariant before = value(QStringLiteral("SELECT %1 FROM CONTROL").arg(c.column));
        // COMPANYNAME rides along in each save, to show that a refusal writes none of the edits.
        const Decision d = saveControlEdits(mine, {{c.column, c.value}, {"COMPANYNAME", "Changed"}}, lockWait);
        if (*c.refusal) {
            EXPECT_EQ(d, Decision::refused(c.refusal));
            EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM CONTROL").arg(c.column)), before);
            EXPECT_TRUE(value("SELECT COMPANYNAME FROM CONTROL").isNull());
        } else {
            EXPECT_EQ(d, Decision::done());
            EXPECT_EQ(value(QStringLiteral("SELECT %1 FROM CONTROL").arg(c.column)).toInt(), c.value);
            // This resets COMPANYNAME after a successful save, so the next refused case can again
            // expect it to be NULL.
            sql("UPDATE CONTROL SET COMPANYNAME = NULL");
        }
    }
}

// Each case rebuilds file 123 with its links, plus one history row or status. Asking first (false)
// gives a refusal or a question; confirming (true) never overrides a refusal. Only the bare file
// is deleted, with its link rows, while clients and file 900 are kept.
TEST_F(SupervisorRules, FileDeletionRefusesFilesWithHistoryAndDeletesABareOne)
{
    const QString other = QStringLiteral("       900");
    addFile(other);
    const struct {
        const char* name;
        const char* status;
        const char* row; // SQL with the file as its only parameter; empty for a bare file
        const char* refusal;
    } cases[] = {
        {"ledger", "Open", "INSERT INTO LEDGER (FILENUMBER, SEQNO) VALUES (?, 1)", "has trust ledger entries"},
        {"receipt", "Open", "INSERT INTO RECEIPT (RECEIPTNO, FILENUMBER) VALUES ('1', ?)", "has receipts"},
        {"payment", "Open", "INSERT INTO CHEQUE (REF, FILENUMBER) VALUES ('EFT1', ?)", "has payments"},
        {"journal from it", "Open", "INSERT INTO GENJNL (FILENUMBER, BFILENUMBER) VALUES (?, '       900')",
         "has journals"},
        {"journal to it", "Open", "INSERT INTO GENJNL (FILENUMBER, BFILENUMBER) VALUES ('       900', ?)",
         "has journals"},
        {"opening balance", "Open", "INSERT INTO TEMPRECEIPT (AUTONUMBER, FILENUMBER) VALUES (1, ?)",
         "has an opening balance"},
        {"register row", "Open", "INSERT INTO DOCUMENT (AUTONUMBER, FILENUMBER) VALUES (1, ?)",
         "has document register entries"},
        {"archived", "Archived", "", "is archived"},
        {"bare", "Open", "", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // CLIENT is not emptied between cases, so each case links a new client number.
        const QString client = QStringLiteral("C%1").arg(++n);
        // Emptying these tables leaves only this case's history row to decide the outcome.
        for (const char* t : {"LEDGER", "RECEIPT", "CHEQUE", "GENJNL", "TEMPRECEIPT", "DOCUMENT", "VFXREF", "PFXREF",
                              "FILENOTES", "LASSIGN"})
            sql(QStringLiteral("DELETE FROM ") + t);
        sql("DELETE FROM TFILE WHERE FILENUMBER = ?", {kFile});
        addFile(kFile, c.status);
        sql("INSERT INTO CLIENT (NUMBER, LASTNAME) VALUES (?, 'Smith')", {client});
        sql("INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, ?, 1)", {kFile, client});
        sql("INSERT INTO PFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, 'P', 1)", {kFile});
        sql("INSERT INTO FILENOTES (FKEY, FILENO) VALUES (?, ?)", {client, kFile});
        sql("INSERT INTO LASSIGN (FILENO) VALUES (?)", {kFile});
        // File 900's own link must survive the deletion of file 123.
        sql("INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, 'Q', 1)", {other});
        if (*c.row)
            sql(c.row, {kFile});
        const int clients = value("SELECT COUNT(*) FROM CLIENT").toInt();

        const Decision asked = deleteFile(mine, kFile, false);
        if (*c.refusal) {
            EXPECT_EQ(asked.kind, Decision::Kind::Refused);
            EXPECT_EQ(asked.text, QStringLiteral("File No: 123 ") + c.refusal + " and cannot be deleted");
            EXPECT_EQ(deleteFile(mine, kFile, true).kind, Decision::Kind::Refused);
            EXPECT_EQ(value("SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = ?", {kFile}).toInt(), 1);
            EXPECT_EQ(value("SELECT COUNT(*) FROM VFXREF WHERE FILENO = ?", {kFile}).toInt(), 1);
        } else {
            // The question alone deletes nothing; the file is still there until the confirmed
            // call.
            EXPECT_EQ(asked, Decision::ask("Are you sure you want to permanently delete File No: 123?"));
            EXPECT_EQ(value("SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = ?", {kFile}).toInt(), 1);
            EXPECT_TRUE(deleteFile(mine, kFile, true).isDone());
            for (const char* q : {"SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = ?",
                                  "SELECT COUNT(*) FROM VFXREF WHERE FILENO = ?",
                                  "SELECT COUNT(*) FROM PFXREF WHERE FILENO = ?",
                                  "SELECT COUNT(*) FROM FILENOTES WHERE FILENO = ?",
                                  "SELECT COUNT(*) FROM LASSIGN WHERE FILENO = ?"})
                EXPECT_EQ(value(q, {kFile}).toInt(), 0) << q;
            EXPECT_EQ(value("SELECT COUNT(*) FROM CLIENT").toInt(), clients);
            EXPECT_EQ(value("SELECT COUNT(*) FROM VFXREF WHERE FILENO = ?", {other}).toInt(), 1);
            EXPECT_EQ(value("SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = ?", {other}).toInt(), 1);
        }
        // Every call, whatever its result, leaves mine's transaction ended.
        EXPECT_FALSE(mine.active());
    }
}

// A row lock on the file, taken through the other connection, makes even a confirmed deletion
// refuse with an "in use" text. After the rollback the file is still there.
TEST_F(SupervisorRules, FileDeletionWaitsForAFileOpenElsewhere)
{
    addFile(kFile);
    db::Transaction fileLock(otherConn, db::TxKind::ReadCommitted);
    db::queryRows(fileLock, "SELECT FILENUMBER FROM TFILE WHERE FILENUMBER = ? WITH LOCK", {kFile});
    EXPECT_EQ(deleteFile(mine, kFile, true),
              Decision::refused("File No: 123 is in use by another user, please try again later"));
    fileLock.rollback();
    EXPECT_EQ(value("SELECT COUNT(*) FROM TFILE").toInt(), 1);
    // The typed "123" is padded before lookup, and the result carries the main last name from
    // TFILE.
    const FileToDelete found = lookUpFileToDelete(mine, "123");
    EXPECT_TRUE(found.found);
    EXPECT_EQ(found.mainLastName, "Smith");
    EXPECT_FALSE(lookUpFileToDelete(mine, "124").found);
}

// The cases run in order and share the database: "new" saves Jane, so "same name again" is
// refused. A password of only spaces is refused even on an edit of the Administrator.
TEST_F(SupervisorRules, UserSaveRules)
{
    const int admin = value("SELECT USERCOUNT FROM LUSER WHERE USERNAME = 'Administrator'").toInt();
    const QString adminHash = value("SELECT UPASSWORD FROM LUSER WHERE USERCOUNT = ?", {admin}).toString();
    // In a new database the next user key is one past the Administrator's.
    EXPECT_EQ(nextUserCount(read), admin + 1);

    UserDetails jane;
    jane.userName = "Jane";
    jane.lastName = "Doe";
    jane.rights = {true, false, true, false, false};
    UserDetails adminRenamed;
    adminRenamed.userCount = admin;
    adminRenamed.userName = "Boss";
    UserDetails adminUnticked;
    adminUnticked.userCount = admin;
    adminUnticked.userName = kAdministrator;
    UserDetails blank = jane;
    blank.userName = "  ";
    UserDetails noPassword = jane;
    UserDetails janeWithPassword = jane;
    janeWithPassword.password = "s3cret";
    UserDetails secondJane = janeWithPassword;
    UserDetails spacesOnly = jane;
    spacesOnly.password = "   ";
    UserDetails adminSpaces = adminUnticked;
    adminSpaces.password = " ";

    const struct {
        const char* name;
        UserDetails user;
        const char* refusal;
    } cases[] = {
        {"blank name", blank, "Please enter a User Name"},
        {"new without password", noPassword, "Please enter a Password for the new user"},
        {"new with a password of spaces", spacesOnly,
         "A password cannot be blank, please enter a password that is not empty or only spaces"},
        {"Administrator given a password of spaces", adminSpaces,
         "A password cannot be blank, please enter a password that is not empty or only spaces"},
        {"new", janeWithPassword, ""},
        {"same name again", secondJane, "The User Name Jane is already in use, please choose another"},
        {"Administrator renamed", adminRenamed, "The Administrator user cannot be renamed"},
        {"Administrator unticked", adminUnticked, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A refusal must leave the number of users unchanged.
        const int users = value("SELECT COUNT(*) FROM LUSER").toInt();
        const UserSaveResult r = saveUser(mine, c.user, kAt);
        if (*c.refusal) {
            EXPECT_EQ(r.decision, Decision::refused(c.refusal));
            EXPECT_EQ(value("SELECT COUNT(*) FROM LUSER").toInt(), users);
        } else {
            EXPECT_TRUE(r.decision.isDone()) << r.decision.text.toStdString();
            EXPECT_FALSE(mine.active());
        }
    }
    // Saving the Administrator with no boxes ticked still stores "11111". Because no password was
    // typed, the stored hash is unchanged.
    EXPECT_EQ(value("SELECT ACCESSLEVELS FROM LUSER WHERE USERCOUNT = ?", {admin}).toString(), "11111");
    EXPECT_EQ(value("SELECT UPASSWORD FROM LUSER WHERE USERCOUNT = ?", {admin}).toString(), adminHash);

    const int janeKey = value("SELECT USERCOUNT FROM LUSER WHERE USERNAME = 'Jane'").toInt();
    EXPECT_EQ(janeKey, admin + 1);
    EXPECT_EQ(value("SELECT ACCESSLEVELS FROM LUSER WHERE USERCOUNT = ?", {janeKey}).toString(),
              "10100               ");
    // The password is stored as a hash that verifies against the typed text.
    const QString stored = value("SELECT UPASSWORD FROM LUSER WHERE USERCOUNT = ?", {janeKey}).toString();
    EXPECT_TRUE(security::isPasswordHash(stored));
    EXPECT_TRUE(security::verifyPassword("s3cret", stored));

    // A blank password on Edit leaves the stored one; a typed one replaces it.
    UserDetails edit = jane;
    edit.userCount = janeKey;
    edit.lastName = "Smith";
    ASSERT_TRUE(saveUser(mine, edit, kAt).decision.isDone());
    EXPECT_EQ(value("SELECT UPASSWORD FROM LUSER WHERE USERCOUNT = ?", {janeKey}).toString(), stored);
    EXPECT_EQ(value("SELECT LASTNAME FROM LUSER WHERE USERCOUNT = ?", {janeKey}).toString(), "Smith");
    edit.password = "changed";
    ASSERT_TRUE(saveUser(mine, edit, kAt).decision.isDone());
    EXPECT_TRUE(security::verifyPassword(
        "changed", value("SELECT UPASSWORD FROM LUSER WHERE USERCOUNT = ?", {janeKey}).toString()));
}

// The third argument is the logged-on user's name. Deleting oneself or the Administrator is
// refused, and an unconfirmed call only asks. The two users are the Administrator and Jane.
TEST_F(SupervisorRules, UserDeletion)
{
    const int admin = value("SELECT USERCOUNT FROM LUSER WHERE USERNAME = 'Administrator'").toInt();
    sql("INSERT INTO LUSER (USERCOUNT, USERNAME) VALUES (7, 'Jane')");
    EXPECT_EQ(deleteUser(mine, admin, "Jane", true), Decision::refused("The Administrator user cannot be deleted"));
    EXPECT_EQ(deleteUser(mine, 7, "Jane", true),
              Decision::refused("You cannot delete the user you are logged on as"));
    EXPECT_EQ(deleteUser(mine, 7, kAdministrator, false),
              Decision::ask("Are you sure you want to delete the user Jane?"));
    EXPECT_EQ(value("SELECT COUNT(*) FROM LUSER").toInt(), 2);
    EXPECT_TRUE(deleteUser(mine, 7, kAdministrator, true).isDone());
    EXPECT_EQ(value("SELECT COUNT(*) FROM LUSER").toInt(), 1);
}

// An empty stored name is Done with no path, so there is nothing to open. An existing .TXT file
// opens at its path. An existing .sh file, a folder and a missing file are refused.
TEST(TemplateOpening, OnlyExistingDocumentsOpen)
{
    QTemporaryDir dir;
    const auto make = [&](const QString& name) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return f.fileName();
    };
    const QString text = make("Cheque.TXT");
    const QString program = make("setup.sh");
    const struct {
        QString stored;
        Decision::Kind kind;
        QString path;
    } cases[] = {
        {"", Decision::Kind::Done, ""},
        {text, Decision::Kind::Done, text},
        {program, Decision::Kind::Refused, ""},
        {dir.path(), Decision::Kind::Refused, ""},
        {dir.filePath("missing.txt"), Decision::Kind::Refused, ""},
    };
    for (const auto& c : cases) {
        const TemplateToOpen t = templateToOpen(c.stored);
        EXPECT_EQ(t.decision.kind, c.kind) << c.stored.toStdString();
        EXPECT_EQ(t.path, c.path) << c.stored.toStdString();
    }
}

// A relative template name is found in the templates folder, whatever the
// working folder holds; an absolute one stays where it is.
TEST(TemplateOpening, RelativeNamesLieInTheTemplatesFolder)
{
    QTemporaryDir templates, work;
    // make creates any parent folders, writes one byte and returns the absolute path, which is the
    // form localTemplateFile returns.
    const auto make = [](const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        return QFileInfo(path).absoluteFilePath();
    };
    const QString cheque = make(templates.filePath("ChqPrtTxtTemplate.txt"));
    const QString receipt = make(templates.filePath("Receipts/Rec.txt"));
    const QString other = make(work.filePath("Other.txt"));
    make(work.filePath("ChqPrtTxtTemplate.txt"));  // a decoy in the working folder
    const QString cwd = QDir::currentPath();
    // Switching the working folder to the one holding the decoy shows that a relative name is
    // never looked up there. The old folder is restored at the end.
    QDir::setCurrent(work.path());
    const QString dir = templates.path() + "/";
    // A relative name is trimmed and looked up in templateDir, with or without a trailing slash. A
    // leading "Templates" part in either case is dropped, backslashes work, and the letter case of
    // folder and file names is matched to the real files. A missing file is still placed in the
    // folder, and an empty templateDir leaves the name as given.
    const struct {
        QString stored;
        QString templateDir;
        QString local;
    } cases[] = {
        {"ChqPrtTxtTemplate.txt", dir, cheque},
        {"  ChqPrtTxtTemplate.txt ", templates.path(), cheque},
        {"Templates\\ChqPrtTxtTemplate.txt", dir, cheque},  // the assistant's proposal without a home folder
        {"templates/ChqPrtTxtTemplate.txt", dir, cheque},
        {"Receipts\\Rec.txt", dir, receipt},
        {"receipts\\REC.TXT", dir, receipt},
        {other, dir, other},
        {"Missing.txt", dir, dir + "Missing.txt"},
        {"Other.txt", "", "Other.txt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(localTemplateFile(c.stored, c.templateDir), c.local) << c.stored.toStdString();
    const TemplateToOpen opened = templateToOpen("ChqPrtTxtTemplate.txt", dir);
    EXPECT_TRUE(opened.decision.isDone());
    EXPECT_EQ(opened.path, cheque);
    QDir::setCurrent(cwd);
}
