/*
 * Builds the TableQuery values that windows open for a file's ledger and journals and for the file
 * search, opens them on a data set, and tests a file's row lock. The ledger and journal queries
 * name their table, so openTableQuery makes those data sets editable. The search query names none
 * and keeps the data set's own read-only state. filePostingPeriod reads LEDGER through the
 * caller's transaction.
 */
#include "engine/file_queries.h"

#include "platform/text/format.h"

namespace qm::trust {

TableQuery fileLedgerQuery(const QString& fileNo)
{
    // SEQNO orders rows that share an LDATETIME, so the posting order is stable.
    return {QStringLiteral("SELECT * FROM LEDGER WHERE FILENUMBER = ? ORDER BY LDATETIME, SEQNO"), {fileNo},
            QStringLiteral("LEDGER")};
}

TableQuery fileJournalsQuery(const QString& fileNo)
{
    return {QStringLiteral("SELECT * FROM GENJNL WHERE FILENUMBER = ?"), {fileNo}, QStringLiteral("GENJNL")};
}

TableQuery fileSearchQuery(bool openFiles)
{
    const QString select = QStringLiteral(
        "SELECT TFILE.FILEPREFIX, TFILE.FILENUMBER, TFILE.REFERENCE, CLIENT.LASTNAME, TFILE.DATE_OPENED, "
        "TFILE.OPENEDBY, TFILE.STATUS, TFILE.IDENTITYNO FROM TFILE LEFT JOIN CLIENT ON TFILE.MAINVCLIENT = "
        "CLIENT.NUMBER");
    // Open means any status other than Archived and Closed; both branches bind the same two values
    // in the same order.
    const QString where = openFiles
                              ? QStringLiteral(" WHERE TFILE.STATUS <> ? AND TFILE.STATUS <> ?")
                              : QStringLiteral(" WHERE TFILE.STATUS = ? OR TFILE.STATUS = ?");
    return {select + where + QStringLiteral(" ORDER BY TFILE.FILENUMBER DESC"),
            {QStringLiteral("Archived"), QStringLiteral("Closed")},
            {}};
}

void openTableQuery(db::DataSet& ds, const TableQuery& q)
{
    ds.setSql(q.sql, q.params);
    // Read-only is switched off only when a table is named; otherwise the data set keeps whatever
    // state it had.
    if (!q.updateTable.isEmpty()) {
        ds.setUpdateTable(q.updateTable);
        ds.setReadOnly(false);
    }
    ds.open();
}

void testFileLock(const db::ConnectionPtr& conn, const QString& fileNo)
{
    db::Transaction t(conn, db::TxKind::ReadCommitted);
    try {
        // The rows are discarded: only whether the row lock could be taken matters, and a held
        // lock makes this throw.
        db::queryRows(t, QStringLiteral("SELECT FILENUMBER FROM TFILE WHERE FILENUMBER = ? WITH LOCK"), {fileNo});
    } catch (...) {
        t.rollbackQuietly();
        throw;
    }
    // Nothing was changed, so a rollback ends the transaction and drops the lock at once.
    t.rollback();
}

std::pair<QDate, QDate> filePostingPeriod(db::Transaction& tx, const QString& fileNo, const QDate& today)
{
    const auto rows = db::queryRows(tx,
                                    QStringLiteral("SELECT MIN(LDATETIME), MAX(LDATETIME) FROM LEDGER "
                                                   "WHERE FILENUMBER = ?"),
                                    {text::accountNumber(fileNo)});
    // MIN over no rows gives one row of NULLs, hence the null test; a file with no postings gives
    // (today, today).
    if (rows.isEmpty() || rows[0][0].isNull())
        return {today, today};
    return {rows[0][0].toDateTime().date(), rows[0][1].toDateTime().date()};
}

} // namespace qm::trust
