#pragma once
// One maintenance job on one database file: a backup, a restore or a repair
// (validation) carried out by the database server's service manager, wrapped
// when asked in a forced shutdown before the job and a bring-online after it.
// It writes a readable log to the view the calling window provides
// (`LogView`) and can append a summary to "Schedule.log" in the program's
// data folder. No widget here: the view is an interface the window fills.
#include "platform/db/services.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace qm::maint {

// Where a job writes its log while it runs.
class JobLogView {
public:
    virtual ~JobLogView() = default;
    virtual void clear() = 0;
    virtual void addLine(const QString& line) = 0;
    virtual QStringList lines() const = 0;
};

// The view `LogLine` writes to; nullptr when no window shows the job.
extern JobLogView* LogView;

// Adds the text to `LogView` as a new line (an empty text as " "); errors ignored.
void LogLine(const QString& text);

// The path with "\" appended unless it is empty or already ends in one.
QString AddTrailingBackslash(const QString& path);
// This computer's name (at most 256 characters); empty when the system cannot tell.
QString GetLocalComputerName();
// Appends the lines to the file when it exists, else writes a new file with them.
// Throws std::runtime_error when the file cannot be written (a link standing
// at its name is not written through).
void AppendOrSaveStrings(const QString& fileName, const QStringList& lines);

// The folder "Schedule.log" lives in: the program's data folder.
QString scheduleLogFolder();
// Tests point it elsewhere; an empty folder restores the program's.
void setScheduleLogFolder(const QString& folder);
inline const QString kScheduleLogName = QStringLiteral("Schedule.log");
// Appends the lines to "Schedule.log"; a failure to write is shown in the
// job's log as "ERROR: %s".
void appendToScheduleLog(const QStringList& lines);

// Network protocol of the service, as the job and the fix dialog number them.
enum JobProtocolKind : unsigned char { ProtocolTCP = 0, ProtocolSPX = 1, ProtocolNamedPipe = 2, ProtocolLocal = 3 };
// True for the protocols this system can reach a server with (TCP and local).
bool protocolAvailable(unsigned char protocol);
// The job protocol of a server profile's "cpLocal", "cpTCP_IP", "cpNetBEUI" or "cpNovell".
unsigned char protocolOfProfile(const QString& serverProtocol);

// A child process of the crash tests stops itself at the named step of a
// job, backup or restore ("job-after-shutdown" (a job shut down around),
// "backup-between-swaps", "restore-after-shutdown", "restore-before-swap"
// (the old file's copy made), "restore-between-restores") when this
// variable names it.
inline constexpr const char* kBackupCrashVariable = "QUILLMAR_BACKUP_CRASH_AT";

// A file of the job, split into the server that holds it and its path there.
struct JobPath {
    QString server;
    QString path;
    QString displayName; // the path's file name part
    bool operator==(const JobPath&) const = default;
};
// "\\server\C$\dir\f.gdb" -> server "server", path "C:\dir\f.gdb";
// "server:path" (the connection string of a server profile) -> server, path;
// anything else lies on this computer (`localComputer`) unchanged.
JobPath parseJobPath(const QString& entry, const QString& localComputer);

// How the service manager of a job is reached, and the database's path for it:
// a local protocol uses the embedded engine and maps the stored path to a
// local one; TCP reaches the server by name with the path as it is there.
// Throws db::DbError for a protocol this system does not have.
struct ServiceLocation {
    db::ServiceTarget target;
    QString database;
};
ServiceLocation serviceLocation(const QString& server, const QString& path, const QString& user,
                                unsigned char protocol, const QString& password);

// Whether the database is there at all: a local file is looked for; a
// server's file can only be tried by attaching (a shut-down database that
// refuses us exists all the same).
bool databaseExists(const ServiceLocation& loc);

// Forced shutdown in single-user mode, waiting at most 10 seconds; true when
// the job may go on (also when the database was not found: no shutdown then).
bool StopDatabase(const QString& server, const QString& path, const QString& user, unsigned char protocol,
                  const QString& password);
// Brings a shut-down database online; true when it is online (it may already
// have been) or was not found.
bool StartDatabase(const QString& server, const QString& path, const QString& user, unsigned char protocol,
                   const QString& password);

// Brings a database left shut down online; true when it was shut down,
// false when it was online or was not found. Throws when it cannot.
bool BringOnlineIfShutDown(const QString& server, const QString& path, const QString& user, unsigned char protocol,
                           const QString& password);

// Copies a file through a temporary name beside the target, so a failed copy
// never leaves half a file under the target's name; the copy is readable by
// its owner only, and a link at the target's name is replaced, not followed.
// Refuses to copy a file onto itself. False with `error` set on any failure.
bool copyFileSafely(const QString& source, const QString& destination, QString* error = nullptr);

// A line of a service's output that reports a failure the service itself
// does not return as an error ("ERROR: Backup incomplete" when a restore
// reads a cut-off backup, or the prompt for the next volume of one): the
// job fails on it. Returns the failure's text, empty for any other line.
QString serviceFailureOf(const QString& line);

// One request of a repair job: the service option bits and their log text.
struct RepairRequest {
    unsigned options = 0;
    QString optionsText;
};
// The repair options ticked (JobOptions 1 to 8), as requests the service
// manager accepts, in the order they run; `explanation` says how they differ
// from what was ticked (empty when sent as ticked).
struct RepairPlan {
    std::vector<RepairRequest> requests;
    QString explanation;
};
RepairPlan planRepair(const std::array<bool, 8>& options);

class TSchedule {
public:
    TSchedule();

    // Job types.
    static constexpr int Backup = 1;
    static constexpr int Restore = 2;
    static constexpr int Repair = 3;

    QString jobName() const { return m_jobName; }
    void setJobName(const QString& v);
    QString dbUserName() const { return m_dbUserName; }
    void setDbUserName(const QString& v);
    QString dbPassword() const { return m_dbPassword; }
    void setDbPassword(const QString& v);
    unsigned char jobProtocol() const { return m_jobProtocol; }
    void setJobProtocol(unsigned char v) { m_jobProtocol = v; }
    // Index 1 or 2. A name longer than its field (kFileNameLength) is refused
    // and false returned: a cut path names another file.
    QString fileName(int index) const;
    bool setFileName(int index, const QString& v);
    // Index 1 to 8.
    bool jobOption(int index) const;
    void setJobOption(int index, bool v);

    // The options text of the log: "[Name,Name]", "[]" with none.
    QString optionsText() const;

    // Runs the job; true when its service step ended without an error. Lets
    // the event loop run between steps and output lines.
    bool RunJob();

    QDateTime ScheduledAt;
    int JobType = Backup;
    std::array<bool, 7> JobDays{};
    bool ShutdownAroundJob = true;
    bool WriteLogFile = true;
    bool LogServiceOutput = false;
    // Runs after the shutdown and before the service step (the fix dialog's
    // copy of the database); false ends the job there (bring-online still runs).
    std::function<bool()> BeforeService;

    static constexpr int kNameLength = 40;
    // A job's file is a connection string, "host/port:" before the server's
    // path (a side file's name adds its stamp): 255 characters hold an
    // ordinary host name or IP address and a server folder. A longer name
    // is refused, never cut.
    static constexpr int kFileNameLength = 255;

private:
    void runService(const JobPath& p1, const JobPath& p2, QStringList& summary);
    QString m_jobName = QStringLiteral("New job");
    QString m_dbUserName = QStringLiteral("SYSDBA");
    QString m_dbPassword;
    unsigned char m_jobProtocol = ProtocolLocal;
    std::array<QString, 2> m_fileNames;
    std::array<bool, 8> m_jobOptions{};
};

// The log names of the job options, by job type (1 to 3) and index (1 to 8);
// empty where an option has no meaning.
QString jobOptionName(int jobType, int index);

} // namespace qm::maint
