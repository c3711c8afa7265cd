#include "maintenance/maintenance_data_module.h"

#include "platform/db/attached_users.h"
#include "platform/db/schema.h"

namespace qm::maint {

Tdm::Tdm() { setObjectName(QStringLiteral("dm")); }

Tdm::~Tdm()
{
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
    disconnect();
    const db::ConnectParams p = params();
    if (p.database.isEmpty())
        throw db::DbError(QStringLiteral("The network protocol of this server profile is not available"));
    dbFenwold = db::Connection::attach(p);
    m_tx = std::make_shared<db::Transaction>(dbFenwold, db::TxKind::Snapshot);
}

void Tdm::disconnect()
{
    closeControl();
    if (m_tx)
        m_tx->rollbackQuietly();
    m_tx.reset();
    if (dbFenwold)
        dbFenwold->detach();
    dbFenwold.reset();
}

void Tdm::openControl()
{
    if (!connected())
        throw db::DbError(QStringLiteral("The database is not connected"));
    closeControl();
    tbl_Control = new db::DataSet(m_tx, this);
    tbl_Control->setObjectName(QStringLiteral("tbl_Control"));
    tbl_Control->setTable(QStringLiteral("CONTROL"));
    tbl_Control->setReadOnly(true);
    tbl_Control->open();
    if (tbl_Control->isEmpty())
        throw db::DbError(QStringLiteral("The CONTROL row is missing"));
    tbl_Control->first();
}

void Tdm::closeControl()
{
    delete tbl_Control;
    tbl_Control = nullptr;
}

db::ConnectionPtr Tdm::attachArchive() const
{
    db::ConnectParams p = params();
    p.database = connectionString(protocol, server, archivePath);
    if (p.database.isEmpty())
        throw db::DbError(QStringLiteral("The network protocol of this server profile is not available"));
    p.dialect = 3;
    db::ConnectionPtr archive = db::Connection::attach(p);
    db::upgradeArchiveDatabase(archive);
    return archive;
}

int Tdm::attachedUsers() const
{
    if (connected())
        return attachedUserCount(dbFenwold);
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
