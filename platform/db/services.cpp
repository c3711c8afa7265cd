/*
 * Wraps the Firebird services API: a ServiceManager attaches to a server's, or the embedded
 * engine's, service manager, builds binary requests for backup, restore, repair, property changes
 * and statistics, starts them and reads their output line by line. Every request on a database
 * goes through requestOn, which keeps any claim on a local file for the manager's life. Output is
 * drained with nextLine or readAll; shutdown, bringOnline and shutdownState drain it themselves.
 * The free functions each open a manager, run one service and read everything before it detaches.
 */
#include "platform/db/services.h"
#include "platform/db/classic_engine.h"

#include <ibase.h>


namespace qm::db {

// The header's option values are passed straight into requests, so they must equal the client
// library's constants; a mismatch stops the build.
static_assert(backup_option::IgnoreChecksums == isc_spb_bkp_ignore_checksums && backup_option::Convert == isc_spb_bkp_convert);
static_assert(restore_option::DeactivateIndexes == isc_spb_res_deactivate_idx &&
              restore_option::Create == isc_spb_res_create && restore_option::UseAllSpace == isc_spb_res_use_all_space);
static_assert(repair_option::ValidateDb == isc_spb_rpr_validate_db && repair_option::Full == isc_spb_rpr_full &&
              repair_option::KillShadows == isc_spb_rpr_kill_shadows);

namespace {

void check(const ISC_STATUS* status, const QString& context = {})
{
    // A status vector reports an error when its first item is 1 and its second is a nonzero code.
    if (status[0] == 1 && status[1] != 0)
        throwStatus(status, context);
}

void addByteString(std::string& spb, char tag, const QByteArray& value)
{
    spb.push_back(tag);
    // One length byte, so a value over 255 bytes would not fit; the constructor trims user and
    // password to 255 first.
    spb.push_back(static_cast<char>(value.size()));
    spb.append(value.constData(), static_cast<size_t>(value.size()));
}

// Request items take a two-byte length (little-endian, as the client expects).
void addString(std::string& req, char tag, const QString& value)
{
    const QByteArray v = value.toUtf8();
    req.push_back(tag);
    // Low byte first: a 300-byte name is written as 0x2C then 0x01.
    req.push_back(static_cast<char>(v.size() & 0xff));
    req.push_back(static_cast<char>((v.size() >> 8) & 0xff));
    req.append(v.constData(), static_cast<size_t>(v.size()));
}

void addInt(std::string& req, char tag, quint32 value)
{
    req.push_back(tag);
    // Four bytes, least significant first: 0x01020304 goes out as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        req.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void addByte(std::string& req, char tag, char value)
{
    req.push_back(tag);
    req.push_back(value);
}

char modeByte(ShutdownState mode)
{
    switch (mode) {
    case ShutdownState::Online:
        return isc_spb_prp_sm_normal;
    case ShutdownState::Multi:
        return isc_spb_prp_sm_multi;
    case ShutdownState::Single:
        return isc_spb_prp_sm_single;
    case ShutdownState::Full:
        return isc_spb_prp_sm_full;
    }
    // Reached only for a value outside the enumerators; single-user is used then.
    return isc_spb_prp_sm_single;
}

} // namespace

ServiceManager::ServiceManager(const ServiceTarget& target) : m_target(target)
{
    // Parameter block: version header, then user and password only when given.
    std::string spb;
    spb.push_back(isc_spb_version);
    spb.push_back(isc_spb_current_version);
    if (!target.user.isEmpty())
        addByteString(spb, isc_spb_user_name, target.user.toUtf8().left(255));
    if (!target.password.isEmpty())
        addByteString(spb, isc_spb_password, target.password.toUtf8().left(255));
    // An empty server means the embedded engine's "service_mgr"; otherwise "server:service_mgr".
    const QByteArray name = target.server.isEmpty() ? QByteArray("service_mgr")
                                                    : (target.server + QStringLiteral(":service_mgr")).toUtf8();
    ISC_STATUS_ARRAY status{};
    isc_service_attach(status, static_cast<unsigned short>(name.size()), name.constData(), &m_handle,
                       static_cast<unsigned short>(spb.size()), spb.data());
    check(status);
}

ServiceManager::~ServiceManager()
{
    if (m_handle) {
        ISC_STATUS_ARRAY status{};
        isc_service_detach(status, &m_handle);
    }
}

// A request of `action` on one database; its items follow. Every request on
// a database is made here, so a local one never starts unclaimed.
std::string ServiceManager::requestOn(char action, const QString& database)
{
    // Only a local target is claimed; the claim stays in m_claims until the manager is destroyed,
    // so the file stays claimed while the service may still be running.
    if (m_target.server.isEmpty())
        if (auto claim = claimDatabaseFile(database))
            m_claims.push_back(std::move(claim));
    std::string req(1, action);
    addString(req, isc_spb_dbname, database);
    return req;
}

void ServiceManager::start(const std::string& request)
{
    ISC_STATUS_ARRAY status{};
    isc_service_start(status, &m_handle, nullptr, static_cast<unsigned short>(request.size()), request.data());
    check(status);
    // Marks output as pending; nextLine returns false without querying until this is set.
    m_running = true;
}

void ServiceManager::startBackup(const QString& database, const QString& backupFile, unsigned options, bool verbose)
{
    std::string req = requestOn(isc_action_svc_backup, database);
    addString(req, isc_spb_bkp_file, backupFile);
    if (verbose)
        req.push_back(isc_spb_verbose);
    addInt(req, isc_spb_options, options);
    start(req);
}

void ServiceManager::startRestore(const QString& backupFile, const QString& database, unsigned options, bool verbose)
{
    std::string req = requestOn(isc_action_svc_restore, database);
    addString(req, isc_spb_bkp_file, backupFile);
    if (verbose)
        req.push_back(isc_spb_verbose);
    addInt(req, isc_spb_options, options);
    start(req);
}

void ServiceManager::startRepair(const QString& database, unsigned options)
{
    std::string req = requestOn(isc_action_svc_repair, database);
    addInt(req, isc_spb_options, options);
    start(req);
}

void ServiceManager::startServerLog()
{
    start(std::string(1, static_cast<char>(isc_action_svc_get_fb_log)));
}

bool ServiceManager::nextLine(QString* line)
{
    if (!m_running)
        return false;
    const char items[] = {isc_info_svc_line};
    char buf[4096];
    ISC_STATUS_ARRAY status{};
    isc_service_query(status, &m_handle, nullptr, 0, nullptr, sizeof items, items, sizeof buf, buf);
    if (status[0] == 1 && status[1] != 0) {
        m_running = false;
        throwStatus(status);
    }
    // A reply not starting with a line item, or a line of length zero, means the service has no
    // more output; m_running is cleared so later calls return false at once.
    if (buf[0] != isc_info_svc_line) {
        m_running = false;
        return false;
    }
    // The two-byte length after the tag, read in the client's byte order; the text starts at byte
    // 3.
    const auto length = static_cast<unsigned short>(isc_vax_integer(buf + 1, 2));
    if (length == 0) {
        m_running = false;
        return false;
    }
    // The copy is capped at what the buffer holds past its three-byte header.
    const int available = static_cast<int>(sizeof buf) - 3;
    *line = QString::fromUtf8(buf + 3, std::min<int>(length, available));
    return true;
}

QStringList ServiceManager::readAll()
{
    QStringList lines;
    QString line;
    while (nextLine(&line))
        lines << line;
    return lines;
}

void ServiceManager::shutdown(const QString& database, ShutdownState mode, int seconds)
{
    std::string req = requestOn(isc_action_svc_properties, database);
    addByte(req, isc_spb_prp_shutdown_mode, modeByte(mode));
    addInt(req, isc_spb_prp_force_shutdown, static_cast<quint32>(seconds));
    start(req);
    // Draining the output waits for the service to finish, so the mode has changed when this
    // returns.
    readAll();
}

void ServiceManager::bringOnline(const QString& database)
{
    std::string req = requestOn(isc_action_svc_properties, database);
    addByte(req, isc_spb_prp_online_mode, isc_spb_prp_sm_normal);
    start(req);
    readAll();
}

bool ServiceManager::bringOnlineIfShutDown(const QString& database)
{
    if (shutdownState(database) == ShutdownState::Online)
        return false;
    bringOnline(database);
    return true;
}

ShutdownState ServiceManager::shutdownState(const QString& database)
{
    std::string req = requestOn(isc_action_svc_db_stats, database);
    // Header pages only, which is where the Attributes line is printed.
    addInt(req, isc_spb_options, isc_spb_sts_hdr_pages);
    start(req);
    // Stays Online when no Attributes line appears.
    ShutdownState state = ShutdownState::Online;
    for (const QString& line : readAll())
        if (line.trimmed().startsWith(QStringLiteral("Attributes")))
            state = shutdownStateFromAttributes(line);
    return state;
}

ShutdownState shutdownStateFromAttributes(const QString& attributes)
{
    const QString a = attributes.toLower();
    // Checked from full down to multi: "Attributes force write, multi-user maintenance" gives
    // Multi.
    if (a.contains(QStringLiteral("full shutdown")))
        return ShutdownState::Full;
    if (a.contains(QStringLiteral("single-user maintenance")))
        return ShutdownState::Single;
    if (a.contains(QStringLiteral("multi-user maintenance")))
        return ShutdownState::Multi;
    return ShutdownState::Online;
}

QStringList validateDatabase(const ServiceTarget& target, const QString& database, unsigned extraOptions)
{
    // Each of these functions uses its own manager, detached by its destructor when it returns or
    // throws.
    ServiceManager sm(target);
    sm.startRepair(database, repair_option::ValidateDb | extraOptions);
    return sm.readAll();
}

void sweepDatabase(const ServiceTarget& target, const QString& database)
{
    ServiceManager sm(target);
    sm.startRepair(database, repair_option::SweepDb);
    sm.readAll();
}

QStringList serverLog(const ServiceTarget& target)
{
    ServiceManager sm(target);
    sm.startServerLog();
    return sm.readAll();
}

} // namespace qm::db
