#include "support/archive_crash.h"

#include "engine/file_archive.h"
#include "platform/db/two_phase_transaction.h"

#include <QCoreApplication>
#include <QProcess>

#include <ibase.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace qm::test {

namespace {
const char* const kChildOffice = "QUILLMAR_TEST_CHILD_OFFICE";
const char* const kChildArchive = "QUILLMAR_TEST_CHILD_ARCHIVE";
const char* const kChildCommand = "QUILLMAR_TEST_CHILD_COMMAND";
} // namespace

int runKilledArchiveCommand(const QString& office, const QString& archive, const QString& command,
                            const QString& step)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildOffice, office);
    env.insert(kChildArchive, archive);
    env.insert(kChildCommand, command);
    env.insert(db::kTwoPhaseCrashVariable, step);
    QProcess child;
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ArchiveChild.RunsTheCommand"});
    EXPECT_TRUE(child.waitForFinished(120000));
    return child.exitCode();
}

} // namespace qm::test

// The child's side: runs the command it is told and is ended by the
// two-phase commit's seam. Skipped in an ordinary run.
TEST(ArchiveChild, RunsTheCommand)
{
    using namespace qm;
    if (!qEnvironmentVariableIsSet(test::kChildCommand))
        GTEST_SKIP() << "run by the crash tests only";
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
        static const char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_nowait};
        isc_start_transaction(status, &tr, 2, office->handle(), static_cast<short>(sizeof tpb), tpb,
                              archive->handle(), static_cast<short>(sizeof tpb), tpb);
        ASSERT_FALSE(status[0] == 1 && status[1] != 0);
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
    if (command == QLatin1String("archive"))
        trust::archiveClosedFiles(office, archive, now);
    else
        trust::restoreAllArchivedFiles(office, archive, now);
    archive->detach();
    office->detach();
}
