#pragma once
// The values of a cheque's template: the placeholders of a text template and
// the fields of a Word template. Pure functions over the cheque's values.
#include "engine/money.h"
#include "engine/template_fill_result.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace qm::trust {

struct ChequeValues {
    Money amount;
    QString fileNumber;   // the file number as stored, or a holding account ("H...")
    QString filePrefix;
    QString clientName;   // the reference: the file's client
    QString chequeNumber;
    QString payee;
    QString description;
    QDate datePrinted;
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");

    // The values of a test print: 9,999,999.99 to "Test Payee" on file REF 123456,
    // cheque 000099. The Word test uses a shorter client name and its own description.
    static ChequeValues testValues(const QDate& today, bool wordTemplate);
};

inline constexpr Money kTestPrintAmount = Money::cents(999999999);

// Fills the placeholders of a cheque text template, in this order, each at its
// first occurrence in the template's own text:
// (AmountInWords) "%-80.80s", (AmountInWords2) the rest of the words "%-80.80s",
// (DatePrinted), (Reference) "%-30.30s", (FilePrefix), (FileNumber) "%-10.10s",
// (ChequeNumber) "%-10.10s", (LedgerAllocation) "%-15.2n", (Payee) "%-50.50s",
// (Description) "%-50.50s", then the figure boxes (Millions) (HThousands)
// (TenThousands) (Thousands) (Hundreds) (Tens) (Units) (Cents) "%-5.5s" each.
// Refused when the words do not fit their places or the amount does not fit
// the figure boxes the template has.
TextFillResult FillChequeText(const QByteArray& templateBytes, const ChequeValues& v);

// The value of every field of a Word cheque template, given the fields'
// displayed texts in order ("(Payee:30)"). Every value has at least one character.
FieldFillResult ChequeFieldValues(const QStringList& fieldTexts, const ChequeValues& v);

} // namespace qm::trust
