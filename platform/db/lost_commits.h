#pragma once
// Commits whose answer was lost (CommitOutcomeUnknown): each is noted with
// the transaction and attachment numbers the server gave it and a look-up
// of what it wrote, so that once the program is connected again it can say
// whether the commit went in instead of guessing. The server writes the
// number of the transaction that created a row into the row itself
// (RDB$RECORD_VERSION), so a row a lost commit wrote under a unique key
// tells by that number whether it is that commit's.
#include "platform/db/firebird.h"

#include <functional>
#include <vector>

namespace qm::db {

// The numbers the server gives an attachment and one of its transactions.
struct TransactionIdentity {
    qint64 attachment = 0;
    qint64 transaction = 0;
    bool known() const { return transaction > 0; }
};

// The identity of `tx` (started when it is not active).
TransactionIdentity identify(Transaction& tx);

struct LostCommit {
    QString database;             // the connection's database ("server:path" or the path)
    TransactionIdentity identity; // of the transaction whose commit lost its answer
    QString whether;              // what is not known, for the offer to connect again ("whether Receipt 377 was posted")
    QString wentIn;               // said when it committed ("Receipt 377 was posted before the connection was lost.")
    QString didNot;               // said when it did not
    QString untold;               // said when it cannot be told
    // Looks, in a read-committed transaction once the lost transaction has
    // ended, whether its writes are there. Empty: it cannot be told.
    std::function<bool(Transaction& read, const TransactionIdentity& lost)> committed;
};

// Called by each command whose commit is looked up after a lost answer,
// just before that commit, process-wide: lets a test cut the connection
// there. Empty: nothing.
void setBeforeTrackedCommit(std::function<void()> hook);
void beforeTrackedCommit();

// A lost commit told in the usual words: `what` as the user knows it
// ("receipt 377"), `done` what it was ("posted"), `again` what to do when it
// did not go in (may be empty): "whether receipt 377 was posted", "Receipt
// 377 was posted before the connection was lost.", "Receipt 377 was not
// posted: the connection was lost before it was saved, and nothing of it
// was written. <again>", "It cannot be told yet whether ...: look before
// doing it again.".
LostCommit lostCommitTold(const QString& what, const QString& done, const QString& again = {});
// What the command shows at once: the outcome is not known yet.
QString notKnownYetText(const QString& what, const QString& done);

// Commits `tx` and returns true; when the answer is lost, rolls back what
// is left of it, notes `lost` with the database and the transaction's
// identity filled in, and returns false. Any other error is thrown.
bool commitTracked(Transaction& tx, LostCommit lost);

// Notes a commit whose answer was lost (one process-wide list).
void noteLostCommit(LostCommit commit);
// The commits noted and not yet settled.
std::vector<LostCommit> lostCommits();

// Once connected again to `conn`: for each lost commit on its database,
// waits until the server has ended the lost transaction (ending the old
// attachment when the server still holds it), then looks up whether it
// committed; returns what to tell the user, one text each, and forgets
// them. Lost commits on other databases stay. `wait(ms)` waits for the
// server (default: a real pause; a test has nothing else to wait on).
QStringList settleLostCommits(const ConnectionPtr& conn, std::function<void(int)> wait = {});

// The same at once on a new attachment like `lost`'s, for a command that
// cannot wait for the program to connect again. When the server cannot be
// reached, the commits stay noted and their "cannot be told" texts are
// returned.
QStringList settleLostCommitsAgain(const ConnectionPtr& lost, std::function<void(int)> wait = {});

// The look-up for a write of one row under a unique key: the row of `table`
// whose `keyColumn` is `key` was created by the lost transaction. A name of
// a table and a column from code, never from input.
std::function<bool(Transaction&, const TransactionIdentity&)> rowWrittenBy(const QString& table,
                                                                           const QString& keyColumn,
                                                                           const QVariant& key);

} // namespace qm::db
