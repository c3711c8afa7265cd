#pragma once
// Which restore put a database in place. The live and archive databases
// belong together only when both were restored by one operation from one
// backup set (or neither was ever restored): each restore writes the mark of
// its operation into the restored file before that file takes the live
// one's place, in the one-row table SETMARK (made in the file when missing,
// so a database made before the table existed takes a mark too).
//
// A start that finds different marks on the two databases (a restore of one
// of them alone, or a restore of both cut off between them) and files out of
// step between them says so before anyone moves files between them.
#include "platform/db/firebird.h"

#include <QDateTime>

#include <functional>

namespace qm::db {

struct SetMark {
    QString mark;     // empty: never restored
    QDateTime moment; // when the backups were taken
    QString source;   // the backup restored from
    bool operator==(const SetMark& o) const { return mark == o.mark; }
};

// While a backup set is taken no move between the office database and the
// archive database commits, so the two backups are of one moment. Every
// move writes its record into the office database's TWOPHASEMOVE table
// before either side prepares (two_phase_transaction.h); the set holds that
// table reserved for protected writing from before the office database's
// backup until after the archive database's, so a move meanwhile is refused
// at its record, before anything of it is prepared, and rolled back whole.
// A move already past its record keeps the table until it ends: the hold
// waits for it a little, then gives up.
class MovesHeldOff {
public:
    // Throws DbError with kMovesStillRunning when a move kept the table
    // beyond the wait, or another error when the database cannot be reached.
    explicit MovesHeldOff(const ConnectionPtr& office, int waitSeconds = 30);
    ~MovesHeldOff();
    MovesHeldOff(const MovesHeldOff&) = delete;
    MovesHeldOff& operator=(const MovesHeldOff&) = delete;

private:
    Transaction m_tx;
};

inline const QString kMovesStillRunning =
    QStringLiteral("Files are being moved between the live database and the archive database on another "
                   "workstation: the backup was not taken. Take it again when the move has finished.");

// A mark no other restore has.
QString newRestoreMark();

// Writes the mark into the database (a file nobody else uses yet).
void writeSetMark(const ConnectionPtr& c, const SetMark& m);
// The database's mark; an empty one when it was never restored.
SetMark readSetMark(const ConnectionPtr& c);

// What to tell when the office database and the archive database were not
// put in place together and their files are out of step (a file "Archived"
// in the live database that the archive database does not hold, or one the
// archive holds that the live database does not mark "Archived"); empty when
// they belong together or their files agree.
QString databasesOutOfStepText(const ConnectionPtr& office, const ConnectionPtr& archive);
// The same with the archive database attached by `attachArchive`; empty when
// it cannot be attached (no archive database yet) or read.
QString databasesOutOfStepText(const ConnectionPtr& office, const std::function<ConnectionPtr()>& attachArchive);

} // namespace qm::db
