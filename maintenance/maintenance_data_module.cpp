/*
 * Keeps one office connection with a snapshot transaction and the read-only CONTROL dataset built
 * on that transaction. It also makes separate short attachments for counting users and for
 * reaching the archive database. connect always tears everything down first. disconnect closes the
 * dataset before it rolls back and detaches, because the dataset rides on the transaction.
 * attachedUsers makes a dropped connection again once before it counts a second time.
 */
#include "maintenance/maintenance_data_module.h"

#include "platform/db/attached_users.h"
#include "platform/db/schema.h"

#include <QDir>
#include <QFileInfo>

namespace qm::maint {

Tdm::Tdm() { setObjectName(QStringLiteral("dm")); }

Tdm::~Tdm()
{
    // Errors are swallowed so that a failing detach cannot throw out of the destructor.
    try {
        disconnect();
    } catch (...) {
    }
}

db::ConnectParams Tdm::params() const
{
    db::ConnectParams p;
    p.database = connectionString(protocol, server, path);
    p.user = user;
    p.password = password;
    return p;
}

void Tdm::connect()
{
    // A second call replaces the old connection, transaction and dataset instead of leaking them.
    disconnect();
    const db::ConnectParams p = params();
    // connectionString gives an empty string when the profile's protocol cannot be expressed.
    if (p.database.isEmpty())
        throw db::DbError(QStringLiteral("The network protocol of this server profile is not available"));
    dbFenwold = db::Connection::attach(p);
    // Because this is a snapshot transaction, tbl_Control sees the database as it stood at
    // connect.
    m_tx = std::make_shared<db::Transaction>(dbFenwold, db::TxKind::Snapshot);
}

void Tdm::disconnect()
{
    // The dataset goes first, since it was built on m_tx.
    closeControl();
    if (m_tx)
        m_tx->rollbackQuietly();
    m_tx.reset();
    if (dbFenwold)
        dbFenwold->detach();
    dbFenwold.reset();
}

void Tdm::connectAgain(const db::DbError& loss)
{
    // This is read before disconnect, which sets tbl_Control to null.
    const bool controlWasOpen = tbl_Control != nullptr;
    try {
        disconnect();
    } catch (...) {
        // A connection the server dropped cannot say goodbye.
    }
    try {
        connect();
        if (controlWasOpen)
            openControl();
    } catch (const std::exception& e) {
        // Clears a half-made connection. The new error keeps the loss's codes, so isConnectionLoss
        // still holds for it; it names the path when no server is set.
        try {
            disconnect();
        } catch (...) {
        }
        throw db::DbError(QStringLiteral("The connection to the database server %1 was lost (%2) and cannot be made "
                                         "again: %3")
                              .arg(server.trimmed().isEmpty() ? path : server, loss.text(), db::errorText(e)),
                          loss.codes());
    }
}

void Tdm::openControl()
{
    if (!connected())
        throw db::DbError(QStringLiteral("The database is not connected"));
    // Reopening replaces any dataset already open.
    closeControl();
    tbl_Control = new db::DataSet(m_tx, this);
    tbl_Control->setObjectName(QStringLiteral("tbl_Control"));
    tbl_Control->setTable(QStringLiteral("CONTROL"));
    tbl_Control->setReadOnly(true);
    tbl_Control->open();
    // A table with no row is an error, so the dataset is never left without a current row.
    if (tbl_Control->isEmpty())
        throw db::DbError(QStringLiteral("The CONTROL row is missing"));
    tbl_Control->first();
}

void Tdm::closeControl()
{
    delete tbl_Control;
    tbl_Control = nullptr;
}

namespace {
// The engine's "I/O error during open" of a file that does not exist.
constexpr long kIoError = 335544344;
} // namespace

db::ConnectParams Tdm::archiveParams() const
{
    db::ConnectParams p = params();
    // The archive uses the office profile's server, user and password; only the path and the
    // dialect differ.
    p.database = connectionString(protocol, server, archivePath);
    if (p.database.isEmpty())
        throw db::DbError(QStringLiteral("The network protocol of this server profile is not available"));
    p.dialect = 3;
    return p;
}

bool Tdm::archiveMissing(const std::exception& failure) const
{
    // With no archive path set, a failure is never read as "missing" and is reported as it is.
    if (archivePath.trimmed().isEmpty())
        return false;
    if (protocol == ServerProtocolKind::Local) {
        const QString local = connectionString(protocol, server, archivePath);
        // For a local profile the file is checked directly, whatever the failure said.
        return !local.isEmpty() && !QFileInfo::exists(local);
    }
    const auto* e = dynamic_cast<const db::DbError*>(&failure);
    // On a server, both the I/O error code and "No such file" in the text are needed. Any other
    // open error, such as one about permissions, does not count as missing.
    return e && e->hasCode(kIoError) && e->text().contains(QStringLiteral("No such file"), Qt::CaseInsensitive);
}

db::ConnectionPtr Tdm::createArchive() const
{
    const db::ConnectParams p = archiveParams();
    // The folder is made only for a path on this computer.
    if (protocol == ServerProtocolKind::Local)
        QDir().mkpath(QFileInfo(p.database).absolutePath());
    return db::createArchiveDatabase(p);
}

db::ConnectionPtr Tdm::attachArchive() const
{
    const db::ConnectParams p = archiveParams();
    // Brought up to the archive schema by each archive command, once the
    // moves left in limbo are settled (a table with a record in limbo takes
    // no new key).
    return db::Connection::attach(p);
}

int Tdm::attachedUsers()
{
    if (connected()) {
        // On an open connection the count is tried once. On a connection loss the connection is
        // made again and the count runs a second time at 426; a failure there propagates without a
        // further retry.
        try {
            return attachedUserCount(dbFenwold);
        } catch (const db::DbError& e) {
            if (!db::isConnectionLoss(e))
                throw;
            connectAgain(e);
        }
        return attachedUserCount(dbFenwold);
    }
    // While closed, a temporary attachment is made and counted, then detached.
    const db::ConnectParams p = params();
    if (p.database.isEmpty())
        throw db::DbError(QStringLiteral("The network protocol of this server profile is not available"));
    const db::ConnectionPtr counter = db::Connection::attach(p);
    const int n = attachedUserCount(counter);
    counter->detach();
    return n;
}

int Tdm::archiveAttachedUsers() const
{
    db::ConnectParams p = params();
    p.database = connectionString(protocol, server, archivePath);
    if (p.database.isEmpty())
        throw db::DbError(QStringLiteral("The network protocol of this server profile is not available"));
    p.dialect = 3;
    const db::ConnectionPtr counter = db::Connection::attach(p);
    const int n = attachedUserCount(counter);
    counter->detach();
    return n;
}

} // namespace qm::maint
