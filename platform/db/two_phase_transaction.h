#pragma once
// One transaction over two attachments (two databases): statements run on
// either database through first() and second(), and the end is all or
// nothing on both. Commit takes two phases (prepare on both, then commit),
// so a row copied to one database and deleted from the other can never be
// in both or in neither.
#include "platform/db/firebird.h"

namespace qm::db {

class TwoPhaseTransaction {
public:
    // Snapshot, write, no wait on both attachments; nothing starts yet.
    TwoPhaseTransaction(ConnectionPtr first, ConnectionPtr second);
    ~TwoPhaseTransaction(); // rolls back what is still active
    TwoPhaseTransaction(const TwoPhaseTransaction&) = delete;
    TwoPhaseTransaction& operator=(const TwoPhaseTransaction&) = delete;

    void start(); // harmless when already active
    // Prepares on both databases, then commits; on any failure the
    // transaction is rolled back on both and the error raised.
    void commit();
    void rollback(); // harmless when not active
    bool active() const { return m_first.active(); }

    // The transaction as seen from each attachment, for statements; starts
    // it first (a statement would otherwise start a transaction of its own
    // on that attachment alone).
    Transaction& first();
    Transaction& second();

private:
    void share(unsigned int handle);
    Transaction m_first;
    Transaction m_second;
};

} // namespace qm::db
