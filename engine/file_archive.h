#pragma once
// Archiving finished files into the archive database, and bringing them back.
//
// A file may be archived when it is "Closed", its balance is nil in whole
// cents, none of its cheques is still to be presented and none of its ledger
// rows is dated on or after the last bank statement. Its LEDGER rows, the
// TXREF rows of those ledger rows, its RECEIPT and CHEQUE rows move into the
// archive database's tables of the same names, with a copy of its TFILE row;
// its clients and cross-references (CLIENT, VFXREF, PFXREF) and journals
// (GENJNL) stay. The live TFILE row stays too, "Archived" with DATE_ARCHIVED,
// so its number is never given out again and the search for closed and
// archived files still finds it.
//
// Each file moves in one transaction over both databases, under the row lock
// of its TFILE row and with the rule tested again inside it: a file is moved
// whole or not at all, and a file open on another workstation is skipped.
// Bringing a file back is the same move the other way; it returns "Closed".
#include "platform/db/firebird.h"

#include <QDateTime>
#include <QStringList>

#include <functional>

namespace qm::trust {

inline const QString kArchivedStatus = QStringLiteral("Archived");
inline const QString kClosedStatus = QStringLiteral("Closed");
// What the main program says when the archive database cannot be reached.
inline const QString kArchiveNotSetUpText =
    QStringLiteral("Archiving has not been setup on system, please contact Corlanth Hotline");

// Why the file may not be archived now (a line for the log); empty when it may.
QString archiveRefusal(db::Transaction& office, const QString& fileNumber);

struct FileMove {
    enum class Outcome { Moved, Refused, Locked, Failed, ConnectionLost };
    Outcome outcome = Outcome::Failed;
    QString text; // the reason, for the log or the message box; empty when moved
    int rows = 0; // rows moved besides the TFILE row
};

// Moves one file (its number as TFILE holds it) into the archive database.
FileMove archiveFile(const db::ConnectionPtr& office, const db::ConnectionPtr& archive, const QString& fileNumber,
                     const QDateTime& now);
// Brings one archived file back; its status becomes "Closed".
FileMove dearchiveFile(const db::ConnectionPtr& office, const db::ConnectionPtr& archive, const QString& fileNumber);

// Told after each file with the counts so far and the number of files the
// run goes through; false stops the run (between files).
using ArchiveProgress = std::function<bool(int checked, int archived, int total)>;

struct ArchiveRun {
    int checked = 0;
    int moved = 0;
    bool stopped = false;
    // The connection to a database was lost: the run stopped there, and its
    // summary says what was done and what was not.
    bool connectionLost = false;
    QStringList log; // one line a file that did not move, and a summary
};

// Finishes or undoes the moves between the two databases that a killed
// program left half done (limbo_recovery.h); the log lines of what it did,
// none when nothing was in limbo. Each run below does this first.
QStringList recoverArchiveMoves(const db::ConnectionPtr& office, const db::ConnectionPtr& archive);
// The same at a program's start (and at every start of either program):
// when `attachArchive` cannot reach the archive database the office side is
// looked at alone (a limbo transaction there whose end cannot be known
// without its partner is logged and left); a check that fails is one line
// of the log. The archive attachment is closed again.
QStringList recoverArchiveMovesAtStart(const db::ConnectionPtr& office,
                                       const std::function<db::ConnectionPtr()>& attachArchive);

// Archives every closed file that qualifies.
ArchiveRun archiveClosedFiles(const db::ConnectionPtr& office, const db::ConnectionPtr& archive,
                              const QDateTime& now, const ArchiveProgress& progress = {});
// Checks the archive of `day`: the files closed by then that are still
// "Closed" failed to archive; each is tried again and the reason logged
// when it still does not qualify.
ArchiveRun checkPreviousArchive(const db::ConnectionPtr& office, const db::ConnectionPtr& archive, const QDate& day,
                                const QDateTime& now, const ArchiveProgress& progress = {});
// Brings every archived file back to the live database.
ArchiveRun restoreAllArchivedFiles(const db::ConnectionPtr& office, const db::ConnectionPtr& archive,
                                   const QDateTime& now, const ArchiveProgress& progress = {});

} // namespace qm::trust
