/*
 * Drives the document register's query for its window. showDocuments reopens the query with a
 * filter. appendDocument and stampDocumentTick fill a new or edited row, and finishDocumentEdit
 * and deleteDocument post or drop it and then refresh the transaction. locateDocument searches the
 * open rows, and any failure while writing goes to rollBackDataSet, whose Decision is returned.
 * The remaining functions read around the register: the file's main last name, the document types,
 * the current row as a map and the lines of a printed receipt.
 */
#include "engine/document_register.h"

#include "engine/lookup_rows.h"
#include "platform/text/format.h"

namespace qm::trust {

namespace {

// The one column whose typed value is padded by text::fileNumber before it is located.
const QString kFileNumber = QStringLiteral("FILENUMBER");

// Closing and opening runs the query's SQL again, so the deleted row is gone and the cursor starts
// over.
void reread(db::DataSet& q)
{
    q.close();
    q.open();
}

} // namespace

void showDocuments(db::DataSet& q, DocumentFilter filter)
{
    // All adds no WHERE clause and shows every DOCUMENT row.
    QString sql = QStringLiteral("SELECT * FROM DOCUMENT");
    if (filter == DocumentFilter::Received)
        sql += QStringLiteral(" WHERE RECEIVED = 'T'");
    else if (filter == DocumentFilter::Sent)
        sql += QStringLiteral(" WHERE SENT = 'T'");
    // The query is closed before its SQL changes, and the update table is set again each time,
    // because the SQL is replaced.
    q.close();
    q.setSql(sql);
    q.setUpdateTable(QStringLiteral("DOCUMENT"));
    q.open();
}

void appendDocument(db::DataSet& q)
{
    // A closed register is opened first so that append has a row set to add to.
    if (!q.isOpen())
        q.open();
    q.append();
    // Both flags start false, so a new row is neither received nor sent until the user ticks one;
    // AUTONUMBER is left to the generator at post.
    q.setFlag(QStringLiteral("RECEIVED"), false);
    q.setFlag(QStringLiteral("SENT"), false);
}

void stampDocumentTick(db::DataSet& q, DocumentTick tick, bool on, const QString& user, const QDateTime& now)
{
    // Any tick other than Received is taken as Sent. Example: ticking Sent sets SENT, DATESENT to
    // `now` and SENTBY to `user`; unticking writes NULL into both, so a later tick stamps afresh.
    const bool received = tick == DocumentTick::Received;
    q.setFlag(received ? QStringLiteral("RECEIVED") : QStringLiteral("SENT"), on);
    q.setValue(received ? QStringLiteral("DATERECEIVED") : QStringLiteral("DATESENT"), on ? QVariant(now) : QVariant());
    q.setValue(received ? QStringLiteral("RECEIVEDBY") : QStringLiteral("SENTBY"), on ? QVariant(user) : QVariant());
}

Decision finishDocumentEdit(db::DataSet& q, bool save)
{
    try {
        if (!save) {
            // Read before cancel changes it: only a row in Edit, not a new row being inserted,
            // held a row lock to release.
            const bool held = q.state() == db::DataSet::State::Edit;
            if (db::editing(&q))
                q.cancel();
            if (held) // a cancelled edit keeps its row lock until the transaction ends
                q.transaction().refresh();
        } else if (db::editing(&q)) {
            // Posting then refreshing the transaction commits the row; AUTONUMBER is given at this
            // post.
            q.post();
            q.transaction().refresh();
        }
        // The query is read again in every branch, even when nothing was being edited.
        q.refresh();
    } catch (const std::exception& e) {
        // Any std::exception, not only database errors, is handed to rollBackDataSet.
        return rollBackDataSet(q, e);
    }
    return Decision::done();
}

Decision deleteDocument(db::DataSet& q)
{
    // A closed or empty register has no current row to delete, which counts as done.
    if (!q.isOpen() || q.isEmpty())
        return Decision::done();
    try {
        q.deleteRecord();
        // The transaction is refreshed before the reopen, so the reread shows the register without
        // the deleted row.
        q.transaction().refresh();
        reread(q);
    } catch (const std::exception& e) {
        return rollBackDataSet(q, e);
    }
    return Decision::done();
}

bool locateDocument(db::DataSet& q, const QString& column, const QString& typed)
{
    // Empty text finds nothing rather than matching the first row.
    if (typed.isEmpty() || !q.isOpen())
        return false;
    // Example: typed "123" becomes its stored right-aligned 10-character form before the prefix
    // match. Only this column is matched with case; every other column is matched without regard
    // to case.
    if (column.compare(kFileNumber, Qt::CaseInsensitive) == 0)
        return q.locate(kFileNumber, text::fileNumber(typed), db::DataSet::PartialKey);
    return q.locate(column, typed, db::DataSet::CaseInsensitive | db::DataSet::PartialKey);
}

std::optional<QString> fileMainLastName(db::Transaction& tx, const QString& fileNo)
{
    // The number is padded the same way before it is compared with FILENUMBER.
    const auto rows =
        db::queryRows(tx, QStringLiteral("SELECT MAINVLASTNAME FROM TFILE WHERE FILENUMBER = ?"), {text::fileNumber(fileNo)});
    // No TFILE row gives nothing; a row whose name is NULL gives an empty string.
    if (rows.isEmpty())
        return std::nullopt;
    return rows.front().at(0).toString();
}

QStringList documentReceiptLines(const QVariantMap& row, const QString& companyName, const QString& shortDateFormat)
{
    // Each text value is trimmed; a NULL or absent column becomes empty, and add leaves its line
    // out.
    const auto text = [&](const char* column) { return row.value(QLatin1String(column)).toString().trimmed(); };
    const auto when = [&](const char* column) {
        const QDateTime at = row.value(QLatin1String(column)).toDateTime();
        // Dates show in the caller's short format followed by hours and minutes; a NULL or invalid
        // value gives an empty value and so no line.
        return at.isValid() ? at.toString(shortDateFormat + QStringLiteral(" hh:mm")) : QString();
    };
    // The heading is the company, the title and a blank line; after it comes one "Caption: value"
    // line per non-empty field.
    QStringList lines{companyName.trimmed(), QStringLiteral("Document Receipt"), QString()};
    const auto add = [&](const QString& caption, const QString& value) {
        if (!value.isEmpty())
            lines << caption + QStringLiteral(": ") + value;
    };
    add(QStringLiteral("Register No"), text("AUTONUMBER"));
    add(QStringLiteral("Type"), text("TTYPE"));
    add(QStringLiteral("Document Ref"), text("DOCUMENTREF"));
    add(QStringLiteral("File Number"), text("FILENUMBER"));
    // The received block appears only when RECEIVED is "T" after trimming and upper-casing, so "t"
    // counts too; SENT works the same way.
    if (row.value(QStringLiteral("RECEIVED")).toString().trimmed().toUpper() == QStringLiteral("T")) {
        add(QStringLiteral("Received from"), text("RECEIVEDFROM"));
        add(QStringLiteral("Date received"), when("DATERECEIVED"));
        add(QStringLiteral("Received by"), text("RECEIVEDBY"));
    }
    if (row.value(QStringLiteral("SENT")).toString().trimmed().toUpper() == QStringLiteral("T")) {
        add(QStringLiteral("Sent to"), text("SENTTO"));
        add(QStringLiteral("Date sent"), when("DATESENT"));
        add(QStringLiteral("Sent by"), text("SENTBY"));
    }
    add(QStringLiteral("Notes"), text("NOTES"));
    return lines;
}

QVariantMap currentDocument(const db::DataSet& q)
{
    QVariantMap row;
    // Takes every field of the current row by the dataset's field names, keeping the values as
    // they come.
    for (const QString& field : q.fieldNames())
        row.insert(field, q.value(field));
    return row;
}

QStringList documentTypeNames(db::Transaction& tx)
{
    QStringList names;
    // Names come sorted by DOCTYPE.DOCUMENT.
    for (const QVariantList& r : db::queryRows(tx, QStringLiteral("SELECT DOCUMENT FROM DOCTYPE ORDER BY DOCUMENT")))
        names << r.value(0).toString();
    return names;
}

} // namespace qm::trust
