// The engine's lock folder: a program holds it while it runs, and the first
// program to start while no other runs removes what the engine left there,
// so a process killed while it held one of the engine's mutexes does not
// hang every later start.
#include "platform/db/classic_engine.h"
#include "platform/db/firebird.h"
#include "platform/db/schema.h"
#include "platform/db/services.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <iostream>
#include <string>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace qm;

namespace {

const char kChildMode[] = "QUILLMAR_TEST_ENGINE_CHILD";
const char kChildDatabase[] = "QUILLMAR_TEST_ENGINE_DATABASE";
const char kChildJob[] = "QUILLMAR_TEST_ENGINE_JOB";
// The account another local user's programs run as.
const uid_t kOtherUser = 65534;

void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

QStringList filesIn(const QString& folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden);
    names.sort();
    return names;
}

} // namespace

TEST(EngineLockFolder, TellsTheEnginesFilesFromOthers)
{
    const struct {
        const char* name;
        bool engines;
    } cases[] = {
        {"fb_lock_00fe0000000000000225a70000000000", true},
        {"fb_event_00fe0000000000000225a70000000000", true},
        {"fb_user_mapping", true},
        {"fb_snapshots_1", true},
        {"fb12_monitor_00fe0000000000000225a70000000000", true},
        {"fb12_trace", true},
        {"fb_trace_QYY1UU", true},
        {"fb_init", true},
        {"quillmar.lock", false},
        {"office.fdb", false},
        {"notes_fb_lock", false},
        {"fbk_backup", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::isEngineLockFile(QString::fromLatin1(c.name)), c.engines) << c.name;
}

TEST(EngineLockFolder, TheFirstHolderClearsWhatTheEngineLeftAndOnlyThat)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("lock"));
    QDir().mkpath(folder);
    const QStringList leftOver = {"fb12_monitor_00fe", "fb_lock_00fe", "fb_user_mapping"};
    for (const QString& name : leftOver)
        touch(folder + "/" + name);
    touch(folder + "/notes.txt");
    // The engine's lock on making its files: held during the pass and kept.
    touch(folder + "/fb_init");

    {
        db::EngineLockFolder first(folder);
        ASSERT_TRUE(first.held()) << first.error().toStdString();
        QStringList removed = first.removed();
        removed.sort();
        EXPECT_EQ(removed, leftOver);
        EXPECT_EQ(filesIn(folder), QStringList({"fb_init", "notes.txt", "quillmar.lock"}));

        // While a program holds the folder, the engine's files there are
        // live: a second program leaves them alone.
        touch(folder + "/fb_lock_00fe");
        db::EngineLockFolder second(folder);
        ASSERT_TRUE(second.held()) << second.error().toStdString();
        EXPECT_TRUE(second.removed().isEmpty());
        EXPECT_TRUE(QFileInfo::exists(folder + "/fb_lock_00fe"));
    }
    // Both gone: the next one clears again.
    db::EngineLockFolder third(folder);
    ASSERT_TRUE(third.held());
    EXPECT_EQ(third.removed(), QStringList{"fb_lock_00fe"});
}

TEST(EngineLockFolder, TheMachineWideFolderIsNeverUsed)
{
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("FIREBIRD_LOCK");
    qputenv("FIREBIRD_LOCK", "/tmp/firebird");
    QString error;
    EXPECT_TRUE(db::holdEngineLockFolder(dir.path(), &error)) << error.toStdString();
    EXPECT_EQ(qEnvironmentVariable("FIREBIRD_LOCK"), dir.path());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("quillmar.lock")));
    qputenv("FIREBIRD_LOCK", saved);
}

// The claim on a database file: one lock folder at a time, nothing left
// beside the file once the last holder lets go, and never through a link.
TEST(DatabaseFileClaim, OneLockFolderAtATimeAndNothingLeftBehind)
{
    QTemporaryDir dir;
    const QString database = dir.filePath("office.fdb");
    const QString lock1 = dir.filePath("one/lock"), lock2 = dir.filePath("two/lock");
    QDir().mkpath(lock1);
    QDir().mkpath(lock2);
    {
        db::DatabaseFileClaim first(database, dir.filePath("one"), lock1);
        ASSERT_TRUE(first.granted()) << first.refusal().toStdString();
        db::DatabaseFileClaim second(database, dir.filePath("one"), lock1);
        EXPECT_TRUE(second.granted()) << second.refusal().toStdString();
        db::DatabaseFileClaim other(database, dir.filePath("two"), lock2);
        ASSERT_FALSE(other.granted());
        EXPECT_TRUE(other.refusal().contains(dir.filePath("one") + " (lock folder " + lock1 + ")"))
            << other.refusal().toStdString();
        EXPECT_TRUE(other.refusal().contains("This program uses " + dir.filePath("two"))) << other.refusal().toStdString();
        EXPECT_TRUE(QFileInfo::exists(db::databaseClaimFile(database)));
    }
    EXPECT_FALSE(QFileInfo::exists(db::databaseClaimFile(database)));
    db::DatabaseFileClaim later(database, dir.filePath("two"), lock2);
    EXPECT_TRUE(later.granted()) << later.refusal().toStdString();
    // A server's database is the server's to guard.
    EXPECT_EQ(db::claimDatabaseFile(QStringLiteral("127.0.0.1/3050:") + database), nullptr);
}

TEST(DatabaseFileClaim, ALinkAtItsNameIsRefusedAndItsTargetLeftAlone)
{
    QTemporaryDir dir;
    const QString database = dir.filePath("office.fdb");
    const QString target = dir.filePath("someone-elses");
    ASSERT_TRUE(QFile::link(target, db::databaseClaimFile(database)));
    db::DatabaseFileClaim claim(database, dir.filePath("engine"), dir.filePath("engine/lock"));
    EXPECT_FALSE(claim.granted());
    EXPECT_TRUE(claim.refusal().contains("is a link")) << claim.refusal().toStdString();
    EXPECT_FALSE(QFileInfo::exists(target));
}

// The engine's shared-memory files begin with a header whose process-shared
// mutex lies at byte 16 (a type, two versions and a time stamp before it).
// Locks the mutex of `file` as the engine does before it reads or writes
// there; false when the file does not look like that (another engine).
bool lockTheEnginesMutex(const QString& file)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDWR);
    if (fd < 0)
        return false;
    void* map = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return false;
    auto* mutex = reinterpret_cast<pthread_mutex_t*>(static_cast<char*>(map) + 16);
    // The kind word of a glibc mutex (its fifth int) has the process-shared bit.
    const bool shared = (reinterpret_cast<const int*>(mutex)[4] & 0x80) != 0;
    return shared && pthread_mutex_lock(mutex) == 0;
}

// The processes of the killed-holder tests: "burst" attaches and detaches
// until it is killed; "wedge" makes a database and then takes the engine's
// user-mapping mutex, as the engine does while it maps a login, and waits
// to be killed; "start" starts as a program does, makes a database, attaches
// the office and says so.
TEST(EngineLockFolderChild, Runs)
{
    const QString mode = qEnvironmentVariable(kChildMode);
    if (mode.isEmpty())
        GTEST_SKIP() << "a process started by the KilledHolder tests";
    QString error;
    if (mode == QLatin1String("claim")) {
        db::DatabaseFileClaim claim(qEnvironmentVariable(kChildDatabase), qEnvironmentVariable("FIREBIRD"),
                                    qEnvironmentVariable("FIREBIRD_LOCK"));
        std::cout << (claim.granted() ? "granted" : "refused") << std::endl;
        std::cerr << claim.refusal().toStdString() << std::endl;
        return;
    }
    if (mode == QLatin1String("engine")) {
        const bool started = db::startEmbeddedEngine(&error);
        std::cout << (started ? "started" : "refused") << std::endl;
        std::cerr << error.toStdString() << std::endl;
        return;
    }
    ASSERT_TRUE(db::startEmbeddedEngine(&error)) << error.toStdString();
    db::ConnectParams p;
    p.database = qEnvironmentVariable(kChildDatabase);
    if (mode == QLatin1String("service")) {
        // One job of the maintenance program, through the embedded engine's
        // service manager as the program runs it.
        const QString job = qEnvironmentVariable(kChildJob);
        const db::ServiceTarget local;
        try {
            db::ServiceManager sm(local);
            if (job == QLatin1String("backup")) {
                sm.startBackup(p.database, p.database + QStringLiteral(".fbk"), 0, false);
                sm.readAll();
            } else if (job == QLatin1String("restore")) {
                sm.startRestore(p.database + QStringLiteral(".fbk"), p.database, db::restore_option::Replace, false);
                sm.readAll();
            } else if (job == QLatin1String("validate")) {
                sm.startRepair(p.database, db::repair_option::ValidateDb | db::repair_option::Full);
                sm.readAll();
            } else if (job == QLatin1String("sweep")) {
                sm.startRepair(p.database, db::repair_option::SweepDb);
                sm.readAll();
            } else if (job == QLatin1String("limbo")) {
                sm.startRepair(p.database, db::repair_option::ListLimbo);
                sm.readAll();
            } else if (job == QLatin1String("shutdown")) {
                sm.shutdown(p.database, db::ShutdownState::Single, 0);
            } else if (job == QLatin1String("online")) {
                sm.bringOnline(p.database);
            } else if (job == QLatin1String("state")) {
                sm.shutdownState(p.database);
            }
            std::cout << "ran" << std::endl;
        } catch (const db::ClaimRefused& e) {
            std::cout << "refused" << std::endl;
            std::cerr << e.text().toStdString() << std::endl;
        } catch (const db::DbError& e) {
            std::cout << "failed" << std::endl;
            std::cerr << e.text().toStdString() << std::endl;
        }
        return;
    }
    const auto makeADatabase = [](const QString& path) {
        db::NewOfficeOptions o;
        o.path = path;
        o.adminPassword = QStringLiteral("not-used");
        o.version = QStringLiteral(QUILLMAR_VERSION);
        return db::createOfficeDatabase(o);
    };
    // Making a database maps its owner through the engine's user-mapping
    // cache, as the creation tool and every test program do.
    const QString fresh = p.database + QStringLiteral(".%1.fdb").arg(QCoreApplication::applicationPid());
    if (mode == QLatin1String("wedge")) {
        const db::ConnectionPtr c = makeADatabase(fresh);
        const QString mapping = qEnvironmentVariable("FIREBIRD_LOCK") + QStringLiteral("/fb_user_mapping");
        const bool locked = lockTheEnginesMutex(mapping);
        // A program it started (a viewer, an editor) outlives it with the
        // files it inherited: the engine's own, whose locks tell the next
        // engine that the files are in use.
        const pid_t viewer = ::fork();
        if (viewer == 0) {
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, STDOUT_FILENO);
            ::dup2(null, STDERR_FILENO);
            ::execl("/bin/sleep", "sleep", "300", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::cout << "viewer " << viewer << std::endl;
        std::cout << (locked ? "wedged" : "no-mutex") << std::endl;
        for (;;)
            ::pause();
    }
    if (mode == QLatin1String("hold")) {
        const db::ConnectionPtr c = db::Connection::attach(p);
        std::cout << "holding" << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
        c->detach();
        return;
    }
    if (mode == QLatin1String("add")) {
        // A workstation's counter update: no wait, as postings take CONTROL.
        try {
            const db::ConnectionPtr c = db::Connection::attach(p);
            db::Transaction tx(c, db::TxKind::Snapshot);
            db::exec(tx, QStringLiteral("UPDATE CONTROL SET LASTRECEIPTNO = COALESCE(LASTRECEIPTNO, 0) + 10"));
            tx.commit();
            db::Transaction read(c, db::TxKind::ReadOnly);
            std::cout << "value " << db::queryValue(read, QStringLiteral("SELECT LASTRECEIPTNO FROM CONTROL")).toInt()
                      << std::endl;
            read.commit();
            c->detach();
            std::cout << "added" << std::endl;
        } catch (const db::DbError& e) {
            std::cout << (e.isLockConflict() ? "conflict" : "failed") << std::endl;
            std::cerr << e.text().toStdString() << std::endl;
        }
        return;
    }
    if (mode == QLatin1String("start")) {
        if (!QFileInfo::exists(p.database))
            makeADatabase(p.database)->detach();
        makeADatabase(fresh)->detach();
        QFile::remove(fresh);
        const db::ConnectionPtr c = db::Connection::attach(p);
        db::Transaction tx(c, db::TxKind::ReadOnly);
        EXPECT_EQ(db::queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM CONTROL")).toInt(), 1);
        tx.commit();
        c->detach();
        std::cout << "attached" << std::endl;
        return;
    }
    for (int i = 0;; ++i) {
        const db::ConnectionPtr c = db::Connection::attach(p);
        if (i == 0)
            std::cout << "attaching" << std::endl;
        c->detach();
    }
}

// Two processes of the system on one office, as the killed-holder tests
// start them: the engine root, its lock folder and the database in a
// temporary folder of their own.
class KilledHolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(db::makeClassicEngineRoot(root, &error)) << error.toStdString();
        env.insert(QStringLiteral("FIREBIRD"), root);
        env.insert(QStringLiteral("FIREBIRD_LOCK"), lock);
        env.insert(QString::fromLatin1(kChildDatabase), m_dir.filePath(QStringLiteral("office.fdb")));
        startAttaches("on a new folder"); // makes the database
    }
    void TearDown() override
    {
        if (m_viewer > 0)
            ::kill(m_viewer, SIGKILL);
        for (const auto& p : m_children)
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished();
            }
    }
    QProcess& child(const char* mode) { return child(mode, env); }
    QProcess& child(const char* mode, const QProcessEnvironment& from)
    {
        m_children.push_back(std::make_unique<QProcess>());
        QProcess* p = m_children.back().get();
        QProcessEnvironment e = from;
        e.insert(QString::fromLatin1(kChildMode), QString::fromLatin1(mode));
        p->setProcessEnvironment(e);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EngineLockFolderChild.Runs")});
        EXPECT_TRUE(p->waitForStarted());
        return *p;
    }
    // Which of `words` the process says first (on a line of its own, after
    // the test framework's lines); empty when it ends or waits too long.
    static QByteArray says(QProcess& p, const QList<QByteArray>& words, QByteArray* all = nullptr)
    {
        QByteArray local;
        QByteArray& out = all ? *all : local;
        for (;;) {
            for (const QByteArray& line : out.split('\n'))
                if (words.contains(line.trimmed()))
                    return line.trimmed();
            if (!p.waitForReadyRead(60000))
                return {};
            out += p.readAllStandardOutput();
        }
    }
    static void killHard(QProcess& p)
    {
        ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
        ASSERT_TRUE(p.waitForFinished(30000));
    }
    // A program's start: within the bound (not a measure of speed).
    void startAttaches(const std::string& when)
    {
        QProcess& start = child("start");
        const bool ended = start.waitForFinished(60000);
        ASSERT_TRUE(ended) << "the start " << when << " did not attach within 60 s";
        EXPECT_TRUE(start.readAllStandardOutput().contains("\nattached"))
            << when << ": " << start.readAllStandardError().toStdString();
    }
    QStringList leftInTheLockFolder() const
    {
        QStringList left = filesIn(lock);
        left.removeIf([](const QString& n) { return !db::isEngineLockFile(n); });
        return left;
    }

    // The environment of programs on an engine root of their own.
    QProcessEnvironment otherRoot()
    {
        const QString otherRoot = m_other.filePath(QStringLiteral("engine"));
        QString error;
        EXPECT_TRUE(db::makeClassicEngineRoot(otherRoot, &error)) << error.toStdString();
        QProcessEnvironment otherEnv = env;
        otherEnv.insert(QStringLiteral("FIREBIRD"), otherRoot);
        otherEnv.insert(QStringLiteral("FIREBIRD_LOCK"), otherRoot + QStringLiteral("/lock"));
        return otherEnv;
    }

    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/qm-kill-XXXXXX")};
    QTemporaryDir m_other{QDir::tempPath() + QStringLiteral("/qm-root-XXXXXX")};
    const QString root = m_dir.filePath(QStringLiteral("engine"));
    const QString lock = root + QStringLiteral("/lock");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    std::vector<std::unique_ptr<QProcess>> m_children;
    pid_t m_viewer = 0;
};

// A process killed (-9) while it held the engine's user-mapping mutex leaves
// it locked by a thread that is gone; every attach through that folder would
// wait for it forever. The next start clears the folder and attaches.
TEST_F(KilledHolder, AStartAfterAProcessDiedHoldingTheEnginesMutexAttaches)
{
    QProcess& wedge = child("wedge");
    QByteArray out;
    const QByteArray said = says(wedge, {"wedged", "no-mutex"}, &out);
    const int at = out.indexOf("viewer ");
    if (at >= 0)
        m_viewer = out.mid(at + 7, out.indexOf('\n', at) - at - 7).trimmed().toInt();
    if (said == "no-mutex")
        GTEST_SKIP() << "this engine's user-mapping file is not laid out as the test knows it";
    ASSERT_EQ(said, "wedged") << wedge.readAllStandardError().toStdString();
    ASSERT_GT(m_viewer, 0) << out.toStdString();
    killHard(wedge);
    EXPECT_TRUE(leftInTheLockFolder().contains(QStringLiteral("fb_user_mapping")));
    startAttaches("after a process died holding the mutex");
}

// The same, killed at some moment of a burst of attaches.
TEST_F(KilledHolder, AStartAfterAProcessWasKilledAmidAttachesAttaches)
{
    for (int round = 0; round < 6; ++round) {
        QProcess& burst = child("burst");
        ASSERT_EQ(says(burst, {"attaching"}), "attaching") << burst.readAllStandardError().toStdString();
        QThread::msleep(20 + 37 * round);
        killHard(burst);
        EXPECT_FALSE(leftInTheLockFolder().isEmpty());
        startAttaches("after round " + std::to_string(round));
    }
}

// Database tools (isql, gbak, gfix) of the office's root run beside the
// programs without holding the marker of the lock folder: a program that
// starts meanwhile leaves the engine's files they use alone, so the tool and
// the program share one lock manager and neither update is lost.
using ToolsBesideThePrograms = KilledHolder;

TEST_F(ToolsBesideThePrograms, AToolsUncommittedUpdateStillHoldsTheRowAfterAProgramStarts)
{
    const QString isqlProgram = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isqlProgram.isEmpty())
        GTEST_SKIP() << "isql-fb is not installed (package firebird3.0-utils)";
    QProcess isql;
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(isqlProgram, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                             env.value(QString::fromLatin1(kChildDatabase))});
    ASSERT_TRUE(isql.waitForStarted());
    isql.write("UPDATE CONTROL SET LASTRECEIPTNO = COALESCE(LASTRECEIPTNO, 0) + 1;\n"
               "SELECT 'updated' FROM RDB$DATABASE;\n");
    QByteArray said;
    ASSERT_EQ(says(isql, {"updated"}, &said), "updated") << said.toStdString();

    // A program starts (alone among ours: it clears what nobody uses) and
    // updates the same row: the tool's uncommitted update stands in its way.
    QProcess& first = child("add");
    ASSERT_EQ(says(first, {"conflict", "added", "failed"}), "conflict") << first.readAllStandardError().toStdString();
    EXPECT_FALSE(leftInTheLockFolder().filter(QStringLiteral("fb_lock_")).isEmpty());

    isql.write("COMMIT;\nEXIT;\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000)) << "isql did not end within 60 s";
    EXPECT_FALSE(isql.readAll().contains("Statement failed"));

    QProcess& again = child("add");
    QByteArray out;
    ASSERT_EQ(says(again, {"added", "conflict", "failed"}, &out), "added") << again.readAllStandardError().toStdString();
    // Both updates count: 1 from the tool, 10 from the program.
    EXPECT_TRUE(out.contains("\nvalue 11\n")) << out.toStdString();
}

// Two engine roots on one database file would be two lock managers: the
// second root's program is refused, naming both roots and what to do.
TEST_F(ToolsBesideThePrograms, ASecondEngineRootOnTheSameDatabaseIsRefused)
{
    QProcess& holder = child("hold");
    ASSERT_EQ(says(holder, {"holding"}), "holding") << holder.readAllStandardError().toStdString();

    const QProcessEnvironment otherEnv = otherRoot();
    const QString otherRoot = otherEnv.value(QStringLiteral("FIREBIRD"));

    QProcess& second = child("add", otherEnv);
    ASSERT_EQ(says(second, {"added", "conflict", "failed"}), "failed");
    ASSERT_TRUE(second.waitForFinished(60000));
    const QString why = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(why.contains(QStringLiteral("another engine root: ") + root)) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("This program uses ") + otherRoot)) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("FIREBIRD_LOCK=") + QFileInfo(lock).canonicalFilePath()))
        << why.toStdString();

    // The same root meets it.
    QProcess& same = child("add");
    EXPECT_EQ(says(same, {"added", "conflict", "failed"}), "added") << same.readAllStandardError().toStdString();

    // Once the first root's programs have ended, the other root may have the file.
    holder.closeWriteChannel();
    ASSERT_TRUE(holder.waitForFinished(60000));
    QProcess& alone = child("add", otherEnv);
    EXPECT_EQ(says(alone, {"added", "conflict", "failed"}), "added") << alone.readAllStandardError().toStdString();
}

// A service job runs inside its own process's engine as an attach does: the
// maintenance program of another root is refused before its first call,
// with the attach's own words, whichever job it is; the same root's job
// runs beside the live programs.
TEST_F(ToolsBesideThePrograms, EveryServiceJobOfAnotherRootIsRefusedBeforeItStarts)
{
    QProcess& holder = child("hold");
    ASSERT_EQ(says(holder, {"holding"}), "holding") << holder.readAllStandardError().toStdString();
    const QString database = env.value(QString::fromLatin1(kChildDatabase));

    const QProcessEnvironment other = otherRoot();
    for (const char* job : {"backup", "restore", "validate", "sweep", "limbo", "shutdown", "online", "state"}) {
        SCOPED_TRACE(job);
        QProcessEnvironment e = other;
        e.insert(QString::fromLatin1(kChildJob), QString::fromLatin1(job));
        QProcess& service = child("service", e);
        ASSERT_EQ(says(service, {"ran", "refused", "failed"}), "refused");
        ASSERT_TRUE(service.waitForFinished(60000));
        const QString why = QString::fromUtf8(service.readAllStandardError());
        EXPECT_TRUE(why.contains(QStringLiteral("another engine root: ") + root)) << why.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(database + ".fbk"));

    QProcessEnvironment same = env;
    same.insert(QString::fromLatin1(kChildJob), QStringLiteral("backup"));
    QProcess& backup = child("service", same);
    EXPECT_EQ(says(backup, {"ran", "refused", "failed"}), "ran") << backup.readAllStandardError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(database + ".fbk"));
    // The holder was never cut off: it still ends as it began.
    holder.closeWriteChannel();
    EXPECT_TRUE(holder.waitForFinished(60000));
    EXPECT_EQ(holder.exitCode(), 0) << holder.readAllStandardError().toStdString();
}

// scripts/db-tool.sh runs a tool in the office's own root and lock folder,
// whatever the caller exported: the tool's uncommitted update holds the row
// against a program of the office.
TEST_F(ToolsBesideThePrograms, TheDatabaseToolScriptSharesTheProgramsLockManager)
{
    if (QStandardPaths::findExecutable(QStringLiteral("isql-fb")).isEmpty())
        GTEST_SKIP() << "isql-fb is not installed (package firebird3.0-utils)";
    QProcessEnvironment toolEnv = env;
    toolEnv.insert(QStringLiteral("QUILLMAR_DATA_DIR"), m_dir.path());
    // What an IT person might have half exported: replaced by the script.
    toolEnv.insert(QStringLiteral("FIREBIRD"), root);
    toolEnv.remove(QStringLiteral("FIREBIRD_LOCK"));
    QProcess isql;
    isql.setProcessEnvironment(toolEnv);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("bash"), {QStringLiteral(QUILLMAR_SOURCE_DIR "/scripts/db-tool.sh"), QStringLiteral("isql"),
                                        QStringLiteral("-q"), env.value(QString::fromLatin1(kChildDatabase))});
    ASSERT_TRUE(isql.waitForStarted());
    isql.write("UPDATE CONTROL SET LASTRECEIPTNO = COALESCE(LASTRECEIPTNO, 0) + 1;\n"
               "SELECT 'updated' FROM RDB$DATABASE;\n");
    QByteArray said;
    ASSERT_EQ(says(isql, {"updated"}, &said), "updated") << said.toStdString();

    QProcess& program = child("add");
    EXPECT_EQ(says(program, {"conflict", "added", "failed"}), "conflict")
        << program.readAllStandardError().toStdString();

    isql.write("COMMIT;\nEXIT;\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000)) << "isql did not end within 60 s";
}

// Where the claim cannot be taken soundly, the attach is refused with words
// that name the record and what to do, at once (no wait without end).
TEST(DatabaseFileClaim, RefusedWhereItCannotBeTakenSoundly)
{
    const struct {
        const char* name;
        std::function<int(const QString& database, const QString& record)> plant; // an fd to close afterwards, or -1
        const char* refusal;
    } cases[] = {
        {"the file has a second name",
         [](const QString& database, const QString&) {
             return ::link(QFile::encodeName(database).constData(),
                           QFile::encodeName(database + ".copy").constData()) == 0
                        ? -1
                        : -2;
         },
         "the file has 2 names (hard links)"},
        {"another user's record",
         [](const QString&, const QString& record) {
             touch(record);
             if (::getuid() != 0)
                 return -3; // only root can give a file to another user
             return ::chown(QFile::encodeName(record).constData(), kOtherUser, kOtherUser) == 0 ? -1 : -2;
         },
         "belongs to another user (uid 65534)"},
        {"a FIFO at the record's name",
         [](const QString&, const QString& record) {
             return ::mkfifo(QFile::encodeName(record).constData(), 0600) == 0 ? -1 : -2;
         },
         "is not a plain file"},
        {"a record held and never let go",
         [](const QString&, const QString& record) {
             const int fd = ::open(QFile::encodeName(record).constData(), O_RDWR | O_CREAT, 0600);
             return fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? fd : -2;
         },
         "has been held for 10 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString database = dir.filePath("office.fdb");
        touch(database);
        const QString record = db::databaseClaimFile(database);
        const int held = c.plant(database, record);
        ASSERT_NE(held, -2);
        if (held == -3)
            continue;
        db::DatabaseFileClaim claim(database, dir.filePath("engine"), dir.filePath("engine/lock"));
        EXPECT_FALSE(claim.granted());
        EXPECT_TRUE(claim.refusal().contains(c.refusal)) << claim.refusal().toStdString();
        EXPECT_TRUE(claim.refusal().contains(database)) << claim.refusal().toStdString();
        if (held >= 0)
            ::close(held);
    }
    // A record of an earlier version, open to all, becomes this user's alone.
    QTemporaryDir dir;
    const QString database = dir.filePath("office.fdb");
    touch(database);
    touch(db::databaseClaimFile(database));
    ::chmod(QFile::encodeName(db::databaseClaimFile(database)).constData(), 0644);
    db::DatabaseFileClaim claim(database, dir.filePath("engine"), dir.filePath("engine/lock"));
    ASSERT_TRUE(claim.granted()) << claim.refusal().toStdString();
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(db::databaseClaimFile(database)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Another local user's program: a folder it cannot write, or a FIFO planted
// at the record's name, is refused at once, saying what to change.
TEST(DatabaseFileClaim, AnotherUsersProgramIsRefusedAtOnce)
{
    if (::getuid() != 0 || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        GTEST_SKIP() << "acting as another local user needs root and setpriv";
    const struct {
        const char* name;
        bool fifo;
        const char* refusal;
    } cases[] = {
        {"a folder it cannot write", false, "Make the folder"},
        {"a FIFO at the record's name", true, "cannot be written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir, own;
        ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
        ::chmod(QFile::encodeName(own.path()).constData(), 0777);
        const QString database = dir.filePath("office.fdb");
        touch(database);
        if (c.fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(db::databaseClaimFile(database)).constData(), 0644), 0);
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QString::fromLatin1(kChildMode), QStringLiteral("claim"));
        e.insert(QString::fromLatin1(kChildDatabase), database);
        e.insert(QStringLiteral("HOME"), own.path());
        e.insert(QStringLiteral("FIREBIRD_LOCK"), own.path());
        e.insert(QStringLiteral("QUILLMAR_TEST_PROGRAM_LOCK"), QStringLiteral("1"));
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=%1").arg(kOtherUser), QStringLiteral("--regid=%1").arg(kOtherUser),
                 QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=EngineLockFolderChild.Runs")});
        const bool ended = p.waitForFinished(30000);
        if (!ended)
            p.kill();
        ASSERT_TRUE(ended) << "the claim did not answer within 30 s";
        EXPECT_TRUE(p.readAllStandardOutput().contains("\nrefused"));
        const QString why = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(why.contains(c.refusal)) << why.toStdString();
    }
}

// The engine root that every program loads its configuration and plugins
// from is used only when no other user could have changed it.
TEST(EngineRoot, OnlyARootNoOtherUserCanChangeIsUsed)
{
    const struct {
        const char* name;
        std::function<void(const QString& data, const QString& root)> plant;
        bool starts;
        const char* said;
    } cases[] = {
        {"the office's own root", [](const QString&, const QString&) {}, true, ""},
        {"a root another user made",
         [](const QString&, const QString& root) {
             ASSERT_EQ(::chown(QFile::encodeName(root).constData(), kOtherUser, kOtherUser), 0);
         },
         false, "belongs to another user or can be changed by others"},
        {"a plugins.conf another user put in the office's root",
         [](const QString&, const QString& root) {
             const QString planted = root + "/plugins.conf";
             QFile::remove(planted);
             touch(planted);
             ASSERT_EQ(::chown(QFile::encodeName(planted).constData(), kOtherUser, kOtherUser), 0);
         },
         true, ""},
        {"the office's own root left open to its group",
         [](const QString&, const QString& root) { ::chmod(QFile::encodeName(root).constData(), 0775); }, true, ""},
        {"a data folder every user can change",
         [](const QString& data, const QString&) { ::chmod(QFile::encodeName(data).constData(), 0777); }, false,
         "can be changed by every user of this computer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (::getuid() != 0 && QString::fromLatin1(c.name).contains(QLatin1String("another user")))
            continue; // only root can give a file to another user
        QTemporaryDir data;
        const QString root = data.filePath("engine");
        QString error;
        ASSERT_TRUE(db::makeClassicEngineRoot(root, &error)) << error.toStdString();
        c.plant(data.path(), root);
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.remove(QStringLiteral("FIREBIRD"));
        e.insert(QString::fromLatin1(kChildMode), QStringLiteral("engine"));
        e.insert(QStringLiteral("QUILLMAR_DATA_DIR"), data.path());
        QProcess p;
        p.setProcessEnvironment(e);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EngineLockFolderChild.Runs")});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.readAllStandardOutput().contains("\nstarted"), c.starts);
        const QString said = QString::fromUtf8(p.readAllStandardError());
        EXPECT_TRUE(said.contains(QString::fromLatin1(c.said))) << said.toStdString();
        // Whatever stands in the root now is the office's own.
        if (c.starts) {
            EXPECT_EQ(db::engineRootProblem(root), QString());
            struct stat st{};
            EXPECT_TRUE(::lstat(QFile::encodeName(root + "/plugins.conf").constData(), &st) != 0 ||
                        st.st_uid == ::getuid());
        }
    }
}

// Where stat() names another device than /proc does (btrfs gives each
// subvolume its own), the clean-up still knows the engine files a tool of
// the same root uses: the tool's uncommitted update holds the row against a
// program that starts alone among ours.
TEST_F(ToolsBesideThePrograms, TheCleanUpKnowsAToolsFilesWhereStatNamesAnotherDevice)
{
    const QString isqlProgram = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isqlProgram.isEmpty())
        GTEST_SKIP() << "isql-fb is not installed (package firebird3.0-utils)";
    QProcess isql;
    isql.setProcessEnvironment(env);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(isqlProgram, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"),
                             env.value(QString::fromLatin1(kChildDatabase))});
    ASSERT_TRUE(isql.waitForStarted());
    isql.write("UPDATE CONTROL SET LASTRECEIPTNO = COALESCE(LASTRECEIPTNO, 0) + 1;\n"
               "SELECT 'updated' FROM RDB$DATABASE;\n");
    QByteArray said;
    ASSERT_EQ(says(isql, {"updated"}, &said), "updated") << said.toStdString();

    QProcessEnvironment subvolume = env;
    subvolume.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUILLMAR_SUBVOLUME_DEVICE_LIBRARY));
    QProcess& program = child("add", subvolume);
    EXPECT_EQ(says(program, {"conflict", "added", "failed"}), "conflict")
        << program.readAllStandardError().toStdString();

    isql.write("COMMIT;\nEXIT;\n");
    isql.closeWriteChannel();
    ASSERT_TRUE(isql.waitForFinished(60000)) << "isql did not end within 60 s";
}
