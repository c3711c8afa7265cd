#pragma once
// The Firebird services API (service manager of the client library): repair
// and validation, sweep, backup, restore, shutdown, bring online and the
// server log. One ServiceManager is one attachment to a service manager and
// runs one request at a time; a request's output is read line by line with
// nextLine(). Errors are thrown as DbError with the server's text.
//
// An empty server reaches the embedded engine in this process (the database
// path is a local file); otherwise "server" or "server/port" names a Firebird
// server and the path is the path on that server.
#include "platform/db/firebird.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace qm::db {

struct ServiceTarget {
    QString server; // empty: the embedded engine
    QString user = QStringLiteral("SYSDBA");
    QString password;
};

// Option bits of the three long-running requests, as the service manager
// takes them (isc_spb_bkp_*, isc_spb_res_*, isc_spb_rpr_*).
namespace backup_option {
constexpr unsigned IgnoreChecksums = 0x01;
constexpr unsigned IgnoreLimbo = 0x02;
constexpr unsigned MetadataOnly = 0x04;
constexpr unsigned NoGarbageCollect = 0x08;
constexpr unsigned OldDescriptions = 0x10;
constexpr unsigned NonTransportable = 0x20;
constexpr unsigned Convert = 0x40;
} // namespace backup_option

namespace restore_option {
constexpr unsigned DeactivateIndexes = 0x0100;
constexpr unsigned NoShadow = 0x0200;
constexpr unsigned NoValidity = 0x0400;
constexpr unsigned OneAtATime = 0x0800;
constexpr unsigned Replace = 0x1000;
constexpr unsigned Create = 0x2000;
constexpr unsigned UseAllSpace = 0x4000;
} // namespace restore_option

namespace repair_option {
constexpr unsigned ValidateDb = 0x01;
constexpr unsigned SweepDb = 0x02;
constexpr unsigned MendDb = 0x04;
constexpr unsigned ListLimbo = 0x08;
constexpr unsigned CheckDb = 0x10;
constexpr unsigned IgnoreChecksum = 0x20;
constexpr unsigned KillShadows = 0x40;
constexpr unsigned Full = 0x80;
} // namespace repair_option

// What the database header says about access.
enum class ShutdownState { Online, Multi, Single, Full };

class DatabaseFileClaim;

// A local service (empty server) runs inside this process's own engine: each
// database file a request names is claimed (claimDatabaseFile) before the
// request starts, and held while the manager lives, so that a job of another
// engine root is refused as its attach would be.
class ServiceManager {
public:
    explicit ServiceManager(const ServiceTarget& target);
    ~ServiceManager();
    ServiceManager(const ServiceManager&) = delete;
    ServiceManager& operator=(const ServiceManager&) = delete;

    // Long-running requests: start, then read nextLine() until it gives false.
    void startBackup(const QString& database, const QString& backupFile, unsigned options, bool verbose);
    void startRestore(const QString& backupFile, const QString& database, unsigned options, bool verbose);
    void startRepair(const QString& database, unsigned options);
    void startServerLog();
    // The next line of the running request's output; false at its end.
    // Throws the request's failure when it ended with one.
    bool nextLine(QString* line);
    // Reads the whole output of the running request.
    QStringList readAll();

    // Forced shutdown: every other attachment is cut after `seconds`.
    void shutdown(const QString& database, ShutdownState mode, int seconds);
    void bringOnline(const QString& database);
    ShutdownState shutdownState(const QString& database);
    // Brings the database online when it stands shut down; true when it did.
    bool bringOnlineIfShutDown(const QString& database);

private:
    void start(const std::string& request);
    std::string requestOn(char action, const QString& database);
    ServiceTarget m_target;
    std::vector<std::shared_ptr<DatabaseFileClaim>> m_claims;
    unsigned int m_handle = 0;
    bool m_running = false;
};

// Conveniences: one request each on a fresh attachment.
QStringList validateDatabase(const ServiceTarget& target, const QString& database, unsigned extraOptions = 0);
void sweepDatabase(const ServiceTarget& target, const QString& database);
QStringList serverLog(const ServiceTarget& target);

// The shutdown state named by a header page's "Attributes" line
// ("force write, single-user maintenance"); Online when none is named.
ShutdownState shutdownStateFromAttributes(const QString& attributes);

} // namespace qm::db
