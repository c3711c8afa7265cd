#pragma once
// Thin C++ layer over the Firebird client library (legacy ISC API).
// Every value crosses as a bound parameter; no SQL text is built from data.

#include <QByteArray>
#include <QHash>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>
#include <mutex>
#include <functional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace qm::db {

// A failure reported by the server or the client library.
class DbError : public std::runtime_error {
public:
    DbError(const QString& text, std::vector<long> codes = {}, int sqlcode = 0);
    QString text() const { return m_text; }
    const std::vector<long>& codes() const { return m_codes; }
    int sqlCode() const { return m_sqlcode; }
    bool hasCode(long code) const;
    // True for the status codes that mean another transaction holds the row.
    bool isLockConflict() const;

private:
    QString m_text;
    std::vector<long> m_codes;
    int m_sqlcode;
};

// Another workstation holds the row (or the row changed under a snapshot).
class LockConflict : public DbError {
public:
    using DbError::DbError;
};

// A commit whose answer never came: the connection was lost or shut down
// while the server had the request, so it may have committed or not. Never
// reported as "not saved": what it wrote is looked up once connected again
// (platform/db/lost_commits.h).
class CommitOutcomeUnknown : public DbError {
public:
    explicit CommitOutcomeUnknown(const DbError& e) : DbError(e.text(), e.codes(), e.sqlCode()) {}
};

// True when the error says the connection to the database server is gone
// (the server stopped, the network failed): every later call on that
// attachment fails the same way until it is made again.
bool isConnectionLoss(const DbError& e);
// True when a commit that failed with `e` may have committed all the same:
// a connection loss, and also the general network failure and the
// database's shutdown, which at a commit mean the request may have reached
// the server. Any other error rolled the transaction back.
bool isLostCommitAnswer(const DbError& e);
// How many commits of this process have ended without an answer.
int lostCommitAnswers();
// Told of every such error as it is raised, before any caller catches it,
// so that a program can offer to connect again whichever command met it.
// One observer per process; an empty function removes it.
void setConnectionLossObserver(std::function<void(const DbError&)> observer);

// The text to show for a failure: a database error's own text, else what().
QString errorText(const std::exception& e);

// The days a TIMESTAMP or DATE column can hold: 1 January of the year 1 to
// 31 December 9999. A date outside them fails the statement that binds it.
inline bool isStorableDate(const QDate& d)
{
    return d.isValid() && d >= QDate(1, 1, 1) && d <= QDate(9999, 12, 31);
}

// Throws LockConflict or DbError built from a status vector.
[[noreturn]] void throwStatus(const long* status, const QString& context = {});

struct ConnectParams {
    QString database;          // "path" (embedded) or "server:path"
    QString user = QStringLiteral("SYSDBA");
    QString password;
    int dialect = 1;
    QString charset = QStringLiteral("UTF8");
};

class Transaction;
struct PreparedStatement;

class Connection {
public:
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    static std::shared_ptr<Connection> attach(const ConnectParams& p);
    // Creates a new database file; fails when it exists or cannot be written.
    static std::shared_ptr<Connection> create(const ConnectParams& p, int pageSize = 8192);

    void detach();
    // Drops the attached database: its file is deleted and the attachment closed.
    void dropDatabase();
    bool connected() const { return m_handle != 0; }
    unsigned int* handle() { return &m_handle; }
    int dialect() const { return m_params.dialect; }
    const ConnectParams& params() const { return m_params; }

    // Prepared statements are kept per attachment, keyed by their SQL text:
    // a posting runs the same few statements every time, and preparing one
    // costs about as much as running it. A statement is checked out while a
    // Statement uses it; a second user of the same text meanwhile (a nested
    // query, another transaction) gets a fresh one. The cache is dropped when
    // the attachment closes and before any DDL runs on it (a prepared
    // statement keeps the tables it reads in use).
    std::unique_ptr<PreparedStatement> checkOut(Transaction& tx, const QString& sql);
    void checkIn(std::unique_ptr<PreparedStatement> prepared) noexcept;
    void dropStatementCache() noexcept;
    int cachedStatementCount() const;

private:
    explicit Connection(const ConnectParams& p);
    struct QStringHash {
        size_t operator()(const QString& s) const noexcept { return qHash(s); }
    };
    ConnectParams m_params;
    unsigned int m_handle = 0;
    mutable std::mutex m_cacheMutex;
    std::unordered_map<QString, std::unique_ptr<PreparedStatement>, QStringHash> m_idle;
    quint64 m_attachSerial = 0; // a new attachment invalidates every handle of the last one
    quint64 m_cacheSerial = 0;  // a dropped cache refuses statements checked out before
    quint64 m_uses = 0;
};
using ConnectionPtr = std::shared_ptr<Connection>;

enum class TxKind {
    ReadCommitted, // reads, lookups and row locks: read committed, record version, write, no wait
    ReadOnly,      // reports: read committed, record version, read only
    Snapshot       // postings and counters: concurrency, write, no wait
};

class Transaction {
public:
    Transaction(ConnectionPtr conn, TxKind kind);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void start();          // harmless when already active
    void commit();         // ends the transaction; starts nothing
    void commitRetaining();
    void rollback();       // harmless when not active
    // Rolls back and swallows any error (a lost attachment has nothing to roll back).
    void rollbackQuietly() noexcept;
    bool active() const { return m_handle != 0; }
    // Commit (when active) and start again: sees other workstations' commits.
    void refresh();

    unsigned int* handle() { return &m_handle; }
    Connection& connection() { return *m_conn; }
    ConnectionPtr connectionPtr() const { return m_conn; }
    TxKind kind() const { return m_kind; }

private:
    friend class TwoPhaseTransaction; // lets go of a prepared side it must not roll back
    // Throws the commit's error; CommitOutcomeUnknown when its answer was lost.
    static void checkCommit(const long* status);
    ConnectionPtr m_conn;
    TxKind m_kind;
    unsigned int m_handle = 0;
};

class Statement {
public:
    // Takes the prepared statement from the attachment's cache, or prepares
    // it; the transaction is started if it is not active.
    Statement(Transaction& tx, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int paramCount() const;
    // Binds and runs. A SELECT is then read with next().
    void execute(const QVariantList& params = {});
    bool next();
    int columnCount() const;
    QString columnName(int i) const;   // alias as the server reports it (upper case)
    // "TABLE.COLUMN" a result column is read from; empty for an expression.
    QString columnSource(int i) const;
    int columnIndex(const QString& name) const; // -1 when absent
    QVariant value(int i) const;
    QVariant value(const QString& name) const;
    QVariantList row() const;
    int rowsAffected();
    void close();
    bool isSelect() const;
    // The engine's detailed access plan ("-> Table "X" as ... Full Scan"),
    // which names every table the statement reads, through views and derived
    // tables too. Empty when the engine gives none.
    QString explainedPlan() const;

private:
    QVariant readColumn(int i) const;
    Transaction& m_tx;
    ConnectionPtr m_conn;
    std::unique_ptr<PreparedStatement> m_prep;
    bool m_open = false;
    bool m_haveSingleton = false;
};

// How many blob values this process has read and written, for tests and
// benchmarks that check a blob is left alone.
struct BlobCounts {
    quint64 read = 0;
    quint64 written = 0;
};
BlobCounts blobCounts();

// Conveniences over Statement.
int exec(Transaction& tx, const QString& sql, const QVariantList& params = {});
QVariant queryValue(Transaction& tx, const QString& sql, const QVariantList& params = {});
// Whether the database has a table of that (stored, upper-case) name.
bool tableExists(Transaction& tx, const QString& table);
QList<QVariantList> queryRows(Transaction& tx, const QString& sql, const QVariantList& params = {});

// Runs a multi-statement SQL script (";" terminated, SET TERM, comments,
// quoted strings). DDL is committed statement by statement.
void runScript(Transaction& tx, const QString& script);
// Splits a script into statements; exposed for tests.
QStringList splitScript(const QString& script);

// Column names of a table in their stored order (upper case).
QStringList tableColumns(Transaction& tx, const QString& table);
// The most characters each character column of a table holds, by column name.
QHash<QString, int> columnLengths(Transaction& tx, const QString& table);
// Columns of the table's primary key, else of its first unique constraint.
QStringList tableKey(Transaction& tx, const QString& table);

} // namespace qm::db
