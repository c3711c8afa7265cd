#pragma once
// Filling a letter's template from the file: LVARS row k fills the k-th
// field that shows text, and every row leaves one line for the letter audit.
#include "engine/decision.h"
#include "engine/letter_variables.h"

#include <QList>
#include <QString>

#include <vector>

namespace qm::office {
class WordDocument;
} // namespace qm::office

namespace qm::letters {

// One LVARS row as the merge reads it.
struct LetterVariableRow {
    QString fieldDescription;  // a column name, or text holding "SKIP" for a grammar token
    QString tableDesc;         // "Company", "Client", "User", "File", anything else
    QString tableName;         // the key the audit shows
    int refNo = 0;
    bool operator==(const LetterVariableRow&) const = default;
};

// The rows of letter `letterNumber` in LVARNUMBER order.
QList<LetterVariableRow> readLetterVariableRows(db::Transaction& tx, int letterNumber);

inline const QString kAuditOk = QStringLiteral("OK");
inline const QString kAuditMissingInfo = QStringLiteral("Missing Info");
inline const QString kLetterWizardText = QStringLiteral("Letter Error: Run this letter through the Letter Wizard to fix!");

struct AuditLine {
    QString table;      // TABLENAME
    QString fieldText;  // FIELDDESCRIPTION
    QString value;      // the text put in, untrimmed; empty when none
    QString status;     // kAuditOk or kAuditMissingInfo
    bool operator==(const AuditLine&) const = default;
};

struct LetterMergeResult {
    // Refused with kLetterWizardText when a row names no column of its table:
    // the document is then half filled and must be thrown away.
    Decision decision;
    QList<AuditLine> lines;
};

// The fields a row can land in: those showing text. A field whose text is
// empty gets no row when a template is read in, so both the reading in and
// the merge step over it alike.
std::vector<int> mergeableFields(const office::WordDocument& document);

// Fills `document` from `rows`. A grammar token replaces the field's text
// when it is known and leaves it otherwise ("OK" either way); a value fills
// its field, and an empty one removes the field ("Missing Info"); characters
// that a document cannot carry are left out of a value first. Rows
// beyond the fields are "Missing Info" and put nothing anywhere. Vendor
// plural is the only count a letter has: purchasers, certificates, searches,
// mortgages and encumbrances stay singular.
LetterMergeResult mergeLetter(office::WordDocument& document, const QList<LetterVariableRow>& rows,
                              const LetterContext& context, bool vendorPlural);

// Plural words in a letter of the group "Client" on a file with two clients
// or more (TFILE.NOOFCLIENTS).
bool letterVendorPlural(const QString& letterGroup, int fileClientCount);

// The whole merge of a precedent on a file, as the letters page does it: the
// context read once (today is `today`, the user `userName`), the precedent's
// rows, and plural words for a "Client" letter on a file of two clients.
LetterMergeResult mergeLetterOnFile(db::Transaction& tx, office::WordDocument& document, int letterNumber,
                                    const QString& letterGroup, const QString& fileNo, const QString& userName,
                                    const QDate& today);

// The letter audit's texts.
int auditErrorCount(const QList<AuditLine>& lines);
// The error text, and for each missing value the window and box where it is
// entered, so the user knows where to go before making the letter again.
QString auditErrorDescription(const QList<AuditLine>& lines);
// Where a value of `table` (the audit's table key) and `column` is entered;
// empty when it is nowhere the user can type it.
QString whereToEnter(const QString& table, const QString& column);
// One line of the audit's grid: table, field and status cut and padded to 15
// characters, the value trimmed.
QStringList auditGridLine(const AuditLine& line);

} // namespace qm::letters
