// A test program that hangs after its last test (a thread of the engine, a
// static object) is reported as hung at exit within its bound, with a
// failing status, rather than holding the run to its time-out.
#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace {
const char kHangAtExit[] = "QUILLMAR_TEST_HANG_AT_EXIT";
}

// Started by the test below: passes, then hangs as the program ends.
TEST(TestProgramExitChild, PassesThenHangsAtExit)
{
    if (!qEnvironmentVariableIsSet(kHangAtExit))
        GTEST_SKIP() << "a process started by TestProgramExit.AHangAtExitIsReported";
    std::atexit([] {
        for (;;)
            ::pause();
    });
}

TEST(TestProgramExit, AHangAtExitIsReported)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kHangAtExit), QStringLiteral("1"));
    env.insert(QStringLiteral("QUILLMAR_TEST_EXIT_SECONDS"), QStringLiteral("2"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=TestProgramExitChild.PassesThenHangsAtExit")});
    ASSERT_TRUE(child.waitForStarted());
    const bool ended = child.waitForFinished(60000);
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    ASSERT_TRUE(ended) << "the watchdog did not end the hung program";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 3);
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    const QString err = QString::fromUtf8(child.readAllStandardError());
    EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("did not end within 2 s after its last test (hung at exit)")))
        << err.toStdString();
}
