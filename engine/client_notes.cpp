/*
 * Reads a client's NOTES under a row lock (WITH LOCK) and later writes them back by UPDATE, both
 * in the caller's transaction, so the lock lasts until it ends.
 */
#include "engine/client_notes.h"

namespace qm::trust {

std::optional<QByteArray> lockClientNotes(db::Transaction& tx, const QString& clientNo)
{
    // No CLIENT row under that number gives no rows and so no value.
    const auto rows = db::queryRows(tx, QStringLiteral("SELECT NOTES FROM CLIENT WHERE NUMBER = ? WITH LOCK"), {clientNo});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(0).toByteArray();
}

void storeClientNotes(db::Transaction& tx, const QString& clientNo, const QVariant& notes)
{
    db::exec(tx, QStringLiteral("UPDATE CLIENT SET NOTES = ? WHERE NUMBER = ?"), {notes, clientNo});
}

} // namespace qm::trust
