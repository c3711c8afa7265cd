#pragma once
// The site settings the supervisor keeps in the CONTROL row: what the window
// shows for a stored value and stores for a shown one, and the save of what
// the supervisor changed.
//
// The window holds the CONTROL row locked while it is open, but its user page
// commits the window's transaction and so frees the row until the next save;
// meanwhile other workstations post and move the counters on. A save
// therefore never writes back the row as the window first read it: it takes
// the lock afresh and writes only the columns the supervisor edited.
#include "engine/decision.h"
#include "platform/db/firebird.h"

#include <QVariantMap>

#include <functional>

namespace qm::trust {

// The reconciliation period as the drop-down shows it: "Monthly",
// "Fortnightly", "Weekly" for "M", "F", "W"; anything else "(Select Period)".
inline const QString kSelectPeriod = QStringLiteral("(Select Period)");
QStringList reconciliationPeriods(); // the drop-down's items, kSelectPeriod first
QString reconciliationPeriodShown(const QString& stored);
// What a shown period stores: its first letter (the column holds one
// character); kSelectPeriod, or anything unknown, stores nothing (empty).
QString reconciliationPeriodStored(const QString& shown);

// The highest receipt and cheque numbers already stored (0 when none): the
// floor of "Last Receipt Number Printed" and "Last Cheque Number Printed",
// since every later number must be new to the unique columns.
int highestStoredReceiptNumber(db::Transaction& tx);
int highestStoredChequeNumber(db::Transaction& tx);

// How a save waits for the CONTROL lock (the defaults of the postings).
struct ControlLockWait {
    int attempts = 3;
    int waitMs = 500;
    std::function<void(int)> wait; // empty: the Sleeper seam
};

inline const QString kControlBusyText =
    QStringLiteral("The system controls are in use by another workstation, please try again in a few seconds");

// The refusal of a text longer than its CONTROL column holds (a template
// path proposed under a long shared home folder, say).
QString controlValueTooLongText(const QString& column, int length);
// Whether `value` fits the CONTROL column (a column that holds no text, or
// that CONTROL lacks, takes anything here: saving judges it).
bool controlValueFits(db::Transaction& tx, const QString& column, const QString& value);

// Writes `edits` (CONTROL column -> value; a null or empty value stores NULL)
// under a CONTROL lock taken afresh in `tx`, and commits. Refused, nothing
// written, when the lock could not be had, a column is not one of CONTROL's,
// a text is longer than its column holds, or a last printed number lies
// below the highest one stored (the text names it) in the office database or
// in `archive`, the archive database, when given (archived receipts and
// cheques keep their numbers: a file brought back needs them free). Failed,
// rolled back, on a database error. `tx` is left ended.
Decision saveControlEdits(db::Transaction& tx, const QVariantMap& edits, const ControlLockWait& lock = {},
                          const db::ConnectionPtr& archive = nullptr);

// Locks the CONTROL row in `tx` (a fresh transaction, as a posting would)
// and keeps it locked until `tx` ends. Returns the row as read under the
// lock, or an empty map when another workstation holds it.
QVariantMap holdControlRow(db::Transaction& tx, const ControlLockWait& lock = {});

} // namespace qm::trust
