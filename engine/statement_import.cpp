/*
 * Reads a bank statement text file into ESTATEMENT rows. StatementLayout says which column holds
 * each field and how dates and debits look; it round-trips through JSON and is checked by
 * problem() before any parse. parseStatement turns the text into ImportedStatementLine values, or
 * stops at the first bad line. ImportStatementLines writes the lines under the CONTROL lock,
 * keeping or replacing their record numbers. ClearShownStatement deletes the rows under the same
 * lock, but only when the table still has the count and highest number that were shown.
 */
#include "engine/statement_import.h"

#include "platform/db/control_lock.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <limits>

namespace qm::trust {

namespace {

// The widths of ESTATEMENT's text columns.
constexpr int kDescriptionWidth = 40;
// A description longer than kDescriptionWidth is cut short; a reference longer than kRefWidth
// rejects the whole line.
constexpr int kRefWidth = 20;

QString lineError(int line, const QString& what)
{
    return QStringLiteral("Line %1: %2").arg(line).arg(what);
}

// Splits one line into fields: a field in double quotes may hold the
// delimiter, and "" inside it is one quote. Nothing when a quote is left open.
std::optional<QStringList> splitFields(const QString& line, QChar delimiter)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    // Example with a comma: a,"b,""c""",d gives a, b,"c" and d. A quote also opens quoting in the
    // middle of a field, so ab"c,d" is the single field abc,d. An empty line gives one empty
    // field.
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar ch = line.at(i);
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < line.size() && line.at(i + 1) == QLatin1Char('"')) {
                    field += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
        } else if (ch == QLatin1Char('"')) {
            quoted = true;
        } else if (ch == delimiter) {
            fields << field;
            field.clear();
        } else {
            field += ch;
        }
    }
    if (quoted)
        return std::nullopt;
    // The last field is added after the loop, so n delimiters always make n+1 fields.
    fields << field;
    return fields;
}

} // namespace

std::optional<QString> StatementLayout::problem() const
{
    // A null QChar is an unset delimiter, and a double quote would clash with the quoting in
    // splitFields.
    if (delimiter.isNull() || delimiter == QLatin1Char('"'))
        return QStringLiteral("The delimiter must be one character other than a double quote.");
    if (headerLines < 0)
        return QStringLiteral("The number of heading lines cannot be negative.");
    if (columns < 1)
        return QStringLiteral("A statement line must have at least one column.");
    // Field numbers count from 1. A 0 means the field is not in the file, which problem() allows
    // only for the record number, the description and the reference.
    for (const int c : {recNo, date, description, reference, amount})
        if (c < 0 || c > columns)
            return QStringLiteral("Every field number must lie between 0 and the number of columns.");
    if (date == 0 || amount == 0)
        return QStringLiteral("The date and the amount must be in the file.");
    if (dateFormat.trimmed().isEmpty())
        return QStringLiteral("The date format is missing.");
    return std::nullopt;
}

QByteArray StatementLayout::toJson() const
{
    QJsonObject o;
    o[QStringLiteral("delimiter")] = QString(delimiter);
    o[QStringLiteral("headerLines")] = headerLines;
    o[QStringLiteral("columns")] = columns;
    o[QStringLiteral("recNo")] = recNo;
    o[QStringLiteral("date")] = date;
    o[QStringLiteral("description")] = description;
    o[QStringLiteral("reference")] = reference;
    o[QStringLiteral("amount")] = amount;
    o[QStringLiteral("dateFormat")] = dateFormat;
    o[QStringLiteral("debits")] = debitsPositive ? QStringLiteral("positive") : QStringLiteral("negative");
    return QJsonDocument(o).toJson();
}

std::optional<StatementLayout> StatementLayout::fromJson(const QByteArray& json, QString* error)
{
    const auto fail = [&](const QString& text) -> std::optional<StatementLayout> {
        if (error)
            *error = text;
        return std::nullopt;
    };
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // A parse error and valid JSON that is not an object both fail here with the same text.
    if (!doc.isObject())
        return fail(QStringLiteral("This is not a statement layout."));
    const QJsonObject o = doc.object();
    StatementLayout s;
    // A missing key keeps the default of a fresh StatementLayout; the delimiter defaults to a
    // comma and debits to negative. The result must still pass problem(), so a layout built from
    // too few keys can be refused there.
    const QString delimiter = o.value(QStringLiteral("delimiter")).toString(QStringLiteral(","));
    if (delimiter.size() != 1)
        return fail(QStringLiteral("The delimiter must be one character other than a double quote."));
    s.delimiter = delimiter.at(0);
    s.headerLines = o.value(QStringLiteral("headerLines")).toInt(s.headerLines);
    s.columns = o.value(QStringLiteral("columns")).toInt(s.columns);
    s.recNo = o.value(QStringLiteral("recNo")).toInt(s.recNo);
    s.date = o.value(QStringLiteral("date")).toInt(s.date);
    s.description = o.value(QStringLiteral("description")).toInt(s.description);
    s.reference = o.value(QStringLiteral("reference")).toInt(s.reference);
    s.amount = o.value(QStringLiteral("amount")).toInt(s.amount);
    s.dateFormat = o.value(QStringLiteral("dateFormat")).toString(s.dateFormat);
    const QString debits = o.value(QStringLiteral("debits")).toString(QStringLiteral("negative"));
    if (debits != QLatin1String("negative") && debits != QLatin1String("positive"))
        return fail(QStringLiteral("\"debits\" must be \"negative\" or \"positive\"."));
    s.debitsPositive = debits == QLatin1String("positive");
    if (const auto p = s.problem())
        return fail(*p);
    return s;
}

StatementParse parseStatement(const QString& text, const StatementLayout& layout)
{
    StatementParse result;
    if (const auto p = layout.problem()) {
        result.error = *p;
        return result;
    }
    // A bad line clears the lines gathered so far, so a failed parse returns no lines, only
    // badLine and the error.
    const auto bad = [&](int line, const QString& what) {
        result.lines.clear();
        result.badLine = line;
        result.error = lineError(line, what);
        return result;
    };
    const QStringList rows = text.split(QLatin1Char('\n'));
    int place = 0;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int lineNo = static_cast<int>(i) + 1;
        QString row = rows.at(i);
        if (row.endsWith(QLatin1Char('\r')))
            row.chop(1);
        // Heading lines are counted by physical line number, blank ones included. Blank lines
        // after the heading are skipped and are given no place.
        if (lineNo <= layout.headerLines || row.trimmed().isEmpty())
            continue;
        const auto fields = splitFields(row, layout.delimiter);
        if (!fields)
            return bad(lineNo, QStringLiteral("a double quote is not closed."));
        if (fields->size() != layout.columns)
            return bad(lineNo, QStringLiteral("%1 columns where the layout has %2.")
                                   .arg(fields->size())
                                   .arg(layout.columns));
        // Column 0 reads as an empty string, so an absent description or reference comes out
        // empty.
        const auto field = [&](int column) { return column > 0 ? fields->at(column - 1).trimmed() : QString(); };

        ImportedStatementLine l;
        ++place;
        // Without a number column, each line is numbered by its place among the data lines,
        // starting at 1.
        if (layout.recNo > 0) {
            bool isNumber = false;
            l.recNo = field(layout.recNo).toInt(&isNumber);
            if (!isNumber)
                return bad(lineNo, QStringLiteral("\"%1\" is not a line number.").arg(field(layout.recNo)));
        } else {
            l.recNo = place;
        }
        const QString dateText = field(layout.date);
        // The whole field must match dateFormat; a date-only format such as "dd/MM/yyyy" yields
        // that day at midnight.
        l.at = QDateTime::fromString(dateText, layout.dateFormat);
        if (!l.at.isValid())
            return bad(lineNo, QStringLiteral("\"%1\" is not a date in the form %2.").arg(dateText, layout.dateFormat));
        if (!db::isStorableDate(l.at.date()))
            return bad(lineNo, QStringLiteral("\"%1\" is not a date between the years 1 and 9999.").arg(dateText));
        l.description = field(layout.description).left(kDescriptionWidth);
        l.ref = field(layout.reference);
        if (l.ref.size() > kRefWidth)
            return bad(lineNo, QStringLiteral("the reference \"%1\" is longer than %2 characters.")
                                   .arg(l.ref)
                                   .arg(kRefWidth));
        const auto amount = Money::parse(field(layout.amount));
        if (!amount)
            return bad(lineNo, QStringLiteral("\"%1\" is not an amount.").arg(field(layout.amount)));
        // Debits are stored as negative amounts: with debitsPositive, a file's debit of 12.50 is
        // stored as -12.50.
        l.amount = layout.debitsPositive ? -*amount : *amount;
        result.lines.push_back(std::move(l));
    }
    return result;
}

StatementParse readStatementFile(const QString& path, const StatementLayout& layout)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        StatementParse result;
        result.error = QStringLiteral("The statement file \"%1\" cannot be read: %2").arg(path, file.errorString());
        return result;
    }
    // The file's bytes are decoded as UTF-8, whatever encoding the file uses.
    return parseStatement(QString::fromUtf8(file.readAll()), layout);
}

void ImportStatementLines(db::Transaction& tx, const std::vector<ImportedStatementLine>& lines, int attempts,
                          int waitMs)
{
    // What the transaction holds stands on its own (a Clear Statement just
    // before); each attempt at the lock starts it afresh.
    tx.commit();
    if (!db::editControlRow(tx, attempts, waitMs))
        throw db::DbError(kStatementImportLocked);
    // MAX(RECNO) is NULL on an empty table. lastNo is then 0, and the file's numbers are kept
    // unless two of them are the same.
    const QVariant last = db::queryValue(tx, QStringLiteral("SELECT MAX(RECNO) FROM ESTATEMENT"));
    const qint64 lastNo = last.isNull() ? 0 : last.toLongLong();
    // The file's own numbers stand when they are all new and all different.
    bool renumber = false;
    QSet<int> seen;
    for (const ImportedStatementLine& l : lines) {
        // Example: when 100 is the highest stored number, file numbers 5 and 6 cause renumbering
        // as 101 and 102, in file order. A single clash renumbers the whole file, not just the
        // line that clashed.
        if ((!last.isNull() && l.recNo <= lastNo) || seen.contains(l.recNo)) {
            renumber = true;
            break;
        }
        seen.insert(l.recNo);
    }
    // Only renumbering needs this check, since kept file numbers are already ints.
    if (renumber && lastNo + static_cast<qint64>(lines.size()) > std::numeric_limits<int>::max())
        throw db::DbError(kStatementNumbersFull);
    db::Statement st(tx, QStringLiteral("INSERT INTO ESTATEMENT (RECNO, SDATETIME, DESCRIPTION, REF, AMOUNT, ACCEPT) "
                                        "VALUES (?, ?, ?, ?, ?, 'F')"));
    int next = static_cast<int>(lastNo);
    // An empty reference is stored as NULL, and each row starts with ACCEPT 'F'. Nothing here
    // commits the inserts; they stay open in tx.
    for (const ImportedStatementLine& l : lines)
        st.execute({renumber ? ++next : l.recNo, l.at, l.description, l.ref.isEmpty() ? QVariant() : QVariant(l.ref),
                    l.amount.toVariant()});
}

// Deletes every row, with no lock and no commit of its own.
void ClearStatement(db::Transaction& tx) { db::exec(tx, QStringLiteral("DELETE FROM ESTATEMENT")); }

Decision ClearShownStatement(db::Transaction& tx, const StatementExtent& shown, int attempts, int waitMs)
{
    try {
        tx.commit();
        if (!db::editControlRow(tx, attempts, waitMs))
            return Decision::refused(kClearStatementLocked);
        // An empty table gives a NULL maximum, which reads as 0. An empty shown extent must
        // therefore be a count of 0 and a maximum of 0 to match.
        const QList<QVariantList> now =
            db::queryRows(tx, QStringLiteral("SELECT COUNT(*), MAX(RECNO) FROM ESTATEMENT"));
        const StatementExtent there{now.value(0).value(0).toLongLong(), now.value(0).value(1).toLongLong()};
        // If the count or the highest number has changed since the statement was shown, nothing is
        // deleted.
        if (there != shown) {
            tx.rollback();
            return Decision::refused(kClearStatementChanged);
        }
        ClearStatement(tx);
        tx.commit();
        return Decision::done();
    } catch (...) {
        tx.rollbackQuietly();
        throw;
    }
}

} // namespace qm::trust
