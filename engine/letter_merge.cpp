#include "engine/letter_merge.h"

#include "platform/db/firebird.h"
#include "platform/office/word_document.h"
#include "platform/text/format.h"

namespace qm::letters {

QList<LetterVariableRow> readLetterVariableRows(db::Transaction& tx, int letterNumber)
{
    QList<LetterVariableRow> rows;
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
    for (int i = 0; i < int(fields.size()); ++i)
        if (!fields[size_t(i)].text.isEmpty())
            indexes.push_back(i);
    return indexes;
}

LetterMergeResult mergeLetter(office::WordDocument& document, const QList<LetterVariableRow>& rows,
                              const LetterContext& context, bool vendorPlural)
{
    LetterMergeResult result;
    const std::vector<int> fields = mergeableFields(document);
    for (int k = 0; k < rows.size(); ++k) {
        const LetterVariableRow& row = rows[k];
        const bool haveField = k < int(fields.size());
        const int field = haveField ? fields[size_t(k)] : -1;
        AuditLine line{row.tableName, row.fieldDescription, {}, kAuditOk};
        if (row.fieldDescription.contains(QLatin1String("SKIP"))) {
            QString token = haveField ? document.fields()[size_t(field)].text : QString();
            if (haveField && ResolveGrammarToken(token, vendorPlural, false, 0, 0, 0, 0)) {
                document.replaceField(field, token);
                line.value = token;
            } else if (!haveField) {
                line.status = kAuditMissingInfo;
            }
        } else {
            const auto value = ResolveLetterVariable(context, row.fieldDescription, row.tableDesc, row.refNo);
            if (!value) {
                result.decision = Decision::refused(kLetterWizardText);
                return result;
            }
            // The audit shows what the letter holds: a character the document
            // cannot carry is left out of both.
            const QString text = office::xmlCharactersOf(*value);
            line.value = text;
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
    return result;
}

bool letterVendorPlural(const QString& letterGroup, int fileClientCount)
{
    return letterGroup == QLatin1String("Client") && fileClientCount >= 2;
}

LetterMergeResult mergeLetterOnFile(db::Transaction& tx, office::WordDocument& document, int letterNumber,
                                    const QString& letterGroup, const QString& fileNo, const QString& userName,
                                    const QDate& today)
{
    const LetterContext context = readLetterContext(tx, fileNo, userName, today);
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

QString auditErrorDescription(const QList<AuditLine>& lines)
{
    const int n = auditErrorCount(lines);
    if (n == 0)
        return QStringLiteral("No errors detected");
    return QStringLiteral("(%1) Error/s detected,%1 letter field/s are missing information. "
                          "Discard this letter and enter the correct information into the database and try "
                          "creating the letter again.")
        .arg(n);
}

QStringList auditGridLine(const AuditLine& line)
{
    const QString cut = QStringLiteral("%-15.15s");
    return {text::Format(cut, {line.table}), text::Format(cut, {line.fieldText}), line.value.trimmed(),
            text::Format(cut, {line.status})};
}

} // namespace qm::letters
