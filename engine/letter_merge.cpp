/*
 * Fills a Word document's fields from a precedent's LVARS rows and records one audit line per row.
 * mergeLetter pairs the k-th variable row with the k-th field that has text, so the row order and
 * the field order have to agree. SKIP rows only fix dates or resolve grammar tokens; the others
 * take a value from the file's context. Fields left with empty text afterwards get the letter's
 * date when they are date fields. The audit lines then feed the error count, a description saying
 * where each missing value is entered, and the grid rows.
 */
#include "engine/letter_merge.h"

#include "platform/db/firebird.h"
#include "platform/office/word_document.h"
#include "platform/text/dates.h"
#include "platform/text/format.h"

#include <QRegularExpression>

#include <optional>

namespace qm::letters {

QList<LetterVariableRow> readLetterVariableRows(db::Transaction& tx, int letterNumber)
{
    QList<LetterVariableRow> rows;
    // LVARNUMBER order is the order in which mergeLetter pairs rows with the document's fields.
    for (const QVariantList& r :
         db::queryRows(tx,
                       QStringLiteral("SELECT FIELDDESCRIPTION, TABLEDESC, TABLENAME, REFNO FROM LVARS "
                                      "WHERE LETTERNUMBER = ? ORDER BY LVARNUMBER"),
                       {letterNumber}))
        rows.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toInt()});
    return rows;
}

std::vector<int> mergeableFields(const office::WordDocument& document)
{
    std::vector<int> indexes;
    const auto& fields = document.fields();
    // Fields with empty text get no index, so no variable row is ever paired with them.
    for (int i = 0; i < int(fields.size()); ++i)
        if (!fields[size_t(i)].text.isEmpty())
            indexes.push_back(i);
    return indexes;
}

namespace {

bool isDateField(const office::DocField& field)
{
    // Matches a code that starts with the word DATE in any case, so "DATE \@ ..." matches but
    // "DATETIME" does not.
    static const QRegularExpression date(QStringLiteral("^DATE(\\s|$)"), QRegularExpression::CaseInsensitiveOption);
    return date.match(field.code).hasMatch();
}

QString dateFieldText(const office::DocField& field, const QDate& day)
{
    // The picture switch of a date field (\@ "d MMMM yyyy") uses the same
    // day, month and year letters as QDate.
    static const QRegularExpression picture(QStringLiteral("\\\\@\\s*\"([^\"]*)\""));
    const QRegularExpressionMatch m = picture.match(field.code);
    // A missing or blank picture falls back to the short date.
    if (m.hasMatch() && !m.captured(1).trimmed().isEmpty())
        return day.toString(m.captured(1));
    return text::formatShortDate(day);
}

} // namespace

LetterMergeResult mergeLetter(office::WordDocument& document, const QList<LetterVariableRow>& rows,
                              const LetterContext& context, bool vendorPlural)
{
    LetterMergeResult result;
    // A letter carries the day it was made: a date field would otherwise
    // show the day the letter is next opened or printed.
    const auto fixDate = [&](int index) -> std::optional<QString> {
        const office::DocField& f = document.fields()[size_t(index)];
        if (!isDateField(f))
            return std::nullopt;
        const QString day = dateFieldText(f, context.today);
        document.replaceField(index, day);
        return day;
    };
    const std::vector<int> fields = mergeableFields(document);
    // Row k takes the k-th index found before the loop; rows past the last index have no field
    // (-1), and fields past the last row are not touched here.
    for (int k = 0; k < rows.size(); ++k) {
        const LetterVariableRow& row = rows[k];
        const bool haveField = k < int(fields.size());
        const int field = haveField ? fields[size_t(k)] : -1;
        AuditLine line{row.tableName, row.fieldDescription, {}, kAuditOk};
        // Any description containing SKIP takes no database value: a date field gets the letter's
        // date, otherwise a grammar token resolved for vendorPlural replaces the field, otherwise
        // the field keeps its text; only a SKIP row without a field is marked missing.
        if (row.fieldDescription.contains(QLatin1String("SKIP"))) {
            QString token = haveField ? document.fields()[size_t(field)].text : QString();
            std::optional<QString> day = haveField ? fixDate(field) : std::nullopt;
            if (day) {
                line.value = *day;
            } else if (haveField && ResolveGrammarToken(token, vendorPlural, false, 0, 0, 0, 0)) {
                document.replaceField(field, token);
                line.value = token;
            } else if (!haveField) {
                line.status = kAuditMissingInfo;
            }
        } else {
            const auto value = ResolveLetterVariable(context, row.fieldDescription, row.tableDesc, row.refNo);
            // A variable that cannot be resolved stops the merge with the wizard refusal; the
            // lines gathered so far are returned and fields already replaced stay replaced.
            if (!value) {
                result.decision = Decision::refused(kLetterWizardText);
                return result;
            }
            // The audit shows what the letter holds: a character the document
            // cannot carry is left out of both.
            const QString text = office::xmlCharactersOf(*value);
            line.value = text;
            // No field or a blank value counts as missing information, and a blank value also
            // removes its field from the document.
            if (!haveField || text.trimmed().isEmpty()) {
                line.status = kAuditMissingInfo;
                if (haveField)
                    document.removeField(field);
            } else {
                document.replaceField(field, text);
            }
        }
        result.lines.append(line);
    }
    // Runs after the rows: each field still with empty text that is a date field gets the letter's
    // date, and other empty fields are left alone.
    for (int i = 0; i < document.fieldCount(); ++i)
        if (document.fields()[size_t(i)].text.isEmpty())
            fixDate(i);
    return result;
}

bool letterVendorPlural(const QString& letterGroup, int fileClientCount)
{
    // Plural wording only for the "Client" group with at least two clients; e.g. two clients in
    // the "Client" group give true, the same two in another group false.
    return letterGroup == QLatin1String("Client") && fileClientCount >= 2;
}

LetterMergeResult mergeLetterOnFile(db::Transaction& tx, office::WordDocument& document, int letterNumber,
                                    const QString& letterGroup, const QString& fileNo, const QString& userName,
                                    const QDate& today)
{
    const LetterContext context = readLetterContext(tx, fileNo, userName, today);
    // A missing or non-numeric NOOFCLIENTS reads as 0, which gives the singular wording.
    const int clients = context.file.values.value(QStringLiteral("NOOFCLIENTS")).toInt();
    return mergeLetter(document, readLetterVariableRows(tx, letterNumber), context,
                       letterVendorPlural(letterGroup, clients));
}

int auditErrorCount(const QList<AuditLine>& lines)
{
    int n = 0;
    for (const AuditLine& l : lines)
        if (l.status.trimmed() == kAuditMissingInfo)
            ++n;
    return n;
}

QString whereToEnter(const QString& table, const QString& column)
{
    // Compared trimmed and upper-cased, so "client " with "lastname" finds the Surname box.
    const QString t = table.trimmed().toUpper();
    const QString c = column.trimmed().toUpper();
    const auto box = [](const QString& caption, const QString& place) {
        return QStringLiteral("the \"%1\" box %2").arg(caption, place);
    };
    if (t == QLatin1String("FILE")) {
        if (c == QLatin1String("FILEPREFIX") || c == QLatin1String("PREFIX"))
            return QStringLiteral("the box before the file number at the top of the file window's \"Client\" page");
        if (c == QLatin1String("REFERENCE"))
            return box(QStringLiteral("Client Ref:"), QStringLiteral("at the top of the file window's \"Client\" page"));
        if (c == QLatin1String("STAFF"))
            return QStringLiteral("the file's author, the user who opened the file");
        return QStringLiteral("the file window's \"Client\" page, at the top");
    }
    if (t == QLatin1String("CLIENT")) {
        static const std::pair<const char*, const char*> captions[] = {
            {"LASTNAME", "Surname"},     {"FIRSTNAME", "Given Names"}, {"TITLE", "Title"},
            {"MAILINGNAME", "Mailing Name"}, {"SALUTATION", "Salutation"}, {"ADDRESS1", "Address 1"},
            {"ADDRESS2", "Address 2"},   {"SUBURB", "Suburb"},         {"STATE", "State"},
            {"POSTCODE", "Postcode"},    {"COUNTRY", "Country"}};
        for (const auto& [name, caption] : captions)
            if (c == QLatin1String(name))
                return box(QLatin1String(caption), QStringLiteral("on the file window's \"Client\" page"));
        return QStringLiteral("the client's details on the file window's \"Client\" page");
    }
    if (t == QLatin1String("USER")) {
        static const std::pair<const char*, const char*> captions[] = {
            {"FIRSTNAME", "First Names"}, {"LASTNAME", "Last Name"}, {"INITIALS", "Initials"},
            {"PREFIX", "Prefix"},         {"BUSINESSTITLE", "Business Title"}, {"EMAIL", "Email"}};
        const QString place = QStringLiteral("of your user under Supervisor > System Options > User Definition");
        for (const auto& [name, caption] : captions)
            if (c == QLatin1String(name))
                return box(QLatin1String(caption), place);
        return QStringLiteral("your user's details under Supervisor > System Options > User Definition");
    }
    if (t == QLatin1String("COMPANY"))
        return QStringLiteral("Supervisor > System Options > Company Details");
    // An unknown table gives an empty place, which auditErrorDescription leaves out of its list.
    return {};
}

QString auditErrorDescription(const QList<AuditLine>& lines)
{
    const int n = auditErrorCount(lines);
    if (n == 0)
        return QStringLiteral("No errors detected");
    // %1 appears twice and arg fills both with n, e.g. "(2) Error/s detected,2 letter field/s
    // ...".
    QString text = QStringLiteral("(%1) Error/s detected,%1 letter field/s are missing information. "
                                  "Discard this letter and enter the correct information into the database and try "
                                  "creating the letter again.")
                       .arg(n);
    QStringList where;
    for (const AuditLine& l : lines) {
        const QString place = whereToEnter(l.table, l.fieldText);
        if (l.status.trimmed() == kAuditMissingInfo && !place.isEmpty())
            where << QStringLiteral("%1 %2: %3").arg(l.table.trimmed(), l.fieldText.trimmed(), place);
    }
    where.removeDuplicates();
    if (!where.isEmpty())
        text += QStringLiteral("\nWhere to enter what is missing:\n") + where.join(QLatin1Char('\n'));
    return text;
}

QStringList auditGridLine(const AuditLine& line)
{
    // Table, field and status go through the fixed-width "%-15.15s" format; the value is only
    // trimmed.
    const QString cut = QStringLiteral("%-15.15s");
    return {text::Format(cut, {line.table}), text::Format(cut, {line.fieldText}), line.value.trimmed(),
            text::Format(cut, {line.status})};
}

} // namespace qm::letters
