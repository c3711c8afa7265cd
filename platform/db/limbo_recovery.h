#pragma once
// Finishing or undoing the two-phase moves between the office database and
// its archive database that a killed program left half done.
//
// A move records its pair of transactions, then prepares both sides and
// commits them in order (see two_phase_transaction.h). A program (or a
// server) that dies in between leaves a side prepared: "in limbo", and every
// full scan of a table the move wrote fails on it. What is in limbo is what
// the engine's own transaction inventory says (the list "gfix -list"
// prints), read on both databases; RDB$TRANSACTIONS is only the engine's
// description of a prepared transaction, gone once its commit has begun and
// marked rolled back once its rollback has begun, either of which a kill can
// leave with the inventory still saying limbo.
//
// Each limbo transaction is paired with its partner through the office
// database's record of the move, and its fate follows the office side,
// whose commit is the move's decision:
//   - the office side ended: its own copy of the record stands exactly when
//     it committed, so the archive side is committed, else rolled back;
//   - the office side in limbo and the archive side ended: the archive side
//     commits only after the office side, so it is rolled back (committed
//     only if the engine says the archive side committed, as a hand repair
//     would leave it);
//   - both in limbo: a commit that had begun on either side (its description
//     gone) is finished, a rollback that had begun is finished, and
//     otherwise nothing committed, so both are rolled back.
// The office side is always settled before its partner, so a recovery that
// is itself killed leaves a state these rules read the same way. A limbo
// transaction without a record (a move made before moves were recorded, or
// through one handle over both databases) is paired through its description
// instead, by the same rules; one whose description is gone had begun its
// commit and is committed. A transaction whose program still runs is left
// alone, and so is one whose partner is in another database. An office side
// whose archive database cannot be reached is settled alone where its own
// end makes that certain (its commit or rollback had begun, or it was only
// prepared and so never committed).
#include "platform/db/firebird.h"

namespace qm::db {

struct LimboTransaction {
    enum class Action { Commit, Rollback, Leave };
    bool onFirst = true; // in the first database (the office), else in the second (the archive)
    qint64 id = 0;
    qint64 partnerId = 0; // 0 when nothing names one
    Action advice = Action::Leave;
    QString reason; // what decided it, for the log and the fix dialog
};

// Starts `tx`, not yet active, reading only: read committed, passing over
// the records of transactions in limbo instead of failing on them.
void startSkippingLimbo(Transaction& tx);

// The transactions the engine's inventory holds in limbo in this database,
// in order.
QList<qint64> limboTransactionIds(const ConnectionPtr& conn);

// The limbo transactions of both databases, first database's first, each
// with what should become of it. The second connection may be null (that
// database is then not looked at, and a transaction whose partner cannot be
// read is left alone).
QList<LimboTransaction> pairLimbo(const ConnectionPtr& first, const ConnectionPtr& second);

// Commits or rolls back one limbo transaction of `conn`.
void resolveLimbo(const ConnectionPtr& conn, qint64 id, bool commit);

// The log line for one transaction and what was done with it.
QString limboLine(const LimboTransaction& t, const QString& done);

// Resolves every limbo transaction of the pair as advised, the first
// database's before the second's; one log line per transaction found (what
// was done, or why it was left), none when there was nothing in limbo. A
// failure to resolve one is logged, not raised. The records of moves whose
// sides have both ended are cleared.
QStringList recoverPairLimbo(const ConnectionPtr& first, const ConnectionPtr& second);

} // namespace qm::db
