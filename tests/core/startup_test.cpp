// Start-up and shutdown of the main window on real databases.
#include "core/connection_string.h"
#include "core/data_module.h"
#include "core/globals.h"
#include "core/main_status_bar.h"
#include "core/program_version.h"
#include "core/map_drive_dialog.h"
#include "core/server_connection_dialog.h"
#include "core/splash_screen.h"
#include "core/temp_doc_path.h"
#include "core/termination_request.h"
#include "platform/db/schema.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/path_mapping.h"
#include "support/fake_process_runner.h"
#include "support/main_form_fixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSysInfo>
#include <QTimer>

#include <csignal>
#include <sys/stat.h>

using namespace qm;
using namespace qm::test;
namespace g = qm::globals;

namespace {

// One scripted reply to the server-connection dialog. The path "<db>" stands for the fixture
// database's path, which is resolved when the dialog shows.
struct ConnectionAnswer {
    QString server, path, protocol; // empty: leave the field as shown
    bool retry;
    QString alias = {}; // empty: leave the field as shown
};

// Fixture that scripts the connection dialog. It also records what each dialog displayed and how
// often a splash screen was found at that moment.
class Startup : public MainFormFixture {
protected:
    // Scripts the server-connection dialog; records what it showed.
    void answerConnection(const ConnectionAnswer& a)
    {
        // Each call queues one reply. Replies are used in the order the dialogs appear.
        prompter.dialog([this, a](QDialog& d) {
            auto& dlg = dynamic_cast<TDlg_ServerConnection&>(d);
            // Every top-level splash screen must be hidden while the dialog is up, and each one
            // found is counted.
            for (QWidget* top : QApplication::topLevelWidgets())
                if (qobject_cast<TDlg_SplashScreen*>(top)) {
                    EXPECT_FALSE(top->isVisible()) << "the splash stays out of the way";
                    ++splashSeen;
                }
            // The fields are recorded before the scripted edits, so `shown` holds what the program
            // itself filled in.
            shown.push_back({dlg.memo_ErrorMessage->toPlainText(), dlg.edt_ServerAlias->text(), dlg.edt_Server->text(),
                             dlg.edt_ServerPath->text(), dlg.cbo_ServerProtocol->currentText()});
            if (!a.alias.isEmpty())
                dlg.edt_ServerAlias->setText(a.alias);
            if (!a.server.isEmpty())
                dlg.edt_Server->setText(a.server);
            if (!a.path.isEmpty())
                dlg.edt_ServerPath->setText(a.path == "<db>" ? db.path() : a.path);
            if (!a.protocol.isEmpty())
                dlg.cbo_ServerProtocol->setCurrentText(a.protocol);
            return a.retry ? QDialog::Accepted : QDialog::Rejected;
        });
    }
    struct Shown {
        QString memo, alias, server, path, protocol;
    };
    std::vector<Shown> shown;
    int splashSeen = 0;
};

} // namespace

// The alias names a section of the settings file: one the file cannot hold
// is refused in words, the profile keeps its name and the program goes on.
TEST_F(Startup, AnAliasTheSettingsFileCannotHoldIsRefused)
{
    // Both aliases contain a character the dialog forbids. The connection itself still succeeds,
    // the alias stays QuillMAR, and the new path is saved.
    for (const QString alias : {QStringLiteral("Bad]Alias"), QStringLiteral("Two\nLines")}) {
        SCOPED_TRACE(alias.toStdString());
        shown.clear();
        prompter.clear();
        g::resetGlobals();
        writeRawIni({});
        answerConnection({"here", "<db>", "cpLocal", true, alias});
        start();
        EXPECT_TRUE(g::DatabaseConnected);
        EXPECT_TRUE(prompter.texts().contains("The alias cannot contain [ ] = ; or a line break"))
            << prompter.texts().join('|').toStdString();
        EXPECT_EQ(g::ServerAlias, "QuillMAR");
        EXPECT_TRUE(iniText().contains("ServerPath=" + db.path())) << iniText().toStdString();
        w.reset();
    }
}

// "fail, fail, succeed" is three attempts with two dialogs: the defaults fail, then the missing
// file fails, then the fixture database connects. "good profile" shows no dialog at all.
TEST_F(Startup, ConnectionLoopTable)
{
    const QString host = QSysInfo::machineHostName();
    const QString missing = iniDir() + "/missing.fdb";
    const struct {
        const char* name;
        bool emptyIni;
        std::vector<ConnectionAnswer> answers;
        bool connected;
        QStringList iniLines; // expected in QUILLMAR.INI afterwards
    } cases[] = {
        {"empty INI, Cancel", true, {{"", "", "", false}}, false,
         {"Current=QuillMAR", "Server=" + host, "ServerProtocol=cpTCP_IP", "ServerPath=L:\\QuillMARSQL\\dbSQL\\QuillMARFB.GDB", "Option1=QuillMAR"}},
        {"fail, fail, succeed", true,
         {{"localhost", missing, "cpLocal", true}, {"here", "<db>", "cpLocal", true}}, true,
         {"Current=QuillMAR", "Server=here", "ServerPath=" + db.path(), "ServerProtocol=cpLocal", "Option1=QuillMAR"}},
        {"good profile", false, {}, true, {"Option1=QuillMAR"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        prompter.clear();
        g::resetGlobals();
        if (c.emptyIni)
            writeRawIni({});
        else
            writeIni();
        for (const auto& a : c.answers)
            answerConnection(a);
        start();
        EXPECT_EQ(g::DatabaseConnected, c.connected);
        EXPECT_EQ(shown.size(), c.answers.size());
        // The exit request is set exactly when no connection was made.
        EXPECT_EQ(g::CurrentUser == g::kExitRequest, !c.connected);
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join('|').toStdString();
        const QString ini = iniText();
        for (const QString& line : c.iniLines)
            EXPECT_TRUE(ini.contains(line)) << line.toStdString() << "\n" << ini.toStdString();
        // No logon without a connection.
        w->show();
        w->FormActivate();
        EXPECT_EQ(w->loggedOn(), false);
        w.reset();
    }
}

// The first dialog on an empty INI shows the default alias, host, path and protocol. The splash
// screen is found hidden exactly once.
TEST_F(Startup, ServerDialogShowsTheDefaultsAndTheFailure)
{
    writeRawIni({});
    answerConnection({"", "", "", false});
    start();
    ASSERT_EQ(shown.size(), 1u);
    const QString host = QSysInfo::machineHostName();
    EXPECT_EQ(shown[0].alias, "QuillMAR");
    EXPECT_EQ(shown[0].server, host);
    EXPECT_EQ(shown[0].path, "L:\\QuillMARSQL\\dbSQL\\QuillMARFB.GDB");
    EXPECT_EQ(shown[0].protocol, "cpTCP_IP");
    EXPECT_EQ(splashSeen, 1);
    // Where a server answers on the default port (the office's own server),
    // what it said follows the program's text.
    const QString failure = "Failed to Connect to \\\\" + host +
                            "\\L:\\QuillMARSQL\\dbSQL\\QuillMARFB.GDB The server may be down or may not exist! "
                            "You may either wait and try again or connect to a different server";
    // A server on the default port may add its own text after a space, so both an exact match and
    // that prefix are accepted.
    EXPECT_TRUE(shown[0].memo == failure || shown[0].memo.startsWith(failure + ' ')) << shown[0].memo.toStdString();
}

// The schema script creates tables but no CONTROL row. The start-up must name that in the memo and
// refuse the connection.
TEST_F(Startup, DatabaseWithoutControlGivesTheControlMessage)
{
    const QString other = iniDir() + "/empty.fdb";
    {
        db::ConnectParams p;
        p.database = other;
        auto conn = db::Connection::create(p);
        db::Transaction tx(conn, db::TxKind::Snapshot);
        db::runScript(tx, db::officeSchemaSql()); // tables, but no CONTROL row
        tx.commit();
        // The helper connection is detached so the program can open the file itself.
        conn->detach();
    }
    writeIni();
    setIni("QuillMAR", "ServerPath", other);
    answerConnection({"", "", "", false});
    start();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].memo.startsWith("Failed to Open table \"CONTROL\" on Server: \\\\localhost\\" + other))
        << shown[0].memo.toStdString();
    // What is wrong with the file, and what to do.
    EXPECT_TRUE(shown[0].memo.contains("This is not a finished Quillmar office database (the CONTROL row is missing)"))
        << shown[0].memo.toStdString();
    EXPECT_FALSE(g::DatabaseConnected);
}

// Protocol names match case-sensitively. An unknown name returns false and leaves the kind at
// TCP/IP. A local connection gives the bare path, TCP/IP gives the trimmed host, a colon and the
// path, and NetBEUI and Novell give "".
TEST(ConnectionString, ProtocolTable)
{
    const struct {
        QString protocol;
        bool known;
        QString database;
    } cases[] = {
        {"cpLocal", true, "/srv/db/office.fdb"},
        {"cpTCP_IP", true, "dbhost:/srv/db/office.fdb"},
        {"cpNetBEUI", true, ""},
        {"cpNovell", true, ""},
        {"cpSPX", false, "dbhost:/srv/db/office.fdb"}, // unknown: the protocol stays TCP/IP
        {"cplocal", false, "dbhost:/srv/db/office.fdb"},
    };
    for (const auto& c : cases) {
        // The kind is reset on every pass, so an unknown name is tested against TCP/IP and not the
        // previous case's kind.
        ServerProtocolKind kind = ServerProtocolKind::TcpIp;
        EXPECT_EQ(protocolFromName(c.protocol, kind), c.known) << c.protocol.toStdString();
        EXPECT_EQ(connectionString(kind, " dbhost ", "/srv/db/office.fdb"), c.database) << c.protocol.toStdString();
    }
}

// Under the exit request only Exit stays enabled. The caption timer closes the window on its next
// tick, but not while a modal dialog is active.
TEST_F(Startup, ExitRequestClosesWithinATickButNotUnderAModalDialog)
{
    writeIni();
    start();
    logOn();
    ASSERT_TRUE(w->loggedOn());
    EXPECT_EQ(w->tmr_Caption->interval(), 1000);
    EXPECT_TRUE(w->tmr_Caption->isActive());
    EXPECT_EQ(w->tmr_Logon->interval(), 100);

    g::CurrentUser = g::kExitRequest;
    w->updateCommands();
    EXPECT_FALSE(w->command("FileNewItem")->isEnabled());
    EXPECT_TRUE(w->command("FileExitItem")->isEnabled());

    QDialog modal(w.get());
    modal.setModal(true);
    modal.show();
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);
    // The timer slot is called directly instead of waiting out the one-second interval.
    w->tmr_CaptionTimer();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(g::CurrentUser, g::kExitRequest);

    modal.hide();
    w->tmr_CaptionTimer();
    EXPECT_FALSE(w->isVisible());
    // Closing on the exit request also disconnects the data module.
    EXPECT_FALSE(dm->connected());
    EXPECT_FALSE(g::DatabaseConnected);
}

namespace {
// A window with unsaved work that says so and stays open.
class RefusesToClose : public QWidget {
protected:
    // Reports the unsaved work through the prompter, and refuses the close by ignoring the event.
    void closeEvent(QCloseEvent* e) override
    {
        Prompter::instance().error("The file has unsaved changes");
        e->ignore();
    }
};
} // namespace

// A child window that refuses to close is asked only once across three ticks. The exit request is
// then withdrawn, the user and commands return, and the timer keeps running.
TEST_F(Startup, ExitRequestRefusedByAWindowAsksOnce)
{
    writeIni();
    start();
    logOn();
    ASSERT_TRUE(w->loggedOn());
    auto* stubborn = new RefusesToClose;
    w->addChildWindow(stubborn);
    prompter.clear();
    g::CurrentUser = g::kExitRequest;
    for (int tick = 0; tick < 3; ++tick)
        w->tmr_CaptionTimer();
    EXPECT_EQ(prompter.texts(), QStringList({"The file has unsaved changes"}));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(g::CurrentUser, "Administrator");
    EXPECT_TRUE(w->command("Logon1")->isEnabled()); // the commands work again
    EXPECT_TRUE(w->tmr_Caption->isActive());
}

// The stored default (in any case or spelling, or empty) means the private work folder. A drive
// letter mapped in [DriveMap] resolves under its folder. An unmapped letter, or a path needing two
// new folders, fails with the message. The private folder must have mode 0700.
TEST(TempDocPath, Table)
{
    QTemporaryDir dir;
    qputenv("QUILLMAR_INI_DIR", dir.path().toLocal8Bit());
    IniFile ini(dir.filePath("QUILLMAR.INI"));
    // T is mapped to a real folder, so only the path below the drive letter is under test.
    ini.writeString("DriveMap", "T", dir.path() + "/tdrive");
    QDir().mkdir(dir.path() + "/tdrive");
    const QString priv = privateWorkFolder();
    const struct {
        QString stored;
        bool ok;
        QString folder;
    } cases[] = {
        {"C:\\TEMP\\", true, priv},
        {"c:\\temp", true, priv},
        {"", true, priv},
        {"T:\\Letters\\", true, dir.path() + "/tdrive/Letters/"},
        {"T:\\Two\\Levels\\", false, {}},
        {"X:\\Unmapped\\", false, {}},
        {dir.path() + "/own", true, dir.path() + "/own/"},
    };
    for (const auto& c : cases) {
        const WorkFolder wf = prepareTempDocPath(c.stored);
        EXPECT_EQ(wf.ok, c.ok) << c.stored.toStdString();
        if (c.ok) {
            EXPECT_EQ(wf.folder, c.folder) << c.stored.toStdString();
            EXPECT_TRUE(QFileInfo(wf.folder).isDir());
        } else {
            EXPECT_EQ(wf.message, c.stored + " does not exist, tried to create it but was unsuccessful!");
        }
    }
    struct stat st {};
    ASSERT_EQ(stat(QFile::encodeName(priv).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    qunsetenv("QUILLMAR_INI_DIR");
}

// When the working folder cannot be made, only its message is shown. The start-up still rebuilds
// the audit lists, skips the network drive, starts the caption timer and allows logon.
TEST_F(Startup, WorkingFolderFailureIsReportedAndStartUpGoesOn)
{
    writeIni();
    setIni("QuillMAR", "MappedDrive", "Q");
    setIni("QuillMAR", "MappedUncPath", "\\\\srv\\share");
    setIni("Word", "TempDocPath", iniDir() + "/no/such/folder/");
    // A leftover entry proves the audit lists are rebuilt, not merely left empty.
    g::AuditTableDesc << "left over";
    start();
    EXPECT_EQ(prompter.texts(),
              QStringList({iniDir() + "/no/such/folder/ does not exist, tried to create it but was unsuccessful!"}));
    EXPECT_TRUE(g::AuditTableDesc.isEmpty()); // the audit lists are made all the same
    EXPECT_EQ(mounter->calls, 0);             // the network drive is skipped
    EXPECT_TRUE(w->tmr_Caption->isActive());
    logOn();
    EXPECT_TRUE(w->loggedOn());
}

// With no stored mapping, the user is asked and then shown the map dialog, and only OK mounts. A
// stored mapping to a missing folder gives only the failure message. The typed password is never
// kept.
TEST_F(Startup, NetworkDrive)
{
    const QString question = "If this is the first time you have used Quillmar as this user you must connect map "
                             "the drive Q: to \\\\srv\\share, continue?";
    const struct {
        const char* name;
        QString driveMap; // [DriveMap] Q=...
        bool yes;
        bool ok;
        QStringList texts;
        int mounts;
    } cases[] = {
        {"answer No", "", false, false, {question}, 0},
        {"Cancel in the dialog", "", true, false, {question, "Dlg_MapDrive"}, 0},
        {"OK connects", "", true, true, {question, "Dlg_MapDrive"}, 1},
        {"mapped, folder missing", "/no/such/mount", false, false,
         {"Failed to connect to Q:\\\\srv\\share exit Quillmar and check your network connection"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        prompter.clear();
        mounter->calls = 0;
        writeIni();
        setIni("QuillMAR", "MappedDrive", "Q");
        setIni("QuillMAR", "MappedUncPath", "\\\\srv\\share");
        if (!c.driveMap.isEmpty())
            setIni("DriveMap", "Q", c.driveMap);
        // The question is asked only when [DriveMap] has no entry for Q.
        if (c.driveMap.isEmpty())
            prompter.answer(c.yes ? BtnYes : BtnNo);
        if (c.yes)
            prompter.dialog([&c](QDialog& d) {
                auto& m = dynamic_cast<TDlg_MapDrive&>(d);
                EXPECT_EQ(m.Label1->text(),
                          "Quillmar requires the Q: drive to be mapped drive to the following network path");
                EXPECT_EQ(m.Label2->text(), "\\\\srv\\share");
                m.Edit1->setText("jo");
                m.Edit2->setText("s3cret-pw");
                return c.ok ? QDialog::Accepted : QDialog::Rejected;
            });
        start();
        // The prompter lists the dialog by its name, Dlg_MapDrive, next to the message texts.
        EXPECT_EQ(prompter.texts(), c.texts);
        EXPECT_EQ(mounter->calls, c.mounts);
        if (c.mounts) {
            EXPECT_EQ(mounter->remote, "\\\\srv\\share");
            EXPECT_EQ(mounter->local, "Q:");
            EXPECT_EQ(mounter->user, "jo");
            EXPECT_EQ(mounter->password, "s3cret-pw");
        }
        // The password is kept nowhere.
        EXPECT_TRUE(w->NetConnection.Password.isEmpty());
        EXPECT_FALSE(iniText().contains("s3cret-pw"));
        w.reset();
    }
}

// Uses a fake gio. Mounting creates the gvfs folder, and `info` reports its local path only while
// the folder exists, otherwise exit code 2.
TEST_F(Startup, AMappedShareIsRecordedForItsDrive)
{
    const QString question = "If this is the first time you have used Quillmar as this user you must connect map "
                             "the drive Q: to \\\\srv\\share, continue?";
    QTemporaryDir runtime;
    // XDG_RUNTIME_DIR is pointed at a temporary folder for the test and restored, or unset again,
    // when the test ends.
    struct RuntimeDir {
        const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
        explicit RuntimeDir(const QString& dir) { qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit()); }
        ~RuntimeDir() { wasSet ? qputenv("XDG_RUNTIME_DIR", old) : qunsetenv("XDG_RUNTIME_DIR"); }
    } runtimeDir(runtime.path());
    const QString mountPoint = runtime.path() + "/gvfs/smb-share:server=srv,share=share";
    // gio as it behaves with the gvfs folder: the mount makes the folder,
    // `gio info` names it while it is there.
    FakeProcessRunner gio;
    gio.respond = [&mountPoint](const FakeProcessRunner::Call& c) {
        office::ProcessResult r;
        r.started = true;
        r.exitCode = 0;
        if (c.args.value(0) == "mount")
            QDir().mkpath(mountPoint + "/Letters");
        else if (QFileInfo(mountPoint).isDir())
            r.output = "display name: share on srv\nlocal path: " + mountPoint.toUtf8() + "\nuri: smb://srv/share/\n";
        else
            r.exitCode = 2;
        return r;
    };
    // The fake runner is installed for the test and removed again at scope exit, even on an early
    // return.
    struct Installed {
        explicit Installed(office::ProcessRunner* r) { office::ProcessRunner::install(r); }
        ~Installed() { office::ProcessRunner::install(nullptr); }
    } installed(&gio);

    writeIni();
    setIni("QuillMAR", "MappedDrive", "Q");
    setIni("QuillMAR", "MappedUncPath", "\\\\srv\\share");
    auto answerMapDrive = [this] {
        prompter.answer(BtnYes);
        prompter.dialog([](QDialog& d) {
            auto& m = dynamic_cast<TDlg_MapDrive&>(d);
            m.Edit1->setText("jo");
            m.Edit2->setText("s3cret-pw");
            return QDialog::Accepted;
        });
    };
    auto startWithGio = [this] {
        w.reset();
        // Built directly rather than through start(), so the form's own mounter runs gio through
        // the installed fake.
        w = std::make_unique<Tfrm_MainForm>(); // the real mounter
    };

    answerMapDrive();
    startWithGio();
    EXPECT_EQ(prompter.texts(), QStringList({question, "Dlg_MapDrive"}));
    ASSERT_EQ(gio.calls.size(), 2u);
    EXPECT_EQ(gio.calls[0].program, "gio");
    EXPECT_EQ(gio.calls[0].args, QStringList({"mount", "smb://srv/share"}));
    // The mount's standard input is the user, an empty line, then the password, in that order.
    EXPECT_EQ(gio.calls[0].input, "jo\n\ns3cret-pw\n");
    EXPECT_EQ(gio.calls[1].args, QStringList({"info", "smb://srv/share"}));
    // The mount point reported by `gio info` is recorded for drive Q.
    EXPECT_EQ(IniFile(iniDir() + "/QUILLMAR.INI").readString("DriveMap", "Q"), mountPoint);
    // The drive path resolves right away, and "LETTERS" maps onto the existing "Letters" folder.
    EXPECT_EQ(localPath("Q:\\LETTERS\\"), mountPoint + "/Letters/"); // at once
    EXPECT_FALSE(iniText().contains("s3cret-pw"));

    // The next start finds the drive: no question, no mount.
    prompter.clear();
    gio.calls.clear();
    // The recorded mapping points at a folder that exists, so no question is asked and gio is not
    // run.
    startWithGio();
    EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('|').toStdString();
    EXPECT_TRUE(gio.calls.empty());

    // A new session: the share is no longer mounted, so it is mapped again.
    QDir(runtime.path() + "/gvfs").removeRecursively();
    prompter.clear();
    answerMapDrive();
    startWithGio();
    EXPECT_EQ(prompter.texts(), QStringList({question, "Dlg_MapDrive"}));
    EXPECT_EQ(gio.calls.size(), 2u);
    EXPECT_EQ(localPath("Q:\\Letters"), mountPoint + "/Letters");

    w.reset();
}

// After start the tables are open, and the status bar shows the program version and the server.
// Closing drops the file search, the connection and the logon.
TEST_F(Startup, CloseShutsTheTablesAndTheConnection)
{
    writeIni();
    start();
    EXPECT_TRUE(dm->tblUsers->isOpen());
    EXPECT_TRUE(dm->tblFile->isOpen());
    EXPECT_EQ(w->statusPanels()->panelText(1), programVersion());
    EXPECT_EQ(w->statusPanels()->panelText(3), "localhost");
    EXPECT_NE(w->fileSearch(), nullptr);
    logOn();
    EXPECT_TRUE(w->close());
    EXPECT_EQ(w->fileSearch(), nullptr);
    EXPECT_FALSE(dm->connected());
    EXPECT_FALSE(w->loggedOn());
}

// The handler turns SIGTERM into the exit request and closes the open modal dialog, so the next
// caption tick can close the window.
TEST_F(Startup, TerminationSignalBecomesTheExitRequest)
{
    writeIni();
    start();
    logOn();
    QObject owner;
    installTerminationHandler(&owner);
    // A modal dialog open at the time is closed, so the window can close.
    QDialog modal(w.get());
    modal.setModal(true);
    modal.show();
    raise(SIGTERM);
    // Events are processed for at most about 2 s (100 rounds of 20 ms) until both effects have
    // happened.
    for (int i = 0; i < 100 && (g::CurrentUser != g::kExitRequest || modal.isVisible()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(g::CurrentUser, g::kExitRequest);
    EXPECT_FALSE(modal.isVisible());
    w->tmr_CaptionTimer();
    EXPECT_FALSE(w->isVisible());
}

// The handler stands before the first connection: SIGTERM while the
// connection dialog waits answers it with Cancel and ends the program.
TEST_F(Startup, TerminationSignalWhileTheConnectionDialogWaits)
{
    writeRawIni({});
    QObject owner;
    installTerminationHandler(&owner);
    bool signalled = false;
    bool timedOut = false;
    prompter.dialog([&](QDialog& d) {
        signalled = raise(SIGTERM) == 0;
        // A bound: without the handler the dialog would wait for an answer.
        QTimer::singleShot(30000, &d, [&] {
            timedOut = true;
            d.reject();
        });
        // exec() runs the dialog's own loop, and its result becomes the reply returned to the
        // start-up.
        return d.exec();
    });
    start();
    EXPECT_TRUE(signalled);
    EXPECT_FALSE(timedOut) << "the dialog was still waiting 30 s after SIGTERM";
    EXPECT_FALSE(g::DatabaseConnected);
    EXPECT_EQ(g::CurrentUser, g::kExitRequest);
    w->tmr_CaptionTimer();
    EXPECT_FALSE(w->isVisible());
}
