// The maintenance window's backup, restore, archive and upgrade commands on
// a fresh office database, reached through the window's own buttons with a
// scripted prompter and a fixed clock.
#include "engine/file_archive.h"
#include "maintenance/backup_windows.h"
#include "maintenance/home_zip.h"
#include "maintenance/main_window.h"
#include "maintenance/maintenance_data_module.h"
#include "maintenance/progress_windows.h"
#include "maintenance/support_password.h"
#include "maintenance/system_upgrade.h"
#include "platform/db/schema.h"
#include "platform/ini/ini_file.h"
#include "platform/text/program_version.h"
#include "platform/ui/date_time_entry_dialog.h"
#include "support/archive_crash.h"
#include "support/maintenance_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <zip.h>

using namespace qm;
using namespace qm::maint;

namespace {

// The statement date that closedFile counts its dates back from. The tests also write it as
// CONTROL's LASTSTATEMENTDATE.
const QDate kStatement(2026, 11, 30);

// Helpers shared by the window tests: paths under the fixture's home folder, reading a log whole,
// seeding one closed file with its ledger, and reading a file's status back.
class MaintenanceCommands : public test::MaintenanceFixture {
protected:
    QString upgradeFile(const QString& name) const { return home() + "/upgrade/" + name; }
    // The backup is named after the live database's base name with ".FBK" in the dbSQLBackup
    // folder. For example, "office.fdb" gives "office.FBK". completeBaseName drops only the last
    // suffix.
    QString backupFile() const { return home() + "/dbSQLBackup/" + QFileInfo(m_db.path()).completeBaseName() + ".FBK"; }
    static QString readText(const QString& path)
    {
        QFile f(path);
        // A missing or unreadable file gives an empty string, so the log checks fail with the log
        // printed rather than stopping the test.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // A closed file whose money came in and went out before the statement.
    void closedFile(const QString& number, int firstSeq)
    {
        // The file is closed 10 days before the statement date. Its money comes in 20 days before
        // (credit 25) and goes out 15 days before (debit 25), so its balance is zero. It uses
        // SEQNO firstSeq and firstSeq + 1, so callers space their first numbers two apart.
        sql("INSERT INTO TFILE (FILENUMBER, STATUS, DATE_CLOSED) VALUES (?, 'Closed', ?)",
            {number, QDateTime(kStatement.addDays(-10), QTime(0, 0))});
        sql("INSERT INTO LEDGER (FILENUMBER, SEQNO, LDATETIME, CR_AMOUNT, DB_AMOUNT) VALUES (?, ?, ?, 25, 0)",
            {number, firstSeq, QDateTime(kStatement.addDays(-20), QTime(9, 0))});
        sql("INSERT INTO LEDGER (FILENUMBER, SEQNO, LDATETIME, CR_AMOUNT, DB_AMOUNT) VALUES (?, ?, ?, 0, 25)",
            {number, firstSeq + 1, QDateTime(kStatement.addDays(-15), QTime(9, 0))});
    }
    QString status(const QString& number)
    {
        // The status is trimmed so that trailing padding does not spoil the comparison with a
        // plain word.
        return value("SELECT STATUS FROM TFILE WHERE FILENUMBER = ?", {number}).toString().trimmed();
    }
};

} // namespace

TEST_F(MaintenanceCommands, ArchiveCommandsMoveClosedFilesAndBringThemBack)
{
    db::ConnectParams p = m_db.params();
    p.database = archivePath();
    // The archive database is made beforehand, so the command finds it and never offers to create
    // one.
    db::createArchiveDatabase(p)->detach();
    sql("UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(kStatement, QTime(0, 0))});
    // File numbers are written padded to ten characters, and every query in these tests compares
    // that padded form.
    closedFile("      1001", 1);
    closedFile("      1002", 3);
    // This extra credit of 1 leaves 1002 with a balance of 1, and its date is not before the
    // statement date. Either reason keeps the file in the live database.
    sql("INSERT INTO LEDGER (FILENUMBER, SEQNO, LDATETIME, CR_AMOUNT) VALUES ('      1002', 5, ?, 1)",
        {QDateTime(kStatement, QTime(9, 0))}); // a balance and a row on the statement date: it stays

    Tfrm_Main& w = start();
    QString progressCaption;
    // Yes answers the confirmation that opens the command.
    m_prompter.answer(BtnYes);
    w.btn_ArchiveClosedFiles->click();
    // Two closed files are looked at and only 1001 qualifies, which gives "2 files checked, 1
    // files archived".
    EXPECT_EQ(m_prompter.texts(),
              (QStringList{"Archive all closed files that qualify?", "2 files checked, 1 files archived"}));
    EXPECT_EQ(status("      1001"), "Archived");
    EXPECT_EQ(status("      1002"), "Closed");
    const QString log = readText(upgradeFile("archive.txt"));
    // The log heading carries the fixture's fixed clock time, so the exact text can be matched.
    EXPECT_TRUE(log.contains("Archive Closed Files: 13/12/2026 09:00:00")) << log.toStdString();
    EXPECT_TRUE(log.contains("File 1002 has a balance of")) << log.toStdString();

    // The check of an earlier day's archive: 1002 closed by then, still not movable.
    m_prompter.clear();
    // The scripted handler plays the date dialog. It sets the day after the statement, presses
    // BitBtn1 and hands back the dialog's result as the dialog's own result.
    m_prompter.dialog([](QDialog& d) {
        auto& entry = dynamic_cast<ui::TDlg_DateTimeEntry&>(d);
        EXPECT_EQ(entry.windowTitle(), "Enter Date of Archive to Check");
        entry.setDate(QDate(2026, 12, 1));
        entry.BitBtn1->click();
        return d.result();
    });
    w.btn_CheckPreviousArchive->click();
    // Only 1002 is still closed, since 1001 was moved, and its balance still keeps it. That gives
    // 1 checked and 0 archived.
    EXPECT_EQ(m_prompter.lastText(), "1 files checked, 0 files archived");

    m_prompter.clear();
    m_prompter.answer(BtnYes);
    w.btn_RestoreAll->click();
    // The archive holds only 1001, so one file is checked and restored.
    EXPECT_EQ(m_prompter.lastText(), "1 files checked, 1 files restored");
    EXPECT_EQ(status("      1001"), "Closed");
    // Both of 1001's ledger rows come back from the archive.
    EXPECT_EQ(value("SELECT COUNT(*) FROM LEDGER WHERE FILENUMBER = '      1001'").toInt(), 2);
    // "unexpected" collects any prompt the script had no answer for. It must stay empty for the
    // run to count as scripted.
    EXPECT_TRUE(m_prompter.unexpected.isEmpty()) << m_prompter.unexpected.join('|').toStdString();
}

TEST_F(MaintenanceCommands, WithoutAnArchiveDatabaseTheArchiveCommandsSaySo)
{
    Tfrm_Main& w = start();
    // No file at the archive path: the command offers to make it; No leaves it.
    m_prompter.answer(BtnYes).answer(BtnNo);
    w.btn_ArchiveClosedFiles->click();
    EXPECT_EQ(m_prompter.texts(), (QStringList{"Archive all closed files that qualify?",
                                               "There is no archive database at " + archivePath() +
                                                   ". Create it there now?"}));
    // Declining leaves nothing at the archive path.
    EXPECT_FALSE(QFileInfo::exists(archivePath()));
    // Restore All has nothing to bring back from a database that is not there.
    m_prompter.clear();
    m_prompter.answer(BtnYes);
    w.btn_RestoreAll->click();
    // Restore All never offers to create. Its two prompts are the confirmation and the failure to
    // open.
    ASSERT_EQ(m_prompter.prompts.size(), 2u);
    EXPECT_TRUE(m_prompter.lastText().startsWith("The archive database " + archivePath() + " could not be opened"))
        << m_prompter.lastText().toStdString();
    // A file at the path that is no database is never replaced.
    QFile junk(archivePath());
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database");
    junk.close();
    m_prompter.clear();
    m_prompter.answer(BtnYes);
    w.btn_ArchiveClosedFiles->click();
    ASSERT_EQ(m_prompter.prompts.size(), 2u);
    EXPECT_TRUE(m_prompter.lastText().startsWith("The archive database " + archivePath() + " could not be opened"))
        << m_prompter.lastText().toStdString();
    // 14 is the length of "not a database", so the junk file was neither replaced nor grown.
    EXPECT_EQ(QFileInfo(archivePath()).size(), 14);
}

// A dangling link planted at the archive's name would have the archived
// books made in another user's folder: the creation is refused and says why.
TEST_F(MaintenanceCommands, NoArchiveDatabaseIsMadeThroughALink)
{
    QTemporaryDir theirs;
    const QString target = theirs.path() + "/books.fdb";
    // The link points at a file that does not exist inside another temporary folder, so the link
    // dangles.
    ASSERT_TRUE(QFile::link(target, archivePath()));
    Tfrm_Main& w = start();
    m_prompter.answer(BtnYes).answer(BtnYes);
    w.btn_ArchiveClosedFiles->click();
    // There are three prompts: the confirmation, the offer to create, and the refusal.
    ASSERT_EQ(m_prompter.prompts.size(), 3u) << m_prompter.texts().join('|').toStdString();
    EXPECT_TRUE(m_prompter.lastText().startsWith("The archive database " + archivePath() + " could not be created"))
        << m_prompter.lastText().toStdString();
    EXPECT_TRUE(m_prompter.lastText().contains("is a symbolic link: no database is made through a link"));
    // Nothing was created through the link, and the link itself is left in place.
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(archivePath()).isSymLink());
}

TEST_F(MaintenanceCommands, ANewInstallationArchivesAfterCreatingItsArchiveDatabase)
{
    sql("UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(kStatement, QTime(0, 0))});
    closedFile("      1001", 1);
    closedFile("      1002", 3);
    ASSERT_FALSE(QFileInfo::exists(archivePath()));

    Tfrm_Main& w = start();
    m_prompter.answer(BtnYes).answer(BtnYes);
    w.btn_ArchiveClosedFiles->click();
    // Two Yes answers confirm the command and accept the creation, so both zero-balance files are
    // archived in the same run.
    EXPECT_EQ(m_prompter.texts(), (QStringList{"Archive all closed files that qualify?",
                                               "There is no archive database at " + archivePath() +
                                                   ". Create it there now?",
                                               "2 files checked, 2 files archived"}));
    EXPECT_TRUE(m_prompter.unexpected.isEmpty()) << m_prompter.unexpected.join('|').toStdString();
    EXPECT_EQ(status("      1001"), "Archived");
    EXPECT_EQ(status("      1002"), "Archived");
    db::ConnectParams p = m_db.params();
    p.database = archivePath();
    p.dialect = 3;
    {
        const db::ConnectionPtr archive = db::Connection::attach(p);
        db::Transaction t(archive, db::TxKind::ReadOnly);
        // The count of 4 is two files with two ledger rows each.
        EXPECT_EQ(db::queryValue(t, "SELECT COUNT(*) FROM LEDGER").toInt(), 4);
        // The archive keys LEDGER on SEQNO alone. That is why closedFile's sequence numbers must
        // not overlap between files.
        EXPECT_EQ(db::tableKey(t, "LEDGER"), QStringList{"SEQNO"});
        t.commit();
        archive->detach();
    }
    // The next command finds it and asks nothing more.
    m_prompter.clear();
    m_prompter.answer(BtnYes);
    // The archive database now exists, so a single Yes is enough.
    w.btn_RestoreAll->click();
    EXPECT_EQ(m_prompter.lastText(), "2 files checked, 2 files restored");
    // All four rows are back in the live ledger.
    EXPECT_EQ(value("SELECT COUNT(*) FROM LEDGER").toInt(), 4);
}

TEST_F(MaintenanceCommands, AStartAfterAKilledArchiveSettlesItsMoveAndTheCommandsRunAgain)
{
    db::ConnectParams p = m_db.params();
    p.database = archivePath();
    db::createArchiveDatabase(p)->detach();
    sql("UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(kStatement, QTime(0, 0))});
    closedFile("      1001", 1);
    closedFile("      1002", 3);
    m_db.detachFirst();

    // Each case names the step at which the killed move stops, how start-up settles it, and what
    // follows.
    struct Case {
        const char* step;
        const char* done;       // what the start-up did with each side left in limbo
        const char* firstFile;  // where the cut-off file 1001 then stands
        const char* archiveRun; // the next Archive Closed Files
    };
    // With both sides only prepared, the move is rolled back and both files are still there to
    // archive. With the first side committed, 1001 is already archived and only 1002 is left to
    // check.
    const Case cases[] = {
        {"prepared-second", "rolled back", "Closed", "2 files checked, 2 files archived"},
        {"committed-first", "committed", "Archived", "1 files checked, 1 files archived"},
    };
    // Both cases run on the same two databases. Each pass ends with Restore All, which puts both
    // files back as Closed with 4 ledger rows before the next pass.
    for (const Case& c : cases) {
        // The program of the last run is gone; a child is killed mid-move.
        m_window.reset();
        m_dm.disconnect();
        // Removing the log means the log read after start-up holds only what that start-up wrote.
        QFile::remove(upgradeFile("archive.txt"));
        // The helper runs the archive command in a child process that is killed at the named step.
        // The helper's return value is compared as it stands.
        ASSERT_EQ(test::runKilledArchiveCommand(m_db.path(), archivePath(), "archive", c.step), 75) << c.step;

        m_prompter.clear();
        Tfrm_Main& w = start();
        const QString log = readText(upgradeFile("archive.txt"));
        // Start-up writes its own limbo check heading to archive.txt before the window is used.
        EXPECT_TRUE(log.contains("Limbo check at start-up: 13/12/2026 09:00:00")) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral(": %1 (").arg(c.done))) << c.step << log.toStdString();
        EXPECT_EQ(status("      1001"), c.firstFile) << c.step;
        // "Closed" means the move was undone and the live ledger keeps all 4 rows. "Archived"
        // means 1001's two rows have left, so 2 remain.
        EXPECT_EQ(value("SELECT COUNT(*) FROM LEDGER").toInt(), QLatin1String(c.firstFile) == "Closed" ? 4 : 2)
            << c.step;

        m_prompter.answer(BtnYes);
        w.btn_ArchiveClosedFiles->click();
        // After start-up has settled the move, the command runs as normal and reports only the
        // files still closed.
        EXPECT_EQ(m_prompter.lastText(), c.archiveRun) << c.step;
        m_prompter.clear();
        m_prompter.answer(BtnYes);
        w.btn_RestoreAll->click();
        EXPECT_EQ(m_prompter.lastText(), "2 files checked, 2 files restored") << c.step;
        EXPECT_EQ(value("SELECT COUNT(*) FROM LEDGER").toInt(), 4) << c.step;
        EXPECT_TRUE(m_prompter.unexpected.isEmpty()) << m_prompter.unexpected.join('|').toStdString();
    }
}

TEST_F(MaintenanceCommands, TheArchiveCommandSettlesLimboBeforeItComparesTheDatabases)
{
    db::ConnectParams p = m_db.params();
    p.database = archivePath();
    db::createArchiveDatabase(p)->detach();
    sql("UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(kStatement, QTime(0, 0))});
    closedFile("      1001", 1);
    // The window starts while nothing is in limbo, so its start-up check has nothing to settle.
    // The limbo is made afterwards.
    Tfrm_Main& w = start();
    // Since the start: a move killed with both sides prepared, and a file
    // the archive holds that the live database does not mark "Archived".
    m_dm.disconnect();
    m_db.detachFirst();
    ASSERT_EQ(test::runKilledArchiveCommand(m_db.path(), archivePath(), "archive", "prepared-second"), 75);
    p.dialect = 3;
    {
        const db::ConnectionPtr archive = db::Connection::attach(p);
        db::Transaction tx(archive, db::TxKind::Snapshot);
        // This file exists only in the archive, so the comparison must report it.
        db::exec(tx, "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES ('      0999', 'Archived')");
        tx.commit();
        archive->detach();
    }
    m_prompter.clear();
    // Yes confirms the command. No declines to go on after the mismatch is reported.
    m_prompter.answer(BtnYes).answer(BtnNo);
    w.btn_ArchiveClosedFiles->click();
    ASSERT_EQ(m_prompter.prompts.size(), 2u) << m_prompter.texts().join('|').toStdString();
    // The list closes right after 0999, so 1001 from the killed move is not named. Its prepared
    // move was settled before the two databases were compared.
    EXPECT_TRUE(m_prompter.prompts[1].text.contains("in the archive database are not marked \"Archived\" in the live "
                                                    "database (0999)"))
        << m_prompter.prompts[1].text.toStdString();
    // Declining stops the run before anything is archived.
    EXPECT_EQ(status("      1001"), "Closed");
}

TEST_F(MaintenanceCommands, QuickBackupThenRestoreFromTheWindow)
{
    sql("UPDATE CONTROL SET COMPANYNAME = 'Backed up'");
    Tfrm_Main& w = start();
    w.btn_QuickBackup->click();
    EXPECT_EQ(m_prompter.lastText(), "The backup has completed successfully");
    // More than 1000 bytes shows a real backup was written, not an empty file.
    EXPECT_GT(QFileInfo(backupFile()).size(), 1000);
    const QString log = readText(upgradeFile("backuplog.txt"));
    EXPECT_TRUE(log.contains("1 file backed up")) << log.toStdString();
    EXPECT_TRUE(log.contains("Time taken: ")) << log.toStdString();

    sql("UPDATE CONTROL SET COMPANYNAME = 'Changed'");
    // With another workstation attached the live database is not touched.
    const db::ConnectionPtr other = m_db.attachAnother();
    m_prompter.clear();
    // The handler checks the restore window's default choices, presses Restore and then Exit, and
    // hands back the result.
    m_prompter.dialog([](QDialog& d) {
        auto& r = dynamic_cast<Tfrm_Restore&>(d);
        EXPECT_TRUE(r.rstCopy->isChecked());
        EXPECT_TRUE(r.chkRS[4]->isChecked());
        r.btnRestore->click();
        r.btn_Exit->click();
        return d.result();
    });
    w.btn_RestoreBackup->click();
    // The refusal names the number of other attachments, here 1.
    EXPECT_EQ(m_prompter.lastText(), kRestoreOthersAttached.arg(1));
    other->detach();
    // The live data still shows the change made after the backup.
    EXPECT_EQ(value("SELECT COMPANYNAME FROM CONTROL").toString(), "Changed");

    m_prompter.clear();
    // With no one else attached, the same steps restore the backup the window offers by name.
    m_prompter.dialog([&](QDialog& d) {
        auto& r = dynamic_cast<Tfrm_Restore&>(d);
        EXPECT_EQ(r.windowTitle(), "Restore the Fenwold Database");
        EXPECT_EQ(QFileInfo(r.rRestoreName->text()).fileName(), QFileInfo(backupFile()).fileName());
        r.btnRestore->click();
        EXPECT_FALSE(r.Log->toPlainText().isEmpty());
        r.btn_Exit->click();
        return d.result();
    });
    w.btn_RestoreBackup->click();
    EXPECT_TRUE(m_prompter.lastText().startsWith("The restore has completed successfully"))
        << m_prompter.lastText().toStdString();
    // The swap closes this program's connection to the database.
    EXPECT_FALSE(m_dm.connected()); // the swap closed this program's connection
    // The name saved in the backup is back.
    EXPECT_EQ(value("SELECT COMPANYNAME FROM CONTROL").toString(), "Backed up");
    EXPECT_TRUE(m_prompter.unexpected.isEmpty()) << m_prompter.unexpected.join('|').toStdString();
}

TEST_F(MaintenanceCommands, ABackupThatShutsOthersOutAsksFirstNamingHowMany)
{
    start();
    int runs = 0;
    const db::ConnectionPtr a = m_db.attachAnother();
    const db::ConnectionPtr b = m_db.attachAnother();
    // The job context is built by hand. Its runner only records the job instead of running a
    // backup.
    JobWindowContext c;
    c.database = m_db.path();
    c.backupFile = m_iniDir.filePath("b.fbk");
    c.upgradeDir = home() + "/upgrade/";
    // The attached-user count comes from the data module, and the two extra attachments a and b
    // make it 2.
    c.live.attachedUsers = [&] { return m_dm.attachedUsers(); };
    bool shutdown = true;
    c.runner = [&](TSchedule& job) {
        ++runs;
        shutdown = job.ShutdownAroundJob;
        return true;
    };
    Tfrm_Backup window(c);
    EXPECT_TRUE(window.bkShutDown->isChecked());
    EXPECT_TRUE(window.chkBK[1]->isChecked());
    // No to the shutdown question stops the job before the runner is called.
    m_prompter.answer(BtnNo);
    window.btnBackup->click();
    EXPECT_EQ(m_prompter.texts(), QStringList{shutdownQuestion(2)});
    EXPECT_EQ(runs, 0);
    window.bkShutDown->setChecked(false);
    // With the shutdown box cleared, the job runs straight away and carries ShutdownAroundJob as
    // false.
    window.btnBackup->click();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(shutdown);
    a->detach();
    b->detach();
}

TEST_F(MaintenanceCommands, UpgradeSetsTheVersionsTheProgramChecksAndRollbackPutsThemBack)
{
    sql("UPDATE CONTROL SET CURRENTEXEVERSION = '0.9', CURRENTDBVERSION = '0.9'");
    Tfrm_Main& w = start();
    // The scripted input answers the support password prompt.
    m_prompter.input(todaysPassword());
    w.btn_UpgradeFenwold->click();
    EXPECT_EQ(m_prompter.lastText(),
              "Quillmar and its database have been upgraded to Version: " + programVersion());
    // The main program's start-up check: the versions match its own.
    EXPECT_TRUE(sameVersion(value("SELECT CURRENTEXEVERSION FROM CONTROL").toString(), programVersion()));
    EXPECT_TRUE(sameVersion(value("SELECT CURRENTDBVERSION FROM CONTROL").toString(), programVersion()));
    EXPECT_EQ(value("SELECT PREVIOUSVERSION FROM CONTROL").toString(), "0.9");
    // The upgrade leaves its own backup, which Rollback restores later.
    EXPECT_TRUE(QFileInfo::exists(home() + "/dbSQLBackup/" + kUpgradeBackupName));

    m_prompter.clear();
    // Rollback asks for the password and then for confirmation.
    m_prompter.input(todaysPassword()).answer(BtnYes);
    w.btn_Rollback->click();
    EXPECT_TRUE(m_prompter.lastText().startsWith("The restore has completed successfully"))
        << m_prompter.lastText().toStdString();
    // The restored database carries the versions from before the upgrade.
    EXPECT_EQ(value("SELECT CURRENTEXEVERSION FROM CONTROL").toString(), "0.9");
    EXPECT_TRUE(m_prompter.unexpected.isEmpty()) << m_prompter.unexpected.join('|').toStdString();
}

TEST_F(MaintenanceCommands, UpgradeAndRollbackStandBehindTheAttachmentGuard)
{
    sql("UPDATE CONTROL SET CURRENTEXEVERSION = '0.9', CURRENTDBVERSION = '0.9'");
    Tfrm_Main& w = start();
    const db::ConnectionPtr other = m_db.attachAnother();
    // With another user attached, each button gives only the log-off message. No password is asked
    // and nothing runs.
    for (QToolButton* b : {w.btn_UpgradeFenwold, w.btn_Rollback}) {
        m_prompter.clear();
        b->click();
        EXPECT_EQ(m_prompter.texts(), QStringList{"Please ask all other users to log off before using this option"});
    }
    other->detach();
    EXPECT_EQ(value("SELECT CURRENTEXEVERSION FROM CONTROL").toString(), "0.9");
}

TEST(DatabaseUpgrade, AFailedStepOrBackupChangesNothing)
{
    test::TempDatabase office;
    {
        db::Transaction tx(office.conn(), db::TxKind::Snapshot);
        db::exec(tx, "UPDATE CONTROL SET CURRENTEXEVERSION = '1.0', CURRENTDBVERSION = '1.0'");
        tx.commit();
    }
    // The 1.1 step's second statement names a table that does not exist, so it fails after the
    // first statement has run.
    const std::vector<DatabaseChange> changes = {
        {"1.1", {"UPDATE CONTROL SET COMPANYNAME = 'step one'", "UPDATE NO_SUCH_TABLE SET X = 1"}},
    };
    // Reads the CONTROL row in its own committed transaction, so each call sees the upgrade's
    // result.
    const auto control = [&] {
        db::Transaction tx(office.conn(), db::TxKind::ReadCommitted);
        const QList<QVariantList> rows = db::queryRows(
            tx, "SELECT COMPANYNAME, CURRENTEXEVERSION, CURRENTDBVERSION, PREVIOUSVERSION FROM CONTROL");
        tx.commit();
        return rows.first();
    };
    const QVariantList before = control();
    int backups = 0;
    // The backup callback counts its calls and always succeeds.
    const JobOutcome failed = upgradeDatabase(office.conn(), "1.1", changes, [&] {
        ++backups;
        return JobOutcome{true, {}};
    });
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.text.startsWith("The upgrade failed, nothing was changed")) << failed.text.toStdString();
    // The backup ran once before the steps. The row equals the one read before, so even the first
    // statement's change was not kept.
    EXPECT_EQ(backups, 1);
    EXPECT_EQ(control(), before);

    // With an empty change list and a failing backup, the upgrade still reports failure and
    // changes nothing.
    const JobOutcome noBackup =
        upgradeDatabase(office.conn(), "1.1", {}, [] { return JobOutcome{false, "disk full"}; });
    EXPECT_FALSE(noBackup.ok);
    EXPECT_EQ(control(), before);

    // Only the changes after the database's version and up to the program's run.
    const std::vector<DatabaseChange> good = {
        {"1.0", {"UPDATE CONTROL SET COMPANYNAME = 'old step'"}},
        {"1.1", {"UPDATE CONTROL SET COMPANYNAME = 'new step'"}},
        {"1.2", {"UPDATE CONTROL SET COMPANYNAME = 'future step'"}},
    };
    // 1.0 is not after the database's version 1.0, and 1.2 is beyond the program's 1.1. Only "new
    // step" runs, and PREVIOUSVERSION records 1.0.
    const JobOutcome ok = upgradeDatabase(office.conn(), "1.1", good, [] { return JobOutcome{true, {}}; });
    EXPECT_TRUE(ok.ok) << ok.text.toStdString();
    EXPECT_EQ(control(), (QVariantList{"new step", "1.1", "1.1", "1.0"}));
}

namespace {
// An update source that answers as it is told.
struct FakeSource : UpdateSource {
    // Set by each case before the check button is clicked.
    QString available; // empty: nothing newer
    void checkForUpdate(UpgradeEvents& e) override
    {
        if (available.isEmpty())
            e.WebUpgradeNoUpdateAvailable();
        else
            e.WebUpgradeUpdateAvailable(available);
    }
    // Two progress events are sent, one with a "Transferred" text at 40 and one with other text at
    // 90. The download then completes with a name built from the version.
    void download(UpgradeEvents& e, const QString&) override
    {
        e.WebUpgradeDownloadProgress(40, "Transferred 400 of 1000 bytes");
        e.WebUpgradeDownloadProgress(90, "Connecting");
        e.WebUpgradeDownloadComplete("quillmar-" + available);
    }
};
} // namespace

TEST_F(MaintenanceCommands, UpdateEventsFollowTheStateTable)
{
    Tfrm_Main& w = start();
    // A raw pointer is kept before ownership moves to the window, so each case can set what the
    // source offers.
    auto source = std::make_unique<FakeSource>();
    FakeSource* fake = source.get();
    w.setUpdateSource(std::move(source));
    const QString later = "9.0.0.0";
    // Each case gives what the source offers, the version already recorded as downloaded, the
    // scripted answer, and the prompts expected.
    const struct {
        const char* name;
        QString available;
        QString lastDownloaded;
        Btn answer;
        QStringList texts;
        bool downloadAgain;
    } cases[] = {
        {"nothing newer", "", "", BtnNone,
         {"You are on the lastest version of Quillmar available, no need to upgrade"}, false},
        {"a later version", later, "", BtnNone,
         {"Quillmar Version: [9.0.0.0] is now available!, please click on the (Download Latest Version of Quillmar "
          "Icon)!"},
         false},
        {"already downloaded", later, later, BtnNone,
         {"You have already downloaded Version: [9.0.0.0], please click on the (Upgrade Quillmar and Database "
          "Icon)!"},
         false},
        {"download again", "", later, BtnYes,
         {"You have already downloaded the lastest version of Quillmar available, Download again?"}, true},
        // After Yes the next "available" shows nothing.
        {"silent after Yes", later, later, BtnNone, {}, false},
    };
    // The cases share the window's Upgrade state, so their order matters. The Yes in "download
    // again" sets DownloadAgain, which keeps the next case silent.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorded download version is set in the database for each case.
        sql("UPDATE CONTROL SET LASTVERSIONDOWNLOADED = ?", {c.lastDownloaded});
        fake->available = c.available;
        m_prompter.clear();
        // BtnNone means no answer is queued, so any question asked would land in "unexpected".
        if (c.answer != BtnNone)
            m_prompter.answer(c.answer);
        w.btn_CheckWebSite->click();
        EXPECT_EQ(m_prompter.texts(), c.texts);
        if (c.downloadAgain)
            EXPECT_TRUE(w.Upgrade.DownloadAgain);
    }

    // The download: only "Transferred" texts move the gauge; the version is recorded.
    w.Upgrade.DownloadAgain = false;
    fake->available = later;
    w.Upgrade.AvailableVersion = later;
    m_prompter.clear();
    w.btn_DownloadLatestVersion->click();
    ASSERT_NE(w.DownloadProgressWindow, nullptr);
    // The gauge stays at 40 because the later "Connecting" event at 90 does not move it.
    EXPECT_EQ(w.DownloadProgressWindow->ProgressBar->value(), 40);
    EXPECT_EQ(m_prompter.texts(),
              QStringList{"The Quillmar Update (quillmar-9.0.0.0) has been successfully downloaded!, please click on "
                          "(Upgrade Quillmar and Database) Icon!"});
    // A completed download records its version in CONTROL.
    EXPECT_EQ(value("SELECT LASTVERSIONDOWNLOADED FROM CONTROL").toString(), later);
    EXPECT_FALSE(w.Upgrade.DownloadInProgress);

    // This platform's own source has no server and says so, as a fact
    // rather than an error.
    w.setUpdateSource(noUpdateSource());
    m_prompter.clear();
    w.btn_DownloadLatestVersion->click();
    ASSERT_EQ(m_prompter.prompts.size(), 1u);
    EXPECT_EQ(m_prompter.lastText(), "No update server is set up for this system: updates are installed with the "
                                     "system's own package tools");
    // The message is shown as Information and not as an error, and no download is left marked in
    // progress.
    EXPECT_EQ(m_prompter.prompts.back().type, MsgType::Information);
    EXPECT_FALSE(w.Upgrade.DownloadInProgress);
}

TEST_F(MaintenanceCommands, TheZipCarriesTheHomeFolderAndAFreshBackupButNoDatabaseFile)
{
    // The home folder gets templates, a database file, the temporary folder and the destination
    // folder. Only the templates should reach the zip.
    QDir(home()).mkpath("templates");
    QDir(home()).mkpath("temp");
    QDir(home()).mkpath("cd");
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(home() + "/templates/letter.dot", "letter template");
    write(home() + "/templates/logo.png", "png bytes");
    write(home() + "/office.fdb", "a database file");
    write(home() + "/temp/left.txt", "the zip's own temporary folder");
    // A zip with today's name already stands at the destination and is expected to be replaced.
    write(home() + "/cd/" + homeZipName(m_clock.now().date()), "the previous zip");
    // The ini points both the destination and the temporary folder inside the home folder, so the
    // zip must leave both out.
    IniFile ini(m_iniDir.filePath(QStringLiteral("QUILLMAR.INI")));
    ini.writeString("Backup", "CDRWDrive", home() + "/cd");
    ini.writeString("Backup", "TempBackupPath", home() + "/temp");

    Tfrm_Main& w = start();
    w.btn_ZipBackup->click();
    const QString zipPath = home() + "/cd/" + homeZipName(m_clock.now().date());
    EXPECT_TRUE(m_prompter.lastText().contains("have been compressed and copied to " + zipPath))
        << m_prompter.lastText().toStdString();
    // No ".new" file is left behind after the zip is put in place.
    EXPECT_FALSE(QFileInfo::exists(zipPath + ".new"));

    int error = 0;
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(za, nullptr);
    QStringList names;
    QMap<QString, QByteArray> contents;
    // Each entry's name and bytes are read back, using the size its stat reports.
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st);
        names << QString::fromUtf8(st.name);
        QByteArray bytes(static_cast<qsizetype>(st.size), '\0');
        zip_file_t* zf = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        zip_fread(zf, bytes.data(), st.size);
        zip_fclose(zf);
        contents[names.last()] = bytes;
        // PNG entries must be stored without compression.
        if (names.last().endsWith(".png"))
            EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
    }
    zip_close(za);
    names.sort();
    // The backup's set file goes with it: a restore from the zip can tell what belongs together.
    EXPECT_EQ(names, (QStringList{"QUILLMAR.FBK", "QUILLMAR.FBK.set", "Quillmar/templates/letter.dot",
                                  "Quillmar/templates/logo.png"}));
    EXPECT_EQ(contents["Quillmar/templates/letter.dot"], "letter template");
    EXPECT_GT(contents["QUILLMAR.FBK"].size(), 1000);
    // The zip's work folder is gone once the command ends.
    EXPECT_FALSE(QFileInfo::exists(home() + "/temp/QuillmarZip"));
}

TEST(HomeZip, AFailedBackupKeepsThePreviousZip)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("home");
    QDir(dir.path()).mkpath("cd");
    const QString previous = dir.path() + "/cd/" + homeZipName(QDate(2026, 1, 2));
    {
        QFile f(previous);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the previous zip");
    }
    // The backup callback fails, so zipHomeFolder must stop before touching the destination.
    const JobOutcome r = zipHomeFolder(dir.path() + "/home", dir.path() + "/temp", dir.path() + "/cd",
                                       QDate(2026, 1, 2), [](const QString&) { return JobOutcome{false, "no"}; });
    EXPECT_FALSE(r.ok);
    QFile f(previous);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The previous zip still holds its old bytes.
    EXPECT_EQ(f.readAll(), "the previous zip");
    // The upper-case ".TGZ" counts as already compressed, and ".doc" does not.
    EXPECT_TRUE(storedWithoutCompression("a.TGZ"));
    EXPECT_FALSE(storedWithoutCompression("a.doc"));
}

// The temporary folder may be shared: a link another user placed at the
// zip's old fixed work folder name leads nowhere; the zip works in a fresh
// private folder of its own and leaves nothing behind.
TEST(HomeZip, ALinkInTheTemporaryFolderIsNeverFollowed)
{
    QTemporaryDir dir;
    for (const char* sub : {"home", "cd", "temp", "documents"})
        QDir(dir.path()).mkpath(sub);
    const QString documents = dir.path() + "/documents";
    {
        QFile f(documents + "/letter.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("someone's letter");
    }
    const QFile::Permissions before = QFileInfo(documents).permissions();
    // The link stands at the fixed work folder name inside the shared temporary folder and leads
    // to the documents folder.
    ASSERT_TRUE(QFile::link(documents, dir.path() + "/temp/QuillmarZip"));
    QString workFolder;
    const JobOutcome r = zipHomeFolder(dir.path() + "/home", dir.path() + "/temp", dir.path() + "/cd",
                                       QDate(2026, 1, 2), [&](const QString& backupFile) {
                                           workFolder = QFileInfo(backupFile).absolutePath();
                                           QFile f(backupFile);
                                           f.open(QIODevice::WriteOnly);
                                           f.write("backup");
                                           return JobOutcome{true, {}};
                                       });
    ASSERT_TRUE(r.ok) << r.text.toStdString();
    // The work folder lies inside the temporary folder but is not the linked name.
    EXPECT_TRUE(workFolder.startsWith(dir.path() + "/temp/")) << workFolder.toStdString();
    EXPECT_FALSE(workFolder.endsWith("/QuillmarZip"));
    QFile letter(documents + "/letter.txt");
    ASSERT_TRUE(letter.open(QIODevice::ReadOnly));
    EXPECT_EQ(letter.readAll(), "someone's letter");
    // Neither the letter nor the folder's permissions were changed through the link.
    EXPECT_EQ(QFileInfo(documents).permissions(), before);
    // After the run the temporary folder holds only the planted link, so the work folder was
    // removed.
    EXPECT_EQ(QDir(dir.path() + "/temp").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
              QStringList{"QuillmarZip"});
}

// The destination may be shared too: a file or a link another user put at
// the name the zip once wrote before its rename neither stops it nor is
// removed, and nothing is written through the link.
TEST(HomeZip, WhatStandsAtTheOldNewNameIsLeftAlone)
{
    const QDate day(2026, 1, 2);
    // The test runs once with a plain file and once with a dangling link at the ".new" name.
    for (const bool link : {false, true}) {
        SCOPED_TRACE(link ? "link" : "file");
        QTemporaryDir dir;
        for (const char* sub : {"home", "cd", "elsewhere"})
            QDir(dir.path()).mkpath(sub);
        const QString zipPath = dir.path() + "/cd/" + homeZipName(day);
        const QString planted = zipPath + ".new";
        const QString target = dir.path() + "/elsewhere/written";
        if (link) {
            ASSERT_TRUE(QFile::link(target, planted));
        } else {
            QFile f(planted);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("someone's file");
        }
        const JobOutcome r =
            zipHomeFolder(dir.path() + "/home", dir.path() + "/temp", dir.path() + "/cd", day, [](const QString& backup) {
                QFile f(backup);
                f.open(QIODevice::WriteOnly);
                f.write("backup");
                return JobOutcome{true, {}};
            });
        // The zip is written at its final name as a regular file, and nothing was written through
        // the link.
        ASSERT_TRUE(r.ok) << r.text.toStdString();
        EXPECT_GT(QFileInfo(zipPath).size(), 0);
        EXPECT_FALSE(QFileInfo(zipPath).isSymLink());
        EXPECT_FALSE(QFileInfo::exists(target));
        if (link) {
            EXPECT_EQ(QFileInfo(planted).symLinkTarget(), target);
        } else {
            QFile f(planted);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "someone's file");
        }
        // The destination holds exactly the new zip and the untouched planted ".new".
        EXPECT_EQ(QDir(dir.path() + "/cd").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System),
                  (QStringList{homeZipName(day), homeZipName(day) + ".new"}));
    }
}

TEST(ArchiveProgressWindow, CountsAndStopFlag)
{
    TDlg_ArchiveProgress d;
    EXPECT_EQ(d.windowTitle(), "Archive Progress");
    EXPECT_EQ(d.BitBtn1->text(), "Stop Archive");
    // step returns true while no stop was asked. Its first two arguments show in Label3 and
    // Label4, and the first one sets the bar.
    EXPECT_TRUE(d.step(1, 0, 4));
    EXPECT_EQ(d.Label3->text(), "1");
    EXPECT_EQ(d.Label4->text(), "0");
    EXPECT_EQ(d.ProgressBar->value(), 1);
    // Stop Archive sets the stop flag.
    d.BitBtn1->click();
    EXPECT_EQ(d.Label5->text(), "1");
    // The step after a stop still updates the counts but returns false.
    EXPECT_FALSE(d.step(2, 1, 4)); // the run stops after the file it is on
    EXPECT_EQ(d.Label4->text(), "1");
}
