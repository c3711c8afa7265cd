#pragma once
// One transaction over two attachments (two databases): statements run on
// either database through first() and second(), and the end is all or
// nothing on both. Commit takes two phases (prepare on both, then commit),
// so a row copied to one database and deleted from the other can never be
// in both or in neither.
//
// Each side prepares with a note naming both sides' transactions (stored by
// the engine in RDB$TRANSACTIONS), so a move cut off between the phases can
// be finished or undone later from either database (limbo_recovery.h). The
// order is fixed: prepare first, prepare second, commit first, commit second.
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
    // Prepares on both databases, then commits; a failure before the first
    // commit rolls back both sides and raises the error. A failure of the
    // second commit leaves that side prepared (its first side is already
    // committed): the limbo recovery commits it; the error is raised.
    void commit();
    void rollback(); // harmless when not active
    bool active() const { return m_first.active() || m_second.active(); }

    // The transaction as seen from each attachment, for statements; starts
    // both sides first.
    Transaction& first();
    Transaction& second();

private:
    Transaction m_first;
    Transaction m_second;
};

// The steps of a two-phase commit at which a test may have the process die
// (environment QUILLMAR_TWO_PHASE_CRASH_AT: "prepared-first",
// "prepared-second" or "committed-first"; the process ends at once with
// status 75, as if killed).
inline constexpr const char* kTwoPhaseCrashVariable = "QUILLMAR_TWO_PHASE_CRASH_AT";

// The engine's id of a started transaction.
qint64 transactionId(Transaction& tx);
// The database file as the engine names it (for matching a note to a database).
QString databaseFileName(Connection& conn);

// The note a two-phase commit leaves with each prepared side.
struct TwoPhaseNote {
    qint64 firstId = 0;
    qint64 secondId = 0;
    QString firstDatabase;
    QString secondDatabase;
    QByteArray encode() const;
    // Reads this class's note, or the client library's own for a handle
    // over both databases; false when the bytes are neither.
    bool decode(const QByteArray& bytes);
};

} // namespace qm::db
