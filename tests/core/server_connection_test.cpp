// What the start-up's connection loop says and keeps on the way to a server:
// a server's own file is never opened by the embedded engine, the server's
// login is asked for when refused and kept in the protected settings file
// once the server took it, a server that is down, a file that is not there,
// a refused login and a file another engine root holds each say so, a
// login without rights and a database held by another engine get the
// connection dialog with the reason, and a workstation set up through that
// dialog alone gets its folders.
#include "core/data_module.h"
#include "core/globals.h"
#include "core/server_connection_dialog.h"
#include "platform/db/classic_engine.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/protected_settings.h"
#include "support/main_form_fixture.h"
#include "support/other_engine.h"
#include "support/test_servers.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qm;
using namespace qm::test;
namespace g = qm::globals;

namespace {

// Fixture for the connection-loop tests. The two lists fill up across every dialog that one start
// shows, so a looping test must clear them, and the prompter, before each case.
class ServerConnection : public MainFormFixture {
protected:
    // Answers the connection dialog: records its memo, lets `fill` change
    // the fields, and retries or cancels.
    void answer(bool retry, std::function<void(TDlg_ServerConnection&)> fill = {})
    {
        // Each call to answer queues one scripted reply. Replies are used in the order the
        // start-up shows the dialog, which the login test needs when it queues two answers before
        // one start.
        prompter.dialog([this, retry, fill](QDialog& d) {
            // A reference dynamic_cast throws std::bad_cast, so any other dialog in this slot
            // fails the test rather than being answered blindly.
            auto& dlg = dynamic_cast<TDlg_ServerConnection&>(d);
            // The memo and the login flag are read before `fill` runs, so they record what the
            // program showed, not the test's edits.
            memos << dlg.memo_ErrorMessage->toPlainText();
            askedForLogin << dlg.asksForLogin();
            if (fill)
                fill(dlg);
            // Accepted makes the start-up try the connection again with the dialog's fields.
            // Rejected cancels it, which the tests see as DatabaseConnected false.
            return retry ? QDialog::Accepted : QDialog::Rejected;
        });
    }
    // The protected settings file lives in the same folder as QUILLMAR.INI, so every test reads
    // and seeds the same file that the start-up uses.
    QString secretsPath() const { return iniDir() + "/" + ProtectedSettings::kFileName; }
    // A fresh office database on the server, left for the programs to attach.
    static std::unique_ptr<TempDatabase> officeOn(const FirebirdServer& server)
    {
        // The database is created with the server's own login. detachFirst drops this helper's
        // attachment so that the program's start-up is what attaches. The unique_ptr keeps the
        // database for the rest of the test.
        auto office = std::make_unique<TempDatabase>(server.server, server.credentials.user, server.credentials.password);
        office->detachFirst();
        return office;
    }
    QStringList memos;
    QList<bool> askedForLogin;
};

QString serverProfile(const QString& server, const QString& path)
{
    return QStringLiteral("[SQLServer]\nCurrent=QuillMAR\n[QuillMAR]\nServer=%1\nServerPath=%2\n"
                          "ServerProtocol=cpTCP_IP\n[Word]\nTempDocPath=%3\n")
        .arg(server, path, QDir::tempPath() + "/");
}

} // namespace

// Both cases must end in exactly one cancelled dialog whose memo gives the reason and the protocol
// name. This shows that the start-up refused the path before the embedded engine could open the
// file.
TEST_F(ServerConnection, TheEmbeddedEngineNeverOpensAServersFile)
{
    // getpwnam returns null when the machine has no firebird account. The case that needs that
    // account is then skipped.
    const passwd* firebird = ::getpwnam("firebird");
    const struct {
        const char* name;
        QString path;
        bool ownedByTheServer;
        QString said;
    } cases[] = {
        {"a server's database named for TCP/IP", "127.0.0.1/3050:" + db.path(), false,
         "names a database on the server 127.0.0.1/3050"},
        {"a file of the server's account", db.path(), true, "belongs to the Firebird server"},
    };
    // The fixture's own attachment is dropped first, so the file is free when the start-up looks
    // at it.
    db.detachFirst();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // chown to another user needs root and the server's account, so without both the ownership
        // case is skipped, not failed.
        if (c.ownedByTheServer && (!firebird || ::geteuid() != 0))
            continue; // needs the server's account and the right to give it a file
        // start() changes globals and consumes prompter replies, so each case begins from a reset
        // state and a freshly written profile.
        memos.clear();
        prompter.clear();
        g::resetGlobals();
        writeIni();
        // Only ServerPath is replaced. The rest of the profile is the one writeIni wrote.
        setIni("QuillMAR", "ServerPath", c.path);
        if (c.ownedByTheServer)
            ASSERT_EQ(::chown(QFile::encodeName(db.path()).constData(), firebird->pw_uid, firebird->pw_gid), 0);
        answer(false);
        start();
        if (c.ownedByTheServer)
            ASSERT_EQ(::chown(QFile::encodeName(db.path()).constData(), ::geteuid(), ::getegid()), 0);
        EXPECT_FALSE(g::DatabaseConnected);
        ASSERT_EQ(memos.size(), 1);
        // The memo must name the reason from the case table and the configured protocol.
        EXPECT_TRUE(memos[0].contains(c.said)) << memos[0].toStdString();
        EXPECT_TRUE(memos[0].contains("cpTCP_IP")) << memos[0].toStdString();
        // The main form is destroyed before the next case builds a new one through start().
        w.reset();
    }
}

// A stored password that is refused leads to the login dialog. Refused passwords are never
// written, and the accepted one ends up only in the protected file, with mode 0600.
TEST_F(ServerConnection, ARefusedLoginIsAskedForAndKeptInTheProtectedFileOnly)
{
    QString why;
    // firebirdServer gives an empty optional, with the reason in `why`, when no test server is
    // available.
    const auto server = firebirdServer(&why);
    if (!server)
        GTEST_SKIP() << why.toStdString();
    const auto office = officeOn(*server);
    writeRawIni(serverProfile(server->server, office->path()).toUtf8());
    // A wrong password is seeded, so the very first connection attempt is refused.
    ProtectedSettings(secretsPath()).setDatabaseCredentials({server->credentials.user, "not-it"});

    // A mistyped password first: refused, asked again, and never kept.
    answer(true, [&](TDlg_ServerConnection& d) {
        // The dialog offers the stored user name but leaves the password blank.
        EXPECT_EQ(d.edt_User->text(), server->credentials.user);
        EXPECT_TRUE(d.edt_Password->text().isEmpty());
        // A second wrong password is typed here, so the start-up must refuse it and show the
        // dialog again.
        d.edt_Password->setText("mistyped");
    });
    answer(true, [&](TDlg_ServerConnection& d) {
        // At the second dialog the file still holds the seeded "not-it", which shows that the
        // refused "mistyped" was not kept.
        EXPECT_EQ(ProtectedSettings(secretsPath()).databaseCredentials("QuillMAR").password, "not-it");
        d.edt_Password->setText(server->credentials.password);
    });
    start();
    ASSERT_TRUE(g::DatabaseConnected) << prompter.texts().join('|').toStdString();
    // Both dialogs were shown in their login-asking form.
    ASSERT_EQ(askedForLogin, (QList<bool>{true, true}));
    EXPECT_TRUE(memos[0].contains("refused the user name or password")) << memos[0].toStdString();
    EXPECT_TRUE(memos[1].contains("refused the user name or password")) << memos[1].toStdString();
    // Kept for the profile, where every program reads it, and private.
    EXPECT_EQ(ProtectedSettings(secretsPath()).databaseCredentials("QuillMAR").password, server->credentials.password);
    // Masking with 0777 keeps only the permission bits, so the check sees owner read/write and
    // nothing for group or others.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(secretsPath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The password must not also land in the plain INI.
    EXPECT_FALSE(iniText().contains(server->credentials.password));
    w.reset();
    // The connection succeeded here, so it is closed after the form is gone.
    dm->disconnect();
}

// The server accepts this login, but the user has no grants. Opening CONTROL then fails, and that
// engine error must reach the dialog.
TEST_F(ServerConnection, ALoginWithoutRightsGetsTheDialogWithTheEnginesReason)
{
    QString why;
    const auto server = firebirdServer(&why);
    if (!server)
        GTEST_SKIP() << why.toStdString();
    TempDatabase office(server->server, server->credentials.user, server->credentials.password);
    // The process id in the name keeps concurrent runs against one server from sharing or dropping
    // each other's user.
    const QString user = QStringLiteral("QMNORIGHTS%1").arg(::getpid());
    {
        // The user is created through the office database's own connection, with the server's
        // administrative login.
        db::Transaction tx(office.conn(), db::TxKind::Snapshot);
        db::exec(tx, QStringLiteral("CREATE OR ALTER USER %1 PASSWORD 'NoRights1'").arg(user));
        tx.commit();
    }
    writeRawIni(serverProfile(server->server, office.path()).toUtf8());
    // Only the rightless user's login is stored, so the start-up attaches as that user.
    ProtectedSettings(secretsPath()).setDatabaseCredentials({user, "NoRights1"});
    answer(false);
    start();
    {
        db::Transaction tx(office.conn(), db::TxKind::Snapshot);
        // The user is dropped after start() whatever the result, so the server is left as it was.
        db::exec(tx, QStringLiteral("DROP USER %1").arg(user));
        tx.commit();
    }
    EXPECT_FALSE(g::DatabaseConnected);
    // Cancelling the dialog sets the exit request as the current user.
    EXPECT_EQ(g::CurrentUser, g::kExitRequest);
    ASSERT_EQ(memos.size(), 1) << prompter.texts().join('|').toStdString();
    // The memo starts with the program's own text for the failed table and carries the engine's
    // permission message after it.
    EXPECT_TRUE(memos[0].startsWith("Failed to Open table \"CONTROL\"")) << memos[0].toStdString();
    EXPECT_TRUE(memos[0].contains("no permission for SELECT access to TABLE CONTROL")) << memos[0].toStdString();
    w.reset();
}

// When a file is held by another engine, the memo keeps the usual "may be down" wording but adds
// what to do.
TEST_F(ServerConnection, ADatabaseHeldByAnotherEngineIsSaidSo)
{
    // The fixture's attachment is released so the other engine can take the file.
    db.detachFirst();
    QString why;
    auto holder = std::make_unique<OtherEngineHolder>(db.path(), &why);
    // The holder cannot always be set up. When it fails, the test is skipped with the reason.
    if (!holder->holds())
        GTEST_SKIP() << why.toStdString();

    writeIni();
    answer(false);
    start();
    // The file is released right after start(), before the checks.
    holder.reset();
    EXPECT_FALSE(g::DatabaseConnected);
    ASSERT_EQ(memos.size(), 1);
    EXPECT_TRUE(memos[0].startsWith("Failed to Connect to \\\\localhost\\" + db.path() +
                                    " The server may be down or may not exist!"))
        << memos[0].toStdString();
    EXPECT_TRUE(memos[0].contains("Another program has the database open")) << memos[0].toStdString();
    EXPECT_TRUE(memos[0].contains("close that program")) << memos[0].toStdString();
    w.reset();
}

// With an empty INI, a profile typed into the dialog alone must yield the derived folders. It must
// also yield a report file and a backup folder under iniDir()/data.
TEST_F(ServerConnection, AWorkstationSetUpThroughTheDialogGetsItsFolders)
{
    // An empty INI makes the first attempt fail on the defaults, so the dialog appears.
    writeRawIni({});
    answer(true, [&](TDlg_ServerConnection& d) {
        d.edt_Server->setText("here");
        d.edt_ServerPath->setText(db.path());
        d.cbo_ServerProtocol->setCurrentText("cpLocal");
    });
    start();
    ASSERT_TRUE(g::DatabaseConnected);
    // Every expected folder is derived from this absolute data path, each with a trailing slash.
    const QString data = QDir(iniDir() + "/data").absolutePath();
    const IniFile ini(iniDir() + "/QUILLMAR.INI");
    EXPECT_EQ(ini.readString("Directories", "ReportsDir"), data + "/reports/");
    EXPECT_EQ(ini.readString("Directories", "TemplateDir"), data + "/templates/");
    EXPECT_EQ(ini.readString("Word", "TempDocPath"), data + "/temp/");
    EXPECT_EQ(ini.readString("QuillMAR", "ServerHome"), data + "/");
    // The archive path names a file inside dbSQLArchive under the data folder.
    EXPECT_EQ(ini.readString("QuillMAR", "ArchivePath"), data + "/dbSQLArchive/QUILLMARARCHIVE.FDB");
    // A report file is expected to exist under reports/.
    EXPECT_TRUE(QFileInfo(data + "/reports/FilesOpenedByDate.rpt").isFile());
    EXPECT_TRUE(QFileInfo(data + "/dbSQLBackup").isDir());
    // The running global matches what was written to the INI.
    EXPECT_EQ(g::ReportsDir, data + "/reports/");
    w.reset();
}

// Each kind of connection failure must give its own sentence after "Failed to Connect to
// \\server\path".
TEST_F(ServerConnection, EachFailureSaysWhatHappened)
{
    QString why;
    const auto server = firebirdServer(&why);
    if (!server)
        GTEST_SKIP() << why.toStdString();
    const auto office = officeOn(*server);
    // The local file is detached, so that only the claim in the last case holds it.
    db.detachFirst();
    // Listening on port 0 yields a free local port. The listener is then closed, so connections to
    // that port are refused.
    QTcpServer closed; // a port where nothing listens once it is closed
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString nobody = QStringLiteral("127.0.0.1/%1").arg(closed.serverPort());
    closed.close();
    // The generic wording that only a server that did not answer should get.
    const QString down = " The server may be down or may not exist!";
    const struct {
        const char* name;
        QString server, path;
        QString password;    // of the server's login; empty: the right one
        bool otherRoot;      // another engine root holds the file
        QString said;        // what follows "Failed to Connect to \\server\\path"
    } cases[] = {
        {"a server that is down", nobody, office->path(), {}, false, down},
        {"a file that is not on a server that is up", server->server, office->path() + ".gone", {}, false,
         " The database file is not there"},
        {"a login the server refuses", server->server, office->path(), "not-it", false,
         " The server refused the user name or password"},
        {"a file another engine root holds", {}, db.path(), {}, true, " The database " + db.path() +
         " is open in programs that use another engine root"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        memos.clear();
        prompter.clear();
        g::resetGlobals();
        // An empty server in the table means the local profile from writeIni, so the expected head
        // uses "localhost".
        if (c.server.isEmpty())
            writeIni();
        else
            writeRawIni(serverProfile(c.server, c.path).toUtf8());
        // Every case stores the server's user. The password is the case's wrong one or the real
        // one.
        ProtectedSettings(secretsPath())
            .setDatabaseCredentials({server->credentials.user,
                                     c.password.isEmpty() ? server->credentials.password : c.password});
        // The temporary folder is made fresh in each pass and removed at its end, along with the
        // engine root and lock paths inside it.
        QTemporaryDir otherRoot;
        std::unique_ptr<db::DatabaseFileClaim> held;
        if (c.otherRoot) {
            // The claim holds the file under a different engine root and lock path, which the
            // start-up must detect and report.
            held = std::make_unique<db::DatabaseFileClaim>(c.path, otherRoot.filePath("engine"),
                                                           otherRoot.filePath("lock"));
            ASSERT_TRUE(held->granted()) << held->refusal().toStdString();
        }
        answer(false);
        start();
        // The claim is released as soon as start() returns, so the next case finds the file free.
        held.reset();
        EXPECT_FALSE(g::DatabaseConnected);
        ASSERT_EQ(memos.size(), 1) << prompter.texts().join('|').toStdString();
        const QString head = "Failed to Connect to \\\\" + (c.server.isEmpty() ? QStringLiteral("localhost") : c.server) +
                             "\\" + c.path;
        EXPECT_TRUE(memos[0].startsWith(head + c.said)) << memos[0].toStdString();
        // Every case except the down server must give its own reason instead of the generic
        // wording, not in addition to it.
        if (c.said != down)
            EXPECT_FALSE(memos[0].contains(down)) << memos[0].toStdString();
        w.reset();
        // The connection is closed in every pass, even though every case expects it to have
        // failed.
        dm->disconnect();
    }
}
