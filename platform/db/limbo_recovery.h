#pragma once
// Finishing or undoing the two-phase moves between the office database and
// its archive database that a killed program left half done.
//
// A move prepares both sides and then commits them in order (see
// two_phase_transaction.h). A program that dies in between leaves a side
// prepared: "in limbo", and every full scan of a table that the move wrote
// fails on it. Each prepared side carries a note naming both sides'
// transactions, and the engine keeps a record of each prepared transaction
// in RDB$TRANSACTIONS until it commits (a rolled back one stays, marked so).
// The order of the steps then tells what became of the move:
//   - the second side in limbo and the first side's record gone: the first
//     committed, so the second is committed too (the move happened);
//   - any other side in limbo: nothing committed (the second side commits
//     only after the first, and the first only after both prepared), so it
//     is rolled back, and so is its partner (the move did not happen).
// A transaction whose program is still running is left alone, and so is one
// whose note names another database than the partner given.
#include "platform/db/firebird.h"

namespace qm::db {

struct LimboTransaction {
    enum class Action { Commit, Rollback, Leave };
    bool onFirst = true; // in the first database (the office), else in the second (the archive)
    qint64 id = 0;
    qint64 partnerId = 0; // 0 when the note names none
    Action advice = Action::Leave;
    QString reason; // what the other side says, for the log and the fix dialog
};

// The limbo transactions of both databases, first database's first, each
// with what should become of it. Either connection may be null (that
// database is then not looked at, and a transaction whose partner cannot be
// read is left alone).
QList<LimboTransaction> pairLimbo(const ConnectionPtr& first, const ConnectionPtr& second);

// Commits or rolls back one limbo transaction of `conn`.
void resolveLimbo(const ConnectionPtr& conn, qint64 id, bool commit);

// The log line for one transaction and what was done with it.
QString limboLine(const LimboTransaction& t, const QString& done);

// Resolves every limbo transaction of the pair as advised; one log line per
// transaction found (what was done, or why it was left), none when there
// was nothing in limbo. A failure to resolve one is logged, not raised.
QStringList recoverPairLimbo(const ConnectionPtr& first, const ConnectionPtr& second);

} // namespace qm::db
