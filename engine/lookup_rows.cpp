/*
 * Drives the edit cycle of a lookup data set. Each save, delete and cancelled edit ends by
 * committing the set's transaction and reading the set again. A failed write goes instead to
 * rollBackDataSet, which cancels, rolls back and reloads. Rows are addressed only by position,
 * through moveTo.
 */
#include "engine/lookup_rows.h"

namespace qm::trust {

namespace {

// Commit (which also lets go of the row locks) and read the rows again, so
// the DB_KEYs the set holds are those of the new transaction.
void commitAndReload(db::DataSet& ds)
{
    ds.transaction().refresh();
    ds.refresh();
}

} // namespace

Decision rollBackDataSet(db::DataSet& ds, const std::exception& e)
{
    const QString text = db::errorText(e);
    if (db::editing(&ds))
        ds.cancel();
    ds.transaction().rollbackQuietly();
    try {
        // If even the reread fails, the set is closed, and the original error text is still what
        // comes back.
        ds.refresh();
    } catch (const std::exception&) {
        ds.close();
    }
    return Decision::failed(text);
}

void appendLookupRow(db::DataSet& ds)
{
    if (!ds.isOpen())
        ds.open();
    ds.append();
}

Decision editLookupRow(db::DataSet& ds, int row, const QString& selectWarning, const QString& busyText)
{
    // With an empty selectWarning and row < 0, nothing is moved and the current row goes into
    // edit.
    if (row < 0 && !selectWarning.isEmpty())
        return Decision::refused(selectWarning);
    try {
        if (row >= 0)
            ds.moveTo(row);
        ds.edit();
    } catch (const std::exception&) {
        return Decision::failed(busyText);
    }
    return Decision::done();
}

Decision saveLookupRow(db::DataSet& ds, const QList<RequiredColumn>& required)
{
    if (!db::editing(&ds))
        return Decision::done();
    // Required columns are checked before posting, so a refusal leaves the edit pending for the
    // user to complete.
    for (const RequiredColumn& r : required)
        if (ds.asString(r.column).isEmpty())
            return Decision::refused(r.warning);
    try {
        ds.post();
        commitAndReload(ds);
    } catch (const std::exception& e) {
        return rollBackDataSet(ds, e);
    }
    return Decision::done();
}

void cancelLookupRow(db::DataSet& ds)
{
    if (!db::editing(&ds))
        return;
    // Only an edit holds a server lock; a cancelled insert has nothing to release and is not
    // committed.
    const bool held = ds.state() == db::DataSet::State::Edit;
    ds.cancel();
    if (held) // a cancelled edit keeps its lock until the transaction ends
        commitAndReload(ds);
}

Decision deleteLookupRow(db::DataSet& ds, int row, const QString& selectWarning)
{
    // Unlike editLookupRow, a negative row is refused even when selectWarning is empty.
    if (row < 0)
        return Decision::refused(selectWarning);
    try {
        ds.moveTo(row);
        ds.deleteRecord();
        commitAndReload(ds);
    } catch (const std::exception& e) {
        return rollBackDataSet(ds, e);
    }
    return Decision::done();
}

} // namespace qm::trust
