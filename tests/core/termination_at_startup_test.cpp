// Each program itself, started on a database that is not there: Quillmar's
// connection dialog or the maintenance program's error box waits, and
// SIGTERM ends the program in order (the dialog or box closed, then the main
// window) instead of being swallowed by the engine's own handler.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {


// Whether the process catches SIGTERM (its "SigCgt" mask in /proc).
bool catchesSigterm(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

} // namespace

TEST(TerminationAtStartUp, SigtermWhileTheStartUpWaitsOnTheUserEndsTheProgram)
{
    for (const char* name : {"quillmar", "maintenance"}) {
        SCOPED_TRACE(name);
        const QString program = QStringLiteral(QUILLMAR_BINARY_DIR "/") + QLatin1String(name);
        if (!QFileInfo::exists(program))
            GTEST_SKIP() << "the program is not built: " << name;
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/qm-sig-XXXXXX"));
        QDir(dir.path()).mkpath(QStringLiteral("ini"));
        {
            QFile ini(dir.filePath(QStringLiteral("ini/QUILLMAR.INI")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(QStringLiteral("[SQLServer]\r\nCurrent=QuillMAR\r\n[QuillMAR]\r\nServer=localhost\r\nServerPath=%1\r\n"
                                     "ServerProtocol=cpLocal\r\n[Word]\r\nTempDocPath=%2/work/\r\n")
                          .arg(dir.filePath(QStringLiteral("missing.fdb")), dir.path())
                          .toUtf8());
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QUILLMAR_INI_DIR"), dir.filePath(QStringLiteral("ini")));
        env.insert(QStringLiteral("QUILLMAR_DATA_DIR"), dir.filePath(QStringLiteral("data")));
        env.remove(QStringLiteral("FIREBIRD"));
        env.remove(QStringLiteral("FIREBIRD_LOCK"));
        QProcess running;
        running.setProcessEnvironment(env);
        running.start(program, {});
        ASSERT_TRUE(running.waitForStarted());
        // The handler stands from early on; the connection attempt and its
        // dialog or box come after it. Then a moment for them to show.
        for (int i = 0; i < 600 && running.state() == QProcess::Running && !catchesSigterm(running.processId()); ++i)
            QThread::msleep(100);
        ASSERT_EQ(running.state(), QProcess::Running) << running.readAllStandardError().toStdString();
        QThread::msleep(2000);
        ::kill(static_cast<pid_t>(running.processId()), SIGTERM);
        const bool ended = running.waitForFinished(60000);
        if (!ended) {
            running.kill();
            running.waitForFinished();
        }
        ASSERT_TRUE(ended) << "the program did not end within 60 s of SIGTERM";
        EXPECT_EQ(running.exitStatus(), QProcess::NormalExit) << running.readAllStandardError().toStdString();
        EXPECT_EQ(running.exitCode(), 0) << running.readAllStandardError().toStdString();
        // The engine root was made under the data folder, as for an office.
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("data/engine/firebird.conf"))));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("data/engine/lock/quillmar.lock"))));
    }
}
