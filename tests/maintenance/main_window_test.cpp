// The maintenance window on a fresh office database, driven through its
// buttons with a scripted prompter, a fixed clock and a recording shell.
#include "maintenance/database_fix_dialog.h"
#include "maintenance/main_window.h"
#include "maintenance/maintenance_commands.h"
#include "maintenance/maintenance_data_module.h"
#include "maintenance/maintenance_settings.h"
#include "maintenance/password_dialog.h"
#include "maintenance/support_password.h"
#include "maintenance/system_info_window.h"
#include "platform/db/classic_engine.h"
#include "platform/db/schema.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/protected_settings.h"
#include "platform/ini/ini_location.h"
#include "platform/ini/protected_settings.h"
#include "platform/text/program_version.h"
#include "platform/ui/help/help_viewer.h"
#include "platform/ui/help/html_help_api.h"
#include "support/maintenance_fixture.h"
#include "support/test_servers.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <csignal>

using namespace qm;
using namespace qm::maint;

namespace {

// Texts the prompter must record word for word. kOtherUsers is what both guarded commands say when
// another attachment is counted.
const QString kOtherUsers = QStringLiteral("Please ask all other users to log off before using this option");
const QString kIncorrect = QStringLiteral("Incorrect Password");
const QString kSure = QStringLiteral("About to DELETE ALL QUILLMAR DATA, are you ABSOLUTELY SURE, continue?");

// Adds row helpers over the fixture's own sql() and value() calls. These read and write the
// database directly, not through the window.
class MaintenanceWindow : public test::MaintenanceFixture {
protected:
    int fileRows() { return value(QStringLiteral("SELECT COUNT(*) FROM TFILE")).toInt(); }
    // FILENUMBER is written right-aligned in ten characters, as in the other tests.
    void addFile() { sql(QStringLiteral("INSERT INTO TFILE (FILENUMBER) VALUES ('      1001')")); }
    // True once any prompt asked for typed input, which in these tests is the password box.
    bool askedForPassword() const
    {
        for (const auto& p : m_prompter.prompts)
            if (p.kind == ScriptedPrompter::Kind::Input)
                return true;
        return false;
    }
};

} // namespace

TEST_F(MaintenanceWindow, StartsOnTheSharedSettings)
{
    // A healthy fresh database must start with no prompt at all and with the CONTROL table open.
    Tfrm_Main& w = start();
    EXPECT_TRUE(m_prompter.prompts.empty()) << m_prompter.texts().join('|').toStdString();
    EXPECT_TRUE(m_dm.connected());
    ASSERT_NE(m_dm.tbl_Control, nullptr);
    EXPECT_TRUE(m_dm.tbl_Control->isOpen());
    EXPECT_EQ(w.lbl_Version->text(), QStringLiteral("Version: ") + programVersion());
    EXPECT_EQ(w.windowTitle(), "Quillmar Maintenance");
    // Fixed size and five pages, with the Backup page shown first.
    EXPECT_EQ(w.size(), QSize(647, 371));
    EXPECT_EQ(w.PageControl1->count(), 5);
    EXPECT_EQ(w.PageControl1->currentWidget(), w.ts_Backup);
    // A home in Unix form has its folders in the same form.
    EXPECT_EQ(Settings.upgradeDir, home() + QStringLiteral("/upgrade/"));
    // Every command is enabled but those whose windows were not handed in.
    for (QToolButton* b : {w.BitBtn5, w.btn_EventViewer})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    // Every command whose window needs no handing in is on from the start.
    for (QToolButton* b : {w.btn_ZipBackup, w.btn_BackupSettings, w.btn_CheckWebSite, w.btn_DownloadLatestVersion,
                           w.btn_UpgradeFenwold, w.btn_Rollback, w.btn_QuickBackup, w.btn_ViewBackupLog,
                           w.btn_RestoreBackup, w.btn_ResetDatabase, w.btn_SysInfo, w.btn_FenwoldINI,
                           w.btn_ArchiveClosedFiles, w.btn_ViewArchiveLog, w.btn_RestoreAll,
                           w.btn_CheckPreviousArchive})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    // The ODBC button is not shown on the General Support page.
    EXPECT_FALSE(w.btn_ODBC->isVisibleTo(w.ts_GeneralSupport));
    // Handing in the two windows turns on the two commands that were off.
    w.setDatabaseUtility([](QWidget*) {});
    w.setServerLogViewer([](QWidget*) {});
    EXPECT_TRUE(w.BitBtn5->isEnabled());
    EXPECT_TRUE(w.btn_EventViewer->isEnabled());
}

// Refused at its start because programs of another engine root hold the
// database, the window offers no command that would touch it: a job run now
// would work beside the other root's live engine.
TEST_F(MaintenanceWindow, AStartRefusedForAnotherRootOffersNoDatabaseCommand)
{
    m_db.detachFirst();
    const QString other = m_iniDir.filePath(QStringLiteral("other"));
    QDir().mkpath(other + QStringLiteral("/lock"));
    // The claim is held for the rest of the test, so the window starts while the other root owns
    // the file.
    db::DatabaseFileClaim otherRoot(m_db.path(), other, other + QStringLiteral("/lock"));
    ASSERT_TRUE(otherRoot.granted()) << otherRoot.refusal().toStdString();

    Tfrm_Main& w = start();
    EXPECT_FALSE(m_dm.connected());
    w.setDatabaseUtility([](QWidget*) {});
    // Commands that touch the database stay off even after the utility was handed in. The commands
    // checked below, which do not touch it, stay on.
    for (QToolButton* b : {w.btn_ZipBackup, w.btn_UpgradeFenwold, w.btn_Rollback, w.btn_QuickBackup,
                           w.btn_RestoreBackup, w.BitBtn5, w.btn_ResetDatabase, w.btn_ArchiveClosedFiles,
                           w.btn_RestoreAll, w.btn_CheckPreviousArchive})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QToolButton* b : {w.btn_BackupSettings, w.btn_CheckWebSite, w.btn_ViewBackupLog, w.btn_SysInfo})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
}

TEST_F(MaintenanceWindow, StartupTable)
{
    struct Case {
        const char* name;
        QString ini;
        bool connects;
    };
    // No profile, so no path: there is no database file to open.
    const QString failed = QStringLiteral("Failed to Connect to \\\\\\ The database file is not there: check the "
                                          "database path of this profile (the file may have been moved or renamed).");
    // Trace: an empty Current fails, since it names no profile. A missing Current falls back to
    // the profile named Quillmar. An empty ServerHome still connects.
    const Case cases[] = {
        {"Current present but empty", QStringLiteral("[SQLServer]\nCurrent=\n") + profile("Quillmar"), false},
        {"no Current: the profile Quillmar", profile("Quillmar"), true},
        {"ServerHome present but empty", QStringLiteral("[SQLServer]\nCurrent=Office\n") + profile("Office", ""),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from nothing: the window is destroyed, the data module disconnected and
        // the prompts dropped, before the ini is rewritten.
        m_window.reset();
        m_dm.disconnect();
        m_prompter.clear();
        writeIni(c.ini);
        start();
        EXPECT_EQ(m_dm.connected(), c.connects);
        if (c.connects)
            EXPECT_TRUE(m_prompter.prompts.empty()) << m_prompter.texts().join('|').toStdString();
        else
            EXPECT_EQ(m_prompter.texts(), QStringList{failed});
    }
    // With no home folder there are no logs to find.
    m_window->btn_ViewBackupLog->click();
    // This runs after the last case, whose ServerHome is empty, so the log folder cannot be found.
    EXPECT_EQ(m_prompter.lastText(), "There are no backup logs to view!");
}

// A database another engine root holds: the window says so in the refusal's
// own words, not as a server that may be down.
TEST_F(MaintenanceWindow, ADatabaseAnotherEngineRootHoldsIsSaidSo)
{
    QTemporaryDir otherRoot;
    // Both the engine folder and the lock folder live inside a temporary directory that belongs
    // only to this test.
    db::DatabaseFileClaim held(m_db.path(), otherRoot.filePath("engine"), otherRoot.filePath("lock"));
    ASSERT_TRUE(held.granted()) << held.refusal().toStdString();
    start();
    EXPECT_FALSE(m_dm.connected());
    // Exactly one message, and it names the path twice: once as the target and once in the
    // refusal's own text.
    ASSERT_EQ(m_prompter.texts().size(), 1) << m_prompter.texts().join('|').toStdString();
    EXPECT_TRUE(m_prompter.texts()[0].startsWith("Failed to Connect to \\\\\\" + m_db.path() + " The database " +
                                                 m_db.path() + " is open in programs that use another engine root"))
        << m_prompter.texts()[0].toStdString();
}

// The maintenance program on a server profile: the office database on a
// private server of the test's own, which the test stops and starts again.
class MaintenanceOnAServer : public MaintenanceWindow {
protected:
    void SetUp() override
    {
        // The base setup runs first; only then is the private server started. If the server cannot
        // start, the test is skipped.
        MaintenanceWindow::SetUp();
        QString output;
        if (!fb.start(&output))
            GTEST_SKIP() << "a private Firebird server of this test could not start: " << output.toStdString();
        office = std::make_unique<test::TempDatabase>(fb.server, fb.credentials.user, fb.credentials.password);
        office->detachFirst();
        // The Office profile names the private server and keeps the archive database on that same
        // server.
        writeIni(QStringLiteral("[SQLServer]\nCurrent=Office\n[Office]\nServer=%1\nServerPath=%2\n"
                                "ServerProtocol=cpTCP_IP\nServerHome=%3\nArchivePath=%4\n")
                     .arg(fb.server, office->path(), home(), archiveOnTheServer()));
        // The credentials are kept in the protected settings under the profile name, not in the
        // ini.
        ProtectedSettings().setDatabaseCredentials(fb.credentials, QStringLiteral("Office"));
    }
    // Teardown order: the window, then the data module's connection, then the database, all before
    // the base teardown.
    void TearDown() override
    {
        m_window.reset();
        m_dm.disconnect();
        office.reset();
        MaintenanceWindow::TearDown();
    }
    QString archiveOnTheServer() const { return office->path() + ".archive.fdb"; }

    test::PrivateFirebirdServer fb;
    std::unique_ptr<test::TempDatabase> office;
};

// The server stopped and started again under a running maintenance program:
// the Database Utility's guard connects again and goes on; with the server
// still away it says the connection was lost, not that the server may be
// down (as if it had never been reached) nor that users cannot be counted,
// and so does the restore.
TEST_F(MaintenanceOnAServer, AfterALostConnectionTheCommandsConnectAgainOrSaySo)
{
    QString output;
    const struct {
        const char* name;
        bool serverBack;
        // Only three combinations are run. When the server is back, only the utility is tried.
        bool restore; // the restore, else the Database Utility
    } cases[] = {{"the utility, the server back", true, false},
                 {"the utility, the server still away", false, false},
                 {"the restore, the server still away", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_window.reset();
        m_dm.disconnect();
        m_prompter.clear();
        // Each case restarts the window, so it begins connected to a running server.
        Tfrm_Main& w = start();
        ASSERT_TRUE(m_dm.connected()) << m_prompter.texts().join('|').toStdString();
        bool utilityOpened = false;
        w.setDatabaseUtility([&](QWidget*) { utilityOpened = true; });
        w.setPasswordPrompt([&](QWidget*, QString& typed) {
            typed = todaysPassword();
            return true;
        });
        // The restore case first makes a backup while the server is still up, so there is
        // something to restore.
        if (c.restore) {
            w.btn_QuickBackup->click();
            ASSERT_EQ(m_prompter.lastText(), "The backup has completed successfully");
            m_prompter.clear();
        }
        ASSERT_TRUE(fb.stop(&output)) << output.toStdString();
        // When the server is back, it is restarted before the click. The command's guard must then
        // connect again by itself.
        if (c.serverBack)
            ASSERT_TRUE(fb.restart(&output)) << output.toStdString();
        if (c.restore)
            restoreThroughWindow();
        else
            w.BitBtn5->click();
        // The utility opens only when the server is back and the utility, not the restore, was
        // clicked.
        EXPECT_EQ(utilityOpened, c.serverBack && !c.restore);
        if (c.serverBack) {
            EXPECT_TRUE(m_prompter.texts().isEmpty()) << m_prompter.texts().join('|').toStdString();
            // A server that is back gives no prompt at all: the reconnection is silent.
            continue;
        }
        const QString said = m_prompter.lastText();
        EXPECT_TRUE(said.startsWith("The connection to the database server " + fb.server + " was lost"))
            << m_prompter.texts().join('|').toStdString();
        if (c.restore) {
            EXPECT_TRUE(said.endsWith("nothing was restored")) << said.toStdString();
        }
        // The server is started again so the next case's start() can connect.
        ASSERT_TRUE(fb.restart(&output)) << output.toStdString();
    }
}

// Archive Closed Files whose server goes away after the first file: the run
// stops at the first file the lost connection meets, and says so as an error
// with what was done and what was not, instead of trying every other file.
TEST_F(MaintenanceOnAServer, AnArchiveRunStopsAtTheFirstLostConnectionAndSaysSo)
{
    {
        db::ConnectParams p = office->params();
        // The archive database lives on the same server and is detached right after it is made.
        p.database = fb.server + ":" + archiveOnTheServer();
        p.dialect = 3;
        db::createArchiveDatabase(p)->detach();
        db::Transaction tx(office->attachAnother(), db::TxKind::Snapshot);
        // Three closed files are dated before the control's statement date, and all are written in
        // one committed transaction.
        db::exec(tx, "UPDATE CONTROL SET LASTSTATEMENTDATE = ?", {QDateTime(QDate(2026, 11, 30), QTime(0, 0))});
        for (const char* number : {"      1001", "      1002", "      1003"})
            db::exec(tx, "INSERT INTO TFILE (FILENUMBER, STATUS, DATE_CLOSED) VALUES (?, 'Closed', ?)",
                     {QString::fromLatin1(number), QDateTime(QDate(2026, 11, 1), QTime(0, 0))});
        tx.commit();
    }
    Tfrm_Main& w = start();
    ASSERT_TRUE(m_dm.connected()) << m_prompter.texts().join('|').toStdString();
    // Answers Yes to the run's confirmation.
    m_prompter.answer(BtnYes);
    // The progress window lets events through after each file.
    QString output;
    // A zero-delay timer fires at the first event processing, which the progress window allows
    // after the first file. So the server stops after file 1 is handled. Trace: file 2 meets the
    // lost connection, giving 2 of 3 checked and 1 archived; file 3 is never looked at.
    QTimer::singleShot(0, [&] { EXPECT_TRUE(fb.stop(&output)) << output.toStdString(); });
    w.btn_ArchiveClosedFiles->click();
    ASSERT_FALSE(m_prompter.prompts.empty());
    EXPECT_EQ(m_prompter.prompts.back().type, MsgType::Error);
    EXPECT_EQ(m_prompter.lastText(), "The connection to the database server was lost, the run stopped: 2 of 3 files "
                                     "checked, 1 files archived before it; 1 files were not looked at");
    QFile log(home() + "/upgrade/archive.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    // Only the file the lost connection met is logged as possibly not moved. No file is logged as
    // definitely not moved.
    EXPECT_EQ(logged.count("may not have been moved: the connection was lost"), 1) << logged.toStdString();
    EXPECT_FALSE(logged.contains("was not moved")) << logged.toStdString();
    // The server is started again to read the statuses. Only the first file is Archived; the
    // second's move did not go in.
    ASSERT_TRUE(fb.restart(&output)) << output.toStdString();
    db::Transaction read(office->attachAnother(), db::TxKind::ReadCommitted);
    EXPECT_EQ(db::queryValue(read, "SELECT COUNT(*) FROM TFILE WHERE STATUS = 'Archived'").toInt(), 1);
    EXPECT_EQ(db::queryValue(read, "SELECT COUNT(*) FROM TFILE WHERE STATUS = 'Closed'").toInt(), 2);
}

// A file that is not a finished office database (a creation cut short by an
// older tool) is named as such, not only as a table that failed to open.
TEST_F(MaintenanceWindow, AnUnfinishedDatabaseIsNamedAsSuch)
{
    // Deleting the single CONTROL row makes the database look unfinished.
    sql(QStringLiteral("DELETE FROM CONTROL"));
    start();
    // One prompt only, carrying both the open failure and the explanation.
    ASSERT_EQ(m_prompter.prompts.size(), 1u);
    EXPECT_TRUE(m_prompter.lastText().startsWith("Failed to Open table \"CONTROL\""));
    EXPECT_TRUE(m_prompter.lastText().contains(
        "This is not a finished Quillmar office database (the CONTROL row is missing): it may be left from a "
        "creation that was cut short. Make the office database again with quillmar-createdb."))
        << m_prompter.lastText().toStdString();
}

TEST_F(MaintenanceWindow, OtherUsersAreRefusedBeforeThePasswordIsAsked)
{
    Tfrm_Main& w = start();
    int fixes = 0;
    w.setDatabaseUtility([&](QWidget*) { ++fixes; });
    addFile();
    // A second attachment counts as another user. Both guarded commands refuse with this one text,
    // before any password is asked for.
    const db::ConnectionPtr workstation = m_db.attachAnother();
    for (QToolButton* b : {w.BitBtn5, w.btn_ResetDatabase}) {
        SCOPED_TRACE(b->objectName().toStdString());
        m_prompter.clear();
        b->click();
        EXPECT_EQ(m_prompter.texts(), QStringList{kOtherUsers});
    }
    EXPECT_EQ(fixes, 0);
    workstation->detach();
    // The refused reset deleted nothing.
    EXPECT_EQ(fileRows(), 1);
}

TEST_F(MaintenanceWindow, ThePasswordIsTypedExactly)
{
    Tfrm_Main& w = start();
    addFile();
    const QString p = todaysPassword();
    // Trace: a leading space, a trailing space, an extra digit and yesterday's password are all
    // refused. The password is compared untrimmed and depends on the clock's date.
    for (const QString& typed : {QLatin1Char(' ') + p, p + QLatin1Char(' '), p + QLatin1Char('0'),
                                 supportPasswordOfTheDay(kSecret, m_clock.now().date().addDays(-1))}) {
        SCOPED_TRACE(typed.toStdString());
        m_prompter.clear();
        m_prompter.input(typed);
        w.btn_ResetDatabase->click();
        EXPECT_EQ(m_prompter.lastText(), kIncorrect);
        EXPECT_TRUE(m_prompter.done());
    }
    // Cancel ends the command without a word.
    m_prompter.clear();
    // Cancelling the password box leaves it as the only prompt recorded, and nothing is deleted.
    m_prompter.cancelInput();
    w.btn_ResetDatabase->click();
    EXPECT_EQ(m_prompter.prompts.size(), 1u);
    EXPECT_EQ(fileRows(), 1);
}

TEST_F(MaintenanceWindow, WithoutASiteSecretTheGuardedCommandsAreRefused)
{
    // Writing an empty site secret leaves the support password with nothing to be derived from.
    ProtectedSettings().writeSecret(kSupportSection, kSiteSecretKey, QString());
    Tfrm_Main& w = start();
    w.btn_ResetDatabase->click();
    ASSERT_EQ(m_prompter.prompts.size(), 1u);
    EXPECT_EQ(m_prompter.prompts[0].type, MsgType::Error);
    EXPECT_TRUE(m_prompter.lastText().contains("site secret"));
    // The refusal comes as an error before any password box is shown.
    EXPECT_FALSE(askedForPassword());
}

TEST_F(MaintenanceWindow, AfterTheDatabaseUtilityTheConnectionStaysClosedAndOthersAreStillCounted)
{
    Tfrm_Main& w = start();
    QWidget* owner = nullptr;
    bool attachedDuringFix = true;
    // Records whether the data module is still connected while the utility runs. It must have let
    // go of the database first.
    w.setDatabaseUtility([&](QWidget* o) {
        owner = o;
        attachedDuringFix = m_dm.connected();
    });
    m_prompter.input(todaysPassword());
    w.BitBtn5->click();
    // The utility is opened with the main window as its owner.
    EXPECT_EQ(owner, &w);
    EXPECT_FALSE(attachedDuringFix);
    EXPECT_FALSE(m_dm.connected());
    EXPECT_TRUE(m_prompter.done());

    // The guard attaches for itself to count: another workstation is seen.
    addFile();
    const db::ConnectionPtr workstation = m_db.attachAnother();
    m_prompter.clear();
    w.btn_ResetDatabase->click();
    EXPECT_EQ(m_prompter.texts(), QStringList{kOtherUsers});
    workstation->detach();
    EXPECT_FALSE(m_dm.connected());
    EXPECT_EQ(fileRows(), 1);
}

// The program's own commands: the support password in its masked dialog,
// then the Database Utility opens the fix dialog.
TEST_F(MaintenanceWindow, TheProgramsCommandsOpenTheFixDialogAfterTheMaskedPassword)
{
    Tfrm_Main& w = start();
    // The utility button stays off until connectMaintenanceCommands hands in the program's own
    // utility and event viewer.
    EXPECT_FALSE(w.BitBtn5->isEnabled());
    connectMaintenanceCommands(w, m_dm);
    EXPECT_TRUE(w.BitBtn5->isEnabled());
    EXPECT_TRUE(w.btn_EventViewer->isEnabled());
    bool masked = false;
    QString fixShown;
    // Scripted dialogs are answered in order: first the password dialog, checked for masking and
    // filled in, then the fix dialog, whose class is recorded.
    m_prompter.dialog([&](QDialog& d) {
        auto& entry = dynamic_cast<TDlg_Password&>(d);
        masked = entry.Password->echoMode() == QLineEdit::Password;
        entry.Password->setText(todaysPassword());
        return int(QDialog::Accepted);
    });
    m_prompter.dialog([&](QDialog& d) {
        fixShown = d.metaObject()->className();
        return int(QDialog::Rejected);
    });
    w.BitBtn5->click();
    EXPECT_TRUE(masked);
    EXPECT_EQ(fixShown, QString::fromLatin1(Tfrm_DatabaseFix::staticMetaObject.className()));
    EXPECT_TRUE(m_prompter.done());
}

TEST_F(MaintenanceWindow, TheResetDeletesAllDataAndEndsTheProgram)
{
    Tfrm_Main& w = start();
    w.show();
    addFile();
    // The chained script types the password and then answers Yes to the confirmation.
    m_prompter.input(todaysPassword()).answer(BtnYes);
    w.btn_ResetDatabase->click();
    // The prompts come in this order: password, confirmation, success.
    EXPECT_EQ(m_prompter.texts(),
              (QStringList{"Enter password:", kSure, "The Reset of your database has completed successfully"}));
    EXPECT_EQ(fileRows(), 0);
    // A finished reset hides the window and drops the connection, which ends the program.
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(m_dm.connected());
}

TEST_F(MaintenanceWindow, TheResetCountsAgainJustBeforeItRuns)
{
    Tfrm_Main& w = start();
    addFile();
    db::ConnectionPtr late;
    w.setPasswordPrompt([&](QWidget*, QString& typed) {
        // Attaching inside the password prompt lands after the first count has passed.
        late = m_db.attachAnother(); // someone logs on while the password is typed
        typed = todaysPassword();
        return true;
    });
    m_prompter.answer(BtnYes);
    w.btn_ResetDatabase->click();
    // No "Enter password:" appears because the custom prompt replaces the prompter's box. The
    // second count comes after the confirmation, just before the deletion, and refuses it.
    EXPECT_EQ(m_prompter.texts(), (QStringList{kSure, kOtherUsers}));
    late->detach();
    EXPECT_EQ(fileRows(), 1);
}

// The fix's shutdown would cut short a posting begun while the password was
// typed: the Database Utility counts again after it, as the reset does.
TEST_F(MaintenanceWindow, TheDatabaseUtilityCountsAgainAfterThePassword)
{
    Tfrm_Main& w = start();
    int fixes = 0;
    w.setDatabaseUtility([&](QWidget*) { ++fixes; });
    db::ConnectionPtr late;
    w.setPasswordPrompt([&](QWidget*, QString& typed) {
        late = m_db.attachAnother(); // someone logs on while the password is typed
        typed = todaysPassword();
        return true;
    });
    w.BitBtn5->click();
    EXPECT_EQ(m_prompter.texts(), QStringList{kOtherUsers});
    EXPECT_EQ(fixes, 0);
    // The refused utility leaves the data module disconnected.
    EXPECT_FALSE(m_dm.connected());
    late->detach();

    // Once the other user has gone the utility opens.
    late.reset();
    m_prompter.clear();
    w.setPasswordPrompt([&](QWidget*, QString& typed) {
        typed = todaysPassword();
        return true;
    });
    // With the late user gone, the same click opens the utility with no prompt at all.
    w.BitBtn5->click();
    EXPECT_TRUE(m_prompter.texts().isEmpty()) << m_prompter.texts().join('|').toStdString();
    EXPECT_EQ(fixes, 1);
}

TEST_F(MaintenanceWindow, AFailedResetKeepsTheWindowOpen)
{
    Tfrm_Main& w = start();
    w.show();
    const QString moved = m_db.path() + QStringLiteral(".moved");
    w.setPasswordPrompt([&](QWidget*, QString& typed) {
        // Moving the file away inside the password prompt makes the reconnection after it fail.
        QFile::rename(m_db.path(), moved); // the database goes away before the reset reconnects
        typed = todaysPassword();
        return true;
    });
    m_prompter.answer(BtnYes);
    w.btn_ResetDatabase->click();
    // The file is put back right after the click, before any assertion can end the test.
    QFile::rename(moved, m_db.path());
    EXPECT_EQ(m_prompter.lastText(),
              "The Reset of your database has failed, please call Zentaro Solutions Hotline Support");
    EXPECT_EQ(m_prompter.prompts.back().type, MsgType::Error);
    // A failed reset reports an error and, unlike a finished one, keeps the window shown.
    EXPECT_TRUE(w.isVisible());
}

TEST_F(MaintenanceWindow, BackupSettingsKeepWhatACancelledBoxShowed)
{
    writeIni(QStringLiteral("[SQLServer]\nCurrent=Office\n") + profile("Office") + "[Backup]\nCDRWDrive=E\n");
    Tfrm_Main& w = start();
    // The first box is answered with "F" and the second box is cancelled.
    m_prompter.input("F").cancelInput();
    w.btn_BackupSettings->click();
    ASSERT_EQ(m_prompter.prompts.size(), 2u);
    EXPECT_EQ(m_prompter.prompts[0].caption, "Writable CD");
    EXPECT_EQ(m_prompter.prompts[0].text, "Please enter drive letter");
    EXPECT_EQ(m_prompter.prompts[1].caption, "Temporary Directory");
    EXPECT_EQ(m_prompter.prompts[1].text, "Please enter full path to the temp directory");
    // "F" is saved even though the second box was cancelled. The temp path reads back as
    // C:\Backup.
    const BackupSettings s = readBackupSettings(IniFile(sharedIniPath()));
    EXPECT_EQ(s.cdrwDrive, "F");
    EXPECT_EQ(s.tempBackupPath, "C:\\Backup");
}

TEST_F(MaintenanceWindow, LogViewers)
{
    Tfrm_Main& w = start();
    struct Case {
        QToolButton* button;
        const char* file;
        const char* missing;
    };
    for (const Case& c : {Case{w.btn_ViewBackupLog, "backuplog.txt", "There are no backup logs to view!"},
                          Case{w.btn_ViewArchiveLog, "archive.txt", "There are no archive logs to view!"}}) {
        SCOPED_TRACE(c.file);
        m_prompter.clear();
        c.button->click();
        // With no log file there is only a warning.
        EXPECT_EQ(m_prompter.texts(), QStringList{c.missing});
        EXPECT_EQ(m_prompter.prompts.back().type, MsgType::Warning);
        // An empty file in home/upgrade is enough for the log to be opened through the shell, with
        // no prompt.
        const QString path = m_iniDir.filePath(QStringLiteral("home/upgrade/")) + c.file;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        m_prompter.clear();
        c.button->click();
        EXPECT_TRUE(m_prompter.prompts.empty());
        EXPECT_EQ(m_shell.opened.last(), path);
    }
}

TEST_F(MaintenanceWindow, ToolsAndHelp)
{
    Tfrm_Main& w = start();
    QStringList rows;
    // Reads the first column of the dialog's table named "grid". If there is no such table, rows
    // stays empty and the checks below fail.
    m_prompter.dialog([&](QDialog& d) {
        auto* grid = d.findChild<QTableWidget*>(QStringLiteral("grid"));
        for (int r = 0; grid && r < grid->rowCount(); ++r)
            rows << grid->item(r, 0)->text();
        return int(QDialog::Rejected);
    });
    w.btn_SysInfo->click();
    EXPECT_TRUE(rows.contains("Computer name"));
    EXPECT_TRUE(rows.contains("Firebird client"));

    w.btn_FenwoldINI->click();
    // Canonical paths are compared so that different spellings of the same ini still match.
    EXPECT_EQ(QFileInfo(m_shell.opened.last()).canonicalFilePath(),
              QFileInfo(m_iniDir.filePath(QStringLiteral("QUILLMAR.INI"))).canonicalFilePath());

    QWidget* logOwner = nullptr;
    w.setServerLogViewer([&](QWidget* o) { logOwner = o; });
    w.btn_EventViewer->click();
    EXPECT_EQ(logOwner, &w);

    // One help page per tab index, where the first and third tabs share a page. The names are
    // compared in lower case.
    const QStringList pages = {"MainDatabase2.htm", "MainUpgSys.htm", "MainDatabase2.htm", "MainGenSup.htm",
                               "ArchiveMain.htm"};
    for (int i = 0; i < pages.size(); ++i) {
        w.PageControl1->setCurrentIndex(i);
        w.btn_Help->click();
        ASSERT_NE(CurrentHelpViewer(), nullptr);
        EXPECT_EQ(QFileInfo(CurrentHelpViewer()->currentFile()).fileName().toLower(), pages[i].toLower());
    }
    // No prompt came that the script did not expect.
    EXPECT_TRUE(m_prompter.unexpected.isEmpty());

    w.show();
    w.btn_Exit->click();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MaintenanceWindow, ATerminationSignalClosesTheDialogThenTheWindow)
{
    Tfrm_Main& w = start();
    w.show();
    // The handler must be installed before the signal is raised.
    w.closeOnTerminationSignal();
    QDialog modal(&w);
    modal.setModal(true);
    modal.show();
    raise(SIGTERM);
    // The dialog closes at once, the window at the request's next round.
    for (QDeadlineTimer limit(10000); w.isVisible() && !limit.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_FALSE(modal.isVisible());
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MaintenanceWindow, WhenTheDatabaseCannotBeReachedTheGuardedCommandsStop)
{
    Tfrm_Main& w = start();
    // If the fix dialog opens at all, the test fails.
    w.setDatabaseUtility([](QWidget*) { FAIL() << "the fix dialog was opened"; });
    const QString moved = m_db.path() + QStringLiteral(".moved");
    const auto moveAway = [&](QWidget*, QString& typed) {
        QFile::rename(m_db.path(), moved);
        typed = todaysPassword();
        return true;
    };
    // The database goes away while the password is typed: the utility's
    // reconnection fails.
    w.setPasswordPrompt(moveAway);
    w.BitBtn5->click();
    // A failed reconnection inside the utility is reported with this text, and the connection
    // stays closed.
    EXPECT_EQ(m_prompter.texts(),
              QStringList{"You must ask all other users to exit Quillmar before using this option"});
    EXPECT_FALSE(m_dm.connected());
    // With no connection and no database, nobody can be counted: refused
    // before the password.
    m_prompter.clear();
    w.btn_ResetDatabase->click();
    // The file is put back right after the click, before the assertions that could end the test.
    QFile::rename(moved, m_db.path());
    ASSERT_EQ(m_prompter.prompts.size(), 1u);
    // With no connection and no file, no users can be counted, so the reset is refused with a
    // connect error before the password.
    EXPECT_TRUE(m_prompter.lastText().startsWith("Failed to Connect to \\\\")) << m_prompter.lastText().toStdString();
    EXPECT_EQ(m_prompter.prompts[0].type, MsgType::Error);
}
