#pragma once
// Reading a Word template in as a precedent: every field that shows text is
// parsed into a table and a column, the column looked up among the table's
// columns, and the result kept as one audit entry per field. Saving the audit
// writes the LETTER row and its LVARS rows, which the letter merge later reads
// by position.
#include "engine/decision.h"
#include "engine/letter_merge.h"
#include "platform/report/report_data.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace qm::db {
class Transaction;
} // namespace qm::db

namespace qm::office {
class OfficeService;
} // namespace qm::office

namespace qm::letters {

inline const QString kAuditNoMatch = QStringLiteral("No Match");
inline const QString kMissingTemplateText =
    QStringLiteral("ERROR - Check template name, the following template appears to be missing:");

// One field of a template as the scan read it (the shared audit lists, one
// entry each).
struct TemplateAuditEntry {
    QString tableDesc;   // "Company", "User", "DocReg", "Client", "File", or empty
    QString tableName;   // the same in upper case
    QString fieldText;
    QString fieldValue;  // the column, "FULLNAMES" or "SKIP" + n
    QString status;      // "OK" or kAuditNoMatch
    QString refNo;       // the client number of a Client field, else empty
    QString subRefNo;    // always empty
    bool operator==(const TemplateAuditEntry&) const = default;
};

// The column names each table word is matched against, in the tables' order.
struct TemplateColumns {
    QStringList company, user, docReg, client, file;
};
// Read from the database: CONTROL, LUSER (without UPASSWORD, which never
// reaches a letter), DOCUMENT, CLIENT and TFILE.
TemplateColumns readTemplateColumns(db::Transaction& tx);

// What the import audit shows beside a field that lies in a header, a
// footer or a text box: letters are merged over the main text only.
inline const QString kNotMergedText = QStringLiteral("Not merged: header/footer/text box");

struct TemplateScan {
    QList<TemplateAuditEntry> entries;
    // The texts of the fields outside the main text: listed by the audit,
    // never given an LVARS row (the rows pair with the main text's fields
    // by position).
    QStringList notMerged;
    int skipCount = 0;
    int fieldCount() const { return int(entries.size()); }
    int errorCount() const;
};

// The parser over the texts of the fields that show text, in document order.
TemplateScan scanFieldTexts(const QStringList& texts, const TemplateColumns& columns);

struct TemplateScanResult {
    Decision decision;  // failed with kMissingTemplateText + the path when it cannot be opened
    TemplateScan scan;
};

// Reads the template at `path` (a copy: the file itself and any document being
// edited are left alone) and scans its fields.
TemplateScanResult ScanTemplateFields(office::OfficeService& office, const QString& path,
                                      const TemplateColumns& columns);

// The audit dialog's texts.
QString templateAuditErrorText(const TemplateScan& scan);
QStringList templateAuditGridLine(const TemplateAuditEntry& entry);
// The audit's line for a field outside the main text.
QStringList templateAuditNotMergedLine(const QString& fieldText);

// Column names of a table as "Print Selected table fields" lists them, by the
// choice's caption ("Client", "Company", "Document Register", "File", "User").
QStringList templateChoices();
QStringList printableTemplateFields(db::Transaction& tx, const QString& choice);
// The printed list for template authors: each column with the field text
// that names it in a template ("(Client LASTNAME)").
report::ReportData templateFieldsReport(const QString& choice, const QStringList& fields);

// A template file's folder and name: the name is the file name without its
// last suffix, whatever its case; the stored name is what LETTERTEMPLATENAME
// keeps (storedTemplateName: the real suffix, except ".dot").
struct TemplateFileName {
    QString folder;
    QString name;
    QString storedName;
};
TemplateFileName splitTemplatePath(const QString& path);

} // namespace qm::letters
