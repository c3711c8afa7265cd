/*
 * Wraps the Firebird client API: attaching to and creating databases, transactions, prepared
 * statements with parameter binding and column decoding, and helpers for scripts and table
 * metadata. A Connection owns the attachment handle, a claim on the local database file, and a
 * cache of idle PreparedStatements keyed by their SQL text. A Statement starts its transaction,
 * checks a PreparedStatement out on construction and hands it back on destruction; execute() must
 * come before next() and value(). Most client calls go through check/throwStatus, which turn the
 * status vector into DbError or LockConflict and tell a registered observer about a lost
 * connection. Serial counters on the connection keep statements from a dropped cache or an ended
 * attachment from being reused.
 */
#include "platform/db/firebird.h"
#include "platform/db/classic_engine.h"

#include <ibase.h>

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTime>

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace qm::db {

namespace {

// Codes that make throwStatus raise LockConflict instead of a plain DbError; isLockConflict looks
// for each of them anywhere in the status chain, not only at its head.
constexpr long kLockConflictCodes[] = {335544336L, 335544345L, 335544451L, 335544510L, 335544878L};

// Collects every message fb_interpret yields, one per line. fb_interpret moves p past each message
// and its arguments and returns 0 when none remain; each single message is bounded by the
// 1024-byte buffer.
QString statusText(const ISC_STATUS* status)
{
    QStringList parts;
    char buf[1024];
    const ISC_STATUS* p = status;
    while (fb_interpret(buf, sizeof buf, &p) > 0)
        parts << QString::fromUtf8(buf);
    return parts.join(QStringLiteral("\n"));
}

// Gathers the engine codes (the values tagged isc_arg_gds) in chain order, so callers can test for
// a code wherever it sits; the ISC_STATUS_LENGTH bound stops the walk even without an end marker.
std::vector<long> statusCodes(const ISC_STATUS* status)
{
    std::vector<long> codes;
    // The vector is a list of (argument type, value) pairs ending in isc_arg_end.
    for (int i = 0; i < ISC_STATUS_LENGTH && status[i] != isc_arg_end;) {
        const ISC_STATUS kind = status[i];
        if (kind == isc_arg_gds)
            codes.push_back(static_cast<long>(status[i + 1]));
        // A C-string argument takes three slots (kind, length, pointer); every other kind takes
        // two.
        if (kind == isc_arg_cstring)
            i += 3;
        else
            i += 2;
    }
    return codes;
}

// The vector reports an error when slot 0 is 1 and slot 1 holds a non-zero code; success and
// warnings return normally. A non-empty context becomes the message prefix.
void check(const ISC_STATUS* status, const QString& context = {})
{
    if (status[0] == 1 && status[1] != 0)
        throwStatus(status, context);
}

// Days between the Firebird epoch (1858-11-17) and a date.
constexpr qint64 kEpochJulian = 2400001;

// Example: 1858-11-18 12:00 gives date 2400002 − 2400001 = 1 and time 43,200,000 ms × 10 =
// 432,000,000, the time counting tenths of a millisecond. The QDateTime's date and time are stored
// as they are, with no time zone conversion.
ISC_TIMESTAMP encodeTimestamp(const QDateTime& dt)
{
    ISC_TIMESTAMP ts;
    ts.timestamp_date = static_cast<ISC_DATE>(dt.date().toJulianDay() - kEpochJulian);
    const QTime t = dt.time();
    ts.timestamp_time = static_cast<ISC_TIME>((t.msecsSinceStartOfDay()) * 10);
    return ts;
}

// Inverse of encodeTimestamp; dividing by 10 drops the last tenth of a millisecond, e.g. 15005
// becomes 1500 ms. QDateTime(d, t) builds a local time.
QDateTime decodeTimestamp(const ISC_TIMESTAMP& ts)
{
    const QDate d = QDate::fromJulianDay(static_cast<qint64>(ts.timestamp_date) + kEpochJulian);
    const QTime t = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ts.timestamp_time / 10));
    return QDateTime(d, t);
}

} // namespace

// ---------------------------------------------------------------- errors

DbError::DbError(const QString& text, std::vector<long> codes, int sqlcode)
    : std::runtime_error(text.toStdString()), m_text(text), m_codes(std::move(codes)), m_sqlcode(sqlcode)
{
}

// Linear search over the few codes one status chain carries.
bool DbError::hasCode(long code) const
{
    for (long c : m_codes)
        if (c == code)
            return true;
    return false;
}

bool DbError::isLockConflict() const
{
    for (long c : kLockConflictCodes)
        if (hasCode(c))
            return true;
    return false;
}

namespace {
// A function-local static, so it exists on first use regardless of static initialisation order; it
// stays empty until setConnectionLossObserver installs a function, and every caller here tests it
// before calling.
std::function<void(const DbError&)>& connectionLossObserver()
{
    static std::function<void(const DbError&)> observer;
    return observer;
}
} // namespace

bool isConnectionLoss(const DbError& e)
{
    // Read and write failures on the connection, connection lost, connection
    // shut down by the server. The general "network request" code alone is
    // not one: a server that cannot be reached at attach time gives it too.
    for (long code : {335544726L, 335544727L, 335544741L, 335544648L, 335544856L})
        if (e.hasCode(code))
            return true;
    return false;
}

// Broader than isConnectionLoss: it also takes the general network code and shutdown. checkCommit
// uses it to decide that a commit's answer was lost, which it reports as CommitOutcomeUnknown.
bool isLostCommitAnswer(const DbError& e)
{
    return isConnectionLoss(e) || e.hasCode(isc_network_error) || e.hasCode(isc_shutdown);
}

namespace {
// Incremented by checkCommit each time a commit's answer is lost; atomic so any thread may bump or
// read it.
std::atomic<int> g_lostCommitAnswers{0};
} // namespace

int lostCommitAnswers() { return g_lostCommitAnswers.load(); }

// Replaces any earlier observer; an empty function turns notification off.
void setConnectionLossObserver(std::function<void(const DbError&)> observer)
{
    connectionLossObserver() = std::move(observer);
}

// DbError::text() keeps the QString with its context prefix, which what() only has after
// toStdString; what() of any other exception is read as local 8-bit text.
QString errorText(const std::exception& e)
{
    const auto* dbe = dynamic_cast<const DbError*>(&e);
    return dbe ? dbe->text() : QString::fromLocal8Bit(e.what());
}

// Builds "context: engine text", collects the codes and SQLCODE, and tells the observer before
// throwing, so a lost connection is reported even when the caller catches the error. Never
// returns: it throws LockConflict for a lock conflict, otherwise the DbError itself.
void throwStatus(const long* status, const QString& context)
{
    const auto* st = reinterpret_cast<const ISC_STATUS*>(status);
    QString text = statusText(st);
    if (!context.isEmpty())
        text = context + QStringLiteral(": ") + text;
    auto codes = statusCodes(st);
    const int sqlcode = static_cast<int>(isc_sqlcode(st));
    DbError probe(text, codes, sqlcode);
    if (connectionLossObserver() && isConnectionLoss(probe))
        connectionLossObserver()(probe);
    if (probe.isLockConflict())
        throw LockConflict(text, std::move(codes), sqlcode);
    throw probe;
}

// ---------------------------------------------------------------- connection

namespace {

// Tag byte, one length byte, then the bytes; the length must fit in one byte, which is why
// buildDpb cuts user and password to 255 bytes.
void addDpbString(std::string& dpb, char tag, const QByteArray& value)
{
    dpb.push_back(tag);
    dpb.push_back(static_cast<char>(value.size()));
    dpb.append(value.constData(), static_cast<size_t>(value.size()));
}

// The block opens with its version byte; user and password are left out when empty, the character
// set is always sent, and the dialect follows as a length byte of 4 and a 4-byte value.
std::string buildDpb(const ConnectParams& p)
{
    std::string dpb;
    dpb.push_back(isc_dpb_version1);
    if (!p.user.isEmpty())
        addDpbString(dpb, isc_dpb_user_name, p.user.toUtf8().left(255));
    if (!p.password.isEmpty())
        addDpbString(dpb, isc_dpb_password, p.password.toUtf8().left(255));
    addDpbString(dpb, isc_dpb_lc_ctype, p.charset.toUtf8());
    dpb.push_back(isc_dpb_sql_dialect);
    dpb.push_back(4);
    const int d = p.dialect;
    dpb.append(reinterpret_cast<const char*>(&d), 4);
    return dpb;
}

} // namespace

namespace {

// Each attachment's claim on its local file (platform/db/classic_engine.h),
// held from just before the attach until the detach. Never destroyed: a
// connection may outlive static objects at the program's end.
void holdFileClaim(const Connection* c, std::shared_ptr<DatabaseFileClaim> claim)
{
    static auto* mutex = new std::mutex;
    static auto* claims = new std::unordered_map<const Connection*, std::shared_ptr<DatabaseFileClaim>>;
    // Guards the map, since connections on different threads attach and detach independently.
    std::lock_guard lock(*mutex);
    // A non-null claim is stored, replacing any earlier one for the same connection; null drops
    // the entry, which is how detach and the destructor free the file. Erasing an absent entry
    // does nothing.
    if (claim)
        (*claims)[c] = std::move(claim);
    else
        claims->erase(c);
}

} // namespace

Connection::Connection(const ConnectParams& p) : m_params(p) {}

Connection::~Connection()
{
    // A destructor must not throw, so a failing detach is swallowed.
    try {
        detach();
    } catch (...) {
    }
    // Dropped here as well because detach returns early when the handle is already 0, e.g. after a
    // failed attach or after dropDatabase.
    holdFileClaim(this, nullptr);
}

std::shared_ptr<Connection> Connection::attach(const ConnectParams& p)
{
    // If the attach fails, check throws and this shared_ptr destroys the connection, whose
    // destructor gives up the file claim.
    std::shared_ptr<Connection> c(new Connection(p));
    // Refused before the engine is reached when another engine root holds the file.
    holdFileClaim(c.get(), claimDatabaseFile(p.database));
    ISC_STATUS_ARRAY status;
    const std::string dpb = buildDpb(p);
    const QByteArray name = p.database.toUtf8();
    isc_attach_database(status, static_cast<short>(name.size()), name.constData(), &c->m_handle,
                        static_cast<short>(dpb.size()), dpb.data());
    check(status);
    return c;
}

std::shared_ptr<Connection> Connection::create(const ConnectParams& p, int pageSize)
{
    // A local path must not exist yet: an existing office database is never overwritten.
    const bool remote = p.database.indexOf(QLatin1Char(':')) > 1;
    if (!remote && QFileInfo::exists(p.database))
        throw DbError(QStringLiteral("The database file already exists: %1").arg(p.database));
    // Single quotes in path, user and password are doubled so each stays inside its SQL string
    // literal, e.g. O'Brien becomes O''Brien.
    QString quoted = p.database;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    QString user = p.user;
    user.replace(QLatin1Char('\''), QStringLiteral("''"));
    QString sql = QStringLiteral("CREATE DATABASE '%1' USER '%2'").arg(quoted, user);
    if (!p.password.isEmpty()) {
        QString pw = p.password;
        pw.replace(QLatin1Char('\''), QStringLiteral("''"));
        sql += QStringLiteral(" PASSWORD '%1'").arg(pw);
    }
    sql += QStringLiteral(" PAGE_SIZE %1 DEFAULT CHARACTER SET %2").arg(pageSize).arg(p.charset);

    std::shared_ptr<Connection> c(new Connection(p));
    holdFileClaim(c.get(), claimDatabaseFile(p.database));
    ISC_STATUS_ARRAY status;
    isc_tr_handle tr = 0;
    const QByteArray text = sql.toUtf8();
    // CREATE DATABASE runs with a zero attachment handle, which the call fills in with the new
    // attachment; the transaction handle stays 0 because the statement needs none.
    isc_dsql_execute_immediate(status, &c->m_handle, &tr, 0, text.constData(),
                               static_cast<unsigned short>(p.dialect), nullptr);
    if (status[0] == 1 && status[1] != 0) {
        // Never leave a half-made file behind.
        throwStatus(status, QStringLiteral("Cannot create the database %1").arg(p.database));
    }
    // Re-attach with the connection's character set and dialect.
    c->detach();
    // The first object goes away when c is released; attach returns a separate Connection that
    // takes a fresh claim on the file.
    return attach(p);
}

void Connection::detach()
{
    // Detaching twice is harmless.
    if (m_handle == 0)
        return;
    // The cache is dropped while the handle is still set, so idle statements are freed on the
    // server; the serial bump then marks statements still checked out as belonging to a dead
    // attachment, and checkIn will only forget their handles.
    dropStatementCache();
    {
        std::lock_guard lock(m_cacheMutex);
        ++m_attachSerial;
    }
    ISC_STATUS_ARRAY status;
    // A failed detach is not reported: the handle is cleared and the claim dropped regardless.
    isc_detach_database(status, &m_handle);
    m_handle = 0;
    holdFileClaim(this, nullptr);
}

void Connection::dropDatabase()
{
    if (m_handle == 0)
        throw DbError(QStringLiteral("The database is not attached"));
    dropStatementCache();
    {
        std::lock_guard lock(m_cacheMutex);
        ++m_attachSerial;
    }
    ISC_STATUS_ARRAY status;
    // Unlike detach, a failed drop throws while the handle and the claim are still held, so the
    // connection stays attached.
    isc_drop_database(status, &m_handle);
    if (status[0] == 1 && status[1] != 0)
        throwStatus(status);
    m_handle = 0;
    holdFileClaim(this, nullptr);
}

// ---------------------------------------------------------------- transaction

Transaction::Transaction(ConnectionPtr conn, TxKind kind) : m_conn(std::move(conn)), m_kind(kind) {}

// A Transaction that ends without commit is rolled back; errors are swallowed because a destructor
// must not throw.
Transaction::~Transaction()
{
    try {
        rollback();
    } catch (...) {
    }
}

void Transaction::start()
{
    // Calling start on a running transaction does nothing, which lets Statement's constructor and
    // execute() call it freely.
    if (m_handle != 0)
        return;
    // All three parameter blocks use nowait, so a conflicting lock fails at once with LockConflict
    // instead of blocking. ReadWrite and ReadOnly read committed record versions; Snapshot uses
    // concurrency, a stable view for the whole transaction. Any kind other than ReadOnly or
    // Snapshot gets the read-write block.
    static const char rc[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed, isc_tpb_rec_version,
                              isc_tpb_nowait};
    static const char ro[] = {isc_tpb_version3, isc_tpb_read, isc_tpb_read_committed, isc_tpb_rec_version,
                              isc_tpb_nowait};
    static const char snap[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_concurrency, isc_tpb_nowait};
    const char* tpb = rc;
    short len = sizeof rc;
    if (m_kind == TxKind::ReadOnly) {
        tpb = ro;
        len = sizeof ro;
    } else if (m_kind == TxKind::Snapshot) {
        tpb = snap;
        len = sizeof snap;
    }
    ISC_STATUS_ARRAY status;
    isc_start_transaction(status, &m_handle, 1, m_conn->handle(), len, tpb);
    check(status);
}

void Transaction::commit()
{
    if (m_handle == 0)
        return;
    ISC_STATUS_ARRAY status;
    isc_commit_transaction(status, &m_handle);
    // On failure checkCommit throws before m_handle is cleared, so the destructor still attempts a
    // rollback.
    checkCommit(status);
    m_handle = 0;
}

void Transaction::commitRetaining()
{
    if (m_handle == 0)
        return;
    ISC_STATUS_ARRAY status;
    // Commits the work but keeps the same transaction handle and context open, so m_handle is left
    // alone.
    isc_commit_retaining(status, &m_handle);
    checkCommit(status);
}

void Transaction::checkCommit(const long* status)
{
    // Lock conflicts and ordinary errors pass through unchanged; only a network or shutdown
    // failure, after which the server may or may not have committed, is counted and rethrown as
    // CommitOutcomeUnknown.
    try {
        check(reinterpret_cast<const ISC_STATUS*>(status));
    } catch (const LockConflict&) {
        throw;
    } catch (const DbError& e) {
        if (!isLostCommitAnswer(e))
            throw;
        ++g_lostCommitAnswers;
        // The attachment is no good after it either: the offer to connect
        // again, as for any lost connection (told already when it was one).
        if (!isConnectionLoss(e) && connectionLossObserver())
            connectionLossObserver()(e);
        throw CommitOutcomeUnknown(e);
    }
}

void Transaction::rollback()
{
    if (m_handle == 0)
        return;
    ISC_STATUS_ARRAY status;
    isc_rollback_transaction(status, &m_handle);
    if (status[0] == 1 && status[1] != 0) {
        // A rollback that fails (lost connection) still leaves nothing to roll back.
        m_handle = 0;
        throwStatus(status);
    }
    m_handle = 0;
}

// For cleanup paths where an error while rolling back must not replace the error already being
// handled.
void Transaction::rollbackQuietly() noexcept
{
    try {
        rollback();
    } catch (...) {
    }
}

// A full commit followed by a new transaction of the same kind; it also starts a transaction that
// was not running, since commit returns early on a zero handle.
void Transaction::refresh()
{
    commit();
    start();
}

// ---------------------------------------------------------------- statement

struct Sqlda {
    // Allocated with calloc because XSQLDA_LENGTH(n) depends on the slot count; zeroed memory
    // leaves every sqldata and sqlind null until bound.
    XSQLDA* da = nullptr;
    // One data buffer and one null indicator per variable; sqldata and sqlind point into these
    // vectors, so they must not be resized between binding and the execute or fetch that uses
    // them.
    std::vector<std::vector<char>> buffers;
    std::vector<short> inds;

    explicit Sqlda(int n)
    {
        // At least one slot, so the describe calls always get a valid descriptor.
        if (n < 1)
            n = 1;
        da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
        da->version = SQLDA_VERSION1;
        da->sqln = static_cast<ISC_SHORT>(n);
    }
    ~Sqlda() { std::free(da); }
    // Discards everything, including sqldata and sqlind pointers; the constructor resizes only
    // before binding buffers.
    void resize(int n)
    {
        std::free(da);
        da = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n)));
        da->version = SQLDA_VERSION1;
        da->sqln = static_cast<ISC_SHORT>(n);
    }
    // sqld is the statement's real variable count, which after a describe can exceed the allocated
    // sqln.
    int count() const { return da->sqld; }
    XSQLVAR& var(int i) { return da->sqlvar[i]; }
    const XSQLVAR& var(int i) const { return da->sqlvar[i]; }
};

// A statement prepared on the attachment, with its described parameters and
// result columns. Owned by one Statement at a time, or idle in the cache.
struct PreparedStatement {
    QString sql;
    unsigned int handle = 0;
    // Starting capacities; the constructor grows either one when the statement has more variables.
    Sqlda in{10};
    Sqlda out{20};
    // Each parameter's type and length as described: execute() overwrites
    // them with the type of the value bound, and the next run starts afresh.
    std::vector<std::pair<ISC_SHORT, ISC_SHORT>> described;
    QStringList names;
    QStringList sources; // TABLE.COLUMN a result column comes from, empty for an expression
    int stmtType = 0;
    bool isSelect = false;
    // Attachment serial at prepare time; checkIn only forgets the handle when it no longer matches
    // the connection's.
    quint64 attachSerial = 0;
    // Cache generation at prepare time; a mismatch means the cache was dropped since (DDL or
    // detach), so the statement is freed instead of kept.
    quint64 cacheSerial = 0;
    // Value of the connection's use counter at the last check-in, used for least-recently-used
    // eviction.
    quint64 lastUse = 0;

    PreparedStatement(Transaction& tx, const QString& text);
    // Frees the server's statement; `attachmentAlive` false means the handle
    // died with its attachment and must not be touched.
    void release(bool attachmentAlive) noexcept;
    // Statements worth keeping: plain DML and queries, never DDL or
    // transaction control.
    bool cacheable() const
    {
        return stmtType == isc_info_sql_stmt_select || stmtType == isc_info_sql_stmt_select_for_upd ||
               stmtType == isc_info_sql_stmt_insert || stmtType == isc_info_sql_stmt_update ||
               stmtType == isc_info_sql_stmt_delete || stmtType == isc_info_sql_stmt_exec_procedure;
    }
};

// Steps: allocate, prepare (which also describes the outputs into out.da), grow out and describe
// again if there are more than 20 columns, read the statement type, bind output buffers, then
// describe the inputs. Any failure after the allocation frees the server handle before the error
// leaves, so a failed constructor leaks no server statement.
PreparedStatement::PreparedStatement(Transaction& tx, const QString& text) : sql(text)
{
    ISC_STATUS_ARRAY status;
    isc_dsql_allocate_statement(status, tx.connection().handle(), &handle);
    check(status);
    const QByteArray utf8 = text.toUtf8();
    const unsigned short dialect = static_cast<unsigned short>(tx.connection().dialect());
    isc_dsql_prepare(status, tx.handle(), &handle, 0, utf8.constData(), dialect, out.da);
    if (status[0] == 1 && status[1] != 0) {
        release(true);
        throwStatus(status);
    }
    try {
        if (out.da->sqld > out.da->sqln) {
            out.resize(out.da->sqld);
            isc_dsql_describe(status, &handle, 1, out.da);
            check(status);
        }
        char item = isc_info_sql_stmt_type;
        char buf[16];
        // The reply is the item byte, a 2-byte length read with isc_vax_integer, then the value;
        // stmtType stays 0 if another item comes back first.
        isc_dsql_sql_info(status, &handle, 1, &item, sizeof buf, buf);
        check(status);
        if (buf[0] == isc_info_sql_stmt_type) {
            const short len = static_cast<short>(isc_vax_integer(buf + 1, 2));
            stmtType = static_cast<int>(isc_vax_integer(buf + 3, len));
        }
        isSelect = stmtType == isc_info_sql_stmt_select || stmtType == isc_info_sql_stmt_select_for_upd;

        const int n = out.count();
        out.buffers.resize(static_cast<size_t>(n));
        out.inds.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            XSQLVAR& v = out.var(i);
            int size = v.sqllen;
            // A VARCHAR buffer starts with a 2-byte length before the text, so it needs two more
            // bytes than sqllen.
            if ((v.sqltype & ~1) == SQL_VARYING)
                size += 2;
            out.buffers[static_cast<size_t>(i)].assign(static_cast<size_t>(size) + 8, 0);
            v.sqldata = out.buffers[static_cast<size_t>(i)].data();
            v.sqlind = &out.inds[static_cast<size_t>(i)];
            // Stored upper-cased so columnIndex matches names case-insensitively; the alias name
            // is what is kept.
            names << QString::fromUtf8(v.aliasname, v.aliasname_length).toUpper();
            // Expression columns have no relation or field name, and their source stays empty.
            sources << (v.relname_length > 0 && v.sqlname_length > 0
                            ? QString::fromUtf8(v.relname, v.relname_length).trimmed().toUpper() + QLatin1Char('.') +
                                  QString::fromUtf8(v.sqlname, v.sqlname_length).trimmed().toUpper()
                            : QString());
        }

        // Same two-step describe as for the outputs: first with 10 slots, then with the real count
        // if more are needed.
        isc_dsql_describe_bind(status, &handle, 1, in.da);
        check(status);
        if (in.da->sqld > in.da->sqln) {
            in.resize(in.da->sqld);
            isc_dsql_describe_bind(status, &handle, 1, in.da);
            check(status);
        }
        for (int i = 0; i < in.count(); ++i)
            described.emplace_back(in.var(i).sqltype, in.var(i).sqllen);
    } catch (...) {
        release(true);
        throw;
    }
}

void PreparedStatement::release(bool attachmentAlive) noexcept
{
    // DSQL_drop frees the statement on the server; with a dead attachment the handle is only
    // forgotten. Zeroing it makes a second release do nothing.
    if (handle != 0 && attachmentAlive) {
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &handle, DSQL_drop);
    }
    handle = 0;
}

// ---------------------------------------------------------------- statement cache

namespace {
// Enough for every statement of the postings, the ledger functions and a
// window's lookups; beyond it the least recently used is freed.
constexpr size_t kCachedStatements = 64;
} // namespace

// Reuses an idle statement with exactly the same SQL text, so text that differs only in spacing is
// prepared separately. A new one is prepared outside the lock, since preparing talks to the
// server, and is stamped with the current serials afterwards; one taken from the cache keeps its
// earlier stamps.
std::unique_ptr<PreparedStatement> Connection::checkOut(Transaction& tx, const QString& sql)
{
    {
        std::lock_guard lock(m_cacheMutex);
        const auto it = m_idle.find(sql);
        if (it != m_idle.end()) {
            std::unique_ptr<PreparedStatement> p = std::move(it->second);
            m_idle.erase(it);
            return p;
        }
    }
    auto p = std::make_unique<PreparedStatement>(tx, sql);
    std::lock_guard lock(m_cacheMutex);
    p->attachSerial = m_attachSerial;
    p->cacheSerial = m_cacheSerial;
    return p;
}

// Fate of a returned statement: a dead attachment means the handle is only forgotten; a stale
// generation, a non-cacheable type, or the same SQL already idle means it is freed; otherwise it
// is kept. The evicted statement is freed after the lock is released, so the server call does not
// hold up other threads.
void Connection::checkIn(std::unique_ptr<PreparedStatement> p) noexcept
{
    if (!p)
        return;
    std::unique_ptr<PreparedStatement> evicted;
    {
        std::lock_guard lock(m_cacheMutex);
        const bool alive = m_handle != 0 && p->attachSerial == m_attachSerial;
        if (!alive) {
            p->release(false);
            return;
        }
        if (p->cacheSerial != m_cacheSerial || !p->cacheable() || m_idle.count(p->sql) != 0) {
            p->release(true);
            return;
        }
        p->lastUse = ++m_uses;
        // Example: with 64 idle statements whose lastUse values run from 3 to 66, the linear scan
        // picks the one with 3 and frees it.
        if (m_idle.size() >= kCachedStatements) {
            auto oldest = m_idle.begin();
            for (auto it = m_idle.begin(); it != m_idle.end(); ++it)
                if (it->second->lastUse < oldest->second->lastUse)
                    oldest = it;
            evicted = std::move(oldest->second);
            m_idle.erase(oldest);
        }
        QString key = p->sql;
        m_idle.emplace(std::move(key), std::move(p));
    }
    if (evicted)
        evicted->release(true);
}

void Connection::dropStatementCache() noexcept
{
    // The map is swapped out under the lock and the generation bumped, so statements checked out
    // now are freed rather than cached when they return; the server frees run outside the lock.
    std::unordered_map<QString, std::unique_ptr<PreparedStatement>, QStringHash> idle;
    {
        std::lock_guard lock(m_cacheMutex);
        idle.swap(m_idle);
        ++m_cacheSerial;
    }
    for (auto& entry : idle)
        entry.second->release(m_handle != 0);
}

int Connection::cachedStatementCount() const
{
    std::lock_guard lock(m_cacheMutex);
    return static_cast<int>(m_idle.size());
}

// ---------------------------------------------------------------- statement

Statement::Statement(Transaction& tx, const QString& sql) : m_tx(tx), m_conn(tx.connectionPtr())
{
    // Started first so the prepare has a transaction handle to work in.
    tx.start();
    m_prep = m_conn->checkOut(tx, sql);
}

Statement::~Statement()
{
    // An open cursor is closed before check-in, so a cached statement starts again with no cursor.
    if (m_open) {
        // A cursor that will not close (its transaction already ended) may
        // leave the statement unfit to run again: free it rather than keep it.
        ISC_STATUS_ARRAY status;
        isc_dsql_free_statement(status, &m_prep->handle, DSQL_close);
        if (status[0] == 1 && status[1] != 0) {
            m_prep->release(m_conn->connected());
            return;
        }
    }
    m_conn->checkIn(std::move(m_prep));
}

QString Statement::explainedPlan() const
{
    // The reply is the item byte, a 2-byte length and the plan text; 32767 bytes is the most a
    // short buffer length allows.
    const char item = isc_info_sql_explain_plan;
    // A plan that does not fit comes back truncated, and is then no plan at all.
    std::vector<char> buf(32767);
    ISC_STATUS_ARRAY status;
    isc_dsql_sql_info(status, &m_prep->handle, 1, &item, static_cast<short>(buf.size()), buf.data());
    check(status);
    // Any other leading item, such as a truncation marker, gives an empty string.
    if (buf[0] != isc_info_sql_explain_plan)
        return {};
    const int len = static_cast<int>(isc_vax_integer(buf.data() + 1, 2));
    return QString::fromUtf8(buf.data() + 3, len);
}

bool Statement::isSelect() const { return m_prep->isSelect; }

// The number of parameter markers as described at prepare time.
int Statement::paramCount() const { return m_prep->in.count(); }

namespace {

QByteArray variantText(const QVariant& v)
{
    // Byte arrays pass through as they are; doubles get 17 significant digits so the text reads
    // back as the same double, e.g. 0.1 gives 0.10000000000000001; everything else goes through
    // toString as UTF-8.
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    if (v.typeId() == QMetaType::Double)
        return QByteArray::number(v.toDouble(), 'g', 17);
    return v.toString().toUtf8();
}

std::atomic<quint64> g_blobsRead{0};
std::atomic<quint64> g_blobsWritten{0};

// Writes in segments of at most 32000 bytes, since a segment length is an unsigned short: 70000
// bytes go as 32000, 32000 and 6000. An empty array writes no segment and yields an empty blob. On
// a write failure the blob is cancelled, then the original status is thrown.
ISC_QUAD writeBlob(Transaction& tx, const QByteArray& data)
{
    ++g_blobsWritten;
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    isc_create_blob2(status, tx.connection().handle(), tx.handle(), &blob, &id, 0, nullptr);
    check(status);
    int pos = 0;
    while (pos < data.size()) {
        const int chunk = std::min<int>(32000, static_cast<int>(data.size()) - pos);
        isc_put_segment(status, &blob, static_cast<unsigned short>(chunk), data.constData() + pos);
        if (status[0] == 1 && status[1] != 0) {
            ISC_STATUS_ARRAY st2;
            isc_cancel_blob(st2, &blob);
            throwStatus(status);
        }
        pos += chunk;
    }
    isc_close_blob(status, &blob);
    check(status);
    return id;
}

// Reads until isc_segstr_eof. isc_segment means the segment was larger than the buffer and only
// part came back; its bytes are kept and the read continues. Any other code closes the blob and
// throws.
QByteArray readBlob(Transaction& tx, ISC_QUAD id)
{
    ++g_blobsRead;
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    isc_open_blob2(status, tx.connection().handle(), tx.handle(), &blob, &id, 0, nullptr);
    check(status);
    QByteArray out;
    char buf[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(status, &blob, &got, sizeof buf, buf);
        if (rc == 0 || rc == isc_segment) {
            out.append(buf, got);
            continue;
        }
        if (rc == isc_segstr_eof)
            break;
        ISC_STATUS_ARRAY st2;
        isc_close_blob(st2, &blob);
        throwStatus(status);
    }
    isc_close_blob(status, &blob);
    return out;
}

} // namespace

BlobCounts blobCounts() { return BlobCounts{g_blobsRead.load(), g_blobsWritten.load()}; }

// Closes any open cursor, checks the parameter count, fills each XSQLVAR from its value with a
// type of our choosing, then runs the statement; the described type is restored first so the
// server converts from what we send to what the column needs.
void Statement::execute(const QVariantList& params)
{
    close();
    const int n = m_prep->in.count();
    if (params.size() != n)
        throw DbError(QStringLiteral("The statement expects %1 parameters, %2 were given").arg(n).arg(params.size()));
    // Fresh buffers each run; the sqldata pointers set below point into them.
    m_prep->in.buffers.assign(static_cast<size_t>(n), {});
    m_prep->in.inds.assign(static_cast<size_t>(n), 0);
    for (int i = 0; i < n; ++i) {
        XSQLVAR& v = m_prep->in.var(i);
        v.sqltype = m_prep->described[static_cast<size_t>(i)].first;
        v.sqllen = m_prep->described[static_cast<size_t>(i)].second;
        const QVariant& value = params[i];
        auto& buf = m_prep->in.buffers[static_cast<size_t>(i)];
        short& ind = m_prep->in.inds[static_cast<size_t>(i)];
        const int described = v.sqltype & ~1;
        v.sqlind = &ind;
        v.sqlscale = 0;
        // An invalid variant or a null string is SQL NULL.
        if (!value.isValid() || value.isNull() ||
            (value.typeId() == QMetaType::QString && value.toString().isNull())) {
            ind = -1;
            // A NULL is sent with the described type marked nullable; an untyped parameter
            // (SQL_NULL) becomes nullable text. The zeroed buffer holds at least 10 bytes.
            v.sqltype = static_cast<ISC_SHORT>(described == SQL_NULL ? SQL_TEXT | 1 : described | 1);
            buf.assign(static_cast<size_t>(std::max<int>(v.sqllen, 8)) + 2, 0);
            v.sqldata = buf.data();
            continue;
        }
        ind = 0;
        // The value is first written as a blob in the same transaction; only its 8-byte id goes
        // into the parameter.
        if (described == SQL_BLOB) {
            const ISC_QUAD id = writeBlob(m_tx, variantText(value));
            buf.resize(sizeof id);
            std::memcpy(buf.data(), &id, sizeof id);
            v.sqltype = SQL_BLOB | 1;
            v.sqllen = sizeof id;
        } else if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate) {
            // A QDate is sent as midnight of that day.
            const QDateTime dt = value.typeId() == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0))
                                                                    : value.toDateTime();
            const ISC_TIMESTAMP ts = encodeTimestamp(dt);
            buf.resize(sizeof ts);
            std::memcpy(buf.data(), &ts, sizeof ts);
            v.sqltype = SQL_TIMESTAMP | 1;
            v.sqllen = sizeof ts;
        } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            const double d = value.toDouble();
            buf.resize(sizeof d);
            std::memcpy(buf.data(), &d, sizeof d);
            v.sqltype = SQL_DOUBLE | 1;
            v.sqllen = sizeof d;
        } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong ||
                   value.typeId() == QMetaType::UInt || value.typeId() == QMetaType::Long ||
                   value.typeId() == QMetaType::Short) {
            if (m_tx.connection().dialect() == 1) {
                // Dialect 1 has no 64-bit integers; a 32-bit value fits every column we use.
                const ISC_LONG l = static_cast<ISC_LONG>(value.toLongLong());
                buf.resize(sizeof l);
                std::memcpy(buf.data(), &l, sizeof l);
                v.sqltype = SQL_LONG | 1;
                v.sqllen = sizeof l;
            } else {
                const ISC_INT64 l = value.toLongLong();
                buf.resize(sizeof l);
                std::memcpy(buf.data(), &l, sizeof l);
                v.sqltype = SQL_INT64 | 1;
                v.sqllen = sizeof l;
            }
        } else {
            // Strings, booleans and any other type go as text; sqllen counts the bytes without the
            // trailing zero.
            const QByteArray text = variantText(value);
            buf.assign(text.constData(), text.constData() + text.size());
            buf.push_back(0);
            v.sqltype = SQL_TEXT | 1;
            v.sqllen = static_cast<ISC_SHORT>(text.size());
        }
        v.sqldata = buf.data();
    }

    ISC_STATUS_ARRAY status;
    const unsigned short dialect = static_cast<unsigned short>(m_tx.connection().dialect());
    m_tx.start();
    // DDL changes metadata, so idle statements are dropped before it runs, and statements now
    // checked out return to a newer generation and are freed.
    if (m_prep->stmtType == isc_info_sql_stmt_ddl)
        m_conn->dropStatementCache();
    // A query opens a cursor that next() reads. A non-query with outputs, such as a procedure
    // returning values, gets its single row straight into out.da through execute2, and next()
    // hands that row out once. Anything else just runs.
    if (m_prep->isSelect) {
        isc_dsql_execute(status, m_tx.handle(), &m_prep->handle, dialect, n ? m_prep->in.da : nullptr);
        check(status);
        m_open = true;
    } else if (m_prep->out.count() > 0) {
        isc_dsql_execute2(status, m_tx.handle(), &m_prep->handle, dialect, n ? m_prep->in.da : nullptr, m_prep->out.da);
        check(status);
        m_haveSingleton = true;
    } else {
        isc_dsql_execute(status, m_tx.handle(), &m_prep->handle, dialect, n ? m_prep->in.da : nullptr);
        check(status);
    }
}

bool Statement::next()
{
    // The singleton row is already in the buffers, so the first call returns true without fetching
    // and the second returns false.
    if (m_haveSingleton) {
        m_haveSingleton = false;
        return true;
    }
    if (!m_open)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS rc = isc_dsql_fetch(status, &m_prep->handle, 1, m_prep->out.da);
    // 100 from the fetch means no more rows; closing the cursor lets the statement run again.
    if (rc == 100) {
        close();
        return false;
    }
    check(status);
    return true;
}

void Statement::close()
{
    m_haveSingleton = false;
    if (!m_open)
        return;
    ISC_STATUS_ARRAY status;
    // DSQL_close ends only the cursor; the prepared statement stays for the next execute.
    isc_dsql_free_statement(status, &m_prep->handle, DSQL_close);
    m_open = false;
}

int Statement::columnCount() const { return m_prep->out.count(); }
QString Statement::columnName(int i) const { return m_prep->names.value(i); }
QString Statement::columnSource(int i) const { return m_prep->sources.value(i); }
// Returns -1 when absent; names are stored upper-cased, so the match ignores case.
int Statement::columnIndex(const QString& name) const { return static_cast<int>(m_prep->names.indexOf(name.toUpper())); }

QVariant Statement::value(int i) const
{
    // Reads the current row's buffers, so it is only meaningful after next() returned true.
    if (i < 0 || i >= m_prep->out.count())
        throw DbError(QStringLiteral("No column %1 in the result").arg(i));
    return readColumn(i);
}

QVariant Statement::value(const QString& name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("No column %1 in the result").arg(name));
    return readColumn(i);
}

QVariantList Statement::row() const
{
    QVariantList r;
    for (int i = 0; i < m_prep->out.count(); ++i)
        r << readColumn(i);
    return r;
}

QVariant Statement::readColumn(int i) const
{
    const XSQLVAR& v = m_prep->out.var(i);
    // Only a nullable column has an indicator to test; a negative one means SQL NULL, returned as
    // an invalid QVariant.
    if ((v.sqltype & 1) && *v.sqlind < 0)
        return QVariant();
    const char* d = v.sqldata;
    // With scale 0 an integer comes back as int when it fits 32 bits, otherwise as qint64; a
    // scaled NUMERIC or DECIMAL is divided by 10 once per scale step and returned as a double,
    // e.g. raw 12345 with scale -2 gives 123.45.
    auto scaled = [&](qint64 raw) -> QVariant {
        if (v.sqlscale == 0) {
            if (raw >= INT32_MIN && raw <= INT32_MAX)
                return QVariant(static_cast<int>(raw));
            return QVariant(raw);
        }
        double x = static_cast<double>(raw);
        for (int s = v.sqlscale; s < 0; ++s)
            x /= 10.0;
        return QVariant(x);
    };
    // Text in the OCTETS character set (RDB$DB_KEY among others) is binary: kept as bytes.
    constexpr short kOctets = 1;
    const bool binary = (v.sqlsubtype & 0xFF) == kOctets;
    switch (v.sqltype & ~1) {
    case SQL_VARYING: {
        short len;
        // The first two bytes hold the length actually used; the text follows.
        std::memcpy(&len, d, 2);
        if (binary)
            return QByteArray(d + 2, len);
        return QString::fromUtf8(d + 2, len);
    }
    case SQL_TEXT:
        // CHAR keeps its full declared length, trailing pad spaces included.
        if (binary)
            return QByteArray(d, v.sqllen);
        return QString::fromUtf8(d, v.sqllen);
    case SQL_SHORT: {
        short s;
        std::memcpy(&s, d, 2);
        return scaled(s);
    }
    case SQL_LONG: {
        ISC_LONG l;
        std::memcpy(&l, d, 4);
        return scaled(l);
    }
    case SQL_INT64: {
        ISC_INT64 l;
        std::memcpy(&l, d, 8);
        return scaled(l);
    }
    case SQL_FLOAT: {
        float f;
        std::memcpy(&f, d, 4);
        return static_cast<double>(f);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double x;
        std::memcpy(&x, d, 8);
        return x;
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, d, sizeof ts);
        return decodeTimestamp(ts);
    }
    case SQL_TYPE_DATE: {
        ISC_DATE dd;
        std::memcpy(&dd, d, sizeof dd);
        return QDate::fromJulianDay(static_cast<qint64>(dd) + kEpochJulian);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME t;
        std::memcpy(&t, d, sizeof t);
        // Dividing by 10 turns tenths of a millisecond into milliseconds.
        return QTime::fromMSecsSinceStartOfDay(static_cast<int>(t / 10));
    }
    case SQL_BOOLEAN:
        return static_cast<bool>(*d);
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, d, sizeof id);
        // The whole blob is read in the statement's transaction on every call, so reading the same
        // column twice goes to the server twice and counts two reads.
        return readBlob(m_tx, id);
    }
    default:
        throw DbError(QStringLiteral("Unsupported column type %1").arg(v.sqltype));
    }
}

int Statement::rowsAffected()
{
    // Sums the insert, update and delete counts from the records info; the select count is
    // ignored. A reply led by another item gives 0.
    ISC_STATUS_ARRAY status;
    char item = isc_info_sql_records;
    char buf[64];
    isc_dsql_sql_info(status, &m_prep->handle, 1, &item, sizeof buf, buf);
    check(status);
    if (buf[0] != isc_info_sql_records)
        return 0;
    int total = 0;
    // buf + 3 skips the item byte and its 2-byte length; each entry after it is a code byte, a
    // 2-byte length and the count.
    const char* p = buf + 3;
    while (*p != isc_info_end) {
        const char code = *p++;
        const short len = static_cast<short>(isc_vax_integer(p, 2));
        p += 2;
        const int count = static_cast<int>(isc_vax_integer(p, len));
        p += len;
        if (code == isc_info_req_update_count || code == isc_info_req_delete_count ||
            code == isc_info_req_insert_count)
            total += count;
    }
    return total;
}

// ---------------------------------------------------------------- conveniences

int exec(Transaction& tx, const QString& sql, const QVariantList& params)
{
    // For a query it returns the number of rows fetched; otherwise the number of rows changed.
    Statement st(tx, sql);
    st.execute(params);
    if (st.isSelect()) {
        int n = 0;
        while (st.next())
            ++n;
        return n;
    }
    return st.rowsAffected();
}

QVariant queryValue(Transaction& tx, const QString& sql, const QVariantList& params)
{
    Statement st(tx, sql);
    st.execute(params);
    if (!st.next())
        return QVariant();
    // Closing the cursor here lets the Statement go back to the cache when it is destroyed; no row
    // gives an invalid QVariant.
    QVariant v = st.value(0);
    st.close();
    return v;
}

bool tableExists(Transaction& tx, const QString& table)
{
    // The name is matched as passed, without upper-casing.
    return queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = ?"), {table})
               .toInt() > 0;
}

QList<QVariantList> queryRows(Transaction& tx, const QString& sql, const QVariantList& params)
{
    // Every row is copied into memory before returning.
    Statement st(tx, sql);
    st.execute(params);
    QList<QVariantList> rows;
    while (st.next())
        rows << st.row();
    return rows;
}

// Splits on the current terminator outside comments and quotes. Example: "SET TERM ^ ;" is cut at
// ";" into "SET TERM ^", which switches the terminator to "^" and is not output; a later "SET TERM
// ; ^" is cut at "^" and switches back.
QStringList splitScript(const QString& script)
{
    QStringList out;
    QString term = QStringLiteral(";");
    QString cur;
    const int n = static_cast<int>(script.size());
    int i = 0;
    auto flush = [&]() {
        const QString s = cur.trimmed();
        cur.clear();
        if (s.isEmpty())
            return;
        // SET TERM changes the terminator and is not sent to the server.
        static const QRegularExpression setTerm(QStringLiteral("^SET\\s+TERM\\s+(\\S+)\\s*$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const auto m = setTerm.match(s);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out << s;
    };
    while (i < n) {
        const QChar c = script[i];
        // A "--" comment is skipped up to the newline; the newline itself is then copied like any
        // other character.
        if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            while (i < n && script[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        // A block comment becomes one space so the words on either side stay apart; an
        // unterminated one swallows the rest of the script.
        if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            const int end = static_cast<int>(script.indexOf(QStringLiteral("*/"), i + 2));
            i = end < 0 ? n : end + 2;
            cur += QLatin1Char(' ');
            continue;
        }
        // Quoted strings and quoted identifiers are copied whole, so a terminator inside them does
        // not split; a doubled quote is an escaped quote and does not end the quoting. An
        // unterminated quote runs to the end.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            cur += c;
            ++i;
            while (i < n) {
                cur += script[i];
                if (script[i] == c) {
                    if (i + 1 < n && script[i + 1] == c) {
                        cur += script[i + 1];
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            continue;
        }
        // The terminator may be several characters long, e.g. "^^" after SET TERM ^^.
        if (script.mid(i, term.size()) == term) {
            flush();
            i += static_cast<int>(term.size());
            continue;
        }
        cur += c;
        ++i;
    }
    // A last statement without a terminator is still kept.
    flush();
    return out;
}

void runScript(Transaction& tx, const QString& script)
{
    // Client-side SET commands the server does not understand are skipped.
    static const QRegularExpression skip(QStringLiteral("^SET\\s+(SQL\\s+DIALECT|NAMES|AUTODDL|ECHO|LIST)\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression commit(QStringLiteral("^COMMIT(\\s+WORK)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QString& s : splitScript(script)) {
        if (skip.match(s).hasMatch())
            continue;
        if (commit.match(s).hasMatch()) {
            tx.commit();
            continue;
        }
        {
            // Scoped so the Statement is destroyed, closing its cursor and returning to the cache,
            // before the commit ends the transaction.
            Statement st(tx, s);
            st.execute();
            while (st.isSelect() && st.next()) {
            }
        }
        // Each statement is committed on its own, so a failing statement leaves every earlier one
        // committed.
        tx.commit();
    }
    // Also covers an empty script; it does nothing when the transaction has already ended.
    tx.commit();
}

QStringList tableColumns(Transaction& tx, const QString& table)
{
    QStringList cols;
    // TRIM removes the padding of the CHAR system column; the table name is upper-cased before
    // matching.
    const auto rows = queryRows(tx,
                                QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                               "WHERE RDB$RELATION_NAME = ? ORDER BY RDB$FIELD_POSITION"),
                                {table.toUpper()});
    for (const auto& r : rows)
        cols << r.value(0).toString();
    return cols;
}

QHash<QString, int> columnLengths(Transaction& tx, const QString& table)
{
    QHash<QString, int> lengths;
    const auto rows = queryRows(
        tx, QStringLiteral("SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS rf "
                           "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
                           "WHERE rf.RDB$RELATION_NAME = ?"),
        {table.toUpper()});
    // Only columns with a character length, the text columns, are kept; for other types the length
    // is NULL.
    for (const QVariantList& r : rows)
        if (!r.at(1).isNull())
            lengths.insert(r.at(0).toString().trimmed(), r.at(1).toInt());
    return lengths;
}

QStringList tableKey(Transaction& tx, const QString& table)
{
    // The name is upper-cased to match the stored system names. Example: rows ("PRIMARY KEY", A),
    // ("PRIMARY KEY", B), ("UNIQUE", C) give [A, B]; with only UNIQUE rows the first column is
    // taken; a table with neither gives an empty list.
    const auto rows = queryRows(
        tx,
        QStringLiteral("SELECT TRIM(RC.RDB$CONSTRAINT_TYPE), TRIM(S.RDB$FIELD_NAME) "
                       "FROM RDB$RELATION_CONSTRAINTS RC JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                       "WHERE RC.RDB$RELATION_NAME = ? AND RC.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE') "
                       "ORDER BY RC.RDB$CONSTRAINT_TYPE, RC.RDB$CONSTRAINT_NAME, S.RDB$FIELD_POSITION"),
        {table.toUpper()});
    // "PRIMARY KEY" sorts before "UNIQUE"; take every column of the first constraint's type and name.
    QStringList key;
    QString firstType;
    for (const auto& r : rows) {
        if (firstType.isEmpty())
            firstType = r.value(0).toString();
        if (r.value(0).toString() != firstType)
            break;
        key << r.value(1).toString();
        if (firstType == QLatin1String("UNIQUE"))
            break; // one unique column is enough to find a row
    }
    return key;
}

} // namespace qm::db
