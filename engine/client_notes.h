#pragma once
// A client's notes (CLIENT.NOTES, rich text) as the notes editor takes and
// gives them back: read under the client row's lock, written in the same
// transaction.
#include "platform/db/firebird.h"

#include <optional>

namespace qm::trust {

// Locks the client's row and returns its notes; nothing when there is no
// such client. Throws db::LockConflict when another workstation holds it.
std::optional<QByteArray> lockClientNotes(db::Transaction& tx, const QString& clientNo);
void storeClientNotes(db::Transaction& tx, const QString& clientNo, const QVariant& notes);

} // namespace qm::trust
