/*
 * Matches the field texts of a Word template to database columns. readTemplateColumns supplies
 * each table's column names, and ScanTemplateFields opens a copy of the template and passes the
 * texts of its mergeable fields to scanFieldTexts. Each text yields one audit entry with its
 * table, column and status. A single counter in the scan numbers the SKIP values across every
 * entry. The rest builds the audit dialog's lines, the printed list of template fields and the
 * split of a template path.
 */
#include "engine/template_field_scan.h"

#include "engine/letter_creation.h"
#include "platform/db/firebird.h"
#include "platform/office/office_service.h"
#include "platform/office/word_document.h"
#include "platform/text/format.h"

#include <QFileInfo>

namespace qm::letters {

namespace {

// Dropped from every column list, both the lists fields are matched against and the printable
// ones.
const QString kPasswordColumn = QStringLiteral("UPASSWORD");

struct TableChoice {
    const char* caption;
    const char* table;
    const char* word; // the table word of a field
};
// The captions of the print page, in the order they are offered.
constexpr TableChoice kChoices[] = {
    {"Client", "CLIENT", "Client"}, {"Company", "CONTROL", "Company"}, {"Document Register", "DOCUMENT", "DocReg"},
    {"File", "TFILE", "File"},       {"User", "LUSER", "User"},
};

QStringList columnsOf(db::Transaction& tx, const QString& table)
{
    QStringList columns = db::tableColumns(tx, table);
    columns.removeAll(kPasswordColumn);
    return columns;
}

// The table words in the order they are tested: "(File Client Name)" is a
// Client field.
enum class Table { None, Company, User, DocReg, Client, File };

QString tableDesc(Table t)
{
    switch (t) {
    case Table::Company: return QStringLiteral("Company");
    case Table::User: return QStringLiteral("User");
    case Table::DocReg: return QStringLiteral("DocReg");
    case Table::Client: return QStringLiteral("Client");
    case Table::File: return QStringLiteral("File");
    case Table::None: break;
    }
    return {};
}

Table classify(const QString& text)
{
    // A case-sensitive substring test in this order, so a text holding "Company" anywhere is a
    // Company field whatever else it holds.
    for (Table t : {Table::Company, Table::User, Table::DocReg, Table::Client, Table::File})
        if (text.contains(tableDesc(t), Qt::CaseSensitive))
            return t;
    return Table::None;
}

const QStringList& columnsFor(const TemplateColumns& c, Table t)
{
    // Gives Table::None a list to refer to; it is empty, so nothing matches.
    static const QStringList none;
    switch (t) {
    case Table::Company: return c.company;
    case Table::User: return c.user;
    case Table::DocReg: return c.docReg;
    case Table::Client: return c.client;
    case Table::File: return c.file;
    case Table::None: break;
    }
    return none;
}

// Position counts from 1, and a text shorter than `shorterThan` is kept whole:
// fromCharacter("UserLASTNAME", 5, 6) gives "LASTNAME", while "User" stays "User".
QString fromCharacter(const QString& s, int position, int shorterThan)
{
    return s.size() < shorterThan ? s : s.mid(position - 1).trimmed();
}

QString renamed(const QString& column)
{
    // "Address" is matched exactly; the other two ignore case.
    if (column == QLatin1String("Address"))
        return QStringLiteral("Address1");
    if (column.toUpper() == QLatin1String("ADDRESS3"))
        return QStringLiteral("Suburb");
    if (column.toUpper() == QLatin1String("LTODX"))
        return QStringLiteral("LTOBOX");
    return column;
}

// A client number is a SMALLINT in LVARS.
bool validClientNumber(const QString& refNo)
{
    bool ok = false;
    const int n = refNo.toInt(&ok);
    // Example: "40000" and "-1" fail, as does any text that is not a number.
    return ok && n >= 0 && n <= 32767;
}

} // namespace

TemplateColumns readTemplateColumns(db::Transaction& tx)
{
    return {columnsOf(tx, QStringLiteral("CONTROL")), columnsOf(tx, QStringLiteral("LUSER")),
            columnsOf(tx, QStringLiteral("DOCUMENT")), columnsOf(tx, QStringLiteral("CLIENT")),
            columnsOf(tx, QStringLiteral("TFILE"))};
}

int TemplateScan::errorCount() const
{
    return int(std::count_if(entries.begin(), entries.end(),
                             [](const TemplateAuditEntry& e) { return e.status == kAuditNoMatch; }));
}

TemplateScan scanFieldTexts(const QStringList& texts, const TemplateColumns& columns)
{
    TemplateScan scan;
    // Each call advances the shared count, so SKIP values run SKIP1, SKIP2 and on through the
    // whole scan.
    auto skip = [&scan] { return QStringLiteral("SKIP%1").arg(++scan.skipCount); };
    Table previous = Table::None;
    for (const QString& text : texts) {
        // An empty text gets no entry and uses no SKIP number.
        if (text.isEmpty())
            continue;
        TemplateAuditEntry e;
        if (!text.startsWith(QLatin1Char('('))) {
            // A text not in brackets is kept as an OK File entry with a SKIP value in place of a
            // column.
            e = {tableDesc(Table::File), tableDesc(Table::File).toUpper(), text, skip(), kAuditOk, {}, {}};
            scan.entries.append(e);
            continue;
        }
        // Drops the brackets and every space, so "(Client Last Name)" becomes "ClientLastName"; a
        // lone "(" becomes empty.
        QString s = text.size() >= 2 ? text.mid(1, text.size() - 2) : QString();
        s.remove(QLatin1Char(' '));
        Table table = classify(s);
        QString column;
        QString fieldText = s;
        bool badClientNumber = false;
        switch (table) {
        case Table::Company:
            // A Company text holding "Name" is the company name; otherwise its first seven
            // characters are dropped, and the field text shows the column.
            column = s.contains(QLatin1String("Name")) ? QStringLiteral("CompanyName") : s.mid(7);
            fieldText = column;
            break;
        case Table::User: column = fromCharacter(s, 5, 6); break;
        case Table::DocReg: column = fromCharacter(s, 7, 8); break;
        case Table::Client: {
            const int dot = s.indexOf(QLatin1Char('.'));
            if (dot >= 0) {
                // Example: "ClientLASTNAME.12" gives refNo "12" and column "LASTNAME", the text
                // between the first six characters and the dot.
                e.refNo = s.mid(dot + 1).trimmed();
                badClientNumber = !validClientNumber(e.refNo);
                column = s.size() < 7 ? s : s.mid(6, dot - 6).trimmed();
            } else {
                column = fromCharacter(s, 7, 7);
            }
            break;
        }
        case Table::File:
            // "(File Number)" becomes FileNumber; a text without any of these three words loses
            // its first four characters.
            if (s.contains(QLatin1String("Number")))
                column = QStringLiteral("FileNumber");
            else if (s.contains(QLatin1String("Prefix")))
                column = QStringLiteral("FilePrefix");
            else if (s.contains(QLatin1String("Location")))
                column = QStringLiteral("FileLocation");
            else
                column = s.mid(4);
            fieldText = column;
            break;
        case Table::None:
            // A text with no table word takes the previous field's table; as the first field it
            // stays None and ends as No Match.
            table = previous;
            column = s;
            break;
        }
        previous = table;
        e.tableDesc = tableDesc(table);
        e.tableName = e.tableDesc.toUpper();
        e.fieldText = fieldText;
        // Matching is an exact comparison with the upper-cased name, so only upper-case entries in
        // the column lists can match.
        const QString upper = renamed(column).toUpper();
        const QStringList& names = columnsFor(columns, table);
        const auto found = std::find(names.begin(), names.end(), upper);
        // A bad client number or an unknown table gives No Match even when the column exists.
        if (badClientNumber || table == Table::None) {
            // falls through to no match
        } else if (found != names.end()) {
            e.fieldValue = *found;
            e.status = kAuditOk;
        } else if (table == Table::Client && upper == QLatin1String("FULLNAMES")) {
            e.fieldValue = upper;
            e.status = kAuditOk;
        }
        // The status is still empty only when nothing matched.
        if (e.status.isEmpty()) {
            e.fieldValue = skip();
            e.status = kAuditNoMatch;
        }
        scan.entries.append(e);
    }
    return scan;
}

TemplateScanResult ScanTemplateFields(office::OfficeService& office, const QString& path,
                                      const TemplateColumns& columns)
{
    TemplateScanResult result;
    std::optional<office::WordDocument> document =
        QFileInfo(path).isFile() ? office.newFromTemplate(path) : std::nullopt;
    if (!document) {
        result.decision = Decision::failed(kMissingTemplateText + path);
        return result;
    }
    QStringList texts;
    // mergeableFields gives indexes into fields(); only those texts are scanned, in that order,
    // the order LVARS rows pair with by position.
    for (int index : mergeableFields(*document))
        texts.append(document->fields()[size_t(index)].text);
    result.scan = scanFieldTexts(texts, columns);
    for (const office::DocField& f : document->fieldsOutsideMainText())
        result.scan.notMerged.append(f.text);
    return result;
}

QString templateAuditErrorText(const TemplateScan& scan)
{
    const int n = scan.errorCount();
    if (n == 0)
        return QStringLiteral("No errors detected");
    // Example with two errors: "(2) Error/s detected,2 letter field/s are missing information.
    // ...".
    return QStringLiteral("(") + QString::number(n) + QStringLiteral(") Error/s detected,") + QString::number(n) +
           QStringLiteral(" letter field/s are missing information. ") +
           QStringLiteral("You may discard this letter and correct the template and try importing the letter again,") +
           QStringLiteral("or you can save the above and modify via the Letter Fields Tab");
}

QStringList templateAuditGridLine(const TemplateAuditEntry& entry)
{
    // Pads or cuts the field text to 25 characters and the table to 15, for the grid's fixed-width
    // columns.
    return {text::Format(QStringLiteral("%-25.25s"), {entry.fieldText}),
            text::Format(QStringLiteral("%-15.15s"), {entry.tableDesc}), entry.fieldValue.trimmed()};
}

QStringList templateAuditNotMergedLine(const QString& fieldText)
{
    return {text::Format(QStringLiteral("%-25.25s"), {fieldText}), text::Format(QStringLiteral("%-15.15s"), {QString()}),
            kNotMergedText};
}

QStringList templateChoices()
{
    QStringList captions;
    for (const TableChoice& c : kChoices)
        captions.append(QLatin1String(c.caption));
    return captions;
}

QStringList printableTemplateFields(db::Transaction& tx, const QString& choice)
{
    for (const TableChoice& c : kChoices)
        if (choice == QLatin1String(c.caption))
            return columnsOf(tx, QLatin1String(c.table));
    // An unknown caption lists no columns.
    return {};
}

report::ReportData templateFieldsReport(const QString& choice, const QStringList& fields)
{
    report::ReportData data;
    data.title = QStringLiteral("Letter Template Fields - ") + choice;
    data.columns = {{QStringLiteral("Column"), QStringLiteral("left"), 30, false},
                    {QStringLiteral("Template field"), QStringLiteral("left"), 40, false}};
    QString word = choice;
    // The caption is replaced by its table word, so "Document Register" columns are listed under
    // DocReg; an unknown caption is used as written.
    for (const TableChoice& c : kChoices)
        if (choice == QLatin1String(c.caption))
            word = QLatin1String(c.word);
    for (const QString& field : fields) {
        report::ReportRow row;
        row.cells = {field, QStringLiteral("(") + word + QLatin1Char(' ') + field + QLatin1Char(')')};
        row.cents.resize(2);
        data.rows.append(row);
    }
    data.detailCount = fields.size();
    return data;
}

TemplateFileName splitTemplatePath(const QString& path)
{
    const QFileInfo info(path);
    QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last suffix goes, and a name whose only dot comes first keeps it: "Letter.v2.DOTX"
    // gives "Letter.v2".
    if (dot > 0)
        name.truncate(dot);
    return {info.path(), name, storedTemplateName(info.fileName())};
}

} // namespace qm::letters
