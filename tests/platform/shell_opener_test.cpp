// The desktop's opener with a stand-in for the desktop's opening command on
// the PATH: a file the command could not open (its non-zero exit, as when
// the program for text files wants a terminal that is not installed) is
// noticed from the event loop; one it opened is not.
#include "platform/ui/shell_opener.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;

namespace {

// Puts `folder` first on the PATH while it lives.
class PathFirst {
public:
    explicit PathFirst(const QString& folder) : m_old(qgetenv("PATH"))
    {
        qputenv("PATH", folder.toLocal8Bit() + ':' + m_old);
    }
    ~PathFirst() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

} // namespace

TEST(DesktopOpener, NoticesAFileTheDesktopCouldNotOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dir.filePath("TFPost.txt");
    QFile(report).open(QIODevice::WriteOnly);
    const PathFirst path(dir.path());
    ShellOpener::install(nullptr);
    struct Case {
        int exitCode;
        bool failed;
    };
    for (const Case c : {Case{4, true}, Case{0, false}}) {
        const QString opened = dir.filePath(QStringLiteral("opened-%1").arg(c.exitCode));
        QFile script(dir.filePath("xdg-open"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\nexit %2\n").arg(opened).arg(c.exitCode).toUtf8());
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        bool failed = false;
        ShellOpener::instance().openFile(report, [&] { failed = true; });
        // Until the command has run and, when it failed, its end has been
        // seen; one that ended well is given a moment to say nothing.
        QDeadlineTimer deadline(60000);
        while (!failed && !QFile::exists(opened) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QDeadlineTimer settle(c.failed ? 60000 : 500);
        while (!failed && !settle.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(failed, c.failed) << c.exitCode;
        QFile seen(opened);
        ASSERT_TRUE(seen.open(QIODevice::ReadOnly)) << c.exitCode;
        EXPECT_EQ(seen.readAll().trimmed(), report.toUtf8()) << c.exitCode;
    }
}
