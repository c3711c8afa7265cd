// The engine's lock folder: a program holds it while it runs, and the first
// program to start while no other runs removes what the engine left there,
// so a process killed while it held one of the engine's mutexes does not
// hang every later start.
#include "platform/db/classic_engine.h"
#include "platform/db/firebird.h"
#include "platform/db/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

using namespace qm;

namespace {

const char kChildMode[] = "QUILLMAR_TEST_ENGINE_CHILD";
const char kChildDatabase[] = "QUILLMAR_TEST_ENGINE_DATABASE";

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
    const QStringList leftOver = {"fb12_monitor_00fe", "fb_init", "fb_lock_00fe", "fb_user_mapping"};
    for (const QString& name : leftOver)
        touch(folder + "/" + name);
    touch(folder + "/notes.txt");

    {
        db::EngineLockFolder first(folder);
        ASSERT_TRUE(first.held()) << first.error().toStdString();
        QStringList removed = first.removed();
        removed.sort();
        EXPECT_EQ(removed, leftOver);
        EXPECT_EQ(filesIn(folder), QStringList({"notes.txt", "quillmar.lock"}));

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

// The processes of the killed-holder test: "burst" attaches and detaches
// until it is killed; "start" starts as a program does, attaches once and
// says so.
TEST(EngineLockFolderChild, Runs)
{
    const QString mode = qEnvironmentVariable(kChildMode);
    if (mode.isEmpty())
        GTEST_SKIP() << "a process started by EngineLockFolder.AStartAfterAHolderWasKilledAttaches";
    QString error;
    ASSERT_TRUE(db::startEmbeddedEngine(&error)) << error.toStdString();
    db::ConnectParams p;
    p.database = qEnvironmentVariable(kChildDatabase);
    if (mode == QLatin1String("start")) {
        if (!QFileInfo::exists(p.database)) {
            db::NewOfficeOptions o;
            o.path = p.database;
            o.adminPassword = QStringLiteral("not-used");
            o.version = QStringLiteral(QUILLMAR_VERSION);
            db::createOfficeDatabase(o)->detach();
        }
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

// A process killed (-9) in the middle of a burst of attaches, perhaps while
// it holds one of the engine's mutexes, leaves the engine's shared memory
// behind; the next start still attaches (within the test's bound, not a
// measure of speed).
TEST(EngineLockFolder, AStartAfterAHolderWasKilledAttaches)
{
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/qm-kill-XXXXXX"));
    const QString root = dir.filePath(QStringLiteral("engine"));
    QString error;
    ASSERT_TRUE(db::makeClassicEngineRoot(root, &error)) << error.toStdString();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("FIREBIRD"), root);
    env.insert(QStringLiteral("FIREBIRD_LOCK"), root + QStringLiteral("/lock"));
    env.insert(QString::fromLatin1(kChildDatabase), dir.filePath(QStringLiteral("office.fdb")));
    const auto child = [&](const char* mode) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment e = env;
        e.insert(QString::fromLatin1(kChildMode), QString::fromLatin1(mode));
        p->setProcessEnvironment(e);
        p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=EngineLockFolderChild.Runs")});
        EXPECT_TRUE(p->waitForStarted());
        return p;
    };
    const auto startAttaches = [&](const std::string& when) {
        auto start = child("start");
        const bool ended = start->waitForFinished(60000);
        if (!ended) {
            start->kill();
            start->waitForFinished();
        }
        ASSERT_TRUE(ended) << "the start " << when << " did not attach within 60 s";
        EXPECT_TRUE(start->readAllStandardOutput().contains("attached"))
            << when << ": " << start->readAllStandardError().toStdString();
    };
    startAttaches("on a new folder"); // makes the database

    for (int round = 0; round < 6; ++round) {
        auto burst = child("burst");
        QByteArray out;
        while (!out.contains("attaching") && burst->waitForReadyRead(60000))
            out += burst->readAllStandardOutput();
        ASSERT_TRUE(out.contains("attaching")) << burst->readAllStandardError().toStdString();
        QThread::msleep(20 + 37 * round);
        ::kill(static_cast<pid_t>(burst->processId()), SIGKILL);
        ASSERT_TRUE(burst->waitForFinished(30000));
        // What the killed process left: its engine's files.
        QStringList left = filesIn(root + QStringLiteral("/lock"));
        left.removeIf([](const QString& n) { return !db::isEngineLockFile(n); });
        EXPECT_FALSE(left.isEmpty());
        startAttaches("after round " + std::to_string(round));
    }
}
