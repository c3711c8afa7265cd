// Shared main of every test program: an offscreen QApplication, a lock
// folder of the engine's own held for the run, then GoogleTest; a watchdog
// reports a program that does not end after its last test.
#include "platform/db/classic_engine.h"
#include "platform/ui/widget_prompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

// Seconds a test program may take to end once its tests have run
// ($QUILLMAR_TEST_EXIT_SECONDS overrides).
int exitBoundSeconds()
{
    bool ok = false;
    const int s = qEnvironmentVariableIntValue("QUILLMAR_TEST_EXIT_SECONDS", &ok);
    return ok && s > 0 ? s : 60;
}

// The engine's lock folder: a folder of this program's own, inside
// $FIREBIRD_LOCK when set (scripts/test.sh gives each run a fresh one), else
// in the temporary folder; never the machine-wide /tmp/firebird, which one
// killed process can wedge. Several tests kill processes of their own on
// purpose while they hold the engine's locks: with a lock table of its own,
// no program waits on what another one's killed child left. The processes
// a program starts inherit its folder (and so share its lock manager).
void holdEngineLockFolder()
{
    const char* inherited = "QUILLMAR_TEST_PROGRAM_LOCK";
    if (!qEnvironmentVariableIsSet(inherited)) {
        const QString run = qEnvironmentVariable("FIREBIRD_LOCK");
        const QString base = run.isEmpty() ? QDir::tempPath() : run;
        static QTemporaryDir own(base + QStringLiteral("/quillmar-test-lock-XXXXXX"));
        if (own.isValid()) {
            qputenv("FIREBIRD_LOCK", QFile::encodeName(own.path()));
            qputenv(inherited, "1");
        }
    }
    QString error;
    if (!qm::db::holdEngineLockFolder(QDir::tempPath() + QStringLiteral("/quillmar-test-lock"), &error))
        std::fprintf(stderr, "%s\n", qPrintable(error));
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    holdEngineLockFolder();
    QApplication app(argc, argv);
    qm::useScreenPrompter();
    const int rc = RUN_ALL_TESTS();
    // The tests are over; what is left is the program's end (the engine's
    // threads, static objects). One that hangs there is reported as such
    // rather than holding the run until its time-out.
    const int bound = exitBoundSeconds();
    std::thread([bound] {
        std::this_thread::sleep_for(std::chrono::seconds(bound));
        std::fprintf(stderr, "The test program did not end within %d s after its last test (hung at exit)\n", bound);
        std::fflush(stderr);
        _exit(3);
    }).detach();
    return rc;
}
