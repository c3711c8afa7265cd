// Backups and restores that never lose or hide the books, on real databases
// through the maintenance window's own buttons: a cut-off backup never takes
// the live database's place, a restore cut off before its swap is reported at
// the next start of either program, both databases are backed up readable by
// their owner only, and a server profile's paths are the server's.
#include "maintenance/backup_windows.h"
#include "maintenance/home_zip.h"
#include "maintenance/main_window.h"
#include "maintenance/maintenance_commands.h"
#include "maintenance/maintenance_data_module.h"
#include "platform/db/connection_string.h"
#include "platform/db/restore_leftovers.h"
#include "platform/db/schema.h"
#include "platform/ini/ini_file.h"
#include "platform/ini/protected_settings.h"
#include "support/main_form_fixture.h"
#include "support/maintenance_fixture.h"
#include "support/test_servers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

using namespace qm;
using namespace qm::maint;

namespace {

// Keeps the permission bits, including setuid, setgid and sticky. stat follows links. On failure
// it returns 0xffff, which no value masked with 07777 can equal, so a missing file fails any mode
// expectation.
unsigned modeOf(const QString& file)
{
    struct stat st {};
    return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? (st.st_mode & 07777) : 0xffff;
}

// Returns an empty array when the file cannot be opened. The restore log and schedule log read
// through it are then simply empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Truncate lets a shorter, cut-off backup fully replace a longer one. A failed ASSERT here ends
// only this helper, not the calling test.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The files of a folder (and below) whose names hold `part`.
QStringList filesNamed(const QString& folder, const QString& part)
{
    QStringList found;
    // Recurses into subfolders and includes hidden files. The match is on the file name alone, so
    // a folder whose name holds the text is not reported.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (QFileInfo(f).fileName().contains(part))
            found << f;
    }
    return found;
}

// Under the usual umask a file is made readable by everyone: the backups
// must not be.
struct UsualUmask {
    // umask returns the previous mask, which the destructor puts back. With 022 a file made with
    // 0666 becomes 0644, so the 0600 expectations hold only if the program sets the mode itself.
    mode_t old = ::umask(022);
    ~UsualUmask() { ::umask(old); }
};

class RestoreSafety : public test::MaintenanceFixture {
protected:
    // completeBaseName drops only the last suffix: "office.fdb" gives "office", the stem that
    // backup names and leftover names are built from.
    QString stem() const { return QFileInfo(m_db.path()).completeBaseName(); }
    QString backupFile() const { return home() + "/dbSQLBackup/" + stem() + ".FBK"; }
    QString archiveBackupFile() const { return home() + "/dbSQLBackup/" + stem() + ".ARCHIVE.FBK"; }
    // The schedule log sits under the fixture's INI folder. It reads as empty when no job has
    // written it yet.
    QString scheduleLog() const { return QString::fromUtf8(readAll(m_iniDir.filePath("logs/Schedule.log"))); }

    // Enough rows that a cut in the backup falls among the data.
    void fillLedger(int rows)
    {
        // A server-side loop inserts rows with SEQNO running from 1 to rows in one statement. With
        // 3000 rows the backup passes the 100000-byte check below, so each cut falls inside table
        // data.
        sql(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                           "INSERT INTO LEDGER (FILENUMBER, SEQNO, LDATETIME, CR_AMOUNT, DB_AMOUNT, DETAILS) "
                           "VALUES ('      1001', :I, CURRENT_TIMESTAMP, 12.5, 0, "
                           "'a receipt into the trust account of the office'); I = I + 1; END END")
                .arg(rows));
    }
    int ledgerRows() { return value("SELECT COUNT(*) FROM LEDGER").toInt(); }

    // Attaches with the fixture's parameters but at the archive path. The caller must detach the
    // returned connection.
    db::ConnectionPtr makeArchive()
    {
        db::ConnectParams p = m_db.params();
        p.database = archivePath();
        return db::createArchiveDatabase(p);
    }
    // Counts TFILE rows in the archive on a fresh dialect-3 attachment. It commits and detaches
    // before returning, so it holds no lock over a later restore.
    int archivedFiles()
    {
        db::ConnectParams p = m_db.params();
        p.database = archivePath();
        p.dialect = 3;
        const db::ConnectionPtr a = db::Connection::attach(p);
        db::Transaction tx(a, db::TxKind::ReadCommitted);
        const int n = db::queryValue(tx, "SELECT COUNT(*) FROM TFILE").toInt();
        tx.commit();
        a->detach();
        return n;
    }
};

} // namespace

TEST_F(RestoreSafety, ACutOffBackupNeverTakesTheLiveDatabasesPlace)
{
    // The row count matters: a smaller backup would not pass the size check, and the percentage
    // cuts would land in metadata.
    fillLedger(3000);
    sql("UPDATE CONTROL SET COMPANYNAME = 'Backed up'");
    start();
    m_window->btn_QuickBackup->click();
    ASSERT_EQ(m_prompter.lastText(), "The backup has completed successfully");
    // The whole backup is kept in memory so each pass can write a different prefix of it and
    // finally put it back complete.
    const QByteArray whole = readAll(backupFile());
    ASSERT_GT(whole.size(), 100000);

    // These changes are made after the backup: company name "Live" and a 3001st ledger row. A
    // cut-off restore that left them in place proves the live database was not replaced.
    sql("UPDATE CONTROL SET COMPANYNAME = 'Live'");
    sql("INSERT INTO LEDGER (FILENUMBER, SEQNO, CR_AMOUNT, DB_AMOUNT) VALUES ('      1001', 9001, 1, 0)");
    for (const int percent : {1, 10, 25, 50, 75, 90, 99}) {
        SCOPED_TRACE(percent);
        // Multiplication comes before division so small percentages keep their bytes. For example,
        // a 200000-byte backup at 25 percent writes its first 50000 bytes.
        writeAll(backupFile(), whole.left(whole.size() * percent / 100));
        // Prompts are cleared first so that prompts.back() and lastText() belong to this restore
        // alone.
        m_prompter.clear();
        const QString log = restoreThroughWindow();
        ASSERT_FALSE(m_prompter.prompts.empty());
        EXPECT_EQ(m_prompter.prompts.back().type, MsgType::Error);
        EXPECT_TRUE(m_prompter.lastText().endsWith("the database is unchanged")) << m_prompter.lastText().toStdString();
        EXPECT_TRUE(log.contains("the database is unchanged")) << log.toStdString();
        EXPECT_FALSE(log.contains("**** RESTORE COMPLETE ****")) << log.toStdString();
        EXPECT_EQ(value("SELECT COMPANYNAME FROM CONTROL").toString(), "Live");
        EXPECT_EQ(ledgerRows(), 3001);
        // Neither the restore's side file nor a dated before-restore copy may be left beside the
        // database after a refused restore.
        EXPECT_TRUE(filesNamed(QFileInfo(m_db.path()).path(), ".restoring.").isEmpty());
        EXPECT_TRUE(filesNamed(QFileInfo(m_db.path()).path(), "before-restore").isEmpty());
        EXPECT_TRUE(m_dm.connected()); // nothing was swapped: the connection stays
    }
    // The schedule log gathers every pass, so one check after the loop covers all seven cut-off
    // restores.
    EXPECT_FALSE(scheduleLog().contains("**** RESTORE COMPLETE ****")) << scheduleLog().toStdString();

    // The whole backup goes in, checked, with the rows of the main tables logged.
    writeAll(backupFile(), whole);
    m_prompter.clear();
    const QString log = restoreThroughWindow();
    EXPECT_TRUE(m_prompter.lastText().startsWith("The restore has completed successfully"))
        << m_prompter.lastText().toStdString();
    // 3000 rows, not 3001: the extra row was added after the backup, so the full restore must drop
    // it.
    EXPECT_TRUE(log.contains("LEDGER: 3000 rows")) << log.toStdString();
    EXPECT_TRUE(scheduleLog().contains("LEDGER: 3000 rows"));
    EXPECT_EQ(value("SELECT COMPANYNAME FROM CONTROL").toString(), "Backed up");
    EXPECT_EQ(ledgerRows(), 3000);
    EXPECT_TRUE(m_prompter.unexpected.isEmpty()) << m_prompter.unexpected.join('|').toStdString();
}

// Each case breaks a separate temporary database so that its backup restores without complaint.
// The restore through the window must still refuse to put it in place, and must name the reason.
TEST_F(RestoreSafety, ARestoredFileMissingATableOrItsControlRowIsNotPutInPlace)
{
    sql("UPDATE CONTROL SET COMPANYNAME = 'Live'");
    start();
    // Backups the service reads without a word of complaint, of databases no
    // office could work on.
    const struct {
        const char* name;
        const char* statement;
        const char* reason;
    } cases[] = {
        {"no CONTROL row", "DELETE FROM CONTROL", "the CONTROL row is missing"},
        {"a table gone", "DROP TABLE POSTCODE", "the table POSTCODE is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDatabase other;
        {
            db::Transaction tx(other.conn(), db::TxKind::Snapshot);
            db::exec(tx, QString::fromLatin1(c.statement));
            tx.commit();
        }
        other.detachFirst();
        BackupRequest b;
        b.database = other.path();
        b.backupFile = backupFile();
        // The folder is made here because runBackup is called directly, not through the window.
        QDir().mkpath(home() + "/dbSQLBackup");
        ASSERT_TRUE(runBackup(b, defaultJobRunner()).ok);
        m_prompter.clear();
        const QString log = restoreThroughWindow();
        EXPECT_TRUE(m_prompter.lastText().contains(c.reason)) << m_prompter.lastText().toStdString();
        // The message must both give the case's reason and end with the unchanged-database
        // sentence.
        EXPECT_TRUE(m_prompter.lastText().endsWith("the database is unchanged"));
        EXPECT_EQ(value("SELECT COMPANYNAME FROM CONTROL").toString(), "Live");
        EXPECT_TRUE(filesNamed(QFileInfo(m_db.path()).path(), ".restoring.").isEmpty());
    }
}

TEST_F(RestoreSafety, ARestoreLeftOverFromACrashIsReportedAtStartAndKept)
{
    // The leftover follows the name form stem.restoring.stamp.fdb and sits in the live database's
    // folder. Its contents are irrelevant: only its name and presence are checked.
    const QString left = QFileInfo(m_db.path()).path() + "/" + stem() + ".restoring.20261212221500.fdb";
    writeAll(left, "a restore cut off before its swap");
    // The archive database is made and detached before start, and a second leftover with the
    // archive's stem is written in the INI folder.
    makeArchive()->detach();
    const QString archiveLeft = m_iniDir.filePath("archive.restoring.20261212221501.fdb");
    writeAll(archiveLeft, "the archive's");
    start();
    ASSERT_FALSE(m_prompter.prompts.empty());
    // The first prompt must be exactly the text listing both leftovers, live first. Its type must
    // be a warning, and the program still connects.
    EXPECT_EQ(m_prompter.prompts.front().text, db::leftOverRestoresText({left, archiveLeft}));
    EXPECT_EQ(m_prompter.prompts.front().type, MsgType::Warning);
    EXPECT_TRUE(m_prompter.prompts.front().text.contains(left));
    EXPECT_TRUE(m_dm.connected()); // the program goes on
    // Reporting a leftover must not remove it, so both files remain for the user to deal with.
    EXPECT_TRUE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(archiveLeft));

    // Nothing left over: nothing said.
    QFile::remove(left);
    QFile::remove(archiveLeft);
    // Resetting the window and disconnecting before start makes the second start repeat its checks
    // from scratch.
    m_window.reset();
    m_dm.disconnect();
    m_prompter.clear();
    start();
    EXPECT_TRUE(m_prompter.prompts.empty()) << m_prompter.texts().join('|').toStdString();
}

namespace {
// An empty subclass that gives the main program's start test its own suite name.
class MainProgramLeftOvers : public test::MainFormFixture {};
} // namespace

TEST_F(MainProgramLeftOvers, TheMainProgramReportsALeftOverRestoreAtStart)
{
    writeIni();
    // Built from the database's own suffix, so the leftover follows the same
    // stem.restoring.stamp.suffix form whatever the database file is called.
    const QString left = QFileInfo(db.path()).path() + "/" + QFileInfo(db.path()).completeBaseName() +
                         ".restoring.20261212221500" + "." + QFileInfo(db.path()).suffix();
    {
        QFile f(left);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("a restore cut off before its swap");
    }
    start();
    EXPECT_TRUE(prompter.texts().contains(db::leftOverRestoresText({left}))) << prompter.texts().join('|').toStdString();
    EXPECT_TRUE(QFileInfo::exists(left));
}

TEST_F(RestoreSafety, BackupsCarryTheArchiveDatabaseReadableByTheirOwnerOnly)
{
    // Held for the whole test, so each backup file and the zip are made under the usual mask.
    UsualUmask umask;
    {
        // One row in the archive lets the restore later prove the archive came back: the count
        // goes from 0 to 1.
        const db::ConnectionPtr a = makeArchive();
        db::Transaction tx(a, db::TxKind::Snapshot);
        db::exec(tx, "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES ('      0777', 'Archived')");
        tx.commit();
        a->detach();
    }
    sql("UPDATE CONTROL SET COMPANYNAME = 'Backed up'");
    start();
    m_window->btn_QuickBackup->click();
    EXPECT_TRUE(m_prompter.lastText().startsWith("The backup has completed successfully. The archive database " +
                                                 archivePath() + " was backed up to "))
        << m_prompter.lastText().toStdString();
    ASSERT_TRUE(QFileInfo(backupFile()).isFile());
    ASSERT_TRUE(QFileInfo(archiveBackupFile()).isFile());
    // Both files are expected to be 0600 even though the mask alone would leave them 0644.
    EXPECT_EQ(modeOf(backupFile()), 0600u);
    EXPECT_EQ(modeOf(archiveBackupFile()), 0600u);
    const QString log = QString::fromUtf8(readAll(home() + "/upgrade/backuplog.txt"));
    EXPECT_TRUE(log.contains(archiveBackupFile())) << log.toStdString();
    // The backup log counts the live and archive backups together.
    EXPECT_TRUE(log.contains("2 files backed up")) << log.toStdString();

    // The zip holds both backups, and is itself its owner's only.
    QDir(home()).mkpath("cd");
    // The zip button reads its target folder and temp folder from the INI file, so they are
    // written before the click.
    IniFile ini(m_iniDir.filePath(QStringLiteral("QUILLMAR.INI")));
    ini.writeString("Backup", "CDRWDrive", home() + "/cd");
    ini.writeString("Backup", "TempBackupPath", m_iniDir.filePath("temp"));
    m_window->btn_ZipBackup->click();
    // The zip's name comes from the fixture clock's date, so the test knows it in advance.
    const QString zipPath = home() + "/cd/" + homeZipName(m_clock.now().date());
    ASSERT_TRUE(QFileInfo(zipPath).isFile()) << m_prompter.lastText().toStdString();
    EXPECT_EQ(modeOf(zipPath), 0600u);
    int error = 0;
    // The zip is opened read-only through libzip. Entry names are collected by index, and the
    // handle is closed before the checks.
    zip_t* za = zip_open(QFile::encodeName(zipPath).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(za, nullptr);
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i)
        names << QString::fromUtf8(zip_get_name(za, static_cast<zip_uint64_t>(i), 0));
    zip_close(za);
    EXPECT_TRUE(names.contains(kZipBackupName)) << names.join('|').toStdString();
    EXPECT_TRUE(names.contains("QUILLMAR.ARCHIVE.FBK")) << names.join('|').toStdString();

    // Restore offers the archive's backup too, and puts both back.
    sql("UPDATE CONTROL SET COMPANYNAME = 'Changed'");
    {
        db::ConnectParams p = m_db.params();
        p.database = archivePath();
        p.dialect = 3;
        const db::ConnectionPtr a = db::Connection::attach(p);
        db::Transaction tx(a, db::TxKind::Snapshot);
        db::exec(tx, "DELETE FROM TFILE");
        tx.commit();
        a->detach();
    }
    ASSERT_EQ(archivedFiles(), 0);
    m_prompter.clear();
    // The scripted Yes answers the question below about also restoring the archive from its backup
    // beside the live one.
    const QString restoreLog = restoreThroughWindow([&](Tfrm_Restore&) { m_prompter.answer(BtnYes); });
    EXPECT_TRUE(m_prompter.texts().contains(
        QStringLiteral("The backup of the archive database %1 lies beside this backup. Restore the archive database "
                       "%2 from it too?")
            .arg(archiveBackupFile(), archivePath())))
        << m_prompter.texts().join('|').toStdString();
    EXPECT_TRUE(m_prompter.lastText().startsWith("The restore has completed successfully"))
        << m_prompter.lastText().toStdString();
    // A successful combined restore reports the archive's result as its own part of the final
    // message.
    EXPECT_TRUE(m_prompter.lastText().contains("Archive database: The restore has completed successfully"))
        << m_prompter.lastText().toStdString();
    EXPECT_EQ(value("SELECT COMPANYNAME FROM CONTROL").toString(), "Backed up");
    EXPECT_EQ(archivedFiles(), 1);
    EXPECT_TRUE(restoreLog.contains("TFILE: 1 rows")) << restoreLog.toStdString();
    EXPECT_TRUE(m_prompter.unexpected.isEmpty()) << m_prompter.unexpected.join('|').toStdString();
}

TEST_F(RestoreSafety, ABackupIsNoMoreOpenThanItsDatabase)
{
    test::TempDatabase other;
    other.detachFirst();
    // Worked cases: 0600 stays 0600, 0400 stays 0400, and 0660 gives 0600 because group bits are
    // dropped. A missing database gives 0600. So a backup's mode is the database's owner bits with
    // nothing for group or others.
    QFile::setPermissions(other.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner); // 0600
    EXPECT_EQ(backupFileMode(other.path()), 0600u);
    ::chmod(QFile::encodeName(other.path()).constData(), 0400);
    EXPECT_EQ(backupFileMode(other.path()), 0400u);
    ::chmod(QFile::encodeName(other.path()).constData(), 0660);
    EXPECT_EQ(backupFileMode(other.path()), 0600u);
    EXPECT_EQ(backupFileMode(other.path() + ".none"), 0600u);
}

TEST(JobEntries, PlainPathsTypedWithTcpLieOnTheProfilesServer)
{
    const struct {
        const char* typed;
        unsigned char protocol;
        const char* entry;
    } cases[] = {
        {"/srv/q/office.fdb", ProtocolTCP, "db1/3051:/srv/q/office.fdb"},
        {"C:\\Quillmar\\dbSQL\\Q.GDB", ProtocolTCP, "db1/3051:C:\\Quillmar\\dbSQL\\Q.GDB"},
        {"other:/srv/q/office.fdb", ProtocolTCP, "other:/srv/q/office.fdb"},
        {"/srv/q/office.fdb", ProtocolLocal, "/srv/q/office.fdb"},
    };
    // Worked cases with TCP: a plain Unix path and a drive-letter path both get "db1/3051:" in
    // front, the drive letter's colon notwithstanding. A path that already names "other:" is kept.
    // With the local protocol the path stays plain.
    for (const auto& c : cases)
        EXPECT_EQ(entryOnServer(c.typed, c.protocol, "db1/3051"), QString::fromLatin1(c.entry)) << c.typed;

    // A loopback address with a port, "localhost" and this machine's host name count as this
    // computer. Another host name and an empty string do not.
    EXPECT_TRUE(serverIsThisComputer("127.0.0.1/3051"));
    EXPECT_TRUE(serverIsThisComputer("localhost"));
    EXPECT_TRUE(serverIsThisComputer(QSysInfo::machineHostName()));
    EXPECT_FALSE(serverIsThisComputer("db1.example.org"));
    EXPECT_FALSE(serverIsThisComputer(""));

    // The error prefixes are stripped to leave the reason. The prompt to reopen a file counts as a
    // failure. Progress lines about tables and record counts give an empty result.
    EXPECT_EQ(serviceFailureOf("ERROR: Backup incomplete"), "Backup incomplete");
    EXPECT_EQ(serviceFailureOf("gbak:ERROR:could not open file"), "could not open file");
    EXPECT_FALSE(serviceFailureOf("\tPress return to reopen that file, or type a new").isEmpty());
    EXPECT_TRUE(serviceFailureOf("gbak:restoring table LEDGER").isEmpty());
    EXPECT_TRUE(serviceFailureOf("gbak:    3000 records restored").isEmpty());
}

namespace {

// The maintenance program on a server profile of the run's private server.
class ServerBackups : public RestoreSafety {
protected:
    void SetUp() override
    {
        RestoreSafety::SetUp();
        // why receives the reason there is no server, and the skip reports it. GTEST_SKIP in SetUp
        // also skips the test body.
        QString why;
        server = test::firebirdServer(&why);
        if (!server)
            GTEST_SKIP() << why.toStdString();
        // The office database is made on the run's server with its credentials. It is then
        // detached so only the program under test attaches.
        office = std::make_unique<test::TempDatabase>(server->server, server->credentials.user,
                                                      server->credentials.password);
        office->detachFirst();
        // Stored credentials let the maintenance program log on to the server profile.
        ProtectedSettings().setDatabaseCredentials(server->credentials);
        // ServerHome in the server's own (Unix) form.
        writeIni(QStringLiteral("[SQLServer]\nCurrent=Office\n[Office]\nServer=%1\nServerPath=%2\n"
                                "ServerProtocol=cpTCP_IP\nServerHome=%3\nArchivePath=%4\n")
                     .arg(server->server, office->path(), home(), m_iniDir.filePath("no-archive.fdb")));
    }
    // Reads one value from a database on the server, addressed as "server:path", on a separate
    // attachment that is committed and detached before returning.
    QVariant serverValue(const QString& database, const QString& query)
    {
        db::ConnectParams p;
        p.database = server->server + ":" + database;
        p.user = server->credentials.user;
        p.password = server->credentials.password;
        const db::ConnectionPtr c = db::Connection::attach(p);
        db::Transaction tx(c, db::TxKind::ReadCommitted);
        const QVariant v = db::queryValue(tx, query);
        tx.commit();
        c->detach();
        return v;
    }

    std::optional<test::FirebirdServer> server;
    std::unique_ptr<test::TempDatabase> office;
};

} // namespace

TEST_F(ServerBackups, ServerPathsAreTheServersOwn)
{
    start();
    ASSERT_TRUE(m_dm.connected()) << m_prompter.texts().join('|').toStdString();
    const QString stem = QFileInfo(office->path()).completeBaseName();

    // The quick backup lands in the real folder dbSQLBackup under ServerHome.
    m_window->btn_QuickBackup->click();
    EXPECT_EQ(m_prompter.lastText(), "The backup has completed successfully");
    const QString backup = home() + "/dbSQLBackup/" + stem + ".FBK";
    EXPECT_TRUE(QFileInfo(backup).isFile());
    EXPECT_EQ(modeOf(backup), 0600u);
    // No file name under the home may contain a backslash. Such a name would mean a Windows-form
    // path had been used as a Unix file name.
    EXPECT_TRUE(filesNamed(home(), "\\").isEmpty()) << filesNamed(home(), "\\").join('|').toStdString();

    // The restore window shows the whole connection string, and "Create New
    // Database" on a file not there yet makes it on the server, where asked.
    const QString made = m_iniDir.filePath("made.fdb");
    m_prompter.clear();
    restoreThroughWindow([&](Tfrm_Restore& r) {
        // The database and backup fields show the full "server:path" connection string, and the
        // database field is wide enough to show all its text.
        EXPECT_EQ(r.rDBName->text(), server->server + ":" + office->path());
        EXPECT_EQ(r.rRestoreName->text(), server->server + ":" + backup);
        EXPECT_GE(r.rDBName->width(), r.rDBName->fontMetrics().horizontalAdvance(r.rDBName->text()));
        EXPECT_EQ(r.rProtocol->currentIndex(), int(ProtocolTCP));
        // Pointing at a new path, with Replace (option 4) unticked and Create New Database (option
        // 5) ticked, tests creation rather than replacement.
        r.rDBName->setText(made);
        r.chkRS[4]->setChecked(false);
        r.chkRS[5]->setChecked(true);
    });
    EXPECT_TRUE(m_prompter.lastText().startsWith("The restore has completed successfully"))
        << m_prompter.lastText().toStdString();
    EXPECT_TRUE(QFileInfo(made).isFile());
    EXPECT_EQ(serverValue(made, "SELECT COUNT(*) FROM CONTROL").toInt(), 1);
    // The substring covers the restore's side files, so none may be left in the INI folder after
    // the new database is made.
    EXPECT_TRUE(filesNamed(m_iniDir.path(), ".restor").isEmpty());

    // Over the live database on the server: checked, then swapped in there.
    {
        // The live database is changed on the server after the backup, so the following restore
        // over it can be seen to take effect.
        db::ConnectParams p;
        p.database = server->server + ":" + office->path();
        p.user = server->credentials.user;
        p.password = server->credentials.password;
        const db::ConnectionPtr c = db::Connection::attach(p);
        db::Transaction tx(c, db::TxKind::Snapshot);
        db::exec(tx, "UPDATE CONTROL SET COMPANYNAME = 'After the backup'");
        tx.commit();
        c->detach();
    }
    m_prompter.clear();
    const QString log = restoreThroughWindow();
    EXPECT_TRUE(m_prompter.lastText().startsWith("The restore has completed successfully"))
        << m_prompter.lastText().toStdString();
    EXPECT_TRUE(log.contains("Restored database checked")) << log.toStdString();
    // COALESCE turns a null company name into "", matching the restored database rather than the
    // value set after the backup.
    EXPECT_EQ(serverValue(office->path(), "SELECT COALESCE(COMPANYNAME, '') FROM CONTROL").toString(), "");
    // Replacing the live database keeps exactly one dated before-restore copy and leaves no side
    // file.
    EXPECT_EQ(filesNamed(QFileInfo(office->path()).path(), "before-restore").size(), 1);
    EXPECT_TRUE(filesNamed(QFileInfo(office->path()).path(), ".restoring").isEmpty());

    // "Server Log" is the log of the profile's server, read through its
    // services: with the profile's server out of reach there is no log to
    // show (never this computer's own engine's).
    connectMaintenanceCommands(*m_window, m_dm);
    QString shown;
    m_prompter.clear();
    // The dialog handler reads the server log's text box by its object name and closes the dialog
    // as accepted.
    m_prompter.dialog([&](QDialog& d) {
        shown = d.findChild<QPlainTextEdit*>("mem_ServerLog")->toPlainText();
        return QDialog::Accepted;
    });
    m_window->btn_EventViewer->click();
    EXPECT_FALSE(shown.isEmpty()) << m_prompter.texts().join('|').toStdString();
    // The server string now points to an address whose services cannot be reached. The button must
    // then say so, and must not fall back to a local engine's log.
    m_dm.server = "127.0.0.1/1";
    m_prompter.clear();
    m_window->btn_EventViewer->click();
    // Only the failure message is expected: no log dialog is shown.
    ASSERT_EQ(m_prompter.prompts.size(), 1u) << m_prompter.texts().join('|').toStdString();
    EXPECT_TRUE(m_prompter.lastText().startsWith("The server log could not be read")) << m_prompter.lastText().toStdString();
}
