// Shared main of every test program: an offscreen QApplication, a lock
// folder of the engine's own held for the run, then GoogleTest; a watchdog
// reports a program that does not end after its last test.
#include "platform/db/classic_engine.h"
#include "platform/ui/widget_prompter.h"

#include <QApplication>
#include <QDir>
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

// The engine's lock folder: $FIREBIRD_LOCK (scripts/test.sh gives each run
// a fresh one), else a private folder for this program; never the
// machine-wide /tmp/firebird, which one killed process can wedge.
void holdEngineLockFolder()
{
    static QTemporaryDir own(QDir::tempPath() + QStringLiteral("/quillmar-test-lock-XXXXXX"));
    QString error;
    if (!qm::db::holdEngineLockFolder(own.path(), &error))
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
