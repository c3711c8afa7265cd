// The maintenance program beside Quillmar on one embedded database: both run
// the engine as every program of the system does (Classic mode, a private
// engine root), so the maintenance window starts and makes its quick backup
// while Quillmar, another process, holds a file open; the guard of the
// Database Utility counts that process among the users. Another workstation
// that moves files between the live and archive databases while a backup set
// is taken is refused until both backups are made; one whose start settles a
// limbo transaction while the Database Utility offers it does not end the
// offer of the others; a program that starts while a restore has the
// database shut down for its swap is kept out.
#include "engine/file_archive.h"
#include "maintenance/backup_jobs.h"
#include "maintenance/database_fix_dialog.h"
#include "maintenance/main_window.h"
#include "platform/db/attached_users.h"
#include "platform/db/classic_engine.h"
#include "platform/db/limbo_recovery.h"
#include "platform/db/schema.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/ini_location.h"
#include "support/archive_crash.h"
#include "support/maintenance_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QFileInfo>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <iostream>
#include <string>

using namespace qm;

namespace {

const char kHoldDatabase[] = "QUILLMAR_TEST_HOLD_DATABASE";
const QString kHeldFile = QStringLiteral("      1001");
const char kMoveDatabases[] = "QUILLMAR_TEST_MOVE_DATABASES"; // "<office>|<archive>"
const char kStartDatabase[] = "QUILLMAR_TEST_START_DATABASE";
const QString kLateFile = QStringLiteral("      0777"); // what a program started during a restore writes
// The files the moving workstation de-archives and archives.
const QString kMovedBack = QStringLiteral("      0701");
const QString kMovedAway = QStringLiteral("      0703");

// The engine root every process of the test shares, made once: the test's
// own process and the Quillmar session it starts (which inherits it).
void runTheEngineAsTheProgramsDo()
{
    static QTemporaryDir root(QDir::tempPath() + QStringLiteral("/qm-engine-XXXXXX"));
    QString error;
    ASSERT_TRUE(db::makeClassicEngineRoot(root.path(), &error)) << error.toStdString();
    db::useFirebirdRoot(root.path());
    ASSERT_TRUE(db::startEmbeddedEngine(&error)) << error.toStdString();
}

class MaintenanceBesideQuillmar : public test::MaintenanceFixture {
protected:
    static void SetUpTestSuite() { runTheEngineAsTheProgramsDo(); }
    QString backupFile() const
    {
        return home() + "/dbSQLBackup/" + QFileInfo(m_db.path()).completeBaseName() + ".FBK";
    }
    // Another program of the office: this test program run again as `test`,
    // `variable` telling it what to work on; its exit status.
    static int otherProgram(const char* variable, const QString& value, const QString& test)
    {
        QProcess other;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(variable), value);
        other.setProcessEnvironment(env);
        other.setProcessChannelMode(QProcess::ForwardedChannels);
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + test});
        EXPECT_TRUE(other.waitForFinished(120000));
        return other.exitStatus() == QProcess::NormalExit ? other.exitCode() : -1;
    }
    // Another workstation's de-archive and archive; its exit status is how
    // many files moved, or 9 when a refusal does not name the backup.
    int movingWorkstation()
    {
        return otherProgram(kMoveDatabases, m_db.path() + '|' + archivePath(), QStringLiteral("MovingWorkstation.Moves"));
    }
};

} // namespace

// A Quillmar session in a process of its own: its file window keeps the
// file's row locked (as RelockFile does) until its standard input closes.
TEST(QuillmarSessionProcess, HoldsAFileOpen)
{
    const QString database = qEnvironmentVariable(kHoldDatabase);
    if (database.isEmpty())
        GTEST_SKIP() << "the Quillmar session started by MaintenanceBesideQuillmar";
    QString error;
    ASSERT_TRUE(db::startEmbeddedEngine(&error)) << error.toStdString();
    db::ConnectParams p;
    p.database = database;
    const db::ConnectionPtr conn = db::Connection::attach(p);
    db::Transaction tx(conn, db::TxKind::ReadCommitted);
    const auto rows = db::queryRows(tx, QStringLiteral("SELECT FILENUMBER FROM TFILE WHERE FILENUMBER = ? WITH LOCK"),
                                    {kHeldFile});
    ASSERT_EQ(rows.size(), 1);
    std::cout << "holding" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    tx.rollback();
    conn->detach();
}

// A program that starts and writes a file: exit status 0 when it wrote,
// 3 when it could not attach.
TEST(StartingProgram, Writes)
{
    const QString database = qEnvironmentVariable(kStartDatabase);
    if (database.isEmpty())
        GTEST_SKIP() << "the program started by MaintenanceBesideQuillmar";
    QString error;
    ASSERT_TRUE(db::startEmbeddedEngine(&error)) << error.toStdString();
    db::ConnectParams p;
    p.database = database;
    db::ConnectionPtr conn;
    try {
        conn = db::Connection::attach(p);
    } catch (const std::exception& e) {
        std::cout << "refused: " << e.what() << std::endl;
        ::_exit(3);
    }
    db::Transaction tx(conn, db::TxKind::Snapshot);
    db::exec(tx, QStringLiteral("INSERT INTO TFILE (FILENUMBER, STATUS) VALUES (?, 'Open')"), {kLateFile});
    tx.commit();
    conn->detach();
    ::_exit(0);
}

TEST(MovingWorkstation, Moves)
{
    const QStringList files = qEnvironmentVariable(kMoveDatabases).split('|');
    if (files.size() != 2)
        GTEST_SKIP() << "the workstation started by MaintenanceBesideQuillmar";
    QString error;
    ASSERT_TRUE(db::startEmbeddedEngine(&error)) << error.toStdString();
    db::ConnectParams o;
    o.database = files[0];
    db::ConnectParams a = o;
    a.database = files[1];
    a.dialect = 3;
    const db::ConnectionPtr office = db::Connection::attach(o);
    const db::ConnectionPtr archive = db::Connection::attach(a);
    const trust::FileMove back = trust::dearchiveFile(office, archive, kMovedBack);
    const trust::FileMove away = trust::archiveFile(office, archive, kMovedAway, QDateTime::currentDateTime());
    archive->detach();
    office->detach();
    int moved = 0;
    for (const trust::FileMove& m : {back, away}) {
        std::cout << "moved: " << m.text.toStdString() << std::endl;
        if (m.outcome == trust::FileMove::Outcome::Moved)
            ++moved;
        else if (!m.text.contains(QLatin1String("backup")))
            moved = 9;
    }
    ::_exit(moved);
}

TEST_F(MaintenanceBesideQuillmar, NoFileMovesBetweenTheTwoHalvesOfABackupSet)
{
    db::ConnectParams p = m_db.params();
    p.database = archivePath();
    db::createArchiveDatabase(p)->detach();
    {
        p.dialect = 3;
        const db::ConnectionPtr archive = db::Connection::attach(p);
        db::Transaction tx(archive, db::TxKind::Snapshot);
        db::exec(tx, QStringLiteral("INSERT INTO TFILE (FILENUMBER, STATUS) VALUES (?, 'Archived')"), {kMovedBack});
        tx.commit();
        archive->detach();
    }
    sql(QStringLiteral("INSERT INTO TFILE (FILENUMBER, STATUS) VALUES (?, 'Archived')"), {kMovedBack});
    sql(QStringLiteral("INSERT INTO TFILE (FILENUMBER, STATUS) VALUES (?, 'Closed')"), {kMovedAway});
    sql(QStringLiteral("UPDATE CONTROL SET LASTSTATEMENTDATE = '2020-01-31'"));

    maint::JobWindowContext c;
    c.database = m_db.path();
    c.archiveDatabase = archivePath();
    c.protocol = maint::ProtocolLocal;
    int status = -1;
    int jobs = 0;
    const maint::JobRunner between = [&](maint::TSchedule& job) {
        const bool ran = maint::defaultJobRunner()(job);
        if (++jobs == 1)
            status = movingWorkstation();
        return ran;
    };
    QDir().mkpath(home() + "/dbSQLBackup");
    const maint::JobOutcome taken = maint::backupDatabases(c, backupFile(), QStringLiteral("QUICK BACKUP"), between);
    ASSERT_TRUE(taken.ok) << taken.text.toStdString();
    EXPECT_EQ(jobs, 2);
    EXPECT_EQ(status, 0) << "a file moved while the set was taken, or was refused for another reason";
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM TFILE WHERE FILENUMBER = ?"), {kMovedBack}).toString().trimmed(),
              "Archived");
    // Once the set is taken, files move again.
    EXPECT_EQ(movingWorkstation(), 2);
}

TEST_F(MaintenanceBesideQuillmar, QuickBackupWhileQuillmarHoldsAFileOpen)
{
    sql(QStringLiteral("INSERT INTO TFILE (FILENUMBER, STATUS) VALUES (?, 'Open')"), {kHeldFile});

    QProcess quillmar;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHoldDatabase), m_db.path());
    quillmar.setProcessEnvironment(env);
    quillmar.start(QCoreApplication::applicationFilePath(),
                   {QStringLiteral("--gtest_filter=QuillmarSessionProcess.HoldsAFileOpen")});
    ASSERT_TRUE(quillmar.waitForStarted());
    QString out;
    while (!out.contains(QLatin1String("holding")) && quillmar.state() == QProcess::Running &&
           quillmar.waitForReadyRead(60000))
        out += QString::fromUtf8(quillmar.readAllStandardOutput());
    ASSERT_TRUE(out.contains(QLatin1String("holding")))
        << out.toStdString() << quillmar.readAllStandardError().toStdString();

    // The maintenance program starts on the database Quillmar has open.
    maint::Tfrm_Main& w = start();
    ASSERT_TRUE(m_dm.connected());
    EXPECT_TRUE(m_prompter.prompts.empty()) << m_prompter.texts().join('|').toStdString();
    EXPECT_EQ(attachedUserCount(m_dm.dbFenwold), 2);

    // Its guard counts Quillmar: the Database Utility is refused before any
    // password is asked.
    int fixes = 0;
    w.setDatabaseUtility([&](QWidget*) { ++fixes; });
    w.PageControl1->setCurrentWidget(w.ts_Database);
    w.BitBtn5->click();
    EXPECT_EQ(m_prompter.texts(), QStringList{"Please ask all other users to log off before using this option"});
    EXPECT_EQ(fixes, 0);

    // The quick backup does not need Quillmar out.
    m_prompter.clear();
    w.btn_QuickBackup->click();
    EXPECT_EQ(m_prompter.lastText(), "The backup has completed successfully")
        << m_prompter.texts().join('|').toStdString();
    EXPECT_GT(QFileInfo(backupFile()).size(), 1000);
    EXPECT_TRUE(m_dm.connected());

    // Quillmar held its file all along, and ends as it would.
    const db::ConnectionPtr other = m_db.attachAnother();
    {
        db::Transaction tx(other, db::TxKind::ReadCommitted);
        EXPECT_ANY_THROW(db::queryRows(tx, QStringLiteral("SELECT FILENUMBER FROM TFILE WHERE FILENUMBER = ? WITH LOCK"),
                                       {kHeldFile}));
        tx.rollback();
    }
    other->detach();
    quillmar.closeWriteChannel();
    ASSERT_TRUE(quillmar.waitForFinished(60000));
    EXPECT_EQ(quillmar.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(quillmar.exitCode(), 0) << quillmar.readAllStandardOutput().toStdString();
}

TEST_F(MaintenanceBesideQuillmar, TheLimboOfferGoesOnPastATransactionAnotherWorkstationSettled)
{
    db::ConnectParams p = m_db.params();
    p.database = archivePath();
    db::createArchiveDatabase(p)->detach();
    sql(QStringLiteral("INSERT INTO TFILE (FILENUMBER, STATUS) VALUES (?, 'Closed')"), {kMovedAway});
    sql(QStringLiteral("UPDATE CONTROL SET LASTSTATEMENTDATE = '2020-01-31'"));
    const QString root = qEnvironmentVariable("FIREBIRD");
    {
        // A move killed with both sides prepared.
        test::SideBySideArchiveCommand mover(root, m_db.path(), archivePath(), QStringLiteral("archive"), {},
                                             QStringLiteral("prepared-second"));
        ASSERT_EQ(mover.finish(), 75);
    }
    IniFile(iniPath(QStringLiteral("QUILLMAR.INI")))
        .writeString(QStringLiteral("Quillmar"), QStringLiteral("ArchivePath"), archivePath());
    maint::Tfrm_DatabaseFix dialog(nullptr);
    dialog.setUpgradeDir(home() + QStringLiteral("/upgrade/"));
    dialog.setRunner([](maint::TSchedule& job) { return !job.BeforeService || job.BeforeService(); });
    dialog.fDBName->setText(m_db.path());
    dialog.fProtocol->setCurrentIndex(maint::ProtocolLocal);
    dialog.repCopy->setChecked(false);
    dialog.chkRP[0]->setChecked(true); // limbo transactions

    // While the office side is offered, another workstation's start settles
    // it and is cut off before the archive side.
    struct OtherStartMeanwhile : ScriptedPrompter {
        QString root, office, archive;
        bool settled = false;
        Btn message(const QString& text, MsgType type, Buttons buttons, const QString& caption) override
        {
            if (!settled && text.contains(QLatin1String("in limbo in the office database"))) {
                settled = true;
                test::SideBySideArchiveCommand start(root, office, archive, QStringLiteral("recover"),
                                                     {QStringLiteral("settling#2")});
                EXPECT_TRUE(start.waitsAt(QStringLiteral("settling#2")));
            }
            return ScriptedPrompter::message(text, type, buttons, caption);
        }
    } prompter;
    prompter.root = root;
    prompter.office = m_db.path();
    prompter.archive = archivePath();
    Prompter::install(&prompter);
    prompter.answer(BtnYes).answer(BtnYes);
    dialog.btnRepair->click();
    Prompter::install(&m_prompter);
    const QString log = dialog.Log->toPlainText();
    EXPECT_TRUE(log.contains(QLatin1String("in the office database: could not be resolved"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QLatin1String("in the archive database: rolled back (its other side rolled back)")))
        << log.toStdString();
    p.dialect = 3;
    const db::ConnectionPtr archive = db::Connection::attach(p);
    EXPECT_TRUE(db::limboTransactionIds(archive).isEmpty());
    archive->detach();
    EXPECT_EQ(value(QStringLiteral("SELECT STATUS FROM TFILE WHERE FILENUMBER = ?"), {kMovedAway}).toString().trimmed(),
              "Closed");
}

TEST_F(MaintenanceBesideQuillmar, NobodyGetsInBetweenTheRestoresShutdownAndItsSwap)
{
    QDir().mkpath(home() + "/dbSQLBackup");
    maint::BackupRequest b;
    b.database = m_db.path();
    b.backupFile = backupFile();
    ASSERT_TRUE(maint::runBackup(b, maint::defaultJobRunner()).ok);
    m_db.detachFirst();

    // Another program starts at the swap.
    int started = -1;
    maint::setBackupStepHook([&](const char* step) {
        if (std::string(step) != "restore-after-shutdown")
            return;
        started = otherProgram(kStartDatabase, m_db.path(), QStringLiteral("StartingProgram.Writes"));
    });
    maint::RestoreRequest r;
    r.backupFile = backupFile();
    r.database = m_db.path();
    r.options[4] = true; // Replace
    maint::LiveDatabase live;
    live.isTarget = true;
    live.attachedUsers = [] { return 1; };
    const maint::JobOutcome restored = maint::runRestore(r, live, maint::defaultJobRunner());
    maint::setBackupStepHook(nullptr);
    EXPECT_TRUE(restored.ok) << restored.text.toStdString();
    // Kept out, or its work is there: never lost behind "completed successfully".
    EXPECT_EQ(started, 3) << "a program attached to the database the restore was about to replace";
    if (started == 0)
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TFILE WHERE FILENUMBER = ?"), {kLateFile}).toInt(), 1);
}
