/*
 * Imports a postcode file into POSTCODE. importPostcodes reads the whole file, decodes it into
 * lines and parses each as a CSV record. It stops at the first line that refusal rejects, naming
 * it through lineError; otherwise it updates or inserts one row per line, commits after each
 * change and reports the counts to the progress callback. postcodeLabelRefresh decides which
 * result labels to redraw.
 */
#include "engine/postcode_import.h"

#include "platform/text/csv_record.h"

#include <QFile>

namespace qm::trust {

namespace {

// A file's heading line, skipped wherever it stands.
const QString kHeading = QStringLiteral("Pcode");

QString lineError(int lineNo, const QString& what)
{
    return QStringLiteral("Line %1 of the postcode file %2; the import stopped there.").arg(lineNo).arg(what);
}

// The reason a line cannot be stored, or empty.
QString refusal(const QStringList& fields, const QHash<QString, int>& lengths)
{
    // Checked in this order; an empty state is allowed.
    if (fields.size() < 3)
        return QStringLiteral("has fewer than three fields");
    if (fields.at(0).isEmpty())
        return QStringLiteral("has no postcode");
    if (fields.at(1).isEmpty())
        return QStringLiteral("has no suburb");
    const QString columns[] = {QStringLiteral("POSTCODE"), QStringLiteral("SUBURB"), QStringLiteral("STATE")};
    for (int i = 0; i < 3; ++i) {
        // A column missing from the length map gives -1 and is not length-checked.
        const int length = lengths.value(columns[i], -1);
        if (length >= 0 && fields.at(i).size() > length)
            return QStringLiteral("has a %1 longer than %2 characters").arg(columns[i].toLower()).arg(length);
    }
    return {};
}

} // namespace

QString postcodeRecordLabel(int records) { return QStringLiteral("Record Count = %1").arg(records); }
QString postcodeUpdatedLabel(int updated) { return QStringLiteral("Postcodes Updated = %1").arg(updated); }
QString postcodeNewLabel(int added) { return QStringLiteral("New Postcodes = %1").arg(added); }

QString postcodeFileErrorText(const QString& path)
{
    return QStringLiteral("Error Accessing File ") + path + QStringLiteral(", check the file!");
}

PostcodeLabelRefresh postcodeLabelRefresh(const PostcodeImportCounts& counts)
{
    PostcodeLabelRefresh r;
    // Example: records 20, updated 0, added 13 refreshes the record and update labels and leaves
    // the new-postcodes label.
    if (counts.records % 10 == 0)
        r.records = postcodeRecordLabel(counts.records);
    if (counts.updated % 10 == 0)
        r.updated = postcodeUpdatedLabel(counts.updated);
    if (counts.added % 10 == 0)
        r.added = postcodeNewLabel(counts.added);
    return r;
}

PostcodeImportResult importPostcodes(const db::ConnectionPtr& conn, const QString& path,
                                     const PostcodeImportProgress& progress)
{
    PostcodeImportResult result;
    QFile file(path);
    // A file that cannot be opened or read fails before any transaction exists, with all counts at
    // zero.
    if (!file.open(QIODevice::ReadOnly)) {
        result.fileError = true;
        result.outcome = Decision::failed(postcodeFileErrorText(path));
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.fileError = true;
        result.outcome = Decision::failed(postcodeFileErrorText(path));
        return result;
    }
    file.close();

    db::Transaction tx(conn, db::TxKind::ReadCommitted);
    int lineNo = 0;
    try {
        // Column lengths are read once, in the import's transaction, before the first line.
        const QHash<QString, int> lengths = db::columnLengths(tx, QStringLiteral("POSTCODE"));
        for (const QString& line : text::textLines(text::decodeTextFile(bytes))) {
            // Counts every line, headings included, so a message names the line as it stands in
            // the file.
            ++lineNo;
            const QStringList fields = text::readCsvRecord(line);
            // An exact match on the first field, so a heading line is skipped wherever it stands.
            if (fields.at(0) == kHeading)
                continue;
            if (const QString why = refusal(fields, lengths); !why.isEmpty()) {
                result.outcome = Decision::failed(lineError(lineNo, why));
                // Rows committed for earlier lines stay; only the open transaction is rolled back.
                tx.rollbackQuietly();
                return result;
            }
            const QString& postcode = fields.at(0);
            const QString& suburb = fields.at(1);
            const QString& state = fields.at(2);
            const auto matches = db::queryRows(
                tx, QStringLiteral("SELECT RDB$DB_KEY, SUBURB FROM POSTCODE WHERE SUBURB = ? AND POSTCODE = ?"),
                {suburb, postcode});
            // Exactly one match is a candidate for update; no match or several matches append a
            // new row.
            if (matches.size() == 1) {
                // Equal by the server's rule (trailing blanks aside) but not as stored.
                if (matches.front().at(1).toString() != suburb) {
                    // A suburb already equal as stored leaves the row, its state included,
                    // untouched and uncounted.
                    db::exec(tx, QStringLiteral("UPDATE POSTCODE SET SUBURB = ?, STATE = ? WHERE RDB$DB_KEY = ?"),
                             {suburb, state, matches.front().at(0)});
                    // Each change is committed at once, so it is kept if a later line fails.
                    tx.commit();
                    ++result.counts.updated;
                }
            } else {
                db::exec(tx, QStringLiteral("INSERT INTO POSTCODE (POSTCODE, SUBURB, STATE) VALUES (?, ?, ?)"),
                         {postcode, suburb, state});
                tx.commit();
                ++result.counts.added;
            }
            // Counted after an update, an insert, or a line that changed nothing.
            ++result.counts.records;
            if (progress)
                progress(result.counts);
        }
        // Commits whatever is still open after the last line.
        if (tx.active())
            tx.commit();
    } catch (const std::exception& e) {
        tx.rollbackQuietly();
        result.outcome = Decision::failed(lineError(lineNo, QStringLiteral("could not be stored: ") + db::errorText(e)));
        return result;
    }
    result.outcome = Decision::done(kPostcodeImportDone);
    return result;
}

TableQuery postcodeTableQuery()
{
    return {QStringLiteral("SELECT * FROM POSTCODE"), {}, QStringLiteral("POSTCODE")};
}

} // namespace qm::trust
