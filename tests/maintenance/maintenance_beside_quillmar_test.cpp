// The maintenance program beside Quillmar on one embedded database: both run
// the engine as every program of the system does (Classic mode, a private
// engine root), so the maintenance window starts and makes its quick backup
// while Quillmar, another process, holds a file open; the guard of the
// Database Utility counts that process among the users.
#include "maintenance/main_window.h"
#include "platform/db/attached_users.h"
#include "platform/db/classic_engine.h"
#include "support/maintenance_fixture.h"

#include <QCoreApplication>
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
