// The maintenance program on a server profile (cpTCP_IP): a home folder or
// archive path that names nothing on the server is refused before any job is
// sent, and a restore puts a database on a server that has none yet.
#include "maintenance/backup_jobs.h"
#include "maintenance/backup_windows.h"
#include "platform/ini/protected_settings.h"
#include "support/maintenance_fixture.h"
#include "support/other_engine.h"
#include "support/test_servers.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

using namespace qm;
using namespace qm::maint;
using namespace qm::test;

namespace {

// Each test writes its own ini and starts the main window from it. serverHome() is a folder under
// the test's ini folder, written in the Unix form the server profile expects, with no trailing
// slash.
class MaintenanceOnAServer : public MaintenanceFixture {
protected:
    QString serverHome() const { return m_iniDir.filePath(QStringLiteral("srv")); }
    // A profile on a server: the database path is the server's (Unix form).
    void writeServerProfile(const QString& server, const QString& database, const QString& extra)
    {
        // The Current key selects the [Office] section, so this profile is the one start() loads.
        // extra is appended as raw ini text after the protocol line, so callers supply whole key
        // lines ending in "\n".
        writeIni(QStringLiteral("[SQLServer]\nCurrent=Office\n[Office]\nServer=%1\nServerPath=%2\n"
                                "ServerProtocol=cpTCP_IP\n%3")
                     .arg(server, database, extra));
    }
};

// Builds a left-button double-click two pixels inside the widget and delivers it with sendEvent,
// so the widget has handled it before this returns. No press or release events come before it.
void doubleClick(QWidget* w)
{
    QMouseEvent e(QEvent::MouseButtonDblClick, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                  Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

} // namespace

// Each case holds one bad setting and a valid form of the other one. Quick Backup must run no job
// and must show an error naming the key, its value and "nothing was sent".
TEST_F(MaintenanceOnAServer, AHomeOrArchiveThatIsNoPathOfTheServerIsRefusedBeforeAnythingIsSent)
{
    // The trailing "/" makes the home a folder in server form. The archive line is valid and is
    // reused by the three cases that test only the home.
    const QString home = serverHome() + "/";
    const QString archive = "ArchivePath=" + serverHome() + "/dbSQLArchive/A.FDB\n";
    const struct {
        const char* name;
        QString settings;
        QString key;   // the setting the refusal names
        QString value; // as the refusal shows it
    } cases[] = {
        {"no home folder (the program's default C:\\Quillmar)", archive, "[Office] ServerHome", "C:\\Quillmar\\"},
        {"a home in Windows form on a Unix server", "ServerHome=D:\\Office\\\n" + archive, "[Office] ServerHome",
         "D:\\Office\\"},
        {"a home the server would take as its working folder", "ServerHome=quillmar\n" + archive,
         "[Office] ServerHome", "quillmar"},
        {"no archive path (the old default)", "ServerHome=" + home + "\n", "[Office] ArchivePath",
         "D:\\FenwoldSQL\\dbSQLArchive\\FWARCHIVE.GDB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so lastText() and prompts.back() see only this case's prompts.
        m_prompter.clear();
        // Nothing listens on port 1: the window starts without a connection.
        writeServerProfile("127.0.0.1/1", serverHome() + "/dbSQL/QUILLMARFB.FDB", c.settings);
        Tfrm_Main& w = start();
        int jobs = 0;
        // The runner counts its calls and reports success. A count of zero proves the refusal came
        // before any job reached it.
        w.setJobRunner([&](TSchedule&) {
            ++jobs;
            return true;
        });
        w.btn_QuickBackup->click();
        EXPECT_EQ(jobs, 0);
        const QString text = m_prompter.lastText();
        EXPECT_TRUE(text.contains(c.key) && text.contains(c.value) && text.contains("nothing was sent"))
            << text.toStdString();
        EXPECT_EQ(m_prompter.prompts.back().type, MsgType::Error);
        // For the "quillmar" case, a log written under that relative name would land in this
        // process's working folder.
        EXPECT_FALSE(QFileInfo::exists("quillmar")) << "no log in a folder the server's form does not name";
        // For the archive cases, Archive Closed Files must refuse as well. Yes is queued for the
        // prompter before the click, and the last text must still name ArchivePath.
        if (c.key.endsWith("ArchivePath")) {
            m_prompter.answer(BtnYes);
            w.btn_ArchiveClosedFiles->click();
            EXPECT_TRUE(m_prompter.lastText().contains(c.key)) << m_prompter.lastText().toStdString();
        }
        // Destroys the window so the next case starts afresh from its own profile.
        m_window.reset();
    }
}

// Backs up a temporary database through the server, restores it with the Restore window to a path
// where no database exists yet, and reads a marker value back from the result.
TEST_F(MaintenanceOnAServer, RestorePutsTheDatabaseOnAServerThatHasNoneYet)
{
    QString why;
    const auto server = firebirdServer(&why);
    if (!server)
        GTEST_SKIP() << why.toStdString();
    const DatabaseCredentials login = server->credentials;
    ProtectedSettings().setDatabaseCredentials(login);

    // An office's backup, written by the server into a folder of the server.
    TempDatabase office(server->server, login.user, login.password);
    {
        // The marker is committed before the backup so the restored copy must carry it.
        db::Transaction tx(office.conn(), db::TxKind::Snapshot);
        db::exec(tx, "UPDATE CONTROL SET COMPANYNAME = 'Moved office'");
        tx.commit();
    }
    // The server writes into these folders, so both the backup folder and the restore target's
    // parent must exist first.
    QDir().mkpath(serverHome() + "/dbSQLBackup");
    QDir().mkpath(serverHome() + "/dbSQL");
    const QString backup = serverHome() + "/dbSQLBackup/QUILLMARFB.FBK";
    BackupRequest b;
    b.database = office.databaseName();
    // The "server:" prefix makes the path one on the server. For example, "host" gives
    // "host:<serverHome>/dbSQLBackup/QUILLMARFB.FBK".
    b.backupFile = server->server + ":" + backup;
    b.protocol = ProtocolTCP;
    b.user = login.user;
    b.password = login.password;
    ASSERT_TRUE(runBackup(b, defaultJobRunner()).ok);
    office.detachFirst();

    // The new profile is current; its database is not made yet.
    const QString database = serverHome() + "/dbSQL/QUILLMARFB.FDB";
    // Both ServerHome and ArchivePath are valid server paths here, so the refusals from the first
    // test do not fire. The named database is not yet on the server, so start() cannot connect.
    writeServerProfile(server->server, database,
                       "ServerHome=" + serverHome() + "/\nArchivePath=" + serverHome() + "/dbSQLArchive/A.FDB\n");
    Tfrm_Main& w = start();
    EXPECT_FALSE(m_dm.connected());
    m_prompter.clear();
    QString filter;
    // This script runs when the Restore window opens. The double-click raises the file prompt
    // answered by file({}). The database field must be filled in as server:path, and the backup
    // path is typed directly before Restore and Exit.
    m_prompter.dialog([&](QDialog& d) {
        auto& r = dynamic_cast<Tfrm_Restore&>(d);
        auto* note = r.findChild<QLabel*>("lblBackupOnServer");
        EXPECT_TRUE(note && note->text().contains("must be on the database server")) << "the window says where";
        doubleClick(r.rRestoreName);
        EXPECT_EQ(r.rDBName->text(), server->server + ":" + database);
        r.rRestoreName->setText(backup);
        r.btnRestore->click();
        r.btn_Exit->click();
        return d.result();
    });
    m_prompter.file({});
    w.btn_RestoreBackup->click();
    // The last file prompt's filter is kept, so the check below sees what the double-click asked
    // for.
    for (const auto& p : m_prompter.prompts)
        if (p.kind == ScriptedPrompter::Kind::File)
            filter = p.filter;
    EXPECT_TRUE(filter.startsWith("Backup files (*.fbk")) << filter.toStdString();
    EXPECT_TRUE(m_prompter.lastText().startsWith("The restore has completed successfully"))
        << m_prompter.lastText().toStdString();
    // Opens the restored database directly with the same login and reads the marker. The database
    // is then dropped, so a later run again finds no database at that path.
    db::ConnectParams p;
    p.database = server->server + ":" + database;
    p.user = login.user;
    p.password = login.password;
    const db::ConnectionPtr restored = db::Connection::attach(p);
    db::Transaction tx(restored, db::TxKind::ReadCommitted);
    EXPECT_EQ(db::queryValue(tx, "SELECT COMPANYNAME FROM CONTROL").toString(), "Moved office");
    tx.commit();
    restored->dropDatabase();
}

TEST_F(MaintenanceOnAServer, ADatabaseHeldByAnotherEngineIsSaidSo)
{
    QString why;
    // The holder opens m_db's file in another engine, and the test is skipped when it cannot.
    // Starting must then fail to connect, with a message starting with two backslashes and naming
    // the cause.
    OtherEngineHolder holder(m_db.path(), &why);
    if (!holder.holds())
        GTEST_SKIP() << why.toStdString();
    start();
    const QString text = m_prompter.lastText();
    EXPECT_TRUE(text.startsWith("Failed to Connect to \\\\")) << text.toStdString();
    EXPECT_TRUE(text.contains("Another program has the database open")) << text.toStdString();
}
