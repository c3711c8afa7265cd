#pragma once
// Taking the CONTROL row lock for a posting or a counter.
#include "platform/db/firebird.h"

#include <QVariantMap>

#include <functional>
#include <optional>

namespace qm::db {

// Tries up to `attempts` times to lock the single CONTROL row. Each attempt
// rolls back whatever `tx` holds and starts it afresh (a snapshot that began
// before another workstation committed CONTROL can never lock it). Between
// failed attempts `wait(waitMs)` is called (default: the Sleeper seam).
// On success `tx` holds the lock and the row as read under the lock is
// returned (column name -> value); on failure `tx` is rolled back and
// nothing is returned. Errors other than lock conflicts propagate.
std::optional<QVariantMap> editControlRow(Transaction& tx, int attempts = 3, int waitMs = 500,
                                          const std::function<void(int)>& wait = {});

// Reads the CONTROL row (first row) without locking it.
QVariantMap readControlRow(Transaction& tx);

} // namespace qm::db
