// Maintenance jobs on real embedded databases: backup, restore, repair,
// shutdown and bring-online through the services API, and their logs.
#include "maintenance/job_runner.h"

#include "support/scripted_prompter.h"
#include "support/temp_database.h"
#include "support/test_clock.h"
#include "support/test_servers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::maint;

namespace {

// Keeps the lines of the job log in memory. The fixture installs it as LogView so tests read
// exactly what jobs log.
class MemoryLog : public JobLogView {
public:
    void clear() override { m_lines.clear(); }
    void addLine(const QString& line) override { m_lines << line; }
    QStringList lines() const override { return m_lines; }

private:
    QStringList m_lines;
};

// Returns an empty list when the file cannot be opened. One trailing empty element, left by the
// final newline, is dropped. For example, "one\ntwo\n\n" splits into one, two, "", "" and comes
// back as one, two, "".
QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Lines of `lines` that start with one of `prefixes`, in order.
QStringList starting(const QStringList& lines, const QStringList& prefixes)
{
    QStringList out;
    for (const QString& l : lines)
        for (const QString& p : prefixes)
            if (l.startsWith(p)) {
                out << p;
                break;
            }
    return out;
}

struct JobFixture : ::testing::Test {
    void SetUp() override
    {
        // LogView, the schedule log folder, the prompter and the clock are global. TearDown resets
        // each one so the next test starts from none.
        LogView = &log;
        setScheduleLogFolder(logDir.path());
        Prompter::install(&prompter);
        Clock::install(&clock);
    }
    void TearDown() override
    {
        LogView = nullptr;
        setScheduleLogFolder({});
        Prompter::install(nullptr);
        Clock::install(nullptr);
    }
    QString scheduleLog() const { return QDir(logDir.path()).filePath(kScheduleLogName); }
    // "rror" matches "Error" and "error" but not the all-capital "ERROR".
    bool hasError() const
    {
        for (const QString& l : log.lines())
            if (l.contains(QStringLiteral("rror")))
                return true;
        return false;
    }
    MemoryLog log;
    QTemporaryDir logDir;
    ScriptedPrompter prompter;
    // A fixed clock makes the times written into the schedule log comparable with exact strings.
    FixedClock clock{QDateTime(QDate(2026, 3, 14), QTime(9, 30))};
};

db::ShutdownState stateOf(const QString& path)
{
    // An empty ServiceTarget addresses the local embedded engine.
    return db::ServiceManager(db::ServiceTarget{}).shutdownState(path);
}

} // namespace

TEST(JobOptions, TextPerJobType)
{
    struct Case {
        int type;
        std::vector<int> ticked;
        const char* text;
    } cases[] = {
        {TSchedule::Backup, {}, "[]"},
        {TSchedule::Backup, {1, 3}, "[Ignore checksums,Metadata only]"},
        {TSchedule::Backup, {8}, "[]"},
        {TSchedule::Restore, {5, 6, 8}, "[Replace,Create new database]"},
        {TSchedule::Repair, {8}, "[Full validate]"},
        {TSchedule::Repair, {2, 7}, "[Check database only,Validate database]"},
    };
    for (const Case& c : cases) {
        TSchedule job;
        job.JobType = c.type;
        for (int i : c.ticked)
            job.setJobOption(i, true);
        job.setJobOption(9, true);
        EXPECT_EQ(job.optionsText(), QString::fromLatin1(c.text)) << c.text;
        EXPECT_FALSE(job.jobOption(9));
    }
}

TEST(JobFields, DefaultsAndLimits)
{
    TSchedule job;
    EXPECT_EQ(job.JobType, TSchedule::Backup);
    EXPECT_EQ(job.jobName(), "New job");
    EXPECT_EQ(job.dbUserName(), "SYSDBA");
    EXPECT_EQ(job.jobProtocol(), ProtocolLocal);
    EXPECT_TRUE(job.ShutdownAroundJob && job.WriteLogFile && !job.LogServiceOutput);
    EXPECT_EQ(job.ScheduledAt.time(), QTime(22, 0));

    // A 50-character name is cut to 40, whereas a file name over 255 characters is refused and the
    // previous value kept.
    job.setJobName(QString(50, QLatin1Char('n')));
    EXPECT_EQ(job.jobName().size(), 40);
    // A cut path would name another file: a file name too long is refused.
    // A host name, a port and a server path fit.
    const QString fits =
        QStringLiteral("officeserver.example.org/3050:/srv/quillmar/dbSQLArchive/") + QString(198, QLatin1Char('f'));
    ASSERT_EQ(fits.size(), 255);
    EXPECT_TRUE(job.setFileName(1, fits));
    EXPECT_FALSE(job.setFileName(1, fits + QLatin1Char('x')));
    EXPECT_EQ(job.fileName(1), fits);
    // File index 3 is refused and reads as empty.
    EXPECT_FALSE(job.setFileName(3, QStringLiteral("x")));
    EXPECT_EQ(job.fileName(3), QString());
}

TEST(JobPaths, ServerAndPathOfEachForm)
{
    struct Case {
        const char* entry;
        const char* server;
        const char* path;
        const char* display;
    } cases[] = {
        {"\\\\srv\\C$\\Quillmar\\dbSQL\\QUILLMARFB.GDB", "srv", "C:\\Quillmar\\dbSQL\\QUILLMARFB.GDB", "QUILLMARFB.GDB"},
        {"\\\\srv\\d$", "srv", "d:", "d:"},
        {"dbhost:/srv/quillmar/office.fdb", "dbhost", "/srv/quillmar/office.fdb", "office.fdb"},
        {"127.0.0.1/3051:/tmp/o.fdb", "127.0.0.1/3051", "/tmp/o.fdb", "o.fdb"},
        {"L:\\QuillMARSQL\\dbSQL\\QuillMARFB.GDB", "here", "L:\\QuillMARSQL\\dbSQL\\QuillMARFB.GDB", "QuillMARFB.GDB"},
        {"/var/lib/quillmar/office.fdb", "here", "/var/lib/quillmar/office.fdb", "office.fdb"},
    };
    for (const Case& c : cases) {
        const JobPath p = parseJobPath(QString::fromLatin1(c.entry), QStringLiteral("here"));
        EXPECT_EQ(p.server, QString::fromLatin1(c.server)) << c.entry;
        EXPECT_EQ(p.path, QString::fromLatin1(c.path)) << c.entry;
        EXPECT_EQ(p.displayName, QString::fromLatin1(c.display)) << c.entry;
    }
}

TEST(JobHelpers, TrailingBackslashAndAppend)
{
    // An empty path stays empty, and a path already ending in a backslash gets no second one.
    EXPECT_EQ(AddTrailingBackslash(QString()), QString());
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("C:\\Q")), QStringLiteral("C:\\Q\\"));
    EXPECT_EQ(AddTrailingBackslash(QStringLiteral("C:\\Q\\")), QStringLiteral("C:\\Q\\"));
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("a.log"));
    AppendOrSaveStrings(f, {QStringLiteral("one")});
    AppendOrSaveStrings(f, {QStringLiteral("two"), QString()});
    // The second call appends to the file the first created. Its empty string becomes the trailing
    // empty line.
    EXPECT_EQ(readLines(f), (QStringList{"one", "two", ""}));
}

TEST_F(JobFixture, BackupRestoreAndValidateWithScheduleLog)
{
    test::TempDatabase t;
    t.conn()->detach();
    const QString backup = t.dir() + QStringLiteral("/office.fbk");
    const QString restored = t.dir() + QStringLiteral("/restored.fdb");

    TSchedule b;
    b.setJobName(QStringLiteral("Nightly"));
    b.setFileName(1, t.path());
    b.setFileName(2, backup);
    // Default job type is Backup, so only the two file names are needed.
    ASSERT_TRUE(b.RunJob()) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(QFileInfo(backup).size() > 0);
    EXPECT_EQ(stateOf(t.path()), db::ShutdownState::Online);
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Backup of database: office.fdb")));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("**** BACKUP COMPLETE ****")));
    EXPECT_FALSE(hasError()) << log.lines().join('\n').toStdString();

    TSchedule r;
    r.JobType = TSchedule::Restore;
    r.setJobName(QStringLiteral("Restore"));
    r.setFileName(1, backup);
    r.setFileName(2, restored);
    ASSERT_TRUE(r.RunJob()) << log.lines().join('\n').toStdString();
    // No database to stop yet: the restore runs without a shutdown.
    EXPECT_EQ(log.lines().first(), "Error stopping database");
    EXPECT_FALSE(log.lines().join('\n').contains(QStringLiteral("ERROR")));

    TSchedule v;
    v.JobType = TSchedule::Repair;
    v.setJobName(QStringLiteral("Check"));
    v.setFileName(1, restored);
    // Writes no schedule log entry, so the expected file holds only the backup and the restore.
    v.WriteLogFile = false;
    ASSERT_TRUE(v.RunJob()) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Job options: []")));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("**** FIX COMPLETE ****")));

    const QStringList lines = readLines(scheduleLog());
    // A "Created" header appears only when the file is first made. Each job then starts with a " "
    // separator line and ends with its "End of job" line twice.
    const QStringList expected = {
        // the backup, which created the file
        "Created - 14/03/2026 09:30", " ", "Started: Nightly", "Stopping database: office.fdb",
        "Backup of database: office.fdb", "Job options: []", "Started: Saturday, 14 March 2026 09:30",
        "**** BACKUP COMPLETE ****", "Stopped: Saturday, 14 March 2026 09:30", "End of job: Nightly",
        "Starting database: office.fdb", "", "End of job: Nightly",
        // the restore, appended
        " ", "Started: Restore", "Stopping database: restored.fdb", "Restore of database: office.fbk",
        "Job options: []", "Started: Saturday, 14 March 2026 09:30", "**** RESTORE COMPLETE ****",
        "Stopped: Saturday, 14 March 2026 09:30", "End of job: Restore", "Starting database: restored.fdb", "",
        "End of job: Restore"};
    EXPECT_EQ(lines, expected);
}

TEST_F(JobFixture, RestoreShutsDownAndBringsOnlineItsTarget)
{
    test::TempDatabase t;
    t.conn()->detach();
    const QString backup = t.dir() + QStringLiteral("/office.fbk");
    {
        // Makes the backup directly through the service manager. readAll drains the service output
        // so the backup is finished before the restore starts.
        db::ServiceManager sm(db::ServiceTarget{});
        sm.startBackup(t.path(), backup, 0, false);
        sm.readAll();
    }
    TSchedule r;
    r.JobType = TSchedule::Restore;
    r.setFileName(1, backup);
    r.setFileName(2, t.path());
    // Replace lets the restore overwrite the existing database.
    r.setJobOption(5, true); // replace the database
    ASSERT_TRUE(r.RunJob()) << log.lines().join('\n').toStdString();
    EXPECT_FALSE(hasError()) << log.lines().join('\n').toStdString();
    EXPECT_TRUE(prompter.prompts.empty());
    EXPECT_EQ(starting(log.lines(), {"Stopping database", "Database shutdown complete", "Restore of database",
                                     "**** RESTORE COMPLETE", "Starting database", "Database startup complete"}),
              (QStringList{"Stopping database", "Database shutdown complete", "Restore of database",
                           "**** RESTORE COMPLETE", "Starting database", "Database startup complete"}));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Restore of database: office.fbk")));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Stopping database: office.fdb")));
    EXPECT_EQ(stateOf(t.path()), db::ShutdownState::Online);
    // Online again, the database takes a further attachment.
    EXPECT_NO_THROW(t.attachAnother()->detach());
}

TEST_F(JobFixture, FailuresAndNoScheduleLogWithoutWriteLogFile)
{
    test::TempDatabase t;
    t.conn()->detach();
    TSchedule failing;
    failing.JobType = TSchedule::Restore;
    failing.WriteLogFile = false;
    failing.setFileName(1, t.dir() + QStringLiteral("/missing.fbk"));
    failing.setFileName(2, t.dir() + QStringLiteral("/new.fdb"));
    EXPECT_FALSE(failing.RunJob());
    EXPECT_TRUE(hasError());
    EXPECT_TRUE(prompter.prompts.empty());
    // Only a failed backup also says so in a message box.
    TSchedule backup;
    backup.WriteLogFile = false;
    backup.setFileName(1, t.dir() + QStringLiteral("/missing.fdb"));
    backup.setFileName(2, t.dir() + QStringLiteral("/missing.fbk"));
    EXPECT_FALSE(backup.RunJob());
    ASSERT_EQ(prompter.prompts.size(), 1u);
    EXPECT_TRUE(prompter.lastText().startsWith(QStringLiteral("Error: ")));
    // mid(7) drops the 7 characters of "Error: ", so the log holds the same text under the
    // capitalised "ERROR: " prefix.
    EXPECT_TRUE(log.lines().contains(QStringLiteral("ERROR: ") + prompter.lastText().mid(7)));
    TSchedule ok;
    ok.JobType = TSchedule::Repair;
    ok.WriteLogFile = false;
    ok.setFileName(1, t.path());
    EXPECT_TRUE(ok.RunJob());
    // All three jobs turned WriteLogFile off, so no schedule log file was ever created.
    EXPECT_FALSE(QFileInfo::exists(scheduleLog()));
}

TEST_F(JobFixture, SingleUserShutdownKeepsEveryoneElseOut)
{
    test::TempDatabase t;
    t.conn()->detach();
    // StopDatabase leaves the database in single-user shutdown.
    ASSERT_TRUE(StopDatabase(QString(), t.path(), QStringLiteral("SYSDBA"), ProtocolLocal, QString()));
    EXPECT_EQ(stateOf(t.path()), db::ShutdownState::Single);
    {
        auto first = t.attachAnother();
        // A second attachment fails, and so does one by another user, while the first is held.
        EXPECT_THROW(t.attachAnother(), db::DbError);
        db::ConnectParams other = t.params();
        other.user = QStringLiteral("CLERK");
        EXPECT_THROW(db::Connection::attach(other), db::DbError);
    }
    ASSERT_TRUE(StartDatabase(QString(), t.path(), QStringLiteral("SYSDBA"), ProtocolLocal, QString()));
    auto a = t.attachAnother();
    auto b = t.attachAnother();
    db::ConnectParams other = t.params();
    other.user = QStringLiteral("CLERK");
    EXPECT_NO_THROW(db::Connection::attach(other)->detach());
    EXPECT_EQ(log.lines(), (QStringList{"Stopping database: office.fdb", "Database shutdown complete",
                                        "Starting database: office.fdb", "Database startup complete"}));
    // Already online counts as started, without a message.
    a->detach();
    b->detach();
    log.clear();
    // Starting a database that is already online returns true and logs completion, with no message
    // box.
    EXPECT_TRUE(StartDatabase(QString(), t.path(), QStringLiteral("SYSDBA"), ProtocolLocal, QString()));
    EXPECT_TRUE(log.lines().contains(QStringLiteral("Database startup complete")));
    EXPECT_TRUE(prompter.prompts.empty());
}

TEST_F(JobFixture, MissingDatabaseRunsWithoutShutdown)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("none.fdb"));
    // For a file that does not exist, both calls report success and only log that stopping and
    // starting failed.
    EXPECT_TRUE(StopDatabase(QString(), missing, QStringLiteral("SYSDBA"), ProtocolLocal, QString()));
    EXPECT_TRUE(StartDatabase(QString(), missing, QStringLiteral("SYSDBA"), ProtocolLocal, QString()));
    EXPECT_EQ(log.lines(), (QStringList{"Error stopping database", "Error starting database"}));
}

TEST_F(JobFixture, ProtocolsThatDoNotExistHereFail)
{
    test::TempDatabase t;
    t.conn()->detach();
    EXPECT_FALSE(StopDatabase(QString(), t.path(), QStringLiteral("SYSDBA"), ProtocolSPX, QString()));
    // An unavailable protocol is reported in a message box and leaves the database online.
    EXPECT_EQ(prompter.lastText(), "Error shutting down database: The SPX protocol is not available on this computer");
    EXPECT_EQ(stateOf(t.path()), db::ShutdownState::Online);
}

TEST(RepairPlan, EveryRequestIsOneTheServerTakes)
{
    // Ticked: 1 limbo, 2 check only, 3 ignore checksum, 4 kill shadows,
    // 5 mend, 6 sweep, 7 validate, 8 full.
    struct Case {
        std::vector<int> ticked;
        QStringList requests;
        bool explained;
    } cases[] = {
        {{}, {"[Validate database]"}, false},
        {{7, 8}, {"[Validate database,Full validate]"}, false},
        {{2}, {"[Check database only,Validate database]"}, true},
        {{2, 3}, {"[Check database only,Ignore checksum errors,Validate database]"}, true},
        {{7, 6}, {"[Validate database]", "[Sweep database]"}, true},
        {{7, 5}, {"[Validate database]", "[Mend database]"}, true},
        {{6, 5, 4}, {"[Kill shadow files,Mend database]", "[Sweep database]"}, true},
        {{1, 7}, {"[Limbo transactions]", "[Validate database]"}, true},
        {{1}, {"[Limbo transactions]"}, false},
        {{5, 3}, {"[Ignore checksum errors,Mend database]"}, false},
        {{3}, {"[Ignore checksum errors]"}, false},
    };
    test::TempDatabase t;
    t.conn()->detach();
    for (const Case& c : cases) {
        // Case numbers are 1-based, so number i sets ticked[i - 1].
        std::array<bool, 8> ticked{};
        for (int i : c.ticked)
            ticked[static_cast<size_t>(i - 1)] = true;
        const RepairPlan plan = planRepair(ticked);
        QStringList texts;
        // Each planned request is run against a real database, so the server must accept every
        // option combination the plan produces.
        for (const RepairRequest& r : plan.requests) {
            texts << r.optionsText;
            db::ServiceManager sm(db::ServiceTarget{});
            EXPECT_NO_THROW({
                sm.startRepair(t.path(), r.options);
                sm.readAll();
            }) << r.optionsText.toStdString();
        }
        EXPECT_EQ(texts, c.requests);
        // An explanation is present exactly when the plan split the options into several requests
        // or added one, as with check-only, which brings in Validate.
        EXPECT_EQ(!plan.explanation.isEmpty(), c.explained) << texts.join(' ').toStdString();
    }
}

TEST_F(JobFixture, ServerDatabaseOverTcp)
{
    QString why;
    const auto server = test::firebirdServer(&why);
    // Skipped, with the reason given, when no server is reachable.
    if (!server)
        GTEST_SKIP() << why.toStdString();
    const QString user = server->credentials.user;
    const QString password = server->credentials.password;
    test::TempDatabase t(server->server, user, password);
    t.conn()->detach();
    const JobPath p = parseJobPath(t.databaseName(), QStringLiteral("here"));
    const db::ServiceTarget target{server->server, user, password};

    ASSERT_TRUE(StopDatabase(p.server, p.path, user, ProtocolTCP, password)) << prompter.lastText().toStdString();
    EXPECT_EQ(db::ServiceManager(target).shutdownState(p.path), db::ShutdownState::Single);
    ASSERT_TRUE(StartDatabase(p.server, p.path, user, ProtocolTCP, password)) << prompter.lastText().toStdString();
    EXPECT_EQ(db::ServiceManager(target).shutdownState(p.path), db::ShutdownState::Online);
    EXPECT_EQ(log.lines(), (QStringList{"Stopping database: office.fdb", "Database shutdown complete",
                                        "Starting database: office.fdb", "Database startup complete"}));

    // A server path is looked for by attaching: a missing file is not shut down.
    log.clear();
    // Over TCP the file is looked for by attaching. A missing one is not shut down, and the call
    // still succeeds.
    EXPECT_TRUE(StopDatabase(p.server, t.dir() + QStringLiteral("/none.fdb"), user, ProtocolTCP, password));
    EXPECT_EQ(log.lines(), QStringList{"Error stopping database"});

    TSchedule v;
    v.JobType = TSchedule::Repair;
    v.WriteLogFile = false;
    v.setJobProtocol(ProtocolTCP);
    v.setDbPassword(password);
    ASSERT_TRUE(v.setFileName(1, t.databaseName()));
    EXPECT_TRUE(v.RunJob()) << log.lines().join('\n').toStdString();
    // The password given to the repair job never appears in its log.
    EXPECT_FALSE(log.lines().join('\n').contains(password));
    EXPECT_TRUE(prompter.prompts.empty());
}

TEST_F(JobFixture, ServiceOutputGoesToScheduleLogWhenAsked)
{
    test::TempDatabase t;
    t.conn()->detach();
    TSchedule b;
    // With no shutdown around the job, no "Stopping database" line is written.
    b.ShutdownAroundJob = false;
    b.LogServiceOutput = true;
    b.setFileName(1, t.path());
    b.setFileName(2, t.dir() + QStringLiteral("/office.fbk"));
    ASSERT_TRUE(b.RunJob());
    const QStringList lines = readLines(scheduleLog());
    // LogServiceOutput copies the backup service's own output lines into the schedule log.
    EXPECT_FALSE(lines.filter(QStringLiteral("gbak:")).isEmpty());
    EXPECT_TRUE(lines.filter(QStringLiteral("Stopping database")).isEmpty());
}
