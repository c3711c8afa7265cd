// An office grows from one workstation to three on a Firebird server, by the
// README's commands alone: scripts/office-server.sh (run against the test
// run's private server instead of the system's service) moves the office's
// database there from its quick backup, scripts/workstation-settings.sh
// writes each workstation's settings, three programs started from them log
// on at once and see the same file, the maintenance program's quick backup
// lands in the server's dbSQLBackup folder, and a restore makes a database
// the server does not have yet. The creation tool reads the current
// profile's login as the programs do.
#include "core/archive_log.h"
#include "core/data_module.h"
#include "core/globals.h"
#include "maintenance/backup_jobs.h"
#include "maintenance/backup_windows.h"
#include "maintenance/main_window.h"
#include "maintenance/maintenance_data_module.h"
#include "platform/ini/ini_file.h"
#include "platform/db/schema.h"
#include "platform/ini/protected_settings.h"
#include "platform/security/password.h"
#include "support/main_form_fixture.h"
#include "support/sample_postings.h"
#include "support/test_servers.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QToolButton>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace qm;
using namespace qm::test;
namespace g = qm::globals;

namespace {

const QString kFile = QStringLiteral("       777");
const QString kReference = QStringLiteral("Moved with the office");
const QString kScripts = QStringLiteral(QUILLMAR_SOURCE_DIR "/scripts/");
const QString kSourceTests = QStringLiteral(QUILLMAR_SOURCE_DIR "/tests/scripts/");

struct Ran {
    int code = -1;
    QString out, err;
};

// Runs a command to its end (two minutes at most), `input` on its standard input.
Ran run(const QString& program, const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
        const QByteArray& input = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, args);
    Ran r;
    if (!p.waitForStarted()) {
        r.err = program + " did not start";
        return r;
    }
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.err = program + " did not end within two minutes";
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err += QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

unsigned modeOf(const QString& file)
{
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

db::ConnectParams login(const QString& database, const DatabaseCredentials& c)
{
    db::ConnectParams p;
    p.database = database;
    p.user = c.user;
    p.password = c.password;
    return p;
}

// The maintenance program's window started from this process's settings
// (QUILLMAR_INI_DIR), connected, for `use`.
void inMaintenanceProgram(const std::function<void(maint::Tfrm_Main&, ScriptedPrompter&)>& use)
{
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);
    maint::Tdm mdm;
    {
        maint::Tfrm_Main window(mdm);
        ASSERT_TRUE(mdm.connected()) << prompter.texts().join('|').toStdString();
        use(window, prompter);
    }
    mdm.disconnect();
}

} // namespace

// One workstation's program, started by the test below in a process of its
// own with the settings a workstation command wrote: it logs on, waits until
// the three are attached, and writes what it sees of the moved file.
class Workstation : public MainFormFixture {};

TEST_F(Workstation, DISABLED_LogsOnAndReadsTheSharedFile)
{
    const QString settings = qEnvironmentVariable("QUILLMAR_TEST_WORKSTATION_INI");
    const QString out = qEnvironmentVariable("QUILLMAR_TEST_WORKSTATION_OUT");
    ASSERT_FALSE(settings.isEmpty() || out.isEmpty()) << "started by SeveralWorkstations only";
    qputenv("QUILLMAR_INI_DIR", settings.toLocal8Bit());
    start();
    ASSERT_TRUE(g::DatabaseConnected) << prompter.texts().join('|').toStdString();
    // One user per workstation: a user logged on holds its row.
    logOn(qEnvironmentVariable("QUILLMAR_TEST_WORKSTATION_USER"));
    ASSERT_TRUE(w->loggedOn()) << prompter.texts().join('|').toStdString();
    // Each says it is in, then waits for the others: the three are attached at once.
    const QDir folder = QFileInfo(out).dir();
    auto waitForAll = [&](const QString& pattern) {
        for (int i = 0; i < 600 && folder.entryList({pattern}, QDir::Files).size() < 3; ++i)
            QThread::msleep(100);
        return folder.entryList({pattern}, QDir::Files).size() >= 3;
    };
    QFile(out + ".in").open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitForAll("*.in")) << "the other workstations did not log on within a minute";
    dm->refreshDefault();
    const int programs = db::queryValue(*dm->defaultTx, "SELECT COUNT(DISTINCT MON$REMOTE_PID) FROM MON$ATTACHMENTS "
                                                        "WHERE MON$REMOTE_PROTOCOL IS NOT NULL AND MON$SYSTEM_FLAG = 0")
                             .toInt();
    const QString reference =
        db::queryValue(*dm->defaultTx, "SELECT REFERENCE FROM TFILE WHERE FILENUMBER = ?", {kFile}).toString();
    const int rows = db::queryValue(*dm->defaultTx, "SELECT COUNT(*) FROM LEDGER WHERE FILENUMBER = ?", {kFile}).toInt();
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("%1|%2 ledger rows|%3 programs|%4")
                    .arg(reference)
                    .arg(rows)
                    .arg(programs)
                    .arg(dm->databaseName())
                    .toUtf8());
    }
    QFile(out + ".done").open(QIODevice::WriteOnly);
    EXPECT_TRUE(waitForAll("*.done")) << "the other workstations did not finish within a minute";
    w.reset();
}

// A workstation's maintenance program on another computer, started by the
// test below: the server is "officeserver" and the server's home folder, at
// its own path on this computer, is an empty folder of its own.
TEST(RemoteWorkstation, DISABLED_IsToldWhereToRunTheServersCommands)
{
    const QString home = qEnvironmentVariable("QUILLMAR_TEST_SERVER_HOME");
    ASSERT_FALSE(home.isEmpty()) << "started by SeveralWorkstations only";
    const QString refusal = "This command works on the server's own folders (" + home + "/ on officeserver), which "
                            "this computer cannot reach: run it in the maintenance program on the server "
                            "officeserver. Nothing was done.";
    inMaintenanceProgram([&](maint::Tfrm_Main& window, ScriptedPrompter& prompter) {
        for (QToolButton* b : {window.btn_QuickBackup, window.btn_RestoreBackup, window.btn_ZipBackup,
                               window.btn_UpgradeFenwold, window.btn_Rollback, window.btn_ViewBackupLog,
                               window.btn_ArchiveClosedFiles, window.btn_RestoreAll, window.btn_CheckPreviousArchive,
                               window.btn_ViewArchiveLog}) {
            SCOPED_TRACE(b->objectName().toStdString());
            prompter.clear();
            b->click();
            EXPECT_EQ(prompter.texts(), QStringList{refusal});
        }
    });
    // Quillmar's archive log (of a start-up's limbo check) is not written here either.
    g::ServerProtocol = "cpTCP_IP";
    g::Server = "officeserver/3050";
    g::ServerHome = home + "/";
    EXPECT_FALSE(appendArchiveLog("Limbo check at start-up", {"a move settled"}).has_value());
    // Nothing meant for the server's folders was written on this computer's disk.
    EXPECT_TRUE(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

class SeveralWorkstations : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString why;
        server = firebirdServer(&why);
        if (!server)
            GTEST_SKIP() << why.toStdString();
        ASSERT_TRUE(root.isValid());
    }
    QString path(const QString& name) const { return root.filePath(name); }

    std::optional<FirebirdServer> server;
    // A short folder: a job's file names hold at most 255 characters.
    QTemporaryDir root{QDir::tempPath() + QStringLiteral("/qm-ws-XXXXXX")};
};

TEST_F(SeveralWorkstations, TheCreationToolUsesTheCurrentProfilesLogin)
{
    QDir().mkpath(path("ini"));
    IniFile(path("ini/QUILLMAR.INI")).writeString("SQLServer", "Current", "Office");
    // Only the profile's section holds the server's login.
    ProtectedSettings(path("ini/" + ProtectedSettings::kFileName)).setDatabaseCredentials(server->credentials, "Office");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLMAR_INI_DIR", path("ini"));
    env.insert("QUILLMAR_DATA_DIR", path("data"));
    env.insert("QUILLMAR_ADMIN_PASSWORD", kAdminPassword);
    const QString database = server->server + ":" + path("office.fdb");
    const Ran r = run(QStringLiteral(QUILLMAR_CREATEDB), {database, "--templates", path("none")}, env);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const db::ConnectionPtr c = db::Connection::attach(login(database, server->credentials));
    c->dropDatabase();
}

TEST_F(SeveralWorkstations, AOneWorkstationOfficeMovesToTheServerAndThreeWorkstationsShareIt)
{
    // 1. The office of one workstation, as scripts/run.sh makes it, with a posting.
    const QString data = path("one/data"), settings = path("one/ini"), office = path("one/data/QUILLMARFB.FDB");
    Ran r = run("bash", {kScripts + "office-settings.sh", data, settings, office});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QProcessEnvironment one = QProcessEnvironment::systemEnvironment();
    one.insert("QUILLMAR_INI_DIR", settings);
    one.insert("QUILLMAR_ADMIN_PASSWORD", kAdminPassword);
    r = run(QStringLiteral(QUILLMAR_CREATEDB), {office}, one);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    {
        db::ConnectParams p;
        p.database = office;
        const db::ConnectionPtr c = db::Connection::attach(p);
        db::Transaction tx(c, db::TxKind::Snapshot);
        db::exec(tx, "INSERT INTO TFILE (FILENUMBER, REFERENCE, STATUS) VALUES (?, ?, 'Open')", {kFile, kReference});
        for (int n = 1; n <= 3; ++n)
            db::exec(tx, "INSERT INTO LUSER (USERCOUNT, USERNAME, UPASSWORD, ACCESSLEVELS) VALUES (?, ?, ?, '11111')",
                     {100 + n, QStringLiteral("Clerk%1").arg(n), security::hashPassword(kAdminPassword)});
        tx.commit();
        postMovement(c, kFile, QDateTime(QDate(2026, 12, 1), QTime(10, 0)), 250.0);
        c->detach();
    }
    // Its quick backup, where its maintenance program writes it.
    const QString officeBackup = data + "/dbSQLBackup/QUILLMARFB.FBK";
    maint::BackupRequest b;
    b.database = office;
    b.backupFile = officeBackup;
    ASSERT_TRUE(maint::runBackup(b, maint::defaultJobRunner()).ok);

    // 2. The server command, against the private server.
    const QString home = path("srv");
    r = run("bash", {kScripts + "office-server.sh", "--server", server->server, "--secrets", server->secretsFile, "--home",
                     home, "--from-backup", officeBackup});
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("Server (host/port):  " + server->server)) << r.out.toStdString();
    // The workstations get the office's own login; SYSDBA's password stays on the server.
    const QString loginFile = QFileInfo(server->secretsFile).dir().filePath("quillmar-office-login.ini");
    EXPECT_EQ(modeOf(loginFile), 0600u);
    DatabaseCredentials officeLogin;
    officeLogin.user = IniFile(loginFile).readString("Database", "User");
    officeLogin.password = IniFile(loginFile).readString("Database", "Password");
    EXPECT_EQ(officeLogin.user, "QUILLMAR");
    EXPECT_TRUE(r.out.contains("Office login:        user QUILLMAR, password " + officeLogin.password)) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(server->credentials.password)) << "SYSDBA's password stays on the server";
    EXPECT_FALSE(r.out.contains(ProtectedSettings::kDefaultPassword)) << "never the old default password";
    const QString database = home + "/dbSQL/QUILLMARFB.FDB";
    EXPECT_TRUE(r.out.contains("workstation-settings.sh --server " + server->server + " --home " + home + "/"))
        << r.out.toStdString();

    // 3. Each workstation's command, the password on its standard input.
    const QString passwordLine = officeLogin.password + "\n";
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        const QString ws = path(QStringLiteral("ws%1").arg(n));
        r = run("bash",
                {kScripts + "workstation-settings.sh", "--server", server->server, "--home", home + "/", "--data",
                 ws + "/data", "--ini-dir", ws + "/ini"},
                QProcessEnvironment::systemEnvironment(), passwordLine.toUtf8());
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const IniFile ini(ws + "/ini/QUILLMAR.INI");
        EXPECT_EQ(ini.readString("SQLServer", "Current"), "QuillMAR");
        EXPECT_EQ(ini.readString("QuillMAR", "Server"), server->server);
        EXPECT_EQ(ini.readString("QuillMAR", "ServerPath"), database);
        EXPECT_EQ(ini.readString("QuillMAR", "ServerProtocol"), "cpTCP_IP");
        EXPECT_EQ(ini.readString("QuillMAR", "ServerHome"), home + "/");
        EXPECT_EQ(ini.readString("QuillMAR", "ArchivePath"), home + "/dbSQLArchive/QUILLMARARCHIVE.FDB");
        EXPECT_EQ(ini.readString("Directories", "ReportsDir"), ws + "/data/reports/");
        EXPECT_EQ(ini.readString("Word", "TempDocPath"), ws + "/data/temp/");
        EXPECT_TRUE(QFileInfo(ws + "/data/reports/FilesOpenedByDate.rpt").isFile());
        QFile text(ws + "/ini/QUILLMAR.INI");
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        EXPECT_FALSE(text.readAll().contains(server->credentials.password.toUtf8())) << "no password in QUILLMAR.INI";
        const QString secrets = ws + "/ini/" + ProtectedSettings::kFileName;
        EXPECT_EQ(modeOf(secrets), 0600u);
        const DatabaseCredentials c = ProtectedSettings(secrets).databaseCredentials("QuillMAR");
        EXPECT_EQ(c.user, officeLogin.user);
        EXPECT_EQ(c.password, officeLogin.password);
    }

    // 4. Three programs started from those settings, at once.
    QDir().mkpath(path("seen"));
    std::vector<std::unique_ptr<QProcess>> programs;
    for (int n = 1; n <= 3; ++n) {
        const QString ws = path(QStringLiteral("ws%1").arg(n));
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILLMAR_TEST_WORKSTATION_INI", ws + "/ini");
        env.insert("QUILLMAR_TEST_WORKSTATION_OUT", path(QStringLiteral("seen/ws%1").arg(n)));
        env.insert("QUILLMAR_DATA_DIR", ws + "/data");
        env.insert("QUILLMAR_TEST_WORKSTATION_USER", QStringLiteral("Clerk%1").arg(n));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--gtest_filter=Workstation.DISABLED_LogsOnAndReadsTheSharedFile", "--gtest_also_run_disabled_tests"});
        ASSERT_TRUE(p->waitForStarted());
        programs.push_back(std::move(p));
    }
    QStringList outputs;
    for (auto& p : programs) {
        if (!p->waitForFinished(120000))
            p->kill();
        p->waitForFinished();
        outputs << QString::fromLocal8Bit(p->readAll());
    }
    for (int n = 1; n <= 3; ++n) {
        const QProcess& p = *programs[static_cast<size_t>(n - 1)];
        EXPECT_TRUE(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            << "workstation " << n << ":\n" << outputs[n - 1].toStdString();
        QFile seen(path(QStringLiteral("seen/ws%1").arg(n)));
        ASSERT_TRUE(seen.open(QIODevice::ReadOnly)) << outputs[n - 1].toStdString();
        EXPECT_EQ(QString::fromUtf8(seen.readAll()),
                  kReference + "|1 ledger rows|3 programs|" + server->server + ":" + database);
    }

    // 5. The maintenance program's quick backup, from the first workstation:
    // the backup is in the server's dbSQLBackup folder, as the README says.
    qputenv("QUILLMAR_INI_DIR", path("ws1/ini").toLocal8Bit());
    ScriptedPrompter prompter;
    ScopedPrompter scope(&prompter);
    maint::Tdm mdm;
    {
        maint::Tfrm_Main window(mdm);
        ASSERT_TRUE(mdm.connected()) << prompter.texts().join('|').toStdString();
        window.btn_QuickBackup->click();
        EXPECT_EQ(prompter.lastText(), "The backup has completed successfully") << prompter.texts().join('|').toStdString();
        EXPECT_GT(QFileInfo(home + "/dbSQLBackup/QUILLMARFB.FBK").size(), 1000);
        // The office's copy of its backups, off the server, readable by its owner only.
        r = run("bash", {kScripts + "copy-backups.sh", "--home", home, path("offsite")});
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        const QStringList copies = QDir(path("offsite")).entryList({"QUILLMARFB-*"}, QDir::Dirs);
        ASSERT_EQ(copies.size(), 1);
        const QString copy = path("offsite/" + copies[0]);
        EXPECT_EQ(modeOf(copy), 0700u);
        for (const QString name : {"QUILLMARFB.FBK", "QUILLMARFB.FBK.set"})
            EXPECT_EQ(modeOf(copy + "/" + name), 0600u) << name.toStdString();
        EXPECT_EQ(QFileInfo(copy + "/QUILLMARFB.FBK").size(), QFileInfo(home + "/dbSQLBackup/QUILLMARFB.FBK").size());

        // 6. A restore onto a database the server does not have yet.
        const QString fresh = home + "/dbSQL/BRANCH.FDB";
        prompter.dialog([&](QDialog& d) {
            auto& restore = dynamic_cast<maint::Tfrm_Restore&>(d);
            restore.rDBName->setText(fresh);
            restore.btnRestore->click();
            restore.btn_Exit->click();
            return d.result();
        });
        window.btn_RestoreBackup->click();
        EXPECT_TRUE(prompter.lastText().startsWith("The restore has completed successfully"))
            << prompter.texts().join('|').toStdString();
        const db::ConnectionPtr branch = db::Connection::attach(login(server->server + ":" + fresh, server->credentials));
        {
            db::Transaction tx(branch, db::TxKind::ReadCommitted);
            EXPECT_EQ(db::queryValue(tx, "SELECT REFERENCE FROM TFILE WHERE FILENUMBER = ?", {kFile}).toString(),
                      kReference);
            tx.commit();
        }
        branch->dropDatabase();
    }
    mdm.disconnect();
    qunsetenv("QUILLMAR_INI_DIR");
    // The office login sees no other login and cannot make one, nor read the server's security database.
    {
        const db::ConnectionPtr asOffice = db::Connection::attach(login(server->server + ":" + database, officeLogin));
        db::Transaction tx(asOffice, db::TxKind::ReadCommitted);
        EXPECT_EQ(db::queryValue(tx, "SELECT COUNT(*) FROM SEC$USERS").toInt(), 1);
        tx.commit();
        EXPECT_ANY_THROW({
            db::Transaction made(asOffice, db::TxKind::ReadCommitted);
            db::exec(made, "CREATE USER INTRUDER PASSWORD 'intruder'");
            made.commit();
        });
        asOffice->detach();
        const QString security = QFileInfo(server->secretsFile).dir().filePath("security3.fdb");
        EXPECT_ANY_THROW({
            const db::ConnectionPtr s = db::Connection::attach(login(server->server + ":" + security, officeLogin));
            db::Transaction t(s, db::TxKind::ReadCommitted);
            db::queryValue(t, "SELECT COUNT(*) FROM PLG$SRP");
        });
    }
    const db::ConnectionPtr moved = db::Connection::attach(login(server->server + ":" + database, server->credentials));
    moved->dropDatabase();
}

TEST_F(SeveralWorkstations, AWorkstationOnAnotherComputerIsToldWhereToRunTheServersCommands)
{
    if (::geteuid() != 0 || run("unshare", {"--mount", "true"}).code != 0)
        GTEST_SKIP() << "needs root to give a workstation a mount namespace of its own (unshare)";
    const QString home = path("srv");
    Ran r = run("bash", {kScripts + "office-server.sh", "--server", server->server, "--secrets", server->secretsFile,
                         "--home", home},
                [] {
                    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                    env.insert("QUILLMAR_ADMIN_PASSWORD", kAdminPassword);
                    return env;
                }());
    ASSERT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    const QString password =
        IniFile(QFileInfo(server->secretsFile).dir().filePath("quillmar-office-login.ini")).readString("Database", "Password");
    // The workstation knows the server by a name of its own, as another computer does.
    const QString port = server->server.section('/', 1);
    r = run("bash",
            {kScripts + "workstation-settings.sh", "--server", "officeserver/" + port, "--home", home + "/", "--data",
             path("ws/data"), "--ini-dir", path("ws/ini")},
            QProcessEnvironment::systemEnvironment(), (password + "\n").toUtf8());
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QFile hosts(path("hosts"));
    ASSERT_TRUE(hosts.open(QIODevice::WriteOnly));
    hosts.write("127.0.0.1 localhost\n127.0.0.1 officeserver\n");
    hosts.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QUILLMAR_INI_DIR", path("ws/ini"));
    env.insert("QUILLMAR_DATA_DIR", path("ws/data"));
    env.insert("QUILLMAR_TEST_SERVER_HOME", home);
    r = run("unshare", {"--mount", "bash", "-c",
                        "mount --bind \"$1\" /etc/hosts && mount -t tmpfs -o mode=755 tmpfs \"$2\" && exec \"$3\" "
                        "--gtest_filter=RemoteWorkstation.* --gtest_also_run_disabled_tests",
                        "workstation", path("hosts"), home, QCoreApplication::applicationFilePath()},
            env);
    EXPECT_EQ(r.code, 0) << r.out.toStdString() << r.err.toStdString();
    EXPECT_TRUE(r.out.contains("[  PASSED  ] 1 test")) << r.out.toStdString();
    // And nothing was sent to the server.
    EXPECT_FALSE(QFileInfo::exists(home + "/dbSQLBackup/QUILLMARFB.FBK"));
    EXPECT_FALSE(QFileInfo::exists(home + "/upgrade/backuplog.txt"));
    const db::ConnectionPtr made = db::Connection::attach(login(server->server + ":" + home + "/dbSQL/QUILLMARFB.FDB",
                                                               server->credentials));
    made->dropDatabase();
}

// The maintenance program on the server machine itself, started by the test
// below with the settings of the server's own profile, the server running
// under its own account: the quick backup writes its set, both databases
// are restored from it, and the zip of the home folder carries the backups.
TEST(ServerMachine, DISABLED_BacksUpRestoresAndZips)
{
    const QString cd = qEnvironmentVariable("QUILLMAR_TEST_CD");
    const QString home = qEnvironmentVariable("QUILLMAR_TEST_SERVER_HOME");
    ASSERT_FALSE(cd.isEmpty() || home.isEmpty()) << "started by OfficeServer only";
    inMaintenanceProgram([&](maint::Tfrm_Main& window, ScriptedPrompter& prompter) {
        window.btn_QuickBackup->click();
        EXPECT_TRUE(prompter.lastText().startsWith("The backup has completed successfully. The archive database"))
            << prompter.texts().join('|').toStdString();
        EXPECT_TRUE(QFileInfo(home + "/dbSQLBackup/QUILLMARFB.FBK.set").isFile());
        EXPECT_TRUE(QFileInfo(home + "/dbSQLBackup/QUILLMARFB.ARCHIVE.FBK").isFile());

        // Both databases, over themselves, from that set.
        prompter.clear();
        prompter.dialog([](QDialog& d) {
            auto& r = dynamic_cast<maint::Tfrm_Restore&>(d);
            r.btnRestore->click();
            r.btn_Exit->click();
            return d.result();
        });
        prompter.answer(BtnYes); // the archive database too
        window.btn_RestoreBackup->click();
        EXPECT_TRUE(prompter.lastText().startsWith("The restore has completed successfully"))
            << prompter.texts().join('|').toStdString();
        EXPECT_TRUE(prompter.texts().join('|').contains("archive")) << prompter.texts().join('|').toStdString();
        EXPECT_TRUE(prompter.unexpected.isEmpty()) << prompter.unexpected.join('|').toStdString();

        prompter.clear();
        window.btn_ZipBackup->click();
        EXPECT_TRUE(prompter.lastText().contains("compressed and copied to " + cd))
            << prompter.texts().join('|').toStdString();
    });
    EXPECT_EQ(QDir(cd).entryList({"*.zip"}, QDir::Files).size(), 1);
}

// The server command on the distribution's own package, as it is installed:
// its SYSDBA.password written as shell (quoted), RemoteBindAddress =
// localhost, the service running as its own account, and no init system.
// The test runs it as root on a machine of its own (new mount, network and
// process namespaces holding copies of the package's files; loopback only):
// a service that does not start stops it; a quick backup's set copied
// without its archive backup is refused; the live backup alone moves the
// office database; the archive backup and the set file copied beside it
// later are brought in by a second run.
TEST(OfficeServer, MovesTheOfficeOntoTheDistributionsPackage)
{
    if (::geteuid() != 0 || !QFileInfo(QStringLiteral("/etc/init.d/firebird3.0")).isFile()
        || !QFileInfo(QStringLiteral("/etc/firebird/3.0/SYSDBA.password")).isFile())
        GTEST_SKIP() << "needs root and the package firebird3.0-server installed";
    if (run("unshare", {"--mount", "--net", "--pid", "--fork", "--mount-proc", "true"}).code != 0)
        GTEST_SKIP() << "this machine cannot make namespaces (unshare)";
    QTemporaryDir root(QDir::tempPath() + QStringLiteral("/qm-pkg-XXXXXX"));
    ASSERT_TRUE(root.isValid());
    // The server's account reaches the office's home below it.
    ASSERT_TRUE(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ExeGroup | QFile::ExeOther));
    const QString data = root.filePath("one"), backups = data + "/dbSQLBackup";
    QDir().mkpath(backups);

    // The one-workstation office with a file archived, and its quick backup set.
    db::ConnectParams office;
    office.database = data + "/QUILLMARFB.FDB";
    db::ConnectParams archive;
    archive.database = data + "/QUILLMARARCHIVE.FDB";
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QUILLMAR_INI_DIR", data + "/ini");
        env.insert("QUILLMAR_DATA_DIR", data);
        env.insert("QUILLMAR_ADMIN_PASSWORD", kAdminPassword);
        const Ran made = run(QStringLiteral(QUILLMAR_CREATEDB), {office.database, "--templates", data + "/none"}, env);
        ASSERT_EQ(made.code, 0) << made.err.toStdString();
        db::createArchiveDatabase(archive)->detach();
        for (const auto& [p, status] : {std::pair{office, "Archived"}, std::pair{archive, "Archived"}}) {
            const db::ConnectionPtr c = db::Connection::attach(p);
            db::Transaction tx(c, db::TxKind::Snapshot);
            db::exec(tx, "INSERT INTO TFILE (FILENUMBER, REFERENCE, STATUS) VALUES (?, ?, ?)",
                     {kFile, kReference, QString::fromLatin1(status)});
            tx.commit();
            c->detach();
        }
    }
    maint::JobWindowContext c;
    c.database = office.database;
    c.archiveDatabase = archive.database;
    c.backupFile = backups + "/QUILLMARFB.FBK";
    c.upgradeDir = data + "/upgrade";
    c.live.isTarget = c.archiveLive.isTarget = true;
    c.live.attachedUsers = c.archiveLive.attachedUsers = [] { return 1; };
    ASSERT_TRUE(maint::backupDatabases(c, c.backupFile, QStringLiteral("QUICK BACKUP"), maint::defaultJobRunner()).ok);
    ASSERT_TRUE(QFileInfo(c.backupFile + ".set").isFile());

    // On the server machine: what IT copied there, and the server command.
    const QString steps = QStringLiteral(R"(
set -u
copied=$1/copied; home=$1/srv; from=$2; server="bash $3office-server.sh --home $home --address 127.0.0.2"
mkdir -p "$copied"
echo "== the service does not start"
mount --bind /bin/false /usr/sbin/fbguard
$server 2>&1; echo "rc=$?"
umount /usr/sbin/fbguard
echo "== the set without its archive backup"
cp "$from/QUILLMARFB.FBK" "$from/QUILLMARFB.FBK.set" "$copied/"
$server --from-backup "$copied/QUILLMARFB.FBK" 2>&1; echo "rc=$?"
echo "== the live backup alone"
rm "$copied/QUILLMARFB.FBK.set"
$server --from-backup "$copied/QUILLMARFB.FBK" 2>&1; echo "rc=$?"
echo "== the rest of the set beside it"
cp "$from/QUILLMARFB.ARCHIVE.FBK" "$from/QUILLMARFB.FBK.set" "$copied/"
$server --from-backup "$copied/QUILLMARFB.FBK" 2>&1; echo "rc=$?"
echo "== seen from another computer"
. /etc/firebird/3.0/SYSDBA.password; export ISC_USER ISC_PASSWORD
for db in dbSQL/QUILLMARFB.FDB dbSQLArchive/QUILLMARARCHIVE.FDB; do
  echo "SELECT 'status ' || STATUS FROM TFILE;" | isql-fb -q "127.0.0.2/3050:$home/$db" 2>&1 | grep -o 'status.*'
done
stat -c 'owner %n %U %a' "$home/dbSQL" "$home/dbSQLBackup" "$home/dbSQLArchive" /etc/firebird/3.0/quillmar-office-login.ini
echo "== an already running server named by --server"
(umask 077 && printf '[Database]\nUser=SYSDBA\nPassword=%s\n' "$ISC_PASSWORD" >/etc/firebird/3.0/sysdba.ini)
QUILLMAR_ADMIN_PASSWORD=$5 bash "$3office-server.sh" --server localhost/3050 --secrets /etc/firebird/3.0/sysdba.ini \
  --home "$1/srv2" >/dev/null 2>&1
echo "rc=$?"
stat -c 'owner %n %U %a' "$1/srv2/dbSQL"
echo "== the maintenance program on the server"
export QUILLMAR_INI_DIR=$1/server-ini QUILLMAR_DATA_DIR=$1/server-data QUILLMAR_TEST_CD=$1/cd QUILLMAR_TEST_SERVER_HOME=$home
sed -n 's/^Password=//p' /etc/firebird/3.0/quillmar-office-login.ini |
  bash "$3workstation-settings.sh" --server localhost --home "$home/" >/dev/null
. "$3ini-edit.sh"
ini_put "$QUILLMAR_INI_DIR/QUILLMAR.INI" Backup CDRWDrive "$QUILLMAR_TEST_CD"
"$4" --gtest_filter=ServerMachine.* --gtest_also_run_disabled_tests 2>&1 | grep -E '^\[ +(OK|FAILED) |Failure' -A4
)");
    const Ran r = run("bash", {kSourceTests + "package_server_machine.sh", root.filePath("machine"), "bash", "-c", steps,
                               "steps", root.path(), backups, kScripts, QCoreApplication::applicationFilePath(),
                               kAdminPassword});
    const std::string out = (r.out + r.err).toStdString();
    ASSERT_EQ(r.code, 0) << out;
    QStringList stage = r.out.split("== ");
    ASSERT_EQ(stage.size(), 8) << out;
    EXPECT_TRUE(stage[1].contains("\"RemoteBindAddress = localhost\" is commented out")) << out;
    EXPECT_TRUE(stage[1].contains("office-server: the Firebird service did not start")) << out;
    EXPECT_TRUE(stage[1].contains("rc=1")) << out;
    stage.removeAt(1);
    EXPECT_TRUE(stage[1].contains("names QUILLMARFB.ARCHIVE.FBK, which is not beside it")) << out;
    EXPECT_TRUE(stage[1].contains("rc=1")) << out;
    EXPECT_TRUE(stage[2].contains("rc=0")) << out;
    EXPECT_TRUE(stage[2].contains("not an init system")) << out;
    EXPECT_TRUE(stage[2].contains("Server (host/port):  127.0.0.2/3050")) << out;
    EXPECT_FALSE(stage[2].contains("Moving the archive database")) << out;
    EXPECT_TRUE(stage[3].contains("Moving the archive database")) << out;
    EXPECT_TRUE(stage[3].contains("rc=0")) << out;
    EXPECT_EQ(stage[4].count("status Archived"), 2) << out;
    for (const QString folder : {"dbSQL", "dbSQLBackup", "dbSQLArchive"})
        EXPECT_TRUE(stage[4].contains(QStringLiteral("/srv/%1 firebird 770").arg(folder))) << out;
    // The office login's password stays on the server, readable by root only.
    EXPECT_TRUE(stage[4].contains("owner /etc/firebird/3.0/quillmar-office-login.ini root 600")) << out;
    // The database folders go to the account the server runs as, however it is named.
    EXPECT_TRUE(stage[5].contains("rc=0")) << out;
    EXPECT_TRUE(stage[5].contains("/srv2/dbSQL firebird 770")) << out;
    EXPECT_TRUE(stage[6].contains("[       OK ] ServerMachine.DISABLED_BacksUpRestoresAndZips")) << out;
}
