#pragma once
// The links between a file and its clients (VFXREF: FILENO, CLIENTNO,
// NUMBER) and what the file's TFILE row keeps about them. NUMBER is the
// client's place among the file's clients, 1 for the first; the file
// window's "Client" page shows one tab per link in NUMBER order and keeps
// the numbers running 1 to n.
#include <QString>

namespace qm::db {
class DataSet;
class Transaction;
} // namespace qm::db

namespace qm::trust {

// TFILE.MAINVCLIENT, MAINVLASTNAME and NOOFCLIENTS as the links say.
struct FileClientSummary {
    QString mainClient;   // CLIENTNO of the first link; empty without links
    QString mainLastName; // that client's LASTNAME; empty when it has none or is missing
    int count = 0;        // the number of links
    bool operator==(const FileClientSummary&) const = default;
};

// Read in `tx`, which sees its own links not yet committed.
FileClientSummary readFileClientSummary(db::Transaction& tx, const QString& fileNo);

// Appends a link of `clientNo` to the file numbered after its existing
// links (their count + 1) and returns that number.
int appendClientLink(db::Transaction& tx, const QString& fileNo, const QString& clientNo);

// Deletes the link shown on tab `index` (0-based): the row of `links` whose
// NUMBER is index + 1 and whose CLIENTNO is `clientNo`, else the index-th
// row when its CLIENTNO is `clientNo`. Never another client's link: false,
// and nothing deleted, when neither row is there. `links` holds the file's
// VFXREF rows ordered by NUMBER, read in the transaction that writes them.
bool removeClientLink(db::DataSet& links, int index, const QString& clientNo);

// Numbers the rows of `links` 1, 2, 3, ... in their order (posting each row
// that changes).
void renumberClientLinks(db::DataSet& links);

} // namespace qm::trust
