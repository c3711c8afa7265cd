#pragma once
// The edit cycle of the office's lookup lists (document types, postcodes,
// file types). These tables have no key, and two rows may hold the same
// name or suburb, so a row is chosen by its place in the data set (its
// identity is the row's DB_KEY, which the data set keeps) and never by its
// value. A DB_KEY is only sure within the transaction that read it: every
// commit here is followed by a fresh read of the data set. Deletions are
// committed at once, like saves.
#include "engine/decision.h"
#include "platform/db/dataset.h"

namespace qm::trust {

// A column that must not be empty when a row is saved, and the warning
// given when it is.
struct RequiredColumn {
    QString column;
    QString warning;
};

// After a failed write: ends the pending edit, rolls the data set's
// transaction back and reads the set again; Failed with the error's text.
Decision rollBackDataSet(db::DataSet& ds, const std::exception& e);

// Appends a row for the user to fill.
void appendLookupRow(db::DataSet& ds);

// Puts `row` in edit, which locks it at the server. Refused with
// `selectWarning` when no row is chosen (row < 0) and the page asks for one
// (an empty `selectWarning` edits the current row instead); Failed with
// `busyText` when the row is locked by another workstation or cannot be read.
Decision editLookupRow(db::DataSet& ds, int row, const QString& selectWarning, const QString& busyText);

// Saves a pending edit or insert: the required columns are checked first
// (Refused with the warning; the edit goes on), then the row is posted and
// committed and the data set read again. A failure rolls back, ends the
// edit and comes back Failed with the error's text. Nothing pending: Done.
Decision saveLookupRow(db::DataSet& ds, const QList<RequiredColumn>& required = {});

// Ends a pending edit or insert without saving and lets go of the row lock.
void cancelLookupRow(db::DataSet& ds);

// Deletes `row`, commits and reads the data set again. Refused with
// `selectWarning` when no row is chosen; Failed with the error's text
// (rolled back) when the row cannot be deleted.
Decision deleteLookupRow(db::DataSet& ds, int row, const QString& selectWarning);

} // namespace qm::trust
