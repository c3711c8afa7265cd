// Backups and restores of real embedded databases through the job runner:
// new files replace old ones only once whole, and the live database is
// never restored over while others use it.
#include "maintenance/backup_jobs.h"
#include "platform/db/attached_users.h"

#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "support/test_clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::maint;

namespace {

// SetUp installs a temporary schedule log folder, the scripted prompter and a fixed clock. It then
// sets the company name to "Before", so a restore can be seen bringing it back. TearDown removes
// all three again.
struct BackupJobsTest : ::testing::Test {
    void SetUp() override
    {
        setScheduleLogFolder(logDir.path());
        Prompter::install(&prompter);
        Clock::install(&clock);
        sql("UPDATE CONTROL SET COMPANYNAME = 'Before'");
    }
    void TearDown() override
    {
        setScheduleLogFolder({});
        Prompter::install(nullptr);
        Clock::install(nullptr);
    }
    // Each statement attaches, commits and detaches on its own connection, apart from the
    // database's own connection.
    void sql(const QString& s)
    {
        db::ConnectionPtr c = connect();
        db::Transaction t(c, db::TxKind::Snapshot);
        db::exec(t, s);
        t.commit();
        c->detach();
    }
    db::ConnectionPtr connect() const
    {
        db::ConnectParams p = office.params();
        return db::Connection::attach(p);
    }
    // Reads through a new attachment each time, so the value comes from whatever file sits at the
    // path after a swap.
    QString companyName() const
    {
        db::ConnectionPtr c = connect();
        db::Transaction t(c, db::TxKind::ReadCommitted);
        const QString name = db::queryValue(t, "SELECT COMPANYNAME FROM CONTROL").toString();
        t.commit();
        c->detach();
        return name;
    }
    // Kept in a backup subfolder, which each test creates before its first backup.
    QString backupFile() const { return office.dir() + "/backup/office.fbk"; }
    JobOutcome backup()
    {
        BackupRequest r;
        r.database = office.path();
        r.backupFile = backupFile();
        return runBackup(r, defaultJobRunner());
    }
    RestoreRequest restoreRequest() const
    {
        RestoreRequest r;
        r.backupFile = backupFile();
        r.database = office.path();
        r.options[4] = true; // Replace
        return r;
    }
    test::TempDatabase office;
    QTemporaryDir logDir;
    ScriptedPrompter prompter;
    FixedClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 30))};
};

} // namespace

TEST_F(BackupJobsTest, BackupThenRestoreBringsBackTheBackedUpDatabase)
{
    QDir().mkpath(office.dir() + "/backup");
    QFile old(backupFile());
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older backup");
    old.close();

    const JobOutcome b = backup();
    ASSERT_TRUE(b.ok) << b.text.toStdString();
    EXPECT_GT(QFileInfo(backupFile()).size(), 1000); // the old one was replaced
    EXPECT_FALSE(QFileInfo::exists(siblingEntry(backupFile(), "new")));

    sql("UPDATE CONTROL SET COMPANYNAME = 'After'");
    bool closed = false;
    LiveDatabase live;
    live.isTarget = true;
    // The live database reports one user. Closing it detaches the fixture's own connection, so the
    // swap can go ahead.
    live.attachedUsers = [] { return 1; };
    live.closeConnection = [&] {
        office.conn()->detach();
        closed = true;
    };
    const JobOutcome r = runRestore(restoreRequest(), live, defaultJobRunner());
    ASSERT_TRUE(r.ok) << r.text.toStdString();
    EXPECT_TRUE(closed);
    // The restore brings back "Before", the value taken at backup time, not the later "After".
    EXPECT_EQ(companyName(), "Before");
    // The replaced database is kept as the copy, online and whole.
    const QStringList copies = QDir(office.dir()).entryList({"*before-restore*"});
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(r.text.contains(copies.first())) << r.text.toStdString();
    db::ConnectParams p = office.params();
    p.database = office.dir() + "/" + copies.first();
    db::ConnectionPtr copy = db::Connection::attach(p);
    db::Transaction t(copy, db::TxKind::ReadCommitted);
    EXPECT_EQ(db::queryValue(t, "SELECT COMPANYNAME FROM CONTROL").toString(), "After");
    t.commit();
    copy->detach();
}

// A backup of a missing database fails, keeping the previous backup at its old size and leaving no
// ".new" file.
TEST_F(BackupJobsTest, AFailedJobLeavesTheOldFilesAsTheyWere)
{
    QDir().mkpath(office.dir() + "/backup");
    ASSERT_TRUE(backup().ok);
    const qint64 size = QFileInfo(backupFile()).size();

    // A backup whose service step fails keeps the previous backup.
    const JobOutcome b = runBackup(
        [&] {
            BackupRequest r;
            r.database = office.dir() + "/missing.fdb";
            r.backupFile = backupFile();
            return r;
        }(),
        defaultJobRunner());
    EXPECT_FALSE(b.ok);
    EXPECT_EQ(QFileInfo(backupFile()).size(), size);
    EXPECT_FALSE(QFileInfo::exists(siblingEntry(backupFile(), "new")));

    // A restore from a damaged backup leaves the live database in place.
    sql("UPDATE CONTROL SET COMPANYNAME = 'Live'");
    // The backup is overwritten with text, so the restore's service step fails before any swap.
    QFile damaged(backupFile());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    damaged.write("not a backup");
    damaged.close();
    LiveDatabase live;
    live.isTarget = true;
    live.attachedUsers = [] { return 1; };
    bool closed = false;
    live.closeConnection = [&] { closed = true; };
    const JobOutcome r = runRestore(restoreRequest(), live, defaultJobRunner());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, "The restore failed, the database is unchanged");
    // The live connection is never closed, and neither a "restoring" nor a "before-restore" file
    // is left.
    EXPECT_FALSE(closed);
    EXPECT_EQ(companyName(), "Live");
    EXPECT_TRUE(QDir(office.dir()).entryList({"*restoring*", "*before-restore*"}).isEmpty());
}

// A second attachment makes two users. The restore is refused before the runner is called, so runs
// stays 0 and the message names one other user.
TEST_F(BackupJobsTest, RestoringOverTheLiveDatabaseIsRefusedWhileOthersAreAttached)
{
    QDir().mkpath(office.dir() + "/backup");
    ASSERT_TRUE(backup().ok);
    db::ConnectionPtr other = office.attachAnother();
    LiveDatabase live;
    live.isTarget = true;
    live.attachedUsers = [&] { return attachedUserCount(office.conn()); };
    int runs = 0;
    const JobOutcome r = runRestore(restoreRequest(), live, [&](TSchedule&) {
        ++runs;
        return true;
    });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.text, kRestoreOthersAttached.arg(1));
    EXPECT_EQ(runs, 0);
    other->detach();
}

// The word goes before the last extension: office.fdb becomes office.new.fdb, also with a server
// prefix. Where the name has no extension it is appended, even when a folder name contains a dot.
TEST(BackupJobNames, SiblingEntries)
{
    const struct {
        const char* entry;
        const char* sibling;
    } cases[] = {
        {"/data/office.fdb", "/data/office.new.fdb"},
        {"srv:C:\\Quillmar\\dbSQL\\QUILLMARFB.GDB", "srv:C:\\Quillmar\\dbSQL\\QUILLMARFB.new.GDB"},
        {"/data.d/office", "/data.d/office.new"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(siblingEntry(c.entry, "new"), QString::fromLatin1(c.sibling)) << c.entry;
}

// A TCP database on another host. The runner records the output file name the job was given and
// reports success.
TEST_F(BackupJobsTest, ADatabaseThisComputerCannotReachIsRestoredUnderANewName)
{
    RestoreRequest r = restoreRequest();
    r.database = "dbhost:/srv/quillmar/office.fdb";
    r.protocol = ProtocolTCP;
    QString restoredTo;
    LiveDatabase live;
    live.isTarget = true;
    live.attachedUsers = [] { return 1; };
    bool closed = false;
    live.closeConnection = [&] { closed = true; };
    const JobOutcome out = runRestore(r, live, [&](TSchedule& job) {
        restoredTo = job.fileName(2);
        return true;
    });
    // Whether a database is there cannot be told from here: the restore goes
    // beside it, never over it.
    EXPECT_TRUE(restoredTo.startsWith("dbhost:/srv/quillmar/office.restored")) << restoredTo.toStdString();
    // The job said it succeeded, but no database could be opened there to be checked.
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.text.startsWith("The restored database is not whole")) << out.text.toStdString();
    EXPECT_FALSE(closed); // nothing was swapped, the live database stays in use
}
