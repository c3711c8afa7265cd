/*
 * Runs the test binary itself as a child, filtered to ArchiveChild.RunsTheCommand, and passes the
 * command, both database paths and the crash controls through environment variables. The child
 * reads these back, installs a two-phase step hook and runs one archive command. The one-shot
 * helpers wait for the child and return its exit code, plus the write count it printed when the
 * write kill was armed. SideBySideArchiveCommand keeps its child running and steps it through
 * marker files in a temporary folder: the child creates "<pause>.waits" and polls for
 * "<pause>.go", which goOn creates.
 */
#include "support/archive_crash.h"
#include "platform/seams/stop_at_step.h"

#include "engine/file_archive.h"
#include "platform/db/classic_engine.h"
#include "platform/db/two_phase_transaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <map>
#include <string>
#include <dlfcn.h>
#include <ibase.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qm::test {

namespace {
const char* const kChildOffice = "QUILLMAR_TEST_CHILD_OFFICE";
const char* const kChildArchive = "QUILLMAR_TEST_CHILD_ARCHIVE";
const char* const kChildCommand = "QUILLMAR_TEST_CHILD_COMMAND";
const char* const kChildArmStep = "QUILLMAR_TEST_CHILD_ARM_STEP";
const char* const kChildKillAtWrite = "QUILLMAR_TEST_CHILD_KILL_AT_WRITE";
const char* const kWritesLine = "writes after the step: ";
const char* const kChildPauses = "QUILLMAR_TEST_CHILD_PAUSES";       // the steps, comma-separated
const char* const kChildSignals = "QUILLMAR_TEST_CHILD_SIGNALS";     // the folder of ".waits" and ".go" files
const char* const kChildSideBySide = "QUILLMAR_TEST_CHILD_SIDE_BY_SIDE"; // runs the engine as the programs do

// status holds the child's exit code, or -1 when it did not exit normally (a crash, a signal, or a
// kill after the time-out).
struct Child {
    int status = -1;
    QString output;
};

// The extra keys are laid over this process's whole environment, so the child inherits everything
// else and the extra values win.
Child runChild(const QProcessEnvironment& extra)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& k : extra.keys())
        env.insert(k, extra.value(k));
    // The engine's shared memory of the child's own: one killed while it
    // held a lock there cannot stop this process's next attach.
    QTemporaryDir lock(QDir::tempPath() + QStringLiteral("/quillmar-child-lock-XXXXXX"));
    // The temporary folder lives until runChild returns, which is after the child has ended, and
    // is removed then.
    env.insert("FIREBIRD_LOCK", lock.path());
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ArchiveChild.RunsTheCommand"});
    // A failed EXPECT does not stop execution: the child is then killed and reaped, so its status
    // reads -1 and the output it gave so far is still returned.
    EXPECT_TRUE(child.waitForFinished(120000)) << "the child did not end within two minutes";
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(10000);
    }
    return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1,
            QString::fromLocal8Bit(child.readAllStandardOutput())};
}

// Holds only the three command keys; callers lay them over the system environment.
QProcessEnvironment commandEnvironment(const QString& office, const QString& archive, const QString& command)
{
    QProcessEnvironment env;
    env.insert(kChildOffice, office);
    env.insert(kChildArchive, archive);
    env.insert(kChildCommand, command);
    return env;
}

} // namespace

int runKilledArchiveCommand(const QString& office, const QString& archive, const QString& command,
                            const QString& step)
{
    QProcessEnvironment env = commandEnvironment(office, archive, command);
    // The seam is armed only in the child's environment, so only the child stops at `step`.
    armStopAtStep(env, db::kTwoPhaseCrashVariable, step);
    return runChild(env).status;
}

WriteKill runArchiveCommandKilledAtWrite(const QString& office, const QString& archive, const QString& command,
                                         const QString& step, long write)
{
    QProcessEnvironment env = commandEnvironment(office, archive, command);
    // The child arms the preloaded library itself the first time its hook sees `step`; LD_PRELOAD
    // puts the library's symbols where the child's dlsym(RTLD_DEFAULT) finds them.
    env.insert(kChildArmStep, step);
    env.insert(kChildKillAtWrite, QString::number(write));
    env.insert("LD_PRELOAD", QStringLiteral(QUILLMAR_WRITE_KILL_LIBRARY));
    // A sanitized build wants its own run-time first; the preloaded library
    // only stands in front of the engine's writes.
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS");
    // Appends to existing options with ':' rather than replacing them, e.g. "detect_leaks=0"
    // becomes "detect_leaks=0:verify_asan_link_order=0".
    env.insert("ASAN_OPTIONS", (asan.isEmpty() ? QString() : asan + ':') + "verify_asan_link_order=0");
    const Child c = runChild(env);
    WriteKill k;
    k.status = c.status;
    // Takes the number after the marker up to the end of that line, e.g. "writes after the step:
    // 42\n[  PASSED  ]" gives 42. With no marker (the child was killed first), writes stays 0.
    const qsizetype at = c.output.indexOf(kWritesLine);
    if (at >= 0)
        k.writes = c.output.mid(at + qsizetype(strlen(kWritesLine))).section('\n', 0, 0).trimmed().toLong();
    return k;
}

SideBySideArchiveCommand::SideBySideArchiveCommand(const QString& root, const QString& office,
                                                   const QString& archive, const QString& command,
                                                   const QStringList& pauses, const QString& crashStep)
{
    // Unlike runChild there is no private lock folder: FIREBIRD and FIREBIRD_LOCK point into the
    // shared engine root, so this child meets the other processes on one engine.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QProcessEnvironment own = commandEnvironment(office, archive, command);
    for (const QString& k : own.keys())
        env.insert(k, own.value(k));
    env.insert("FIREBIRD", root);
    env.insert("FIREBIRD_LOCK", root + "/lock");
    env.insert(kChildSideBySide, "1");
    env.insert(kChildPauses, pauses.join(','));
    // m_signals is declared before m_child, so it already exists here and is destroyed after the
    // child has been killed.
    env.insert(kChildSignals, m_signals.path());
    if (!crashStep.isEmpty())
        armStopAtStep(env, db::kTwoPhaseCrashVariable, crashStep);
    m_child.setProcessEnvironment(env);
    // The child's output goes straight to this process's console; none of it is read back.
    m_child.setProcessChannelMode(QProcess::ForwardedChannels);
    m_child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ArchiveChild.RunsTheCommand"});
    EXPECT_TRUE(m_child.waitForStarted(30000));
}

SideBySideArchiveCommand::~SideBySideArchiveCommand()
{
    if (m_child.state() != QProcess::NotRunning) {
        m_child.kill();
        m_child.waitForFinished(10000);
    }
}

// Polls for the .waits marker, using waitForFinished(20) as the 20 ms sleep so that an ended child
// is noticed at once. Gives up after two minutes.
bool SideBySideArchiveCommand::waitsAt(const QString& pause)
{
    const QString mark = m_signals.filePath(pause + ".waits");
    QElapsedTimer bound;
    bound.start();
    while (!QFile::exists(mark)) {
        if (m_child.state() == QProcess::NotRunning || bound.elapsed() > 120000)
            return false;
        m_child.waitForFinished(20);
    }
    return true;
}

void SideBySideArchiveCommand::goOn(const QString& pause)
{
    // Opening write-only creates the empty file, and it closes when `go` leaves scope; the child
    // only checks that the file exists.
    QFile go(m_signals.filePath(pause + ".go"));
    EXPECT_TRUE(go.open(QIODevice::WriteOnly));
}

int SideBySideArchiveCommand::finish()
{
    EXPECT_TRUE(m_child.waitForFinished(120000)) << "the child did not end within two minutes";
    // -1 when the child still runs after the two minutes or did not exit normally.
    return m_child.state() == QProcess::NotRunning && m_child.exitStatus() == QProcess::NormalExit
               ? m_child.exitCode()
               : -1;
}

} // namespace qm::test

// The child's side: runs the command it is told and is ended by the
// two-phase commit's seam or the preloaded write kill. Skipped in an
// ordinary run.
TEST(ArchiveChild, RunsTheCommand)
{
    using namespace qm;
    if (!qEnvironmentVariableIsSet(test::kChildCommand))
        GTEST_SKIP() << "run by the crash tests only";
    using Arm = void (*)(long);
    using Count = long (*)();
    // These symbols resolve only when the write kill library is preloaded; otherwise they are
    // null, which is asserted only when a step is armed.
    const Arm arm = reinterpret_cast<Arm>(dlsym(RTLD_DEFAULT, "quillmar_write_kill_arm"));
    const Count count = reinterpret_cast<Count>(dlsym(RTLD_DEFAULT, "quillmar_write_kill_count"));
    const QByteArray armStep = qgetenv(test::kChildArmStep);
    bool armed = false;
    long at = 0;
    if (!armStep.isEmpty()) {
        ASSERT_TRUE(arm && count) << "the write kill library is not preloaded";
        at = qEnvironmentVariable(test::kChildKillAtWrite).toLong();
    }
    // Beside other processes: the shared engine, and the steps it waits at.
    const QStringList pauses = qEnvironmentVariable(test::kChildPauses).split(',', Qt::SkipEmptyParts);
    const QDir signalFolder(qEnvironmentVariable(test::kChildSignals));
    // Counts the passings of each step name, so a "step#n" pause can match the n-th one.
    std::map<std::string, int> passes;
    if (qEnvironmentVariableIsSet(test::kChildSideBySide)) {
        QString error;
        // Only the side-by-side child starts the engine explicitly; `error` carries the reason on
        // failure.
        ASSERT_TRUE(db::startEmbeddedEngine(&error)) << error.toStdString();
    }
    db::setTwoPhaseStepHook([&](const char* step) {
        // Arms just once, at the first passing of the step, so the write count starts from there
        // and later passings do not reset it.
        if (!armStep.isEmpty() && !armed && armStep == step) {
            armed = true;
            arm(at);
        }
        const int n = ++passes[step];
        const QString numbered = QStringLiteral("%1#%2").arg(QString::fromLatin1(step)).arg(n);
        // "S#n" matches the n-th passing of step S; a bare "S" matches only the first. E.g. with
        // pauses {"S#2"}, the first passing goes on and the second waits.
        const QString pause = pauses.contains(numbered) ? numbered
                              : n == 1 && pauses.contains(QString::fromLatin1(step)) ? QString::fromLatin1(step)
                                                                                     : QString();
        if (pause.isEmpty())
            return;
        // Announces the wait, then polls for the .go marker every 10 ms.
        QFile(signalFolder.filePath(pause + ".waits")).open(QIODevice::WriteOnly);
        for (int i = 0; !QFile::exists(signalFolder.filePath(pause + ".go")); ++i) {
            if (i > 12000)
                ::_exit(77); // nobody let it go on within two minutes
            QThread::msleep(10);
        }
    });
    db::ConnectParams o;
    o.database = qEnvironmentVariable(test::kChildOffice);
    db::ConnectParams a;
    a.database = qEnvironmentVariable(test::kChildArchive);
    a.dialect = 3;
    const db::ConnectionPtr office = db::Connection::attach(o);
    const db::ConnectionPtr archive = db::Connection::attach(a);
    const QDateTime now = QDateTime::currentDateTime();
    const QString command = qEnvironmentVariable(test::kChildCommand);
    if (command == QLatin1String("legacy")) {
        // A move as once made: one handle over both databases, prepared by
        // the client library with its own note, and the program killed.
        ISC_STATUS_ARRAY status;
        isc_tr_handle tr = 0;
        // Each database gets the same parameter block: a write transaction in concurrency mode,
        // without waiting on locks.
        static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_nowait};
        // The count of 2 is followed by a handle, a block length and a block for each database.
        isc_start_transaction(status, &tr, 2, office->handle(), static_cast<short>(sizeof tpb), tpb,
                              archive->handle(), static_cast<short>(sizeof tpb), tpb);
        // A status vector with status[0] == 1 and a non-zero status[1] is the client library's
        // error pattern.
        ASSERT_FALSE(status[0] == 1 && status[1] != 0);
        // The last argument before the null pointer is the SQL dialect: 1 on the office, 3 on the
        // archive, matching the archive's attachment.
        isc_dsql_execute_immediate(status, office->handle(), &tr, 0,
                                   "UPDATE TFILE SET STATUS = 'Archived' WHERE STATUS = 'Closed'", 1, nullptr);
        ASSERT_FALSE(status[0] == 1 && status[1] != 0);
        isc_dsql_execute_immediate(status, archive->handle(), &tr, 0,
                                   "INSERT INTO TFILE (FILENUMBER, STATUS) VALUES ('legacy', 'Archived')", 3,
                                   nullptr);
        ASSERT_FALSE(status[0] == 1 && status[1] != 0);
        isc_prepare_transaction(status, &tr);
        ASSERT_FALSE(status[0] == 1 && status[1] != 0);
        ::_exit(75);
    }
    if (command == QLatin1String("recover")) {
        // The start's own check; it attaches the archive itself.
        archive->detach();
        // Recovery is given a factory that attaches the archive again with the same parameters.
        trust::recoverArchiveMovesAtStart(office, [&] { return db::Connection::attach(a); });
    } else {
        // Any command other than "archive", "recover" or "legacy" runs the restore.
        if (command == QLatin1String("archive"))
            trust::archiveClosedFiles(office, archive, now);
        else
            trust::restoreAllArchivedFiles(office, archive, now);
        archive->detach();
    }
    office->detach();
    // Printed only when the armed write kill let the command reach its end; the parent parses this
    // line.
    if (armed)
        std::printf("%s%ld\n", test::kWritesLine, count());
    // Flushed here so the line is already in the pipe however the process then ends.
    std::fflush(stdout);
}
