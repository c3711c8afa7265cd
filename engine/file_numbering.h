#pragma once
// Numbers of new files and new clients. File numbers are typed by the user
// (manual numbering) or taken from CONTROL.LASTFILENO under the CONTROL row
// lock (automatic numbering, CONTROL.AUTOFILENUMBER = "T"); client numbers
// always come from CONTROL.LASTCLIENTNO under the lock.
#include "platform/db/firebird.h"

#include <QString>
#include <QVariantMap>

namespace qm {

// A typed file number for manual numbering.
struct ManualFileNumber {
    bool valid = false;
    QString number;  // "%10s" of the trimmed entry when valid
    QString message; // "File Number: <entry> is not numeric" when not
};
// The entry, trimmed, must be digits only (no sign, no blanks inside) and
// at most 2147483647; the number is the trimmed entry right-aligned in 10.
ManualFileNumber checkManualFileNumber(const QString& typed);
QString fileExistsMessage(const QString& number); // "File Number: <n> already exists"

// Whether TFILE holds the number (as stored).
bool fileNumberExists(db::Transaction& tx, const QString& number);

// A typed number for a new file: checkManualFileNumber, then refused with
// fileExistsMessage when TFILE (as `tx` sees it) holds it already.
ManualFileNumber checkNewFileNumber(db::Transaction& tx, const QString& typed);

// Whether the office numbers new files itself (CONTROL.AUTOFILENUMBER "T",
// blanks and case aside), from the CONTROL row as read.
bool automaticFileNumbering(const QVariantMap& control);

struct AutoFileNumber {
    enum Status { Allocated, Locked, AlreadyExists };
    Status status = Locked;
    QString number; // "%10s" of the new number (also when it already exists)
};
inline const QString kNewFileLockedText = QStringLiteral("Failed to create a new file, try again in a few seconds!");
// "Auto File Number option failed to create file: [<n>] already exists!, ..."
QString autoFileNumberExistsMessage(const QString& number);

// Takes the CONTROL lock in `tx` (the program's explicit transaction; up to
// `attempts` tries `waitMs` apart, each in a fresh transaction), raises
// LASTFILENO by one (NULL counts as 0) and checks inside the same
// transaction that TFILE does not hold the new number yet: then commits.
// When it does, rolls back (the counter is not raised). Lock failure: rolled
// back, Locked. Other database errors propagate (rolled back).
AutoFileNumber allocateFileNumber(db::Transaction& tx, int attempts = 3, int waitMs = 500);
// What to tell the user when no number was allocated: kNewFileLockedText or
// autoFileNumberExistsMessage; empty when it was.
QString autoFileNumberFailure(const AutoFileNumber& result);

inline const QString kNewClientLockedText =
    QStringLiteral("Failed to create a new client, try again in a few seconds!");

// Raises CONTROL.LASTCLIENTNO by one under the CONTROL lock and returns the
// new number as plain decimal text (callers format it "%10s"); empty text
// when the lock could not be had in three tries 500 ms apart (the caller
// tells the user kNewClientLockedText). With `ownTransaction` the work runs in a fresh
// transaction that is committed here; without it the caller's transaction
// (already started, holding the caller's work) takes the lock and nothing is
// committed or rolled back here.
QString allocateClientNumber(db::Transaction& tx, bool ownTransaction, int attempts = 3, int waitMs = 500);

} // namespace qm
