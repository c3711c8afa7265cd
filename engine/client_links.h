#pragma once
// The links between a file and its clients (VFXREF: FILENO, CLIENTNO,
// NUMBER) and what the file's TFILE row keeps about them. NUMBER is the
// client's place among the file's clients, 1 for the first; the file
// window's "Client" page shows one tab per link in NUMBER order and keeps
// the numbers running 1 to n.
#include "engine/decision.h"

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

// Read in `tx`, which sees its own links not yet committed. A first link
// whose client row is missing still names the file's main client (the link
// is what the file holds) and still counts; only the last name is empty, so
// that no list shows a name the file's client does not have.
FileClientSummary readFileClientSummary(db::Transaction& tx, const QString& fileNo);

// Writes the summary into the file's TFILE row (in edit or insert), each
// column only when it differs; an empty name or number is stored as NULL.
// True when a column changed.
bool storeFileClientSummary(db::DataSet& file, const FileClientSummary& summary);

inline const QString kClientBeingModifiedText =
    QStringLiteral("This Vendor is being modified by another user, try again later!");

// The office's defaults for a new client's address (CONTROL.COUNTRYDEFAULT
// and STATEDEFAULT).
struct ClientAddressDefaults {
    QString country;
    QString state;
};
ClientAddressDefaults readClientAddressDefaults(db::Transaction& tx);

// Inserts the CLIENT row of a new client numbered `clientNo` (padded "%10s"):
// an individual (CTYPE 0) living in the office's default country and state,
// for the current and the forwarding address alike.
void insertNewClient(db::Transaction& tx, const QString& clientNo);

// The client a user chose to link, found under the number as chosen or as
// its padded "%10s" key, and locked in `tx` for the link (a client another
// workstation is changing is not linked). `number` is empty when there is no
// such client (nothing to tell) or when it is held elsewhere (`decision` is
// refused with kClientBeingModifiedText).
struct ClientToLink {
    QString number;
    Decision decision;
};
ClientToLink lockClientToLink(db::Transaction& tx, const QString& chosen);

// Links `clientNo` to the file as its last client: the existing links in
// `links` (the file's VFXREF rows ordered by NUMBER, read in `tx`) are
// numbered 1 to n first, the new link gets n + 1, which is returned.
int linkClientAsLast(db::DataSet& links, db::Transaction& tx, const QString& fileNo, const QString& clientNo);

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

// Removes the client of tab `index` from the file (removeClientLink) and
// numbers the links left 1 to n again; true when a link was deleted.
bool removeClientFromFile(db::DataSet& links, int index, const QString& clientNo);

} // namespace qm::trust
