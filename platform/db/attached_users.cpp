/*
 * Counts the database's user attachments by querying the monitoring table in a read-only
 * transaction that is committed before returning.
 */
#include "platform/db/attached_users.h"

namespace qm {

int attachedUserCount(const db::ConnectionPtr& conn)
{
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    const int others = db::queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS "
                                                         "WHERE MON$SYSTEM_FLAG = 0 "
                                                         "AND MON$ATTACHMENT_ID <> CURRENT_CONNECTION"))
                           .toInt();
    tx.commit();
    // The query excludes the current connection, so adding one gives 1 when nobody else is
    // attached.
    return others + 1;
}

} // namespace qm
