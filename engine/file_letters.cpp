/*
 * Reads and changes the letters stored against a file (LASSIGN) and the precedent library (LGROUP,
 * LETTER, LVARS), plus the office printers and a letter's fax subject. A stored letter is found by
 * its file number and its created date and time text; kKeyWhere and keyParams supply that key to
 * every read, date stamp, store and delete. Dates are shown as short date text, and
 * fileLetterDetails, letterDateDetailIndex and recordedDateDetail together let a caller replace
 * one detail line after recording a date. The writers report whether a row matched and leave
 * committing to the caller's transaction.
 */
#include "engine/file_letters.h"

#include "platform/db/firebird.h"
#include "platform/text/dates.h"

#include <QDateTime>
#include <QDir>
#include <QHash>

namespace qm::letters {

namespace {

// A NULL column gives empty text instead of a formatted date.
QString dateText(const QVariant& v)
{
    if (v.isNull())
        return {};
    return text::formatShortDate(v.toDate());
}

// Maps each LetterDate to its LASSIGN column; a value outside the switch falls back to the
// modified column.
const char* dateColumn(LetterDate which)
{
    switch (which) {
    case LetterDate::Modified: return "DATELASTMODIFY";
    case LetterDate::Printed: return "DATELASTPRINT";
    case LetterDate::Emailed: return "DATELASTEMAIL";
    case LetterDate::Faxed: return "DATELASTFAX";
    }
    return "DATELASTMODIFY";
}

// The leading space lets this be appended straight after a table name or SET clause. Its three
// placeholders are filled in the order keyParams gives.
const QString kKeyWhere = QStringLiteral(" WHERE FILENO = ? AND DATECREATED = ? AND TIMECREATED = ?");

QVariantList keyParams(const QString& fileNo, const StoredLetter& key)
{
    return {fileNo, key.dateCreated, key.timeCreated};
}

} // namespace

// Groups marked DISPLAYTOUSER 'T' are hidden, and a repeated description is kept once; `shown`
// maps each kept description to its index in `groups`. Letters whose LETTERGROUP names no kept
// group are left out, and a kept group with no letters still appears.
QList<PrecedentGroup> readPrecedentLibrary(db::Transaction& tx)
{
    QList<PrecedentGroup> groups;
    QHash<QString, int> shown;
    for (const QVariantList& g :
         db::queryRows(tx, QStringLiteral("SELECT GROUPDESCRIPTION, DISPLAYTOUSER FROM LGROUP ORDER BY GROUPDESCRIPTION"))) {
        const QString name = g.value(0).toString();
        if (g.value(1).toString() == QLatin1String("T") || shown.contains(name))
            continue;
        shown.insert(name, int(groups.size()));
        groups.append({name, {}});
    }
    for (const QVariantList& l : db::queryRows(
             tx, QStringLiteral("SELECT LETTERNUMBER, LETTERNAME, LETTERGROUP FROM LETTER ORDER BY LETTERGROUP, LETTERNAME"))) {
        const auto at = shown.constFind(l.value(2).toString());
        if (at != shown.constEnd())
            groups[*at].precedents.append({l.value(0).toInt(), l.value(1).toString()});
    }
    return groups;
}

QList<FileLetter> readFileLetters(db::Transaction& tx, const QString& fileNo)
{
    QList<FileLetter> letters;
    // The rows come back in their storage order (RDB$DB_KEY), not sorted by date or name.
    for (const QVariantList& r : db::queryRows(
             tx,
             QStringLiteral("SELECT DATECREATED, TIMECREATED, LETTERNAME, AUTHOR, DATELASTMODIFY, DATELASTPRINT, "
                            "DATELASTEMAIL, DATELASTFAX FROM LASSIGN WHERE FILENO = ? ORDER BY RDB$DB_KEY"),
             {fileNo}))
        letters.append({{r.value(0).toString(), r.value(1).toString()},
                        r.value(2).toString(),
                        r.value(3).toString(),
                        dateText(r.value(4)),
                        dateText(r.value(5)),
                        dateText(r.value(6)),
                        dateText(r.value(7))});
    return letters;
}

// The order of these lines matters: letterDateDetailIndex expects the four date lines to follow
// the three fixed ones.
QStringList fileLetterDetails(const FileLetter& l)
{
    auto quoted = [](const QString& s) { return QLatin1Char('"') + s + QLatin1Char('"'); };
    return {QStringLiteral("Author        : ") + l.author,
            QStringLiteral("Date Created  : ") + quoted(l.key.dateCreated),
            QStringLiteral("Time Created  : ") + quoted(l.key.timeCreated),
            QStringLiteral("Last Modified : ") + quoted(l.lastModified),
            QStringLiteral("Last Printed  : ") + quoted(l.lastPrinted),
            QStringLiteral("Last Emailed  : ") + quoted(l.lastEmailed),
            QStringLiteral("Last Faxed    : ") + quoted(l.lastFaxed)};
}

// Returns nullopt when no row has the key; a matching row with a NULL LETTER gives an empty byte
// array.
std::optional<QByteArray> readLetterDocument(db::Transaction& tx, const QString& fileNo, const StoredLetter& key)
{
    const auto rows = db::queryRows(tx, QStringLiteral("SELECT LETTER FROM LASSIGN") + kKeyWhere, keyParams(fileNo, key));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(0).toByteArray();
}

// This is the position in fileLetterDetails of the line for `which`. Author, date created and time
// created come first, so the first LetterDate value lands at index 3.
int letterDateDetailIndex(LetterDate which) { return 3 + static_cast<int>(which); }

QString recordedDateDetail(LetterDate which, const QDate& date)
{
    static const QString kLabels[] = {QStringLiteral("Last Modified : "), QStringLiteral("Last Printed  : "),
                                      QStringLiteral("Last Emailed  : "), QStringLiteral("Last Faxed      : ")};
    return kLabels[static_cast<int>(which)] + text::formatShortDate(date);
}

bool recordLetterDate(db::Transaction& tx, const QString& fileNo, const StoredLetter& key, LetterDate which,
                      const QDate& date)
{
    // The date is stored as midnight of that day. The new value is bound first, then the three key
    // values, matching the placeholder order of the statement.
    QVariantList params{QDateTime(date, QTime(0, 0))};
    params += keyParams(fileNo, key);
    // Only the fixed column names from dateColumn are inserted into the statement text.
    return db::exec(tx, QStringLiteral("UPDATE LASSIGN SET %1 = ?").arg(QLatin1String(dateColumn(which))) + kKeyWhere,
                    params) > 0;
}

bool storeEditedLetter(db::Transaction& tx, const QString& fileNo, const StoredLetter& key, const QByteArray& document,
                       const QDate& date)
{
    QVariantList params{document, QDateTime(date, QTime(0, 0))};
    params += keyParams(fileNo, key);
    // Replacing the document also stamps its modified date in the same update.
    return db::exec(tx, QStringLiteral("UPDATE LASSIGN SET LETTER = ?, DATELASTMODIFY = ?") + kKeyWhere, params) > 0;
}

bool deleteLetter(db::Transaction& tx, const QString& fileNo, const StoredLetter& key)
{
    return db::exec(tx, QStringLiteral("DELETE FROM LASSIGN") + kKeyWhere, keyParams(fileNo, key)) > 0;
}

// Rejects a name that is empty or blank, one that begins with a dot (which covers "." and ".."),
// and any slash, backslash or colon, control character below 0x20 or DEL. A name that passes
// cannot reach outside the folder it is joined to.
bool isSinglePathComponent(const QString& name)
{
    if (name.trimmed().isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 0x20 ||
            c.unicode() == 0x7f)
            return false;
    return true;
}

QString badNameText(const QString& name)
{
    return QStringLiteral("\"") + name +
           QStringLiteral("\" cannot be used as a name: it may not be empty, begin with a dot, or hold \\, /, : or "
                          "control characters.");
}

// Returns nullopt when no group has the description; a group whose folder is NULL gives empty
// text.
std::optional<QString> readGroupFolder(db::Transaction& tx, const QString& group)
{
    const auto rows = db::queryRows(
        tx, QStringLiteral("SELECT TEMPLATESUBDIRECTORY FROM LGROUP WHERE GROUPDESCRIPTION = ?"), {group});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(0).toString();
}

OfficeLetterPrinters readOfficeLetterPrinters(db::Transaction& tx)
{
    const auto rows = db::queryRows(tx, QStringLiteral("SELECT LETTERPRINTER, FAXPRINTER FROM CONTROL"));
    // With no CONTROL row, both printer names are empty.
    if (rows.isEmpty())
        return {};
    return {rows.first().value(0).toString(), rows.first().value(1).toString()};
}

QString letterFaxSubject(db::Transaction& tx, const QString& fileNo)
{
    // The file keeps no address of its own: the matter's address is its
    // first client's, as on the file's statement.
    const auto rows = db::queryRows(tx,
                                    QStringLiteral("SELECT C.ADDRESS1, C.ADDRESS2, C.POSTCODE FROM VFXREF X "
                                                   "JOIN CLIENT C ON C.NUMBER = X.CLIENTNO WHERE X.FILENO = ? "
                                                   "ORDER BY X.NUMBER ROWS 1"),
                                    {fileNo});
    // Blank address parts are skipped. For example, "12 High St", "" and "3000" give "Re: Sale of
    // 12 High St, 3000", and a file with no client gives just "Re: Sale of ".
    QStringList parts;
    if (!rows.isEmpty())
        for (const QVariant& v : rows.first())
            if (!v.toString().trimmed().isEmpty())
                parts << v.toString().trimmed();
    return QStringLiteral("Re: Sale of ") + parts.join(QStringLiteral(", "));
}

bool renamePrecedent(db::Transaction& tx, int letterNumber, const QString& newName)
{
    return db::exec(tx, QStringLiteral("UPDATE LETTER SET LETTERNAME = ? WHERE LETTERNUMBER = ?"),
                    {newName, letterNumber}) > 0;
}

bool deletePrecedent(db::Transaction& tx, int letterNumber)
{
    // The precedent's LVARS rows are removed even when it has none. The result says only whether a
    // LETTER row was deleted.
    db::exec(tx, QStringLiteral("DELETE FROM LVARS WHERE LETTERNUMBER = ?"), {letterNumber});
    return db::exec(tx, QStringLiteral("DELETE FROM LETTER WHERE LETTERNUMBER = ?"), {letterNumber}) > 0;
}

} // namespace qm::letters
