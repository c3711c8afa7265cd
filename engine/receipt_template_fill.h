#pragma once
// The values of a receipt's template: the placeholders of a text template and
// the fields of a Word template. Pure functions over the receipt's values.
#include "engine/money.h"
#include "engine/template_fill_result.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace qm::trust {

struct ReceiptValues {
    Money amount;             // AMOUNT
    QDateTime receiptDate;    // RDATETIME
    QString receiptType;      // RTYPE
    QString bsb;              // BSB
    QString vorp;             // VORP: "P", "V" or empty
    QString drawer;           // DRAWER
    QString receiptNumber;    // RECEIPTNO
    QString paidBy;           // PAIDBY, printed as "received from"
    QString particulars;      // PARTICULARS
    QString bankName;         // BANKNAME
    QString branchName;       // BRANCHNAME
    // The receipt's own file (its FILENUMBER): the file's FILENUMBER and
    // FILEPREFIX, or a holding account number ("H...") with no prefix.
    QString fileNumber;
    QString filePrefix;
    QString reference;        // the caller's reference text
    // The amount whose words are printed; the receipt's amount when not set
    // (a test print shows the words of the test amount).
    std::optional<Money> amountForWords;

    QString amountWords() const;
    // "Purchaser", "Vendor", or "Holding Account" for a holding account's receipt, else empty.
    QString vorpText() const;
};

// The sample reference of a test print: two clients joined by " & ".
inline const QString kTestReceiptReference = QStringLiteral("John Sample & Mary Sample");

// CONTROL's columns by upper-case name, as text (for fields such as "CompanyADDRESS1").
using ControlValues = QMap<QString, QString>;

// Fills the placeholders of a receipt text template, in this order, each at
// its first occurrence in the template's own text: (AmountInWords) "%80.80s",
// (AmountInWords2) the rest of the words "%80.80s", (ReceiptDate) "dd-mm-yyyy",
// (ReceiptType) "%12.12s", (BSB) "%12.12s", (VORP) "%17.17s", (Reference)
// "%60.60s", (Drawer) "%-40.40s", (FilePrefix) "%5s", (FileNumber) "%-10.10s",
// (ReceiptNumber) "%10.10s", (ReceiptAmount) "%-15.2m", (ReceivedFrom)
// "%-40.40s", (Particulars) "%-40.40s". Refused when the words do not fit.
TextFillResult FillReceiptText(const QByteArray& templateBytes, const ReceiptValues& v);

// The value of one Word receipt field, by its name (compared in upper case).
// Trimmed at the end; never empty (one blank at least).
QString ReceiptFieldValue(const QString& fieldName, const ReceiptValues& v, const ControlValues& control);
// The values of every field of a Word receipt template, from the fields' displayed texts.
FieldFillResult ReceiptFieldValues(const QStringList& fieldTexts, const ReceiptValues& v, const ControlValues& control);

} // namespace qm::trust
