// The "Fix Database" dialog driven through its controls: defaults from the
// server profile, the copy before the fix, the log kept in the upgrade
// folder, and a real check of an embedded database.
#include "maintenance/database_fix_dialog.h"
#include "maintenance/password_dialog.h"

#include "platform/ini/ini_file.h"
#include "platform/ini/ini_location.h"
#include "platform/ini/protected_settings.h"
#include "platform/ui/modal_result.h"
#include "platform/db/limbo_recovery.h"
#include "platform/db/schema.h"
#include "support/archive_crash.h"
#include "support/scripted_prompter.h"
#include "support/temp_database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QMouseEvent>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace qm;
using namespace qm::maint;

namespace {

// The password stored as the database credential in SetUp. The recording runner copies it from the
// job so a test can check the dialog passes it on. ChecksARealDatabaseCopyingItOnceShutDown checks
// that it never reaches the on-screen log, any prompt text or the backup log.
const QString kPassword = QStringLiteral("pw-not-to-be-seen");

// Returns an empty string when the file cannot be opened, so a missing file compares equal to "".
// Tests that need to tell the two apart check QFileInfo::exists separately.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A failed open trips ASSERT_TRUE. In a void helper, that returns from this helper only, and the
// calling test records the failure and carries on.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// Each test gets a fresh INI folder, a fresh work folder and a scripted prompter. It also gets a
// dialog whose job runner is replaced by a recording lambda, so no real maintenance job runs
// unless a test installs another runner.
struct FixDialog : ::testing::Test {
    void SetUp() override
    {
        // Points INI lookup at the temporary folder. It must come before the credentials are saved
        // and before any Tfrm_DatabaseFix is built, because DefaultsComeFromTheServerProfile shows
        // the constructor reads its defaults from the profile.
        qputenv("QUILLMAR_INI_DIR", ini.path().toLocal8Bit());
        ProtectedSettings().setDatabaseCredentials({QStringLiteral("SYSDBA"), kPassword});
        // From here on, message boxes and file choices go to the scripted prompter. TearDown
        // removes it only after the dialog is gone.
        Prompter::install(&prompter);
        dialog = std::make_unique<Tfrm_DatabaseFix>(nullptr);
        // Replaces the upgrade folder the constructor derived from the profile. backuplog.txt then
        // lands under the work folder, where backupLog() looks for it.
        dialog->setUpgradeDir(upgradeDir());
        // The job is only borrowed for the call, so the fields the tests inspect are copied into
        // lastJob, with options 1 through 8 one by one. The "run N" log line lets
        // BackupLogHoldsTheLatestRunOnly tell runs apart. The result is true when the job has no
        // BeforeService hook; otherwise it is the hook's result.
        dialog->setRunner([this](TSchedule& job) {
            ++runs;
            lastJob.JobType = job.JobType;
            lastJob.setJobName(job.jobName());
            lastJob.setDbPassword(job.dbPassword());
            lastJob.setFileName(1, job.fileName(1));
            lastJob.WriteLogFile = job.WriteLogFile;
            lastJob.ShutdownAroundJob = job.ShutdownAroundJob;
            for (int i = 1; i <= 8; ++i)
                lastJob.setJobOption(i, job.jobOption(i));
            LogLine(QStringLiteral("run %1").arg(runs));
            return !job.BeforeService || job.BeforeService();
        });
    }
    // The dialog set to list and settle limbo transactions of `path`, its
    // profile naming the archive database.
    void limboChoiceOn(const QString& path, const QString& archivePath)
    {
        // The dialog already exists when this is written, so the archive path must be read from
        // the profile when the fix runs rather than at construction.
        IniFile(iniPath(QStringLiteral("QUILLMAR.INI")))
            .writeString(QStringLiteral("Quillmar"), QStringLiteral("ArchivePath"), archivePath);
        dialog->fDBName->setText(path);
        dialog->fProtocol->setCurrentIndex(ProtocolLocal);
        // With the copy off, no file choice is scripted, so the only questions are the limbo ones
        // and the final message.
        dialog->repCopy->setChecked(false);
        dialog->chkRP[0]->setChecked(true); // limbo transactions
    }
    void TearDown() override
    {
        // The dialog is destroyed while the scripted prompter is still installed, so anything it
        // shows on the way out is still captured. The environment variable goes last.
        dialog.reset();
        Prompter::install(nullptr);
        qunsetenv("QUILLMAR_INI_DIR");
    }
    // Ends in a slash, so backupLog() only appends the file name.
    QString upgradeDir() const { return work.path() + QStringLiteral("/upgrade/"); }
    QString backupLog() const { return upgradeDir() + QStringLiteral("backuplog.txt"); }
    // Called after successes, refusals and failures alike, so every way out of a repair click
    // leaves both buttons usable.
    void expectButtonsEnabled() const
    {
        EXPECT_TRUE(dialog->btnRepair->isEnabled());
        EXPECT_TRUE(dialog->btn_Exit->isEnabled());
    }

    QTemporaryDir ini;
    QTemporaryDir work;
    ScriptedPrompter prompter;
    std::unique_ptr<Tfrm_DatabaseFix> dialog;
    // Counts runner calls. A test that expects a refusal checks that it stays 0.
    int runs = 0;
    // Holds a copy of the fields of the most recent job the runner received.
    TSchedule lastJob;
};

} // namespace

TEST_F(FixDialog, DefaultsComeFromTheServerProfile)
{
    // The "Current" key in SQLServer names the profile section (Office) that supplies the server,
    // the server path and the home folder.
    IniFile file(iniPath(QStringLiteral("QUILLMAR.INI")));
    file.writeString(QStringLiteral("SQLServer"), QStringLiteral("Current"), QStringLiteral("Office"));
    file.writeString(QStringLiteral("Office"), QStringLiteral("Server"), QStringLiteral("dbhost"));
    file.writeString(QStringLiteral("Office"), QStringLiteral("ServerPath"), QStringLiteral("L:\\Q\\office.fdb"));
    file.writeString(QStringLiteral("Office"), QStringLiteral("ServerHome"), QStringLiteral("L:\\Q"));
    file.writeString(QStringLiteral("DriveMap"), QStringLiteral("L"), work.path());
    // Built after the profile is written because the constructor reads it. Without ServerProtocol,
    // the name is "server:path" over TCP, and the upgrade folder is ServerHome plus "upgrade\".
    Tfrm_DatabaseFix tcp(nullptr);
    EXPECT_EQ(tcp.fDBName->text(), QStringLiteral("dbhost:L:\\Q\\office.fdb"));
    EXPECT_EQ(tcp.fProtocol->currentText(), QStringLiteral("TCP"));
    EXPECT_EQ(tcp.upgradeDir(), QStringLiteral("L:\\Q\\upgrade\\"));
    auto* model = qobject_cast<QStandardItemModel*>(tcp.fProtocol->model());
    ASSERT_TRUE(model);
    // Items 1 and 2 of the protocol list stay listed but disabled, so they cannot be chosen. Items
    // 0 and 3 remain selectable.
    EXPECT_FALSE(model->item(1)->isEnabled()); // SPX
    EXPECT_FALSE(model->item(2)->isEnabled()); // Named Pipes
    EXPECT_TRUE(model->item(0)->isEnabled() && model->item(3)->isEnabled());

    // Switching the profile to cpLocal makes a second dialog choose Local and translate the
    // drive-letter path through DriveMap. Both the copy and the shutdown boxes start ticked.
    file.writeString(QStringLiteral("Office"), QStringLiteral("ServerProtocol"), QStringLiteral("cpLocal"));
    Tfrm_DatabaseFix local(nullptr);
    EXPECT_EQ(local.fProtocol->currentText(), QStringLiteral("Local"));
    EXPECT_EQ(local.fDBName->text(), work.path() + QStringLiteral("/Q/office.fdb"));
    EXPECT_TRUE(local.repCopy->isChecked() && local.repShutDown->isChecked());
    // Two of the option boxes are hidden.
    EXPECT_FALSE(local.chkRP[4]->isVisibleTo(&local) || local.chkRP[7]->isVisibleTo(&local));
}

TEST_F(FixDialog, CancelledCopyStillRunsTheFix)
{
    dialog->fDBName->setText(work.path() + QStringLiteral("/office.fdb"));
    dialog->chkRP[1]->setChecked(true);
    // An empty file choice stands for a cancelled save dialog. The fix still runs, with no
    // "proceed anyway" question: the unexpected list stays empty.
    prompter.file(QString());
    dialog->btnRepair->click();
    ASSERT_EQ(runs, 1);
    EXPECT_EQ(lastJob.JobType, TSchedule::Repair);
    EXPECT_EQ(lastJob.jobName(), QStringLiteral("FIXING OPERATION"));
    EXPECT_EQ(lastJob.dbPassword(), kPassword);
    // The dialog turns off the job's own log file, and the shutdown flag follows repShutDown,
    // which starts ticked.
    EXPECT_FALSE(lastJob.WriteLogFile);
    EXPECT_TRUE(lastJob.ShutdownAroundJob);
    EXPECT_TRUE(lastJob.jobOption(2));
    EXPECT_EQ(prompter.lastText(), QStringLiteral("Database Check/Fix complete!"));
    EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join('\n').toStdString();
    // The progress label is cleared once the run ends.
    EXPECT_TRUE(dialog->lblProgress->text().isEmpty());
    expectButtonsEnabled();
}

TEST_F(FixDialog, FailedCopyAndNoRunsNothing)
{
    writeFile(work.path() + QStringLiteral("/office.fdb"), "data");
    dialog->fDBName->setText(work.path() + QStringLiteral("/office.fdb"));
    dialog->repShutDown->setChecked(false);
    // The copy target's folder does not exist, so the copy fails. The answer No to "Proceed
    // anyway?" stops the fix before any run and before a backup log is written.
    prompter.file(work.path() + QStringLiteral("/no/such/folder/copy.fdb")).answer(BtnNo);
    dialog->btnRepair->click();
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(prompter.lastText(), QStringLiteral("Could not copy original file. Proceed anyway ?"));
    EXPECT_TRUE(dialog->lblProgress->text().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(backupLog()));
    expectButtonsEnabled();
}

TEST_F(FixDialog, CopyReplacesAFileOnlyAfterAQuestionAndNeverTheDatabase)
{
    const QString db = work.path() + QStringLiteral("/office.fdb");
    const QString copy = work.path() + QStringLiteral("/copy.fdb");
    writeFile(db, "database");
    writeFile(copy, "older copy");
    dialog->fDBName->setText(db);
    dialog->repShutDown->setChecked(false);

    // No to the replacement: no copy; the user may still go on.
    prompter.file(copy).answer(BtnNo).answer(BtnYes);
    dialog->btnRepair->click();
    EXPECT_EQ(readAll(copy), QStringLiteral("older copy"));
    EXPECT_EQ(runs, 1);

    // Onto the database itself: refused as a failed copy.
    prompter.clear();
    // Choosing the database file itself as the copy target is handled like a failed copy, so the
    // database cannot be overwritten with itself. No stops the run, leaving runs at 1.
    prompter.file(db).answer(BtnNo);
    dialog->btnRepair->click();
    EXPECT_EQ(prompter.lastText(), QStringLiteral("Could not copy original file. Proceed anyway ?"));
    EXPECT_EQ(readAll(db), QStringLiteral("database"));
    EXPECT_EQ(runs, 1);

    // Yes to the replacement: the copy holds the database.
    prompter.clear();
    prompter.file(copy).answer(BtnYes);
    dialog->btnRepair->click();
    EXPECT_EQ(readAll(copy), QStringLiteral("database"));
    EXPECT_EQ(runs, 2);
    // The replace question names the full path of the existing file.
    EXPECT_TRUE(prompter.texts().contains(copy + QStringLiteral(" already exists. Replace it?")));
}

TEST_F(FixDialog, BackupLogHoldsTheLatestRunOnly)
{
    dialog->fDBName->setText(work.path() + QStringLiteral("/office.fdb"));
    // The copy is off, so no file choice is needed. Each click just runs the recording runner and
    // saves the log.
    dialog->repCopy->setChecked(false);
    dialog->btnRepair->click();
    dialog->btnRepair->click();
    const QString saved = readAll(backupLog());
    // The first run's "run 1" line is gone, so the backup log is rewritten on each run, not
    // appended to.
    EXPECT_TRUE(saved.contains(QStringLiteral("run 2")));
    EXPECT_FALSE(saved.contains(QStringLiteral("run 1")));
}

TEST_F(FixDialog, RefusalsAndErrorsLeaveTheButtonsEnabled)
{
    dialog->repCopy->setChecked(false);
    dialog->fDBName->clear();
    dialog->btnRepair->click();
    EXPECT_EQ(prompter.lastText(), QStringLiteral("Must select database to fix"));

    // A name longer than its field is refused, never cut.
    dialog->fDBName->setText(QStringLiteral("/") + QString(255, QLatin1Char('d')));
    dialog->btnRepair->click();
    EXPECT_EQ(prompter.lastText(), QStringLiteral("The database file name is longer than 255 characters."));
    EXPECT_EQ(runs, 0);

    // The upgrade folder cannot be made: the error is shown and logged.
    writeFile(work.path() + QStringLiteral("/blocked"), "a file");
    dialog->setUpgradeDir(work.path() + QStringLiteral("/blocked/upgrade/"));
    dialog->fDBName->setText(work.path() + QStringLiteral("/office.fdb"));
    dialog->btnRepair->click();
    // The fix itself still ran. The folder error is the last message shown, so no "complete"
    // message follows it, and the same text is in the on-screen log.
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(prompter.lastText().startsWith(QStringLiteral("ERROR: ")));
    EXPECT_TRUE(dialog->Log->toPlainText().contains(prompter.lastText()));
    expectButtonsEnabled();
}

// Builds a left-button double-click at (5, 5) and delivers it with sendEvent. The handler runs
// before this returns, and the widget does not need to be shown.
void doubleClick(QWidget* w)
{
    const QPointF at(5, 5);
    QMouseEvent e(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}

TEST_F(FixDialog, DoubleClickChoosesTheFile)
{
    const QString chosen = work.path() + QStringLiteral("/other.fdb");
    // The first double-click picks a file. The second gets an empty choice, which leaves the field
    // unchanged rather than clearing it.
    prompter.file(chosen).file(QString());
    doubleClick(dialog->fDBName);
    EXPECT_EQ(dialog->fDBName->text(), chosen);
    doubleClick(dialog->fDBName);
    EXPECT_EQ(dialog->fDBName->text(), chosen);
    EXPECT_EQ(prompter.prompts.front().caption, QStringLiteral("Database file name"));
}

TEST_F(FixDialog, ExitIsTheOnlyWayOut)
{
    dialog->show();
    // reject() is how Escape and closing the window end a dialog. Here it leaves the dialog
    // visible.
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    dialog->btn_Exit->click();
    EXPECT_FALSE(dialog->isVisible());
    // Only the Exit button closes the dialog, and it does so with mrAbort as the result.
    EXPECT_EQ(dialog->result(), ui::mrAbort);
}

TEST_F(FixDialog, ChecksARealDatabaseCopyingItOnceShutDown)
{
    test::TempDatabase t;
    // Lets go of the helper's own attachment, so the shutdown around the job is not blocked by the
    // test itself.
    t.conn()->detach();
    // Swaps the recording runner for the real job, so everything below runs against the embedded
    // database.
    dialog->setRunner([](TSchedule& job) { return job.RunJob(); });
    dialog->fDBName->setText(t.path());
    dialog->fProtocol->setCurrentIndex(ProtocolLocal);
    const QString copy = t.dir() + QStringLiteral("/copy.fdb");
    prompter.file(copy);
    dialog->btnRepair->click();

    const QString log = dialog->Log->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Job options: []"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("**** FIX COMPLETE ****")));
    EXPECT_TRUE(log.contains(QStringLiteral("Database startup complete")));
    // "rror" matches both "Error" and "error".
    EXPECT_FALSE(log.contains(QStringLiteral("rror"))) << log.toStdString();
    EXPECT_EQ(prompter.lastText(), QStringLiteral("Database Check/Fix complete!"));
    // The copy was taken while the database was shut down.
    ASSERT_TRUE(QFileInfo::exists(copy));
    // The copy is still marked single-user shut down, so it was taken while the database was shut
    // down. The original is online again afterwards.
    EXPECT_EQ(db::ServiceManager(db::ServiceTarget{}).shutdownState(copy), db::ShutdownState::Single);
    EXPECT_EQ(db::ServiceManager(db::ServiceTarget{}).shutdownState(t.path()), db::ShutdownState::Online);
    // The backup log holds exactly what the dialog's log shows.
    EXPECT_EQ(readAll(backupLog()).trimmed(), log.trimmed());
    // The database password is neither logged nor shown.
    EXPECT_FALSE(log.contains(kPassword));
    EXPECT_FALSE(prompter.texts().join('\n').contains(kPassword));
    EXPECT_FALSE(readAll(backupLog()).contains(kPassword));
}

// A database left shut down (a killed restore, a forced shutdown) is brought
// online by the check, which says so, instead of failing on its own shutdown.
TEST_F(FixDialog, ADatabaseLeftShutDownIsBroughtOnlineAndChecked)
{
    const struct {
        db::ShutdownState left;
        bool shutdownAround;
    } cases[] = {{db::ShutdownState::Single, true}, {db::ShutdownState::Full, true}, {db::ShutdownState::Single, false}};
    for (const auto& c : cases) {
        // The tens digit comes from the state left and the units digit from the shutdown flag, so
        // a failure names its case.
        SCOPED_TRACE(int(c.left) * 10 + int(c.shutdownAround));
        test::TempDatabase t;
        t.conn()->detach();
        // Puts the database into the case's state before the dialog ever sees it.
        db::ServiceManager(db::ServiceTarget{}).shutdown(t.path(), c.left, 10);
        ASSERT_EQ(db::ServiceManager(db::ServiceTarget{}).shutdownState(t.path()), c.left);
        prompter.clear();
        dialog->setRunner([](TSchedule& job) { return job.RunJob(); });
        dialog->fDBName->setText(t.path());
        dialog->fProtocol->setCurrentIndex(ProtocolLocal);
        dialog->repCopy->setChecked(false);
        dialog->repShutDown->setChecked(c.shutdownAround);
        dialog->btnRepair->click();

        const QString log = dialog->Log->toPlainText();
        EXPECT_FALSE(log.contains(QStringLiteral("rror"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("**** FIX COMPLETE ****"))) << log.toStdString();
        const QStringList texts = prompter.texts();
        // Exactly two messages: the notice that the database was brought online, then completion.
        // In every case, no shutdown-related error appears between them.
        ASSERT_EQ(texts.size(), 2) << texts.join('\n').toStdString();
        EXPECT_TRUE(texts[0].endsWith(QStringLiteral("had been left shut down; it has been brought online.")))
            << texts[0].toStdString();
        EXPECT_TRUE(log.contains(texts[0]));
        EXPECT_EQ(texts[1], QStringLiteral("Database Check/Fix complete!"));
        EXPECT_EQ(db::ServiceManager(db::ServiceTarget{}).shutdownState(t.path()), db::ShutdownState::Online);
    }
}

// After errors the dialog says so and never that the check is complete.
TEST_F(FixDialog, ErrorsAreNeverFollowedByComplete)
{
    // The runner reports failure without doing anything.
    dialog->setRunner([](TSchedule&) { return false; });
    dialog->fDBName->setText(work.path() + QStringLiteral("/office.fdb"));
    dialog->repCopy->setChecked(false);
    dialog->btnRepair->click();
    // The only message is the error, with no completion message after it. The backup log is still
    // written.
    EXPECT_EQ(prompter.texts(), QStringList{QStringLiteral("Errors were encountered during fixing")});
    EXPECT_TRUE(QFileInfo::exists(backupLog()));
    expectButtonsEnabled();
}

// The copy holds every client and password hash: it is as private as a
// backup, and a link planted at its name is replaced, never written through.
TEST_F(FixDialog, TheSecurityCopyIsPrivateAndFollowsNoLink)
{
    const QString db = work.path() + QStringLiteral("/office.fdb");
    writeFile(db, "database");
    const QString elsewhere = work.path() + QStringLiteral("/elsewhere.txt");
    writeFile(elsewhere, "not the office's");
    const QString copy = work.path() + QStringLiteral("/copy.fdb");
    // Plants a symbolic link at the copy's name, pointing at an unrelated file.
    ASSERT_TRUE(QFile::link(elsewhere, copy));
    dialog->fDBName->setText(db);
    dialog->repShutDown->setChecked(false);
    // Yes answers the replace question that the existing link triggers.
    prompter.file(copy).answer(BtnYes);
    dialog->btnRepair->click();
    EXPECT_EQ(readAll(elsewhere), QStringLiteral("not the office's"));
    EXPECT_FALSE(QFileInfo(copy).isSymLink());
    EXPECT_EQ(readAll(copy), QStringLiteral("database"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(copy).constData(), &st), 0);
    // Only the owner may read or write the copy.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(prompter.lastText(), QStringLiteral("Database Check/Fix complete!"));
}

// An office database with one closed file that may be archived, and its
// archive database beside it; both let go. Returns the archive's path.
QString officeWithArchive(test::TempDatabase& t)
{
    // Created beside the office database, so the helper's temporary folder holds both files.
    const QString archivePath = t.dir() + QStringLiteral("/archive.fdb");
    db::ConnectParams p;
    p.database = archivePath;
    db::createArchiveDatabase(p)->detach();
    // The changes go in one snapshot transaction and are committed before the office connection is
    // let go. A later process then finds both databases free.
    db::Transaction tx(t.conn(), db::TxKind::Snapshot);
    db::exec(tx, "UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(QDate(2024, 6, 30), QTime(0, 0))});
    db::exec(tx, "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES ('         1', 'Closed')");
    db::exec(tx, "INSERT INTO LEDGER (FILENUMBER, SEQNO, LDATETIME, CR_AMOUNT, DB_AMOUNT) VALUES "
                 "('         1', 1, ?, 10, 10)",
             {QDateTime(QDate(2024, 6, 1), QTime(9, 0))});
    tx.commit();
    t.conn()->detach();
    return archivePath;
}

TEST_F(FixDialog, TheLimboOptionOffersEachTransactionOfAKilledArchiveMove)
{
    test::TempDatabase t;
    const QString archivePath = officeWithArchive(t);
    // Both sides prepared, neither committed.
    ASSERT_EQ(test::runKilledArchiveCommand(t.path(), archivePath, "archive", "prepared-second"), 75);
    limboChoiceOn(t.path(), archivePath);

    // The office side is kept for now; the archive side is rolled back.
    prompter.answer(BtnNo).answer(BtnYes);
    dialog->btnRepair->click();
    // Two limbo questions plus the final message.
    ASSERT_GE(prompter.prompts.size(), 3u);
    EXPECT_TRUE(prompter.prompts[0].text.endsWith(" is in limbo in the office database: neither side committed. "
                                                  "Roll it back?"))
        << prompter.prompts[0].text.toStdString();
    EXPECT_TRUE(prompter.prompts[1].text.endsWith(" is in limbo in the archive database: neither side committed. "
                                                  "Roll it back?"))
        << prompter.prompts[1].text.toStdString();
    QString log = dialog->Log->toPlainText();
    EXPECT_TRUE(log.contains("in the office database: left as it is (neither side committed)")) << log.toStdString();
    EXPECT_TRUE(log.contains("in the archive database: rolled back (neither side committed)")) << log.toStdString();

    // Next time the office side is judged by its partner's fate.
    prompter.clear();
    // Only the office side is still in limbo. Its question now cites the archive side's rollback,
    // and Yes rolls it back too.
    prompter.answer(BtnYes);
    dialog->btnRepair->click();
    ASSERT_GE(prompter.prompts.size(), 1u);
    EXPECT_TRUE(prompter.prompts[0].text.endsWith(" is in limbo in the office database: its other side rolled back. "
                                                  "Roll it back?"))
        << prompter.prompts[0].text.toStdString();
    log = dialog->Log->toPlainText();
    EXPECT_TRUE(log.contains("in the office database: rolled back (its other side rolled back)")) << log.toStdString();
    EXPECT_TRUE(readAll(backupLog()).contains("rolled back (its other side rolled back)"));

    // The file is whole in the office database and every table reads through.
    const db::ConnectionPtr office = db::Connection::attach(t.params());
    db::Transaction tx(office, db::TxKind::ReadOnly);
    // With both sides rolled back, the move never happened. The ledger row and the Closed status
    // are still in the office database.
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM LEDGER").toInt(), 1);
    EXPECT_EQ(db::queryValue(tx, "SELECT STATUS FROM TFILE").toString().trimmed(), "Closed");
    tx.commit();
    office->detach();
}

TEST_F(FixDialog, RejectedOptionsAreExplainedAndRunApart)
{
    test::TempDatabase t;
    t.conn()->detach();
    dialog->setRunner([](TSchedule& job) { return job.RunJob(); });
    dialog->fDBName->setText(t.path());
    dialog->fProtocol->setCurrentIndex(ProtocolLocal);
    dialog->repCopy->setChecked(false);
    dialog->chkRP[5]->setChecked(true); // sweep
    dialog->chkRP[6]->setChecked(true); // validate
    dialog->btnRepair->click();
    ASSERT_GE(prompter.prompts.size(), 2u);
    EXPECT_EQ(prompter.prompts.front().text,
              QStringLiteral("The server does not take these options together; they run one after another: "
                             "[Validate database], then [Sweep database]."));
    const QString log = dialog->Log->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Job options: [Sweep database,Validate database]")));
    EXPECT_TRUE(log.contains(QStringLiteral("Running: [Sweep database]")));
    EXPECT_FALSE(log.contains(QStringLiteral("ERROR"))) << log.toStdString();
    EXPECT_EQ(prompter.lastText(), QStringLiteral("Database Check/Fix complete!"));
}

// The dialog opens with masked input. OK accepts it, and password() returns the typed text.
TEST(PasswordDialog, MaskedEntry)
{
    TDlg_Password d;
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Password Dialog"));
    EXPECT_EQ(d.Password->echoMode(), QLineEdit::Password);
    d.Password->setText(QStringLiteral("secret"));
    d.OKBtn->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.password(), QStringLiteral("secret"));
}

TEST_F(FixDialog, TheLimboOptionFindsASideInLimboThatOnlyTheEnginesListShows)
{
    // The archive move killed inside the engine's commit of its office side,
    // once the engine had dropped that side's description: RDB$TRANSACTIONS
    // has no row for it, the transaction inventory still says limbo. The
    // write at which that happens is found by killing at each in turn.
    test::TempDatabase t;
    const QString archivePath = officeWithArchive(t);
    // Pristine copies of both databases, taken before any attempt. Each loop pass starts again
    // from them.
    const QString officeCopy = t.dir() + "/office-before.fdb", archiveCopy = t.dir() + "/archive-before.fdb";
    ASSERT_TRUE(QFile::copy(t.path(), officeCopy) && QFile::copy(archivePath, archiveCopy));
    bool found = false;
    // Tries kill points 0, 1, 2 and so on. It stops at the first one that leaves a limbo
    // transaction with no RDB$TRANSACTIONS row, and the databases are left in that state for the
    // rest of the test.
    for (long n = 0; n < 300 && !found; ++n) {
        QFile::remove(t.path());
        QFile::remove(archivePath);
        ASSERT_TRUE(QFile::copy(officeCopy, t.path()) && QFile::copy(archiveCopy, archivePath));
        const test::WriteKill k = test::runArchiveCommandKilledAtWrite(t.path(), archivePath, "archive", "recorded", n);
        // The assertion's message says what a different status means.
        ASSERT_EQ(k.status, 76) << "the move ran to its end before such a write";
        const db::ConnectionPtr office = db::Connection::attach(t.params());
        for (qint64 id : db::limboTransactionIds(office)) {
            db::Transaction tx(office, db::TxKind::ReadOnly);
            // Once found is true, the || stops any further count from being evaluated.
            found = found || db::queryValue(tx, "SELECT COUNT(*) FROM RDB$TRANSACTIONS WHERE RDB$TRANSACTION_ID = ?",
                                            {id}).toInt() == 0;
        }
        office->detach();
    }
    ASSERT_TRUE(found);

    limboChoiceOn(t.path(), archivePath);
    // Both limbo questions are answered Yes, committing each side.
    prompter.answer(BtnYes).answer(BtnYes);
    dialog->btnRepair->click();
    ASSERT_GE(prompter.prompts.size(), 2u);
    EXPECT_TRUE(prompter.prompts[0].text.endsWith(" is in limbo in the office database: the office side's commit had "
                                                  "begun. Commit it?"))
        << prompter.prompts[0].text.toStdString();
    EXPECT_TRUE(prompter.prompts[1].text.endsWith(" is in limbo in the archive database: its other side committed. "
                                                  "Commit it?"))
        << prompter.prompts[1].text.toStdString();

    // The file moved whole, and the live tables read through again.
    const db::ConnectionPtr office = db::Connection::attach(t.params());
    db::ConnectParams a;
    a.database = archivePath;
    // The archive is opened with dialect 3, given explicitly here.
    a.dialect = 3;
    const db::ConnectionPtr archive = db::Connection::attach(a);
    // No limbo remains on either side after the commits.
    EXPECT_TRUE(db::limboTransactionIds(office).isEmpty());
    EXPECT_TRUE(db::limboTransactionIds(archive).isEmpty());
    db::Transaction tx(office, db::TxKind::ReadOnly);
    // The move completed: the ledger row now lives only in the archive, and the file is marked
    // Archived.
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM LEDGER").toInt(), 0);
    EXPECT_EQ(db::queryValue(tx, "SELECT STATUS FROM TFILE").toString().trimmed(), "Archived");
    tx.commit();
    db::Transaction atx(archive, db::TxKind::ReadOnly);
    EXPECT_EQ(db::queryValue(atx, "SELECT COUNT(*) FROM LEDGER").toInt(), 1);
    atx.commit();
    archive->detach();
    office->detach();
}
