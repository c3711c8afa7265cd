#pragma once
// One transaction over two attachments (two databases): statements run on
// either database through first() and second(), and the end is all or
// nothing on both. Commit takes two phases (prepare on both, then commit),
// so a row copied to one database and deleted from the other can never be
// in both or in neither.
//
// Before either side prepares, the pair of transactions (and both
// databases) is recorded in the first database's TWOPHASEMOVE table and
// committed; the first side's own transaction records it once more, so that
// row stands exactly when the first side committed. A side left in limbo by
// a killed program is thus paired for sure, and what became of the first
// side is read as data (limbo_recovery.h). Each side also prepares with a
// note naming both transactions (kept by the engine in RDB$TRANSACTIONS
// until it commits), as moves made before that table existed did. The order
// is fixed: record, prepare first, prepare second, commit first, commit
// second, forget the record. The first side's commit is the decision.
#include "platform/db/firebird.h"

#include <functional>

namespace qm::db {

class TwoPhaseTransaction {
public:
    // Snapshot, write, no wait on both attachments; nothing starts yet.
    TwoPhaseTransaction(ConnectionPtr first, ConnectionPtr second);
    ~TwoPhaseTransaction(); // rolls back what is still active
    TwoPhaseTransaction(const TwoPhaseTransaction&) = delete;
    TwoPhaseTransaction& operator=(const TwoPhaseTransaction&) = delete;

    void start(); // harmless when already active
    // Prepares on both databases, then commits; a failure before both sides
    // are prepared rolls back both and raises the error. A failure once both
    // are prepared (the first side's commit, which may have taken effect
    // with its answer lost, or the second's) leaves what is not known
    // committed prepared for the limbo recovery, which settles it from the
    // first side's record; the error is raised.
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

// Why a move was refused at its record: a backup set holds the record's
// table (set_mark.h, MovesHeldOff) so that its two backups are one moment.
inline const QString kMoveDuringBackup =
    QStringLiteral("a backup of the live and archive databases is being taken, nothing was moved; move it again "
                   "when the backup has finished");

// The steps of a two-phase commit and of the limbo recovery at which a test
// may have the process die (environment QUILLMAR_TWO_PHASE_CRASH_AT: the
// commit's "commit-begins", "recorded", "prepared-first", "prepared-second",
// "committed-first", "committed-second"; the recovery's "recovery-begins",
// "limbo-listed" (the office database's limbo read), "moves-read" (then the
// records of moves),
// "settling" (before each commit or rollback of a limbo transaction),
// "settled-first" (the office side's settled, the archive side's not yet); the
// process ends at once with status 75, as if killed; only while
// QUILLMAR_TEST_SEAMS is "1" too, see stopAtStep).
inline constexpr const char* kTwoPhaseCrashVariable = "QUILLMAR_TWO_PHASE_CRASH_AT";
// Passes one of those steps: the test hook is told, then the process ends
// when the variable names the step.
void twoPhaseStep(const char* step);
// A test's hook, told of every step (for example to arm a kill at a later
// write of the engine). Null by default.
void setTwoPhaseStepHook(std::function<void(const char* step)> hook);

// The engine's id of a started transaction.
qint64 transactionId(Transaction& tx);
// The database file as the engine names it (for matching a note to a database).
QString databaseFileName(Connection& conn);
// What tells one database from another, also a later one made at the same
// path (a restore): its file as the engine names it and the moment the
// engine made it.
QString databaseIdentity(Connection& conn);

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
