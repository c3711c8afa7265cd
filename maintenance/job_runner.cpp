/*
 * Runs scheduled backup, restore and repair jobs through the database's service manager and keeps
 * their logs. TSchedule::RunJob parses the two file entries, brings a shut-down database online
 * before a repair, and can write a shutdown note and stop the database around the job. It then
 * runs runService and starts the database again. runService streams the service output to the
 * global LogView and, with WriteLogFile, gathers a summary that is appended to the schedule log.
 * The free helpers turn profile protocols and path entries into service locations, split repair
 * options into requests the server accepts, and copy files for their owner only.
 */
#include "maintenance/job_runner.h"

#include "platform/db/connection_string.h"
#include "platform/db/restore_leftovers.h"
#include "platform/ini/path_mapping.h"
#include "platform/seams/prompter.h"
#include "platform/seams/seams.h"
#include "platform/seams/stop_at_step.h"
#include "platform/security/folder_file.h"
#include "platform/text/dates.h"

#include <ibase.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

namespace qm::maint {

// Process-wide view that LogLine writes to. While it is null, log lines are dropped. RunJob clears
// it at the start of each job.
JobLogView* LogView = nullptr;

namespace {

// Empty means the default: the application's local data folder.
QString g_scheduleLogFolder;

// Events are processed only when an application object exists, so the same job code also runs
// without one.
void letEventsRun()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// Cuts at the last separator of either kind; for example, "srv:C:\data\q.gdb" gives "q.gdb". When
// there is no separator, lastIndexOf gives -1 and the whole path is returned.
QString fileNamePart(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return path.mid(cut + 1);
}

QString now(const QString& dateCodes)
{
    const QDateTime t = Clock::instance().now();
    return text::FormatDateTime(dateCodes, t) + QLatin1Char(' ') + text::FormatDateTime(QStringLiteral("t"), t);
}

// The four tables run in parallel: entry i-1 of a names table and of its bits table both belong to
// option i of TSchedule. Backup and restore have seven entries each, repair has eight.
const char* const kBackupNames[] = {"Ignore checksums",         "Ignore limbo transactions", "Metadata only",
                                    "Old metadata description", "No garbage collection",     "Non-transportable",
                                    "Convert external tables"};
const unsigned kBackupBits[] = {db::backup_option::IgnoreChecksums, db::backup_option::IgnoreLimbo,
                                db::backup_option::MetadataOnly,    db::backup_option::OldDescriptions,
                                db::backup_option::NoGarbageCollect, db::backup_option::NonTransportable,
                                db::backup_option::Convert};
const char* const kRestoreNames[] = {"Deactivate indexes",     "No shadow files",     "No validity check",
                                     "One relation at a time", "Replace",             "Create new database",
                                     "Use all space"};
const unsigned kRestoreBits[] = {db::restore_option::DeactivateIndexes, db::restore_option::NoShadow,
                                 db::restore_option::NoValidity,        db::restore_option::OneAtATime,
                                 db::restore_option::Replace,           db::restore_option::Create,
                                 db::restore_option::UseAllSpace};
const char* const kRepairNames[] = {"Limbo transactions", "Check database only", "Ignore checksum errors",
                                    "Kill shadow files",  "Mend database",       "Sweep database",
                                    "Validate database",  "Full validate"};
const unsigned kRepairBits[] = {db::repair_option::ListLimbo,   db::repair_option::CheckDb,
                                db::repair_option::IgnoreChecksum, db::repair_option::KillShadows,
                                db::repair_option::MendDb,      db::repair_option::SweepDb,
                                db::repair_option::ValidateDb,  db::repair_option::Full};

// For example, {"Sweep database", "Validate database"} gives "[Sweep database,Validate database]",
// and an empty list gives "[]".
QString bracketed(const QStringList& names) { return QLatin1Char('[') + names.join(QLatin1Char(',')) + QLatin1Char(']'); }

// The embedded engine runs a service in this process, and its backup and
// restore ask for the next volume of a cut-off backup on the terminal and
// read the answer from standard input: with standard input open (a program
// started from a terminal) the job would wait for ever. While a job runs,
// standard input reads as ended, so the question fails at once.
class NoConsoleInput {
public:
    NoConsoleInput()
    {
        // Keeps a close-on-exec copy of standard input at descriptor 3 or above, so the destructor
        // can put it back. The copy is -1 when standard input was closed, and nothing is restored
        // then.
        m_saved = ::fcntl(0, F_DUPFD_CLOEXEC, 3);
        const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // When /dev/null cannot be opened, standard input is left as it was.
        if (null < 0)
            return;
        // If descriptor 0 was closed, open returned 0 itself and the null device is already in
        // place.
        if (null != 0) {
            ::dup2(null, 0);
            ::close(null);
        }
    }
    ~NoConsoleInput()
    {
        if (m_saved >= 0) {
            ::dup2(m_saved, 0);
            ::close(m_saved);
        }
        // clearerr drops any end-of-file flag the job's reads left on stdin, so later reads work
        // again.
        std::clearerr(stdin);
    }
    // Copying is deleted because two copies would restore and close the same saved descriptor
    // twice.
    NoConsoleInput(const NoConsoleInput&) = delete;
    NoConsoleInput& operator=(const NoConsoleInput&) = delete;

private:
    int m_saved = -1;
};

} // namespace

// A local file is looked for; a server's file can only be tried by attaching
// (a shut-down database that refuses us exists all the same).
bool databaseExists(const ServiceLocation& loc)
{
    // For a server, any attach error other than isc_io_error counts as "exists", since a refusal
    // or a shutdown still shows the file is there. Exceptions other than db::DbError propagate.
    if (loc.target.server.isEmpty())
        return QFileInfo(loc.database).isFile();
    db::ConnectParams p;
    p.database = loc.target.server + QLatin1Char(':') + loc.database;
    p.user = loc.target.user;
    p.password = loc.target.password;
    try {
        db::Connection::attach(p)->detach();
        return true;
    } catch (const db::DbError& e) {
        return !e.hasCode(isc_io_error);
    }
}

void LogLine(const QString& text)
{
    // Exceptions from the view are swallowed, so logging never ends a job.
    if (!LogView)
        return;
    try {
        LogView->addLine(text.isEmpty() ? QStringLiteral(" ") : text);
    } catch (...) {
    }
}

// Adds only the Windows separator; for example, "C:\data" gives "C:\data\". An empty path stays
// empty.
QString AddTrailingBackslash(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('\\')))
        return path;
    return path + QLatin1Char('\\');
}

QString GetLocalComputerName() { return QSysInfo::machineHostName().left(256); }

// Each line becomes UTF-8 followed by a newline, and all lines are appended in one call. A failure
// is thrown as std::runtime_error.
void AppendOrSaveStrings(const QString& fileName, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + '\n';
    // The log lies in a folder others may write to: a link standing at its
    // name is refused, never written through.
    if (const auto error = security::appendToFile(fileName, bytes))
        throw std::runtime_error(error->toStdString());
}

QString scheduleLogFolder()
{
    if (!g_scheduleLogFolder.isEmpty())
        return g_scheduleLogFolder;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

void setScheduleLogFolder(const QString& folder) { g_scheduleLogFolder = folder; }

// Never throws. The folder is created if needed, and any failure to write becomes an "ERROR:" line
// in the view.
void appendToScheduleLog(const QStringList& lines)
{
    try {
        const QString logFile = QDir(scheduleLogFolder()).filePath(kScheduleLogName);
        QDir().mkpath(QFileInfo(logFile).absolutePath());
        AppendOrSaveStrings(logFile, lines);
    } catch (const std::exception& e) {
        LogLine(QStringLiteral("ERROR: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

namespace {
// Sentinel that stream's failure handling compares by value.
const QString kBackupEndsEarly = QStringLiteral("The backup file ends before the backup does");
} // namespace

QString serviceFailureOf(const QString& line)
{
    // Leading spaces, an optional "gbak:" prefix and a case-sensitive "ERROR:" are matched. "gbak:
    // ERROR: I/O error" gives "I/O error"; a bare "ERROR:" gives the generic text. Lines that are
    // not failures give an empty string.
    static const QRegularExpression error(QStringLiteral("^\\s*(?:gbak\\s*:\\s*)?ERROR\\s*:\\s*"));
    if (const QRegularExpressionMatch m = error.match(line); m.hasMatch()) {
        const QString text = line.mid(m.capturedEnd()).trimmed();
        return text.isEmpty() ? QStringLiteral("The service reported an error") : text;
    }
    // A restore that reaches the end of a cut-off backup asks for its next volume.
    if (line.contains(QLatin1String("Press return to reopen that file")))
        return kBackupEndsEarly;
    return {};
}

// Named pipes and SPX can come out of protocolOfProfile, but serviceLocation refuses them.
bool protocolAvailable(unsigned char protocol) { return protocol == ProtocolTCP || protocol == ProtocolLocal; }

// Case-insensitive. "CPLOCAL" gives ProtocolLocal, and any unknown or empty name, "cpTCP_IP"
// included, falls back to TCP.
unsigned char protocolOfProfile(const QString& serverProtocol)
{
    if (serverProtocol.compare(QStringLiteral("cpLocal"), Qt::CaseInsensitive) == 0)
        return ProtocolLocal;
    if (serverProtocol.compare(QStringLiteral("cpNetBEUI"), Qt::CaseInsensitive) == 0)
        return ProtocolNamedPipe;
    if (serverProtocol.compare(QStringLiteral("cpNovell"), Qt::CaseInsensitive) == 0)
        return ProtocolSPX;
    return ProtocolTCP;
}

// Three forms are handled. "\\srv\C$\data\q.gdb" gives server "srv" and path "C:\data\q.gdb".
// "srv:C:\q.gdb" has its first colon at index 3, which is past 1, so it gives "srv" and
// "C:\q.gdb". "C:\q.gdb" has its colon at 1 and stays on localComputer as a whole, and so does a
// path starting with '/'.
JobPath parseJobPath(const QString& entry, const QString& localComputer)
{
    JobPath p;
    const qsizetype unc = entry.indexOf(QStringLiteral("\\\\"));
    const qsizetype colon = entry.indexOf(QLatin1Char(':'));
    // The double backslash is searched for anywhere in the entry, and any text before it is
    // ignored. With no backslash after the server name, the path is empty.
    if (unc >= 0) {
        const qsizetype start = unc + 2;
        const qsizetype slash = entry.indexOf(QLatin1Char('\\'), start);
        p.server = slash < 0 ? entry.mid(start) : entry.mid(start, slash - start);
        p.path = slash < 0 ? QString() : entry.mid(slash + 1);
        // An administrative share ("C$") stands for its drive on the server.
        if (p.path.size() >= 2 && p.path.at(1) == QLatin1Char('$') && p.path.at(0).isLetter())
            p.path.replace(1, 1, QLatin1Char(':'));
    } else if (colon > 1 && !entry.startsWith(QLatin1Char('/'))) {
        p.server = entry.left(colon);
        p.path = entry.mid(colon + 1);
    } else {
        p.server = localComputer;
        p.path = entry;
    }
    p.displayName = fileNamePart(p.path);
    return p;
}

// The local protocol leaves target.server empty; databaseExists and runService treat that as a
// local job. Its path must map to a folder of this computer, otherwise DbError is thrown. Any
// other refused protocol is named "Named Pipes" unless it is SPX. An empty server becomes this
// computer's host name.
ServiceLocation serviceLocation(const QString& server, const QString& path, const QString& user,
                                unsigned char protocol, const QString& password)
{
    ServiceLocation loc;
    loc.target.user = user;
    loc.target.password = password;
    if (protocol == ProtocolLocal) {
        loc.database = localPath(path);
        if (loc.database.isEmpty())
            throw db::DbError(QStringLiteral("The path %1 is not mapped to a folder of this computer").arg(path));
        return loc;
    }
    if (!protocolAvailable(protocol))
        throw db::DbError(QStringLiteral("The %1 protocol is not available on this computer")
                              .arg(protocol == ProtocolSPX ? QStringLiteral("SPX") : QStringLiteral("Named Pipes")));
    loc.target.server = server.isEmpty() ? GetLocalComputerName() : server;
    loc.database = path;
    return loc;
}

namespace {

// What a shutdown and a bring-online share: the database is looked for (a
// missing one is skipped and the job goes on), the step is announced, run
// and reported; a failure is shown and logged with the text `failed` gives.
bool databaseStep(const QString& server, const QString& path, const QString& user, unsigned char protocol,
                  const QString& password, const QString& missing, const QString& announce, const QString& complete,
                  const std::function<void(const ServiceLocation&)>& step,
                  const std::function<QString(const std::exception&)>& failed)
{
    // Also catches what serviceLocation throws. A missing database logs the `missing` text and
    // still returns true, so the job goes on.
    try {
        const ServiceLocation loc = serviceLocation(server, path, user, protocol, password);
        if (!databaseExists(loc)) {
            LogLine(missing);
            return true;
        }
        LogLine(announce.arg(fileNamePart(path)));
        step(loc);
    } catch (const std::exception& e) {
        const QString text = failed(e);
        Prompter::instance().message(text, MsgType::Error, BtnOk);
        LogLine(text);
        return false;
    }
    // Logged only when the step returned without throwing.
    LogLine(complete);
    return true;
}

} // namespace

bool StopDatabase(const QString& server, const QString& path, const QString& user, unsigned char protocol,
                  const QString& password)
{
    return databaseStep(
        server, path, user, protocol, password, QStringLiteral("Error stopping database"),
        QStringLiteral("Stopping database: %1"), QStringLiteral("Database shutdown complete"),
        [](const ServiceLocation& loc) {
            // Single-user mode: a multi-user maintenance shutdown still lets
            // every SYSDBA workstation in, and a full one shuts out the
            // services too.
            db::ServiceManager(loc.target).shutdown(loc.database, db::ShutdownState::Single, 10);
        },
        [](const std::exception& e) {
            return QStringLiteral("Error shutting down database: %1").arg(db::errorText(e));
        });
}

// Its failure text carries no error detail, unlike StopDatabase's.
bool StartDatabase(const QString& server, const QString& path, const QString& user, unsigned char protocol,
                   const QString& password)
{
    return databaseStep(
        server, path, user, protocol, password, QStringLiteral("Error starting database"),
        QStringLiteral("Starting database: %1"), QStringLiteral("Database startup complete"),
        [](const ServiceLocation& loc) {
            // A restore leaves its database online; only a shut-down one is
            // brought online.
            db::ServiceManager(loc.target).bringOnlineIfShutDown(loc.database);
        },
        [](const std::exception&) { return QStringLiteral("Error starting database"); });
}

// Unlike StopDatabase and StartDatabase, errors here are not caught but propagate, and RunJob
// catches them. It returns false when the database is missing or the service reports nothing
// brought online.
bool BringOnlineIfShutDown(const QString& server, const QString& path, const QString& user, unsigned char protocol,
                           const QString& password)
{
    const ServiceLocation loc = serviceLocation(server, path, user, protocol, password);
    return databaseExists(loc) && db::ServiceManager(loc.target).bringOnlineIfShutDown(loc.database);
}

// error may be null. The same-file test compares canonical paths, so a link to the source, or
// another spelling of it, is refused before anything is written.
bool copyFileSafely(const QString& source, const QString& destination, QString* error)
{
    auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QFileInfo from(source);
    const QFileInfo to(destination);
    if (!from.isFile())
        return fail(QStringLiteral("%1 does not exist").arg(source));
    if (to.exists() && to.canonicalFilePath() == from.canonicalFilePath())
        return fail(QStringLiteral("%1 is the file to be copied").arg(destination));
    // Written beside the target and renamed over it at the end: a link at the
    // name is replaced, never followed; the copy holds every client and
    // password hash, so only its owner may read it, as with the backups.
    if (const auto failed = security::copyIntoFile(source, destination, security::FolderFile::Mode::Replace,
                                                   security::FileAccess::OwnerOnly))
        return fail(*failed);
    return true;
}

// Valid indexes are 1 to 8. Backup and restore have no eighth option and give an empty name for
// it, as does an unknown job type; optionsText skips such empty names.
QString jobOptionName(int jobType, int index)
{
    if (index < 1 || index > 8)
        return {};
    switch (jobType) {
    case TSchedule::Backup:
        return index <= 7 ? QString::fromLatin1(kBackupNames[index - 1]) : QString();
    case TSchedule::Restore:
        return index <= 7 ? QString::fromLatin1(kRestoreNames[index - 1]) : QString();
    case TSchedule::Repair:
        return QString::fromLatin1(kRepairNames[index - 1]);
    }
    return {};
}

// Example: Check and Sweep ticked. The validate group becomes {Validate, Check}, with a note. Then
// {Sweep} follows. This gives two requests, "[Check database only,Validate database]" then "[Sweep
// database]", and a second note. With nothing ticked, the plan is a single "[Validate database]".
RepairPlan planRepair(const std::array<bool, 8>& ticked)
{
    // The server refuses a repair request without an option, with validate
    // and sweep or mend together, with sweep and mend together, with the limbo
    // list and anything else, and with check-only or full validation but no
    // validate. Such a choice runs as several requests, one after another.
    enum { Limbo, Check, Ignore, Kill, Mend, Sweep, Validate, Full };
    auto on = [&](int i) { return ticked[static_cast<size_t>(i)]; };
    RepairPlan plan;
    QStringList notes;
    std::vector<std::vector<int>> groups;
    if (on(Limbo))
        groups.push_back({Limbo});
    std::vector<int> validate;
    // The last clause adds a plain validation only when no option at all is ticked; Validate,
    // Check and Full are already covered by the first three tests.
    if (on(Validate) || on(Check) || on(Full) || !(on(Limbo) || on(Ignore) || on(Kill) || on(Mend) || on(Sweep))) {
        validate.push_back(Validate);
        if (!on(Validate) && (on(Check) || on(Full))) {
            QStringList names;
            for (int i : {Check, Full})
                if (on(i))
                    names << QString::fromLatin1(kRepairNames[i]);
            notes << QStringLiteral("Validate database is added to %1, which the server runs only with a validation.")
                         .arg(names.join(QStringLiteral(" and ")));
        }
        for (int i : {Check, Full})
            if (on(i))
                validate.push_back(i);
        groups.push_back(validate);
    }
    if (on(Mend))
        groups.push_back({Mend});
    if (on(Sweep))
        groups.push_back({Sweep});
    // Ignoring checksum errors and killing shadows go with any request.
    for (int i : {Ignore, Kill})
        if (on(i)) {
            // Ignore and Kill join the first group that is not the limbo list. With only the limbo
            // list, or nothing else ticked, they form a request of their own; Ignore alone runs as
            // "[Ignore checksum errors]".
            auto target = std::find_if(groups.begin(), groups.end(), [](const auto& g) { return g.front() != Limbo; });
            if (target == groups.end())
                groups.push_back({i});
            else
                target->push_back(i);
        }
    for (auto& g : groups) {
        // The enum order matches the tables' order, so names and bits come out in table order
        // whatever order they were added in.
        std::sort(g.begin(), g.end());
        RepairRequest r;
        QStringList names;
        for (int i : g) {
            r.options |= kRepairBits[i];
            names << QString::fromLatin1(kRepairNames[i]);
        }
        r.optionsText = bracketed(names);
        plan.requests.push_back(r);
    }
    // The joined list is noted only when the choice was split into more than one request.
    if (plan.requests.size() > 1) {
        QStringList texts;
        for (const RepairRequest& r : plan.requests)
            texts << r.optionsText;
        notes << QStringLiteral("The server does not take these options together; they run one after another: %1.")
                     .arg(texts.join(QStringLiteral(", then ")));
    }
    plan.explanation = notes.join(QLatin1Char('\n'));
    return plan;
}

TSchedule::TSchedule()
{
    // A new schedule defaults to 22:00 of the clock's current day.
    ScheduledAt = QDateTime(Clock::instance().now().date(), QTime(22, 0));
}

// Longer names are cut to kNameLength without notice.
void TSchedule::setJobName(const QString& v) { m_jobName = v.left(kNameLength); }
void TSchedule::setDbUserName(const QString& v) { m_dbUserName = v.left(kNameLength); }
void TSchedule::setDbPassword(const QString& v) { m_dbPassword = v.left(kNameLength); }

QString TSchedule::fileName(int index) const
{
    return index == 1 || index == 2 ? m_fileNames[static_cast<size_t>(index - 1)] : QString();
}

// A file name that is too long is refused and left unchanged, unlike the names, which are cut.
bool TSchedule::setFileName(int index, const QString& v)
{
    if (index != 1 && index != 2)
        return false;
    if (v.size() > kFileNameLength)
        return false;
    m_fileNames[static_cast<size_t>(index - 1)] = v;
    return true;
}

bool TSchedule::jobOption(int index) const
{
    return index >= 1 && index <= 8 && m_jobOptions[static_cast<size_t>(index - 1)];
}

void TSchedule::setJobOption(int index, bool v)
{
    if (index >= 1 && index <= 8)
        m_jobOptions[static_cast<size_t>(index - 1)] = v;
}

QString TSchedule::optionsText() const
{
    QStringList names;
    for (int i = 1; i <= 8; ++i)
        if (jobOption(i) && !jobOptionName(JobType, i).isEmpty())
            names << jobOptionName(JobType, i);
    return bracketed(names);
}

void TSchedule::runService(const JobPath& p1, const JobPath& p2, QStringList& summary)
{
    // For a restore the database is the second entry and the backup the first. For a backup or a
    // repair the database is the first entry.
    const JobPath& db = JobType == Restore ? p2 : p1;
    unsigned bits = 0;
    // A repair ignores this table, because its bits come from planRepair's requests.
    const unsigned* table = JobType == Backup ? kBackupBits : kRestoreBits;
    if (JobType != Repair)
        for (int i = 1; i <= 7; ++i)
            if (jobOption(i))
                bits |= table[i - 1];
    const ServiceLocation loc = serviceLocation(db.server, db.path, m_dbUserName, m_jobProtocol, m_dbPassword);
    // The backup file lies beside the database on the same machine.
    const JobPath& other = JobType == Restore ? p1 : p2;
    // Only the path of the other entry is used, never its server part. For a local job that path
    // is mapped to this computer.
    const QString otherPath = loc.target.server.isEmpty() ? localPath(other.path) : other.path;

    const QString what = JobType == Backup    ? QStringLiteral("Backup of database: %1")
                         : JobType == Restore ? QStringLiteral("Restore of database: %1")
                                              : QStringLiteral("Fix of database: %1");
    const QStringList head = {QStringLiteral("Job: %1").arg(m_jobName), what.arg(p1.displayName),
                              QStringLiteral("Job options: %1").arg(optionsText()),
                              QStringLiteral("Started: %1").arg(now(QStringLiteral("dddddd")))};
    for (const QString& line : head)
        LogLine(line);
    // The "Job:" line is left out because RunJob's summary has already named the job.
    if (WriteLogFile)
        summary << head.mid(1);
    RepairPlan plan;
    if (JobType == Repair) {
        std::array<bool, 8> options{};
        for (int i = 1; i <= 8; ++i)
            options[static_cast<size_t>(i - 1)] = jobOption(i);
        plan = planRepair(options);
        if (!plan.explanation.isEmpty()) {
            LogLine(plan.explanation);
            if (WriteLogFile)
                summary << plan.explanation;
        }
    }
    LogLine(QString());

    // The service may report a failure only as a line of its output: the
    // whole output is read, then the job fails on the first such line. A
    // backup or restore that reads a cut-off file may also just stop, its
    // complaint going to the engine's own console rather than to us: its
    // output then lacks the line it ends with when it has finished.
    const QString finished = JobType == Backup    ? QStringLiteral("closing file, committing, and finishing")
                             : JobType == Restore ? QStringLiteral("finishing, closing, and going home")
                                                  : QString();
    auto stream = [&](db::ServiceManager& sm) {
        QString line;
        QString failure;
        // A repair has no closing line, so it counts as ended from the start.
        bool ended = finished.isEmpty();
        letEventsRun();
        while (sm.nextLine(&line)) {
            if (!ended && line.contains(finished))
                ended = true;
            LogLine(line);
            if (WriteLogFile && LogServiceOutput)
                summary << line;
            // The service's own words win over the volume prompt before them.
            if (const QString f = serviceFailureOf(line); !f.isEmpty() && (failure.isEmpty() || failure == kBackupEndsEarly))
                failure = f;
            letEventsRun();
        }
        // The failure is checked before the missing closing line, so a reported error wins over
        // the generic "stopped before its end" text.
        if (!failure.isEmpty())
            throw db::DbError(failure);
        if (!ended)
            throw db::DbError(JobType == Restore
                                  ? QStringLiteral("The restore stopped before its end: the backup file is incomplete "
                                                   "or damaged")
                                  : QStringLiteral("The backup stopped before its end"));
    };
    letEventsRun();
    // Used only for local jobs. It lives until runService returns or throws, and then gives
    // standard input back.
    std::optional<NoConsoleInput> noInput;
    if (loc.target.server.isEmpty())
        noInput.emplace();
    if (JobType == Backup) {
        db::ServiceManager sm(loc.target);
        sm.startBackup(loc.database, otherPath, bits, true);
        stream(sm);
    } else if (JobType == Restore) {
        db::ServiceManager sm(loc.target);
        // Create is always added to the chosen restore bits.
        sm.startRestore(otherPath, loc.database, bits | db::restore_option::Create, true);
        stream(sm);
    } else {
        // Each request gets its own service manager. The first request that fails throws, and the
        // ones after it do not run.
        for (const RepairRequest& r : plan.requests) {
            if (plan.requests.size() > 1)
                LogLine(QStringLiteral("Running: %1").arg(r.optionsText));
            db::ServiceManager sm(loc.target);
            sm.startRepair(loc.database, r.options);
            stream(sm);
        }
    }

    // Reached only when every request streamed without a failure.
    const QString complete = JobType == Backup    ? QStringLiteral("**** BACKUP COMPLETE ****")
                             : JobType == Restore ? QStringLiteral("**** RESTORE COMPLETE ****")
                                                  : QStringLiteral("**** FIX COMPLETE ****");
    const QStringList tail = {complete, QStringLiteral("Stopped: %1").arg(now(QStringLiteral("dddddd"))),
                              QStringLiteral("End of job: %1").arg(m_jobName)};
    LogLine(QString());
    for (const QString& line : tail)
        LogLine(line);
    LogLine(QString());
    if (WriteLogFile)
        summary << tail;
}

// Returns true only when runService finished. A failed restart afterwards writes the summary but
// does not change the result.
bool TSchedule::RunJob()
{
    if (LogView)
        LogView->clear();
    QStringList summary;
    // The path is used only to see whether the log exists yet; on first use the summary starts
    // with a "Created" line.
    const QString logFile = QDir(scheduleLogFolder()).filePath(kScheduleLogName);
    auto writeSummary = [&] { appendToScheduleLog(summary); };
    if (WriteLogFile) {
        if (!QFileInfo::exists(logFile))
            summary << QStringLiteral("Created - %1").arg(now(QStringLiteral("ddddd")));
        summary << QStringLiteral(" ") << QStringLiteral("Started: %1").arg(m_jobName);
    }
    const QString computer = GetLocalComputerName();
    // An empty entry leaves its JobPath default-constructed.
    JobPath paths[2];
    for (int i = 0; i < 2; ++i)
        if (!m_fileNames[static_cast<size_t>(i)].isEmpty())
            paths[i] = parseJobPath(m_fileNames[static_cast<size_t>(i)], computer);
    const JobPath& target = paths[JobType == Restore ? 1 : 0];

    // A database left shut down (a restore or a fix killed half-way, a forced
    // shutdown) can be neither shut down again nor checked by everyone: a
    // check or fix brings it online first and says so.
    if (JobType == Repair) {
        // A database that cannot be brought online stops the job before any shutdown, and the
        // summary is written at once.
        try {
            if (BringOnlineIfShutDown(target.server, target.path, m_dbUserName, m_jobProtocol, m_dbPassword)) {
                const QString text = QStringLiteral("The database %1 had been left shut down; it has been brought "
                                                    "online.")
                                         .arg(target.displayName);
                LogLine(text);
                Prompter::instance().information(text);
                if (WriteLogFile)
                    summary << text;
            }
        } catch (const std::exception& e) {
            const QString text = QStringLiteral("The database %1 is shut down and could not be brought online: %2")
                                     .arg(target.displayName, db::errorText(e));
            Prompter::instance().message(text, MsgType::Error, BtnOk);
            LogLine(QStringLiteral("ERROR: %1").arg(text));
            if (WriteLogFile) {
                summary << text;
                writeSummary();
            }
            return false;
        }
    }

    // The database shut down around the job carries the note a restore's
    // shutdown does, so that a job killed before it brings the database
    // online again leaves it for the next start (of either program) to do.
    std::unique_ptr<db::ShutdownNote> shutdownNote;
    // A note is written only when the database is on this computer and its mapped path is an
    // existing file. Remote databases are stopped without a note.
    if (ShutdownAroundJob) {
        const QString local = target.server == computer || serverIsThisComputer(target.server)
                                  ? localPath(target.path)
                                  : QString();
        if (!local.isEmpty() && QFileInfo(local).isFile()) {
            QString error;
            shutdownNote = db::noteRestoreShutdown(local, {local}, &error);
            // Without a note the job stops before shutting the database down.
            if (!shutdownNote) {
                const QString text = QStringLiteral("The note %1 could not be written (%2), the database was not "
                                                    "shut down")
                                         .arg(db::restoreShutdownNote(local), error);
                LogLine(QStringLiteral("ERROR: %1").arg(text));
                if (WriteLogFile) {
                    summary << text;
                    writeSummary();
                }
                return false;
            }
        }
    }
    if (ShutdownAroundJob) {
        if (WriteLogFile)
            summary << QStringLiteral("Stopping database: %1").arg(target.displayName);
        // The note is cleared here because the database was not shut down after all.
        if (!StopDatabase(target.server, target.path, m_dbUserName, m_jobProtocol, m_dbPassword)) {
            if (WriteLogFile) {
                summary << QStringLiteral("Error stopping database");
                writeSummary();
            }
            if (shutdownNote)
                shutdownNote->clear();
            return false;
        }
    }
    stopAtStep(kBackupCrashVariable, "job-after-shutdown");

    bool result = false;
    // BeforeService can veto the service. The job then returns false, but the database is still
    // started again below.
    if (!BeforeService || BeforeService()) {
        try {
            runService(paths[0], paths[1], summary);
            result = true;
        } catch (const std::exception& e) {
            const QString text = db::errorText(e);
            // Only a backup shows an error dialog. Restore and repair failures are logged only.
            if (JobType == Backup)
                Prompter::instance().message(QStringLiteral("Error: ") + text, MsgType::Error, BtnOk);
            LogLine(QStringLiteral("ERROR: %1").arg(text));
            if (WriteLogFile)
                summary << QStringLiteral("ERROR: %1").arg(text);
        }
    }

    // The restart runs whether or not the service succeeded.
    if (ShutdownAroundJob) {
        if (WriteLogFile)
            summary << QStringLiteral("Starting database: %1").arg(target.displayName);
        if (!StartDatabase(target.server, target.path, m_dbUserName, m_jobProtocol, m_dbPassword)) {
            if (WriteLogFile) {
                summary << QStringLiteral("Error starting database");
                writeSummary();
            }
            return result; // the note stays: the next start brings it online
        }
        // The note is cleared only after the database is back online.
        if (shutdownNote)
            shutdownNote->clear();
    }
    // The summary is written once here on the normal path. Every early return above writes it
    // itself.
    if (WriteLogFile) {
        summary << QString() << QStringLiteral("End of job: %1").arg(m_jobName);
        writeSummary();
    }
    return result;
}

} // namespace qm::maint
