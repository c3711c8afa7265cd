#pragma once
// The queries behind the data sets that windows show for a file (its ledger,
// its journals) and behind the file search, and the moment's lock that tells
// whether another workstation has a file open.
#include "platform/db/dataset.h"

#include <QDate>

#include <utility>

namespace qm::trust {

// A data set's query: its text, its values and the table its edits go to
// (empty: read-only).
struct TableQuery {
    QString sql;
    QVariantList params;
    QString updateTable;
};

// The file's LEDGER rows in the order they were posted.
TableQuery fileLedgerQuery(const QString& fileNo);
// The file's GENJNL rows.
TableQuery fileJournalsQuery(const QString& fileNo);
// The file search's list, newest file first: open and on-hold files, or
// else closed and archived ones.
TableQuery fileSearchQuery(bool openFiles);

// The dates of the file's first and last postings; both today when it has none.
std::pair<QDate, QDate> filePostingPeriod(db::Transaction& tx, const QString& fileNo, const QDate& today);

// Gives `ds` the query and opens it (the data set is closed first by the caller).
void openTableQuery(db::DataSet& ds, const TableQuery& q);

// Takes the TFILE row's lock for a moment in a transaction of its own:
// throws db::LockConflict at once when another workstation has the file open.
void testFileLock(const db::ConnectionPtr& conn, const QString& fileNo);

} // namespace qm::trust
