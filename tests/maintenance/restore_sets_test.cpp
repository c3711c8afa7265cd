// Restores that do what their boxes say and backups that are one set, on
// real databases: "Replace" unticked never overwrites a database; the live
// and archive backups are replaced together and restored together only when
// they belong together; a program killed between the two halves of a backup,
// between the two restores or just after a restore shut the database down
// leaves nothing the next start does not find and say; no link planted beside
// the database is written through; a restore never waits on the terminal;
// and a failure says its plain reason.
#include "maintenance/backup_jobs.h"
#include "platform/seams/stop_at_step.h"
#include "maintenance/backup_windows.h"
#include "maintenance/main_window.h"
#include "maintenance/system_upgrade.h"
#include "platform/db/restore_leftovers.h"
#include "platform/db/schema.h"
#include "platform/db/services.h"
#include "platform/db/set_mark.h"
#include "platform/text/program_version.h"
#include "support/office_program_fixture.h"
#include "support/maintenance_fixture.h"
#include "support/temp_database.h"
#include "support/write_file.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qm;
using namespace qm::maint;

namespace {

// Names of the environment variables that carry the command and paths from runChild to the child
// test.
const char* const kChildCommand = "QUILLMAR_TEST_RESTORE_CHILD";
const char* const kChildOffice = "QUILLMAR_TEST_RESTORE_OFFICE";
const char* const kChildArchive = "QUILLMAR_TEST_RESTORE_ARCHIVE";
const char* const kChildBackup = "QUILLMAR_TEST_RESTORE_BACKUP";
const char* const kChildLogs = "QUILLMAR_TEST_RESTORE_LOGS";

// Thin wrappers over the shared test helpers. writeAll treats an empty return from writeFile as
// failure.
QByteArray readAll(const QString& path) { return test::readFile(path); }

void writeAll(const QString& path, const QByteArray& bytes) { ASSERT_FALSE(test::writeFile(path, bytes).isEmpty()); }

// lstat does not follow links, so a link reports its own mode, not its target's.
unsigned modeOf(const QString& file)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(file).constData(), &st) == 0 ? (st.st_mode & 07777) : 0xffff;
}

bool isLink(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

struct UsualUmask {
    mode_t old = ::umask(022);
    ~UsualUmask() { ::umask(old); }
};

// The test program run again as a child that carries out one backup or
// restore command and is stopped by the seam at `step` (empty: runs to its
// end). Its standard input is a pipe this side keeps open. Returns its exit
// status, or -1 when it did not end in time (it is killed then).
int runChild(const QString& command, const QString& office, const QString& archive, const QString& backup,
             const QString& logs, const QString& step, const QProcessEnvironment& extra = {})
{
    // The child inherits this process's environment. Entries in extra are added next and can
    // override it. Then come the command, the paths and the armed stop step.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& k : extra.keys())
        env.insert(k, extra.value(k));
    env.insert(kChildCommand, command);
    env.insert(kChildOffice, office);
    env.insert(kChildArchive, archive);
    env.insert(kChildBackup, backup);
    env.insert(kChildLogs, logs);
    armStopAtStep(env, kBackupCrashVariable, step);
    QProcess child;
    child.setProcessEnvironment(env);
    // The child's standard error goes straight to this process, while its standard output is
    // captured for the outcome line.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The child is this same test binary, filtered to run only RestoreChild.RunsTheCommand.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RestoreChild.RunsTheCommand"});
    // Return codes: -2 if the child did not start within 30 seconds, -1 if it was killed after the
    // two-minute wait, -3 if it crashed, and otherwise its exit code.
    if (!child.waitForStarted(30000))
        return -2;
    // Standard input stays open until the child ends.
    if (!child.waitForFinished(120000)) {
        ADD_FAILURE() << "the child did not end within two minutes (waiting on its standard input?): "
                      << child.readAllStandardOutput().toStdString();
        child.kill();
        child.waitForFinished(10000);
        return -1;
    }
    // Only the CHILD-OUTCOME line is echoed: mid starts the text at the marker, and section keeps
    // its first line.
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    if (out.contains("CHILD-OUTCOME"))
        std::fprintf(stderr, "%s\n", qPrintable(out.mid(out.indexOf("CHILD-OUTCOME")).section('\n', 0, 0)));
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -3;
}

// Rebuilds the job context from the variables runChild set. Both databases are marked as targets
// with one attached user each.
JobWindowContext childContext()
{
    JobWindowContext c;
    c.database = qEnvironmentVariable(kChildOffice);
    c.archiveDatabase = qEnvironmentVariable(kChildArchive);
    c.backupFile = qEnvironmentVariable(kChildBackup);
    c.protocol = ProtocolLocal;
    c.live.isTarget = true;
    c.live.attachedUsers = [] { return 1; };
    c.archiveLive.isTarget = true;
    c.archiveLive.attachedUsers = [] { return 1; };
    return c;
}

// Builds a restore request with Replace ticked for the given backup, database and kind. The crash
// tests use it for both the live and the archive halves.
RestoreRequest replacing(const QString& backup, const QString& database, db::DatabaseKind kind)
{
    RestoreRequest r;
    r.backupFile = backup;
    r.database = database;
    r.options[4] = true; // Replace
    r.kind = kind;
    return r;
}

class RestoreSets : public test::MaintenanceFixture {
protected:
    QString stem() const { return QFileInfo(m_db.path()).completeBaseName(); }
    QString folder() const { return QFileInfo(m_db.path()).path(); }
    QString backupFile() const { return home() + "/dbSQLBackup/" + stem() + ".FBK"; }
    // The archive backup's name is derived from the live one's through archiveBackupEntry, the
    // same rule the program uses.
    QString archiveBackupFile() const { return archiveBackupEntry(backupFile()); }

    db::ConnectParams archiveParams() const
    {
        db::ConnectParams p = m_db.params();
        p.database = archivePath();
        p.dialect = 3;
        return p;
    }
    // Each call attaches to the archive, runs one snapshot transaction, commits and detaches. No
    // archive connection stays open into a restore.
    void archiveSql(const QString& text, const QVariantList& params = {})
    {
        const db::ConnectionPtr a = db::Connection::attach(archiveParams());
        db::Transaction tx(a, db::TxKind::Snapshot);
        db::exec(tx, text, params);
        tx.commit();
        a->detach();
    }
    QVariant archiveValue(const QString& text)
    {
        const db::ConnectionPtr a = db::Connection::attach(archiveParams());
        db::Transaction tx(a, db::TxKind::ReadOnly);
        const QVariant v = db::queryValue(tx, text);
        tx.commit();
        a->detach();
        return v;
    }
    // An archive database holding `number`, which the live database marks "Archived".
    void archivedFile(const QString& number)
    {
        if (!QFileInfo::exists(archivePath())) {
            db::ConnectParams p = m_db.params();
            p.database = archivePath();
            db::createArchiveDatabase(p)->detach();
        }
        sql("INSERT INTO TFILE (FILENUMBER, STATUS) VALUES (?, 'Archived')", {number});
        archiveSql("INSERT INTO TFILE (FILENUMBER, STATUS) VALUES (?, 'Archived')", {number});
        archiveSql("INSERT INTO LEDGER (FILENUMBER, SEQNO, CR_AMOUNT, DB_AMOUNT) VALUES (?, ?, 10, 0)",
                   {number, 7000 + number.trimmed().toInt() % 1000});
    }
    // The live and archive databases are both restore targets, each with one user reported, and
    // the upgrade folder sits under the home.
    JobWindowContext context() const
    {
        JobWindowContext c;
        c.database = m_db.path();
        c.archiveDatabase = archivePath();
        c.backupFile = backupFile();
        c.protocol = ProtocolLocal;
        c.upgradeDir = home() + "/upgrade";
        c.live.isTarget = true;
        c.live.attachedUsers = [] { return 1; };
        c.archiveLive.isTarget = true;
        c.archiveLive.attachedUsers = [] { return 1; };
        return c;
    }
    // Backs up both databases as one set with the job runner the program uses. The folder is made
    // first because nothing else makes it here.
    JobOutcome backUpBoth()
    {
        QDir().mkpath(home() + "/dbSQLBackup");
        return backupDatabases(context(), backupFile(), QStringLiteral("QUICK BACKUP"), defaultJobRunner());
    }
    int child(const QString& command, const QString& step, const QProcessEnvironment& extra = {})
    {
        return runChild(command, m_db.path(), archivePath(), backupFile(), m_iniDir.filePath("logs"), step, extra);
    }
    // The live database's backup alone, as the backup window makes it.
    void backUpLive()
    {
        QDir().mkpath(home() + "/dbSQLBackup");
        BackupRequest b;
        b.database = m_db.path();
        b.backupFile = backupFile();
        ASSERT_TRUE(runBackup(b, defaultJobRunner()).ok);
    }
    // Enough rows that a backup is more than its metadata.
    void fillLedger(int rows)
    {
        sql(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                           "INSERT INTO LEDGER (FILENUMBER, SEQNO, CR_AMOUNT, DB_AMOUNT, DETAILS) VALUES "
                           "('      1001', :I, 1, 0, 'a receipt into the trust account of the office'); "
                           "I = I + 1; END END")
                .arg(rows));
    }
    QString companyName() { return value("SELECT COMPANYNAME FROM CONTROL").toString(); }
};

} // namespace

// The child's side of the crash tests: skipped in an ordinary run.
TEST(RestoreChild, RunsTheCommand)
{
    // In a normal run the environment variable is unset, so this test only skips.
    if (!qEnvironmentVariableIsSet(kChildCommand))
        GTEST_SKIP() << "run by the crash tests only";
    ScriptedPrompter prompter;
    // A scripted prompter stands in for dialogs, so no prompt in the child waits for an answer.
    Prompter::install(&prompter);
    setScheduleLogFolder(qEnvironmentVariable(kChildLogs));
    const QString command = qEnvironmentVariable(kChildCommand);
    const JobWindowContext c = childContext();
    JobOutcome outcome;
    // The command selects the job: "backup" backs up both databases, "fix" runs Check/Fix,
    // "restore-both" restores the live and archive databases, and any other value restores the
    // live database alone.
    if (command == QLatin1String("backup")) {
        outcome = backupDatabases(c, c.backupFile, QStringLiteral("QUICK BACKUP"), defaultJobRunner());
    } else if (command == QLatin1String("fix")) {
        // Check/Fix with "Shutdown the Database" ticked.
        TSchedule job;
        // A repair job with option 7 ticked and the database shut down around it, on the local
        // protocol.
        job.JobType = TSchedule::Repair;
        job.setJobName(QStringLiteral("FIXING OPERATION"));
        job.setFileName(1, c.database);
        job.setJobProtocol(ProtocolLocal);
        job.setJobOption(7, true); // validate
        job.ShutdownAroundJob = true;
        outcome.ok = defaultJobRunner()(job);
    } else {
        RestoreRequest live = replacing(c.backupFile, c.database, db::DatabaseKind::Office);
        RestoreRequest archive =
            replacing(archiveBackupEntry(c.backupFile), c.archiveDatabase, db::DatabaseKind::Archive);
        // The archive request is passed only for "restore-both". A null pointer restores the live
        // database alone.
        outcome = restoreDatabases(live, c.live, command == QLatin1String("restore-both") ? &archive : nullptr,
                                   c.archiveLive, defaultJobRunner());
    }
    // The outcome line is printed and flushed before _exit, since _exit skips the stdio flush and
    // the parent would otherwise see nothing. The parent reads a 0 or 1 exit status, while a stop
    // by the armed seam is expected to end with 75 instead.
    std::printf("CHILD-OUTCOME %d %s\n", outcome.ok ? 1 : 0, qPrintable(outcome.text));
    std::fflush(stdout);
    // The exit status tells the parent how it went.
    ::_exit(outcome.ok ? 0 : 1);
}

// ------------------------------------------------------------ the Replace box

TEST_F(RestoreSets, TheBoxesDecideWhetherADatabaseIsOverwritten)
{
    sql("UPDATE CONTROL SET COMPANYNAME = 'Backed up'");
    backUpLive();
    // Worked rows: over an existing file only Replace lets a restore through. "Create New Database
    // only" is refused, and its copy is not kept because nothing was restored. A free path
    // restores with any boxes. A before-restore copy is kept only for Replace over an existing
    // file with the copy asked for.
    const struct {
        const char* name;
        bool overExisting;
        bool replace, create, copy;
        bool restored;
        bool copyKept;
    } cases[] = {
        {"existing, Replace and a copy", true, true, false, true, true, true},
        {"existing, Replace without a copy", true, true, false, false, true, false},
        {"existing, Replace and Create New Database", true, true, true, false, true, false},
        {"existing, Create New Database only", true, false, true, true, false, false},
        {"existing, neither box", true, false, false, false, false, false},
        {"free path, Create New Database", false, false, true, true, true, false},
        {"free path, Replace", false, true, false, false, true, false},
        {"free path, neither box", false, false, false, false, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sql("UPDATE CONTROL SET COMPANYNAME = 'Live'");
        // Each free-path row gets its own name, new1.fdb, new2.fdb and so on, so an earlier row's
        // file never makes a later one "existing".
        const QString target = c.overExisting ? m_db.path() : folder() + QStringLiteral("/new%1.fdb").arg(++n);
        RestoreRequest r;
        r.backupFile = backupFile();
        r.database = target;
        r.options[4] = c.replace;
        r.options[5] = c.create;
        r.keepCopy = c.copy;
        LiveDatabase live;
        // The live database counts as the target only when the restore goes over its own path.
        live.isTarget = c.overExisting;
        live.attachedUsers = [] { return 1; };
        // Copies from earlier rows are counted first, so the check below sees only this row's
        // copy.
        const QStringList before = QDir(folder()).entryList({"*before-restore*"});
        const JobOutcome out = runRestore(r, live, defaultJobRunner());
        EXPECT_EQ(out.ok, c.restored) << out.text.toStdString();
        if (!c.restored) {
            // A refusal must give the exact unticked-Replace text for this target and leave the
            // live company name alone.
            EXPECT_EQ(out.text, kReplaceUnticked.arg(target));
            EXPECT_TRUE(out.text.contains("tick \"Replace\"")) << out.text.toStdString();
            EXPECT_EQ(companyName(), "Live");
        } else if (c.overExisting) {
            EXPECT_EQ(companyName(), "Backed up");
        } else {
            // A database made at a free path is opened on its own to check that it holds the
            // backed-up company name.
            db::ConnectParams p = m_db.params();
            p.database = target;
            const db::ConnectionPtr made = db::Connection::attach(p);
            db::Transaction tx(made, db::TxKind::ReadOnly);
            EXPECT_EQ(db::queryValue(tx, "SELECT COMPANYNAME FROM CONTROL").toString(), "Backed up");
            tx.commit();
            made->detach();
        }
        EXPECT_EQ(QDir(folder()).entryList({"*before-restore*"}).size() - before.size(), c.copyKept ? 1 : 0);
        EXPECT_TRUE(QDir(folder()).entryList({"*.restoring.*"}).isEmpty());
    }
}

TEST_F(RestoreSets, TheRestoreWindowSaysWhyItRestoresNothing)
{
    backUpLive();
    sql("UPDATE CONTROL SET COMPANYNAME = 'Live'");
    start();
    const struct {
        const char* name;
        // adjust changes the restore window before it runs. said is the exact error the run must
        // end with.
        std::function<void(Tfrm_Restore&)> adjust;
        QString said;
    } cases[] = {
        {"Replace unticked", [](Tfrm_Restore& r) { r.chkRS[4]->setChecked(false); }, kReplaceUnticked.arg(m_db.path())},
        {"the backup file missing", [&](Tfrm_Restore& r) { r.rRestoreName->setText(home() + "/dbSQLBackup/none.FBK"); },
         "The backup file " + home() + "/dbSQLBackup/none.FBK does not exist, nothing was restored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_prompter.clear();
        restoreThroughWindow(c.adjust);
        // The strings are compared as std::string so that a failure prints both texts.
        EXPECT_EQ(m_prompter.lastText().toStdString(), c.said.toStdString());
        EXPECT_EQ(m_prompter.prompts.back().type, MsgType::Error);
        EXPECT_EQ(companyName(), "Live");
        EXPECT_TRUE(m_dm.connected());
    }
}

// ------------------------------------------------------------ links beside the database

TEST_F(RestoreSets, ALinkPlantedBesideTheDatabaseIsNeverWrittenThrough)
{
    UsualUmask umask;
    sql("UPDATE CONTROL SET COMPANYNAME = 'Backed up'");
    backUpLive();
    sql("UPDATE CONTROL SET COMPANYNAME = 'Live'");
    QTemporaryDir elsewhere(QDir::tempPath() + "/qm-other-XXXXXX");
    const QString theirs = elsewhere.filePath("theirs.txt");
    writeAll(theirs, "another user's file");
    // The side file's name is round-tripped through the file-name encoding, so the link is planted
    // at exactly the name the restore would use.
    const QString side = QString::fromUtf8(QFile::encodeName(db::restoringEntry(m_db.path())));
    // The current time to the second. The dated copy names planted further down start from it.
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMddhhmmss");
    const struct {
        const char* name;
        QString at;       // where the link is planted
        QString pointsTo; // its target
    } cases[] = {
        {"dangling link at the side file", side, elsewhere.filePath("made-through-link.fdb")},
        {"link at the side file to another folder's file", side, theirs},
        {"dangling link at the live path", m_db.path() + ".gone", elsewhere.filePath("nothing.fdb")},
    };
    LiveDatabase live;
    live.isTarget = true;
    live.attachedUsers = [] { return 1; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The link may point to a missing file (dangling) or to another user's file. Either way
        // the restore must refuse, name the link's path, and leave the target unchanged.
        ASSERT_EQ(::symlink(QFile::encodeName(c.pointsTo).constData(), QFile::encodeName(c.at).constData()), 0);
        RestoreRequest r;
        r.backupFile = backupFile();
        // In the third row the restore target is the dangling link itself. In the others it is the
        // live database, with the link at its side file.
        r.database = c.at.endsWith(".gone") ? c.at : m_db.path();
        r.options[4] = true;
        const JobOutcome out = runRestore(r, live, defaultJobRunner());
        EXPECT_FALSE(out.ok);
        EXPECT_TRUE(out.text.contains(c.at)) << out.text.toStdString();
        EXPECT_TRUE(out.text.contains("link")) << out.text.toStdString();
        EXPECT_EQ(companyName(), "Live");
        EXPECT_EQ(readAll(theirs), "another user's file");
        EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("made-through-link.fdb")));
        EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("nothing.fdb")));
        // The restore must not remove the link. The test unlinks it itself before the next row.
        EXPECT_TRUE(isLink(c.at)); // left to its owner
        ::unlink(QFile::encodeName(c.at).constData());
    }
    EXPECT_FALSE(isLink(m_db.path()));

    // Links at every name the dated copy could take this minute: the restore
    // goes on beside them, and the copy is a file of its own, never the link's target.
    QStringList planted;
    // The dated copy's name carries a timestamp to the second. A link at each of the 60 seconds
    // from the stamp onward takes every name it could use within the minute.
    for (int s = 0; s < 60; ++s) {
        const QString name =
            siblingEntry(m_db.path(), "before-restore-" + QDateTime::fromString(stamp, "yyyyMMddhhmmss")
                                                              .addSecs(s)
                                                              .toString("yyyyMMddhhmmss"));
        ASSERT_EQ(::symlink(QFile::encodeName(theirs).constData(), QFile::encodeName(name).constData()), 0);
        planted << name;
    }
    RestoreRequest r;
    r.backupFile = backupFile();
    r.database = m_db.path();
    r.options[4] = true;
    // With all those names taken, the restore is expected to fail with a message about a link,
    // leaving the other file and the live database unchanged.
    const JobOutcome out = runRestore(r, live, defaultJobRunner());
    EXPECT_FALSE(out.ok);
    EXPECT_TRUE(out.text.contains("link")) << out.text.toStdString();
    EXPECT_EQ(readAll(theirs), "another user's file");
    EXPECT_EQ(companyName(), "Live");
    for (const QString& p : planted)
        ::unlink(QFile::encodeName(p).constData());

    // With nothing planted the restore goes through, and the live path is the
    // restored file itself.
    const JobOutcome done = runRestore(r, live, defaultJobRunner());
    ASSERT_TRUE(done.ok) << done.text.toStdString();
    EXPECT_FALSE(isLink(m_db.path()));
    EXPECT_EQ(companyName(), "Backed up");
}

TEST(RestoreShutdownNote, IsHonouredOnlyAsTheOfficesOwnForTheDatabaseBesideIt)
{
    QTemporaryDir dir;
    const QString database = dir.filePath("office.fdb");
    const QString copy = dir.filePath("office.before-restore-20261213.fdb");
    // The note's path comes from the database's path. Each row writes it fresh, in a different
    // form, after the previous one is unlinked.
    const QString note = db::restoreShutdownNote(database);
    const QString elsewhere = QDir::tempPath() + "/someone-elses.fdb";
    // Writes the note's text, then sets its mode, so the mode does not depend on the umask.
    auto plain = [&](const QByteArray& text, mode_t mode) {
        writeAll(note, text);
        ::chmod(QFile::encodeName(note).constData(), mode);
    };
    struct Case {
        const char* what;
        std::function<void()> plant;
        QStringList named; // what the next start brings online
        bool planted = false; // by another user: needs root to set up
    } cases[] = {
        {"the office's own, its writer gone", [&] { plain("host 1\n" + QFile::encodeName(copy) + "\n", 0600); },
         {database, copy}},
        {"naming another database", [&] { plain("host 1\n" + QFile::encodeName(elsewhere) + "\n", 0600); },
         {database}},
        {"writable by others", [&] { plain("host 1\n", 0666); }, {}},
        {"of another user",
         [&] {
             plain("host 1\n", 0600);
             ASSERT_EQ(::chown(QFile::encodeName(note).constData(), 65534, 65534), 0);
         },
         {},
         true},
        {"too large to be a note",
         [&] {
             plain("host 1\n", 0600);
             ASSERT_EQ(::truncate(QFile::encodeName(note).constData(), 256 << 20), 0);
         },
         {}},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(note).constData(), 0600), 0); }, {}},
        {"a link to the office's own",
         [&] {
             writeAll(dir.filePath("real-note"), "host 1\n");
             ASSERT_TRUE(QFile::link(dir.filePath("real-note"), note));
         },
         {}},
    };
    // Only a regular file owned by this user, private to the owner and of a plausible size is
    // trusted. Such a note names the database plus any listed path that is the database's own
    // copy; a path elsewhere is dropped. Notes writable by others, owned by another user, 256 MiB
    // in size, a pipe or a link give nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The other-owner row needs chown to another owner, so it runs only as root.
        if (c.planted && ::geteuid() != 0)
            continue;
        ::unlink(QFile::encodeName(note).constData());
        c.plant();
        EXPECT_EQ(db::filesShutDownByCutOffRestore(database), c.named);
    }
    // A writer that still runs holds its note, whatever its process id says.
    ::unlink(QFile::encodeName(note).constData());
    {
        // While the note is held, flock's non-blocking shared lock must fail, and the note names
        // nothing because its writer still runs. Once the holder leaves scope, the same note names
        // the database.
        const auto held = db::noteRestoreShutdown(database, {database});
        ASSERT_TRUE(held);
        QProcess other;
        other.start("flock", {"-n", "-s", note, "true"});
        ASSERT_TRUE(other.waitForFinished(10000));
        EXPECT_NE(other.exitCode(), 0) << "the note is not held";
        EXPECT_TRUE(db::filesShutDownByCutOffRestore(database).isEmpty());
    }
    EXPECT_EQ(db::filesShutDownByCutOffRestore(database), QStringList{database});
}

TEST(LeftOverRestores, AreOnlyTheOfficesOwnFiles)
{
    QTemporaryDir dir;
    const QString database = dir.filePath("office.fdb");
    // Candidates beside the database: the program's own side file, one made another user's file
    // (or removed without root), and a link to the database itself. Only the first counts as a
    // leftover.
    writeAll(database, "db");
    writeAll(dir.filePath("office.restoring.fdb"), "ours");
    writeAll(dir.filePath("office.restoring.2.fdb"), "planted");
    if (::geteuid() == 0)
        ASSERT_EQ(::chown(QFile::encodeName(dir.filePath("office.restoring.2.fdb")).constData(), 65534, 65534), 0);
    else
        ::unlink(QFile::encodeName(dir.filePath("office.restoring.2.fdb")).constData());
    ASSERT_TRUE(QFile::link(database, dir.filePath("office.restoring.3.fdb")));
    EXPECT_EQ(db::leftOverRestores(database), QStringList{dir.filePath("office.restoring.fdb")});
}

TEST(RestoreFallbackCopy, IsAsPrivateAsABackupAndNeverFollowsALink)
{
    UsualUmask umask;
    QTemporaryDir dir;
    const QString source = dir.filePath("office.fdb");
    // A 3 MiB source readable by group and others, under the usual mask. The copy must still come
    // out 0600 with the same bytes.
    writeAll(source, QByteArray(3 << 20, 'x'));
    QFile::setPermissions(source, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                      QFileDevice::ReadOther);
    const QString copy = dir.filePath("office.before-restore-1.fdb");
    QString error;
    ASSERT_TRUE(copyToPrivateFile(source, copy, &error)) << error.toStdString();
    EXPECT_EQ(modeOf(copy), 0600u);
    EXPECT_EQ(readAll(copy), readAll(source));

    const QString theirs = dir.filePath("theirs.txt");
    writeAll(theirs, "theirs");
    // A link planted at the copy's name is refused, with its path in the error. The link's target
    // keeps its text and the link stays in place.
    const QString planted = dir.filePath("office.before-restore-2.fdb");
    ASSERT_EQ(::symlink(QFile::encodeName(theirs).constData(), QFile::encodeName(planted).constData()), 0);
    EXPECT_FALSE(copyToPrivateFile(source, planted, &error));
    EXPECT_TRUE(error.contains(planted)) << error.toStdString();
    EXPECT_EQ(readAll(theirs), "theirs");
    EXPECT_TRUE(isLink(planted));
}

// ------------------------------------------------------------ no console input

TEST_F(RestoreSets, ACutOffBackupFailsAtOnceWithStandardInputOpen)
{
    fillLedger(3000);
    backUpLive();
    const QByteArray whole = readAll(backupFile());
    // Only the first half of the backup is left, so the restore must fail partway.
    writeAll(backupFile(), whole.left(whole.size() / 2));
    sql("UPDATE CONTROL SET COMPANYNAME = 'Live'");
    // The child restores the cut-off backup with its standard input a pipe
    // this side holds open: it must fail by itself, not wait for an answer.
    EXPECT_EQ(child("restore", {}), 1); // the restore failed, by itself
    EXPECT_EQ(companyName(), "Live");
    EXPECT_TRUE(QDir(folder()).entryList({"*.restoring.*"}).isEmpty());
}

// ------------------------------------------------------------ plain reasons

TEST(FailureReasons, ArePlainWhereTheyCanBe)
{
    QTemporaryDir dir;
    // plainFailureReason turns a log and a target folder into a sentence. A missing folder comes
    // first, even with an empty log. No-space and permission errors name the folder. A log line it
    // does not know gives an empty string.
    const QString gone = dir.filePath("no-such-folder");
    const struct {
        const char* name;
        QStringList log;
        QString folder;
        QString reason;
    } cases[] = {
        {"folder missing", {}, gone, "The folder " + gone + " does not exist."},
        {"disk full", {"gbak: ERROR:No space left on device"}, dir.path(),
         "There is no room left on the disk that holds " + dir.path() + "."},
        {"disk space exhausted", {"ERROR: free disk space exhausted"}, dir.path(),
         "There is no room left on the disk that holds " + dir.path() + "."},
        {"permission", {"gbak: ERROR:Permission denied"}, dir.path(),
         "There is no permission to write in " + dir.path() + "."},
        {"a damaged backup", {"gbak: ERROR:expected data attribute"}, dir.path(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plainFailureReason(c.log, c.folder), c.reason);
    }
}

TEST_F(RestoreSets, AFailedBackupSaysWhyAndClaimsNoPreviousBackupThatIsNotThere)
{
    // The backup folder is missing: nothing was there before either.
    BackupRequest b;
    b.database = m_db.path();
    b.backupFile = home() + "/missing/office.fbk";
    JobOutcome out = runBackup(b, defaultJobRunner());
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.text.toStdString(),
              ("The backup failed, no backup was made. The folder " + home() + "/missing does not exist.").toStdString());

    // No room left: a small disk of its own (where this system lets a test mount one).
    const QString small = m_iniDir.filePath("small");
    QDir().mkpath(small);
    // Mounting tmpfs needs privileges, so without them the rest of the test is skipped. The 256k
    // disk is far smaller than a backup of 5000 ledger rows.
    if (::mount("tmpfs", QFile::encodeName(small).constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "no small disk can be mounted here";
    fillLedger(5000);
    b.backupFile = small + "/office.fbk";
    out = runBackup(b, defaultJobRunner());
    // The folder is listed before unmounting, since the tmpfs contents vanish with it. An empty
    // list shows no partial backup was left.
    const QStringList left = QDir(small).entryList(QDir::Files);
    ::umount(QFile::encodeName(small).constData());
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.text.toStdString(),
              ("The backup failed, no backup was made. There is no room left on the disk that holds " + small + ".")
                  .toStdString());
    EXPECT_TRUE(left.isEmpty()) << left.join('|').toStdString();
}

// ------------------------------------------------------------ backup sets

TEST_F(RestoreSets, ABackupKilledBetweenItsHalvesIsNotRestoredAsASet)
{
    archivedFile("      0701");
    sql("UPDATE CONTROL SET COMPANYNAME = 'First set'");
    ASSERT_TRUE(backUpBoth().ok);
    EXPECT_EQ(checkBackupSet(backupFile()).state, BackupSetCheck::State::Together);
    // The first set's archive backup is kept so that the later check can show the killed backup
    // never replaced it.
    const QByteArray firstArchive = readAll(archiveBackupFile());

    // Files archived since, then a backup killed after its live half took its place.
    archivedFile("      0702");
    sql("UPDATE CONTROL SET COMPANYNAME = 'Second set'");
    // The child is stopped after the live half took its place and before the archive half did. The
    // live backup then belongs to the second moment and the archive backup to the first, and the
    // set check reports them apart.
    EXPECT_EQ(child("backup", "backup-between-swaps"), 75);
    EXPECT_EQ(readAll(archiveBackupFile()), firstArchive); // the old archive backup is still there
    const BackupSetCheck found = checkBackupSet(backupFile());
    EXPECT_EQ(found.state, BackupSetCheck::State::Apart);

    // The restore window says what it found and restores nothing unless told.
    sql("UPDATE CONTROL SET COMPANYNAME = 'Live'");
    start();
    m_prompter.clear();
    // No is answered to what the window found, so nothing is restored. The window's own prompt and
    // the finding make exactly two prompts.
    restoreThroughWindow([&](Tfrm_Restore&) { m_prompter.answer(BtnNo); });
    ASSERT_GE(m_prompter.prompts.size(), 2u) << m_prompter.texts().join("|").toStdString(); // the window, then what it found
    const auto& said = m_prompter.prompts[1];
    EXPECT_EQ(said.type, MsgType::Warning);
    EXPECT_TRUE(said.text.startsWith(found.text)) << said.text.toStdString();
    EXPECT_TRUE(said.text.contains("taken at different moments")) << said.text.toStdString();
    EXPECT_EQ(m_prompter.prompts.size(), 2u) << m_prompter.texts().join('|').toStdString();
    EXPECT_EQ(companyName(), "Live");

    // The next whole backup makes a set again.
    m_window.reset();
    m_dm.disconnect();
    ASSERT_TRUE(backUpBoth().ok);
    EXPECT_EQ(checkBackupSet(backupFile()).state, BackupSetCheck::State::Together);
    EXPECT_TRUE(QDir(home() + "/dbSQLBackup").entryList({"*.new.*"}).isEmpty());
}

TEST_F(RestoreSets, NothingPlantedAtTheNamesOfLastRunsNewFilesStopsABackup)
{
    archivedFile("      0701");
    QDir().mkpath(home() + "/dbSQLBackup");
    const QString elsewhere = m_iniDir.filePath("elsewhere");
    QStringList planted;
    // Links stand at the "new" sibling names of the live backup, the archive backup and the set
    // file, all pointing to a path that does not exist. The backup must still succeed without
    // writing through any of them or removing them.
    for (const QString& file : {backupFile(), archiveBackupFile(), backupSetEntry(backupFile())}) {
        planted << siblingEntry(file, "new");
        ASSERT_TRUE(QFile::link(elsewhere, planted.last()));
    }
    const JobOutcome taken = backUpBoth();
    ASSERT_TRUE(taken.ok) << taken.text.toStdString();
    EXPECT_EQ(checkBackupSet(backupFile()).state, BackupSetCheck::State::Together);
    for (const QString& p : planted)
        EXPECT_TRUE(isLink(p)) << p.toStdString();
    EXPECT_FALSE(QFileInfo::exists(elsewhere)); // nothing written through them
}

TEST_F(RestoreSets, ARestoreKilledBetweenTheTwoDatabasesIsFoundAtTheNextStart)
{
    archivedFile("      0701");
    ASSERT_TRUE(backUpBoth().ok);
    archivedFile("      0702");
    // The child is killed after restoring one database and before the other, so the live and
    // archive databases now come from different moments.
    EXPECT_EQ(child("restore-both", "restore-between-restores"), 75);

    start();
    // The expected warning is computed from both databases as they now stand. The archive
    // connection is passed as a function, so it is attached only if needed.
    const QString expected = db::databasesOutOfStepText(
        db::Connection::attach(m_db.params()), [this] { return db::Connection::attach(archiveParams()); });
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_TRUE(m_prompter.texts().contains(expected)) << m_prompter.texts().join('|').toStdString();
    EXPECT_TRUE(expected.contains("not from the same moment")) << expected.toStdString();

    // Archiving now asks first; No moves nothing.
    m_prompter.clear();
    // Two answers are queued in order for the archiving command. Whatever it asks, its prompts
    // must mention that the databases are out of step.
    m_prompter.answer(BtnYes).answer(BtnNo);
    m_window->btn_ArchiveClosedFiles->click();
    EXPECT_TRUE(m_prompter.texts().join('|').contains("not from the same moment")) << m_prompter.texts().join('|').toStdString();

    // Both restored from the set: the start finds nothing to say.
    m_prompter.clear();
    // Answering Yes restores the archive too, from the same set. The next start then has no
    // mismatch to report.
    restoreThroughWindow([&](Tfrm_Restore&) { m_prompter.answer(BtnYes); });
    EXPECT_TRUE(m_prompter.lastText().contains("Archive database: The restore has completed successfully"))
        << m_prompter.lastText().toStdString();
    m_window.reset();
    m_dm.disconnect();
    m_prompter.clear();
    start();
    EXPECT_FALSE(m_prompter.texts().join('|').contains("not from the same moment"))
        << m_prompter.texts().join('|').toStdString();
}

TEST_F(RestoreSets, ASetIsPutBackWholeOrNotAtAll)
{
    archivedFile("      0701");
    sql("UPDATE CONTROL SET COMPANYNAME = 'Backed up'");
    ASSERT_TRUE(backUpBoth().ok);
    sql("UPDATE CONTROL SET COMPANYNAME = 'Live'");
    // The archive's new database cannot be made (a link stands at its name):
    // the live database is not replaced either.
    const QString side = db::restoringEntry(archivePath());
    ASSERT_EQ(::symlink("/nonexistent/elsewhere.fdb", QFile::encodeName(side).constData()), 0);
    start();
    m_prompter.clear();
    restoreThroughWindow([&](Tfrm_Restore&) { m_prompter.answer(BtnYes); });
    EXPECT_TRUE(m_prompter.lastText().startsWith("The archive database could not be restored"))
        << m_prompter.lastText().toStdString();
    EXPECT_TRUE(m_prompter.lastText().endsWith("neither database was changed")) << m_prompter.lastText().toStdString();
    EXPECT_EQ(companyName(), "Live");
    EXPECT_TRUE(QDir(folder()).entryList({"*.restoring.*"}).isEmpty());
    EXPECT_TRUE(isLink(side));
    ::unlink(QFile::encodeName(side).constData());
}

TEST_F(RestoreSets, BackupsThatDisagreeAreSaidWhenRestoredTogetherAndTheirSetIsNotTrustedWhenOthersCanWriteIt)
{
    // A set taken while a file moved (as an earlier version could): the
    // archive's backup no longer holds a file the live one marks "Archived".
    archivedFile("      0701");
    ASSERT_TRUE(backUpBoth().ok);
    EXPECT_EQ(checkBackupSet(backupFile()).state, BackupSetCheck::State::Together);
    // Its set file writable by others vouches for nothing.
    ASSERT_EQ(::chmod(QFile::encodeName(backupSetEntry(backupFile())).constData(), 0666), 0);
    EXPECT_EQ(checkBackupSet(backupFile()).state, BackupSetCheck::State::Apart);
    // The archive is emptied and backed up alone over the archive half. The live backup still
    // marks 0701 "Archived" while the archive backup lacks it.
    archiveSql("DELETE FROM LEDGER");
    archiveSql("DELETE FROM TFILE");
    BackupRequest a;
    a.database = archivePath();
    a.backupFile = archiveBackupFile();
    ASSERT_TRUE(runBackup(a, defaultJobRunner()).ok);
    m_db.detachFirst();
    RestoreRequest live = replacing(backupFile(), m_db.path(), db::DatabaseKind::Office);
    RestoreRequest archive = replacing(archiveBackupFile(), archivePath(), db::DatabaseKind::Archive);
    LiveDatabase users;
    users.isTarget = true;
    users.attachedUsers = [] { return 1; };
    // Restoring both succeeds, but the message must report the disagreement and name file 0701.
    const JobOutcome restored = restoreDatabases(live, users, &archive, users, defaultJobRunner());
    EXPECT_TRUE(restored.ok) << restored.text.toStdString();
    EXPECT_TRUE(restored.text.contains("do not agree")) << restored.text.toStdString();
    EXPECT_TRUE(restored.text.contains("are not in the archive database (0701)")) << restored.text.toStdString();
}

TEST_F(RestoreSets, RollbackAfterRestoreAllPutsBackBothDatabases)
{
    archivedFile("      0701");
    // Version 0.9 in CONTROL makes the upgrade button run a full upgrade. The upgrade asks for
    // today's password.
    sql("UPDATE CONTROL SET CURRENTEXEVERSION = '0.9', CURRENTDBVERSION = '0.9'");
    Tfrm_Main& w = start();
    m_prompter.input(todaysPassword());
    w.btn_UpgradeFenwold->click();
    ASSERT_EQ(m_prompter.lastText(), "Quillmar and its database have been upgraded to Version: " + programVersion());

    m_prompter.clear();
    m_prompter.answer(BtnYes);
    // Restore All is expected to bring 0701 back from the archive: its status becomes "Closed" and
    // the archive's TFILE empties.
    w.btn_RestoreAll->click();
    ASSERT_EQ(value("SELECT STATUS FROM TFILE WHERE FILENUMBER = '      0701'").toString().trimmed(), "Closed")
        << m_prompter.texts().join('|').toStdString();
    ASSERT_EQ(archiveValue("SELECT COUNT(*) FROM TFILE").toInt(), 0);

    m_prompter.clear();
    m_prompter.input(todaysPassword()).answer(BtnYes);
    // Rollback must put both databases back to the state before the upgrade. 0701 is archived
    // again, the archive holds its file and ledger row, and the version reads 0.9 once more.
    w.btn_Rollback->click();
    EXPECT_TRUE(m_prompter.lastText().startsWith("The restore has completed successfully"))
        << m_prompter.lastText().toStdString();
    EXPECT_EQ(value("SELECT STATUS FROM TFILE WHERE FILENUMBER = '      0701'").toString().trimmed(), "Archived");
    EXPECT_EQ(archiveValue("SELECT COUNT(*) FROM TFILE").toInt(), 1);
    EXPECT_EQ(archiveValue("SELECT COUNT(*) FROM LEDGER").toInt(), 1);
    EXPECT_EQ(value("SELECT CURRENTEXEVERSION FROM CONTROL").toString(), "0.9");
}

// ------------------------------------------------------------ a database left shut down

TEST_F(RestoreSets, TheSwapFlushesTheNewFileBeforeItsRenameAndTheFolderAfter)
{
    backUpLive();
    // Every flush, rename and removal of the restore, in order.
    const QString trace = m_iniDir.filePath("file-calls");
    QProcessEnvironment traced;
    // The preloaded library logs each flush, rename and removal to the trace file. Turning off
    // ASan's link-order check lets the preload run under a sanitizer build.
    traced.insert("LD_PRELOAD", QStringLiteral(QUILLMAR_WRITE_KILL_LIBRARY));
    traced.insert("ASAN_OPTIONS", qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0");
    traced.insert("QUILLMAR_TEST_FILE_CALLS", trace);
    ASSERT_EQ(child("restore", {}, traced), 0);
    const QStringList calls = QString::fromUtf8(readAll(trace)).split('\n', Qt::SkipEmptyParts);
    const QString newFile = db::restoringEntry(m_db.path());
    // The swap is the rename of the side file onto the live path. The side file must be flushed
    // somewhere before it, and the folder somewhere after it.
    const qsizetype swap = calls.indexOf("rename " + newFile + " " + m_db.path());
    ASSERT_GE(swap, 0) << calls.join('\n').toStdString();
    EXPECT_TRUE(calls.mid(0, swap).contains("fsync " + newFile)) << calls.join('\n').toStdString();
    EXPECT_TRUE(calls.mid(swap).contains("fsync " + folder())) << calls.join('\n').toStdString();
}

TEST_F(RestoreSets, ACheckFixKilledWhileItHasTheDatabaseShutDownIsBroughtOnlineAtTheNextStart)
{
    sql("UPDATE CONTROL SET COMPANYNAME = 'Live'");
    // The child stops after Check/Fix has shut the database down, so the database is left not
    // online for the next start to find.
    EXPECT_EQ(child("fix", "job-after-shutdown"), 75);
    {
        db::ServiceManager sm(db::ServiceTarget{});
        EXPECT_NE(sm.shutdownState(m_db.path()), db::ShutdownState::Online);
    }
    start();
    ASSERT_FALSE(m_prompter.prompts.empty());
    const QString said = m_prompter.prompts.front().text;
    // The first prompt must say which database had been shut down and that it was brought back
    // online. The database must then be online, connected, unchanged and without a note.
    EXPECT_TRUE(said.contains("had shut the database " + m_db.path() + " down")) << said.toStdString();
    EXPECT_TRUE(said.contains("brought back online")) << said.toStdString();
    {
        db::ServiceManager sm(db::ServiceTarget{});
        EXPECT_EQ(sm.shutdownState(m_db.path()), db::ShutdownState::Online);
    }
    EXPECT_TRUE(m_dm.connected());
    EXPECT_EQ(companyName(), "Live");
    EXPECT_FALSE(QFileInfo::exists(db::restoreShutdownNote(m_db.path())));
    // A whole Check/Fix leaves no note behind.
    m_window.reset();
    m_dm.disconnect();
    // A Check/Fix run to its end must exit 0 and remove its own note.
    EXPECT_EQ(child("fix", {}), 0);
    EXPECT_FALSE(QFileInfo::exists(db::restoreShutdownNote(m_db.path())));
}

TEST_F(RestoreSets, AFailedSwapKeepsItsShutdownNoteUntilTheDatabaseIsOnlineAgain)
{
    backUpLive();
    m_db.detachFirst();
    // The swap fails, and so does bringing the database online (something
    // not a database stands at its name for a moment).
    const QString away = m_db.path() + ".away";
    // At the step before the swap, the hook removes the side file, moves the real database away
    // and writes junk at its path. Both the swap and bringing the database online then fail.
    // ASSERT inside the hook ends only the hook.
    setBackupStepHook([&](const char* step) {
        if (std::string(step) != "restore-before-swap")
            return;
        QFile::remove(db::restoringEntry(m_db.path()));
        ASSERT_TRUE(QFile::rename(m_db.path(), away));
        writeAll(m_db.path(), "not a database");
    });
    LiveDatabase users;
    users.isTarget = true;
    users.attachedUsers = [] { return 1; };
    const JobOutcome restored =
        runRestore(replacing(backupFile(), m_db.path(), db::DatabaseKind::Office), users, defaultJobRunner());
    // The hook is cleared before the checks so that no later restore runs it.
    setBackupStepHook(nullptr);
    EXPECT_FALSE(restored.ok);
    // The junk is removed and the real database moved back. Only the note now records the
    // shutdown.
    ASSERT_TRUE(QFile::remove(m_db.path()));
    ASSERT_TRUE(QFile::rename(away, m_db.path()));
    EXPECT_TRUE(QFileInfo::exists(db::restoreShutdownNote(m_db.path())));
    // The next start finds it and brings the database online.
    const QString said = db::bringOnlineAfterCutOffRestore(m_db.path());
    EXPECT_TRUE(said.contains("brought back online")) << said.toStdString();
    db::ServiceManager sm(db::ServiceTarget{});
    EXPECT_EQ(sm.shutdownState(m_db.path()), db::ShutdownState::Online);
    EXPECT_FALSE(QFileInfo::exists(db::restoreShutdownNote(m_db.path())));
}

TEST_F(RestoreSets, ARestoreKilledJustAfterItsShutdownIsBroughtOnlineAtTheNextStart)
{
    sql("UPDATE CONTROL SET COMPANYNAME = 'Backed up'");
    backUpLive();
    sql("UPDATE CONTROL SET COMPANYNAME = 'Live'");
    EXPECT_EQ(child("restore", "restore-after-shutdown"), 75);
    {
        db::ServiceManager sm(db::ServiceTarget{});
        EXPECT_NE(sm.shutdownState(m_db.path()), db::ShutdownState::Online);
    }
    // The killed restore leaves exactly one side file. The start's warning must name it with its
    // folder.
    const QStringList left = QDir(folder()).entryList({"*.restoring.*"});
    ASSERT_EQ(left.size(), 1);

    start();
    ASSERT_FALSE(m_prompter.prompts.empty());
    const QString said = m_prompter.prompts.front().text;
    EXPECT_EQ(m_prompter.prompts.front().type, MsgType::Warning);
    EXPECT_TRUE(said.contains("had shut the database " + m_db.path() + " down")) << said.toStdString();
    EXPECT_TRUE(said.contains("brought back online")) << said.toStdString();
    EXPECT_TRUE(said.contains(folder() + "/" + left.first())) << said.toStdString();
    {
        db::ServiceManager sm(db::ServiceTarget{});
        EXPECT_EQ(sm.shutdownState(m_db.path()), db::ShutdownState::Online);
    }
    // Everyone gets in again: the program and another workstation beside it.
    EXPECT_TRUE(m_dm.connected());
    // A second attachment beside the program's own connection proves the database is fully online
    // again.
    const db::ConnectionPtr other = m_db.attachAnother();
    EXPECT_EQ(companyName(), "Live");
    other->detach();
    EXPECT_FALSE(QFileInfo::exists(db::restoreShutdownNote(m_db.path())));
}

// ------------------------------------------------------------ the main program's start

namespace {
// An empty subclass that gives the main program's start tests their own suite name.
class MainProgramStart : public test::OfficeProgramFixture {};
} // namespace

TEST_F(MainProgramStart, BringsOnlineWhatACutOffRestoreShutDownAndSaysWhenTheDatabasesAreOutOfStep)
{
    writeIni();
    const QString archive = iniDir() + "/archive.fdb";
    // The archive is placed in the INI folder and holds 0701 as "Archived", while the live
    // database has no row for it.
    setIni("QuillMAR", "ArchivePath", archive);
    db::ConnectParams p = db.params();
    p.database = archive;
    {
        const db::ConnectionPtr a = db::createArchiveDatabase(p);
        db::Transaction tx(a, db::TxKind::Snapshot);
        db::exec(tx, "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES ('      0701', 'Archived')");
        tx.commit();
        a->detach();
    }
    markOfficeSetUp();
    // The live database alone restored (its own mark), then shut down by a
    // restore that never came back.
    db::writeSetMark(db.conn(), {db::newRestoreMark(), QDateTime(QDate(2026, 12, 1), QTime(18, 0)), "office.FBK"});
    db.detachFirst();
    ASSERT_TRUE(db::noteRestoreShutdown(db.path(), {db.path()}));
    {
        db::ServiceManager sm(db::ServiceTarget{});
        sm.shutdown(db.path(), db::ShutdownState::Single, 0);
    }
    start();
    const QString texts = prompter.texts().join('|');
    EXPECT_TRUE(texts.contains("had shut the database " + db.path() + " down")) << texts.toStdString();
    EXPECT_TRUE(texts.contains("brought back online")) << texts.toStdString();
    EXPECT_TRUE(texts.contains("not from the same moment")) << texts.toStdString();
    {
        db::ServiceManager sm(db::ServiceTarget{});
        EXPECT_EQ(sm.shutdownState(db.path()), db::ShutdownState::Online);
    }
    // A second attachment succeeding shows the start brought the database back online.
    db.attachAnother()->detach();

    // De-Archive asks first; No brings nothing back.
    logOn();
    QAction* command = w->command("DeArchive1");
    ASSERT_NE(command, nullptr);
    prompter.clear();
    // "701" is typed unpadded. Answering No to the out-of-step question must leave the live
    // database with no 0701 row.
    prompter.input("701").answer(BtnNo);
    command->trigger();
    EXPECT_TRUE(prompter.lastText().contains("not from the same moment")) << prompter.lastText().toStdString();
    EXPECT_TRUE(prompter.lastText().endsWith("Go on all the same?"));
    const db::ConnectionPtr other = db.attachAnother();
    db::Transaction tx(other, db::TxKind::ReadCommitted);
    EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = '      0701'").toInt(), 0);
    tx.commit();
    other->detach();
}

TEST(DatabasesOutOfStep, WhenTheirFilesDisagreeWhateverTheirMarks)
{
    test::TempDatabase office;
    db::ConnectParams p = office.params();
    p.database = office.dir() + "/archive.fdb";
    const db::ConnectionPtr archive = db::createArchiveDatabase(p);
    auto run = [](const db::ConnectionPtr& c, const QString& s) {
        db::Transaction tx(c, db::TxKind::Snapshot);
        db::exec(tx, s);
        tx.commit();
    };
    run(office.conn(), "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES ('      0701', 'Archived')");
    run(archive, "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES ('      0701', 'Archived')");
    // With no restore marks and matching TFILE rows there is nothing to say.
    EXPECT_EQ(db::databasesOutOfStepText(office.conn(), archive), ""); // never restored
    // The live database restored alone: its files still agree with the archive's.
    db::writeSetMark(office.conn(), {db::newRestoreMark(), QDateTime(QDate(2026, 12, 1), QTime(18, 0)), "office.FBK"});
    // A mark on the live database alone is not enough to warn; the TFILE rows must disagree.
    EXPECT_EQ(db::databasesOutOfStepText(office.conn(), archive), "");
    // A file archived since the backup the live database came from.
    run(archive, "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES ('      0702', 'Archived')");
    // 0702 in the archive but not in the live database gives the count and number, plus the backup
    // name and time from the live database's mark.
    const QString text = db::databasesOutOfStepText(office.conn(), archive);
    EXPECT_TRUE(text.contains("not from the same moment")) << text.toStdString();
    EXPECT_TRUE(text.contains("1 file(s) in the archive database are not marked \"Archived\" in the live database "
                              "(0702)"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("restored from office.FBK (backed up 01/12/2026 18:00:00)")) << text.toStdString();
    // Both restored together from a set taken while a file moved: still said.
    const db::SetMark together{db::newRestoreMark(), {}, "office.FBK"};
    db::writeSetMark(office.conn(), together);
    db::writeSetMark(archive, together);
    const QString same = db::databasesOutOfStepText(office.conn(), archive);
    EXPECT_TRUE(same.contains("do not agree (both were restored from office.FBK")) << same.toStdString();
    EXPECT_TRUE(same.contains("(0702)")) << same.toStdString();
    // Their files agree: no more to say.
    run(office.conn(), "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES ('      0702', 'Archived')");
    EXPECT_EQ(db::databasesOutOfStepText(office.conn(), archive), "");
    archive->detach();
}
