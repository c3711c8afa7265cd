/*
 * Keeps a file's client links in VFXREF numbered 1 to n, together with the file row's summary of
 * them. readFileClientSummary and storeFileClientSummary copy the link count, the first-numbered
 * client and its last name onto the file, writing only what changed. Linking locks the client row
 * first (lockClientToLink), then renumbers the links dataset and appends at COUNT+1; removal
 * deletes the matching dataset row and renumbers the rest. New clients take CONTROL's country and
 * state defaults.
 */
#include "engine/client_links.h"

#include "platform/db/dataset.h"
#include "platform/text/format.h"

namespace qm::trust {

namespace {

const QString kClientNo = QStringLiteral("CLIENTNO");
const QString kNumber = QStringLiteral("NUMBER");

bool sameClient(const QVariant& stored, const QString& clientNo)
{
    // Client numbers compare as trimmed text.
    return stored.toString().trimmed() == clientNo.trimmed();
}

QVariant nullIfEmpty(const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); }

// Sets a column only when its value changes; NULL and "" are the same.
bool setChanged(db::DataSet& row, const QString& column, const QVariant& value)
{
    const QVariant old = row.value(column);
    // A stored empty string counts as NULL; a new value counts as NULL only when it is a null
    // QVariant, which nullIfEmpty gives for "".
    const bool oldNull = old.isNull() || (old.typeId() == QMetaType::QString && old.toString().isEmpty());
    const bool newNull = value.isNull();
    if (oldNull && newNull)
        return false;
    if (!oldNull && !newNull && old.toString() == value.toString())
        return false;
    row.setValue(column, value);
    return true;
}

} // namespace

FileClientSummary readFileClientSummary(db::Transaction& tx, const QString& fileNo)
{
    FileClientSummary s;
    const auto links = db::queryRows(
        tx, QStringLiteral("SELECT CLIENTNO FROM VFXREF WHERE FILENO = ? ORDER BY NUMBER"), {fileNo});
    s.count = static_cast<int>(links.size());
    if (links.isEmpty())
        return s;
    // The link with the lowest NUMBER is the main client; a missing CLIENT row leaves the last
    // name empty.
    s.mainClient = links.first().value(0).toString();
    const auto client =
        db::queryRows(tx, QStringLiteral("SELECT LASTNAME FROM CLIENT WHERE NUMBER = ?"), {s.mainClient});
    if (!client.isEmpty())
        s.mainLastName = client.first().value(0).toString();
    return s;
}

bool storeFileClientSummary(db::DataSet& file, const FileClientSummary& summary)
{
    bool changed = setChanged(file, QStringLiteral("MAINVCLIENT"), nullIfEmpty(summary.mainClient));
    changed = setChanged(file, QStringLiteral("MAINVLASTNAME"), nullIfEmpty(summary.mainLastName)) || changed;
    const QString count = QStringLiteral("NOOFCLIENTS");
    // Written when NULL or different, so a NULL count with no links becomes 0.
    if (file.isNull(count) || file.asInt(count) != summary.count) {
        file.setValue(count, summary.count);
        changed = true;
    }
    return changed;
}

ClientAddressDefaults readClientAddressDefaults(db::Transaction& tx)
{
    const auto rows = db::queryRows(tx, QStringLiteral("SELECT COUNTRYDEFAULT, STATEDEFAULT FROM CONTROL"));
    // QList::value gives an empty list when CONTROL has no row, so both defaults are empty and
    // insert as NULL.
    const QVariantList r = rows.value(0);
    return ClientAddressDefaults{r.value(0).toString(), r.value(1).toString()};
}

void insertNewClient(db::Transaction& tx, const QString& clientNo)
{
    const ClientAddressDefaults defaults = readClientAddressDefaults(tx);
    // Cut to the columns' widths: COUNTRY holds 50, FWDCOUNTRY 40.
    db::exec(tx,
             QStringLiteral("INSERT INTO CLIENT (NUMBER, CTYPE, COUNTRY, FWDCOUNTRY, STATE, FWDSTATE) "
                            "VALUES (?, 0, ?, ?, ?, ?)"),
             {clientNo, nullIfEmpty(defaults.country.left(50)), nullIfEmpty(defaults.country.left(40)),
              nullIfEmpty(defaults.state.left(30)), nullIfEmpty(defaults.state.left(30))});
}

ClientToLink lockClientToLink(db::Transaction& tx, const QString& chosen)
{
    ClientToLink r;
    QString number;
    // Tries the number as chosen first, then as text::clientNumber formats it; the first that
    // exists in CLIENT is used.
    for (const QString& candidate : {chosen, text::clientNumber(chosen)}) {
        if (!db::queryRows(tx, QStringLiteral("SELECT NUMBER FROM CLIENT WHERE NUMBER = ?"), {candidate}).isEmpty()) {
            number = candidate;
            break;
        }
    }
    // No such client: the result has no number.
    if (number.isEmpty())
        return r;
    try {
        // A lock conflict refuses with the being-modified text; any other error propagates.
        db::queryRows(tx, QStringLiteral("SELECT NUMBER FROM CLIENT WHERE NUMBER = ? WITH LOCK"), {number});
    } catch (const db::LockConflict&) {
        r.decision = Decision::refused(kClientBeingModifiedText);
        return r;
    }
    r.number = number;
    return r;
}

int linkClientAsLast(db::DataSet& links, db::Transaction& tx, const QString& fileNo, const QString& clientNo)
{
    // Renumbering first matters: appendClientLink numbers the new link COUNT+1, e.g. 4 after links
    // 1..3, which only follows the others when they run 1 to n.
    links.isOpen() ? links.refresh() : links.open();
    renumberClientLinks(links);
    return appendClientLink(tx, fileNo, clientNo);
}

int appendClientLink(db::Transaction& tx, const QString& fileNo, const QString& clientNo)
{
    const int number =
        db::queryValue(tx, QStringLiteral("SELECT COUNT(*) FROM VFXREF WHERE FILENO = ?"), {fileNo}).toInt() + 1;
    db::exec(tx, QStringLiteral("INSERT INTO VFXREF (FILENO, CLIENTNO, NUMBER) VALUES (?, ?, ?)"),
             {fileNo, clientNo, number});
    return number;
}

bool removeClientLink(db::DataSet& links, int index, const QString& clientNo)
{
    int row = -1;
    for (int r = 0; r < links.recordCount() && row < 0; ++r) {
        const QVariant number = links.valueAt(r, kNumber);
        // Prefers the row whose NUMBER is index+1 and whose client matches (index 2 looks for
        // NUMBER 3); failing that, the row at position index if its client matches; otherwise
        // nothing is deleted.
        if (!number.isNull() && number.toDouble() == index + 1 && sameClient(links.valueAt(r, kClientNo), clientNo))
            row = r;
    }
    if (row < 0 && index >= 0 && index < links.recordCount() && sameClient(links.valueAt(index, kClientNo), clientNo))
        row = index;
    if (row < 0)
        return false;
    links.moveTo(row);
    links.deleteRecord();
    return true;
}

void renumberClientLinks(db::DataSet& links)
{
    for (int r = 0; r < links.recordCount(); ++r) {
        const QVariant number = links.valueAt(r, kNumber);
        // Rows already holding their position plus one are left unedited, so only rows out of
        // order are posted.
        if (!number.isNull() && number.toDouble() == r + 1)
            continue;
        links.moveTo(r);
        links.edit();
        links.setValue(kNumber, r + 1);
        links.post();
    }
}

bool removeClientFromFile(db::DataSet& links, int index, const QString& clientNo)
{
    links.isOpen() ? links.refresh() : links.open(); // row keys valid in the writing transaction
    const bool removed = removeClientLink(links, index, clientNo);
    // Renumbered even when nothing was removed, so gaps left earlier are closed.
    renumberClientLinks(links);
    return removed;
}

} // namespace qm::trust
