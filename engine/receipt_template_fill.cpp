/*
 * Produces the text a receipt prints with. FillReceiptText fills the placeholders of a plain-text
 * template at fixed printf-style widths. ReceiptFieldValue and ReceiptFieldValues give a value for
 * each named Word field. Both read the same ReceiptValues, whose amountWords and vorpText supply
 * the derived texts. Word field names containing COMPANY are looked up in CONTROL instead.
 */
#include "engine/receipt_template_fill.h"

#include "platform/text/format.h"
#include "platform/text/money.h"
#include "engine/amount_in_words.h"
#include "engine/template_field_name.h"
#include "engine/text_template.h"

namespace qm::trust {

namespace {
const QString kReceipt = QStringLiteral("receipt");
const QString kDate = QStringLiteral("dd-MM-yyyy");

// Formats one value through text::Format with a printf-like code such as "%-40.40s".
QString fmt(const char* code, const QVariant& value) { return text::Format(QLatin1String(code), {value}); }

// Removes trailing whitespace only; leading spaces stay.
QString chopEnd(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}
} // namespace

// Gives the words for amountForWords when it is set, and otherwise for the receipt's own amount.
QString ReceiptValues::amountWords() const { return AmountInWords(amountForWords.value_or(amount)); }

QString ReceiptValues::vorpText() const
{
    if (vorp == QLatin1String("P"))
        return QStringLiteral("Purchaser");
    if (vorp == QLatin1String("V"))
        return QStringLiteral("Vendor");
    // Any other VORP gives "Holding Account" for a holding-account file number, and otherwise
    // empty.
    return text::isHoldingAccount(fileNumber) ? QStringLiteral("Holding Account") : QString();
}

TextFillResult FillReceiptText(const QByteArray& templateBytes, const ReceiptValues& v)
{
    TextTemplate t(templateBytes);
    TextFillResult r;
    const QString words = v.amountWords();
    QString line1 = words, line2;
    // Words of up to 80 characters stay on the first line. Longer ones need the second placeholder
    // and are split at 80, and a second line still over 80 is refused. A template without
    // (AmountInWords) gets no split and no refusal.
    if (t.contains("(AmountInWords)") && words.size() > 80) {
        if (!t.contains("(AmountInWords2)")) {
            r.refusal = wordsTooLongMessage(kReceipt, QStringLiteral("the placeholder (AmountInWords2)"));
            return r;
        }
        std::tie(line1, line2) = splitWordsAt(words, 80);
        if (line2.size() > 80) {
            r.refusal = wordsTooLongEvenOnTwoLinesMessage(kReceipt);
            return r;
        }
    }
    t.fill("(AmountInWords)", fmt("%80.80s", line1));
    t.fill("(AmountInWords2)", fmt("%80.80s", line2));
    t.fill("(ReceiptDate)", v.receiptDate.toString(kDate));
    t.fill("(ReceiptType)", fmt("%12.12s", v.receiptType));
    t.fill("(BSB)", fmt("%12.12s", v.bsb));
    t.fill("(VORP)", fmt("%17.17s", v.vorpText()));
    t.fill("(Reference)", fmt("%60.60s", v.reference.trimmed()));
    t.fill("(Drawer)", fmt("%-40.40s", v.drawer.trimmed()));
    // The prefix has a minimum width of 5 but no maximum, unlike the other text placeholders.
    t.fill("(FilePrefix)", fmt("%5s", v.filePrefix.trimmed()));
    t.fill("(FileNumber)", fmt("%-10.10s", v.fileNumber.trimmed()));
    t.fill("(ReceiptNumber)", fmt("%10.10s", v.receiptNumber));
    // The amount uses Money::format rather than text::Format. The Word field further down calls it
    // without the second argument.
    t.fill("(ReceiptAmount)", v.amount.format(15, true));
    t.fill("(ReceivedFrom)", fmt("%-40.40s", v.paidBy));
    t.fill("(Particulars)", fmt("%-40.40s", v.particulars));
    r.text = t.text();
    return r;
}

QString ReceiptFieldValue(const QString& fieldName, const ReceiptValues& v, const ControlValues& control)
{
    const QString name = fieldName.toUpper();
    QString value;
    // The name after its first seven characters is looked up in CONTROL, so COMPANYADDRESS1 reads
    // ADDRESS1.
    if (name.contains(QLatin1String("COMPANY")))
        value = control.value(name.mid(7)).trimmed();  // a column CONTROL lacks gives empty
    else if (name == QLatin1String("FILEPREFIX"))
        value = v.filePrefix.trimmed();
    else if (name == QLatin1String("FILENUMBER"))
        value = v.fileNumber.trimmed();
    else if (name == QLatin1String("RECEIPTNUMBER"))
        value = v.receiptNumber;
    else if (name == QLatin1String("RECEIPTBANKNAME"))
        value = v.bankName;
    else if (name == QLatin1String("RECEIPTBRANCHNAME"))
        value = v.branchName;
    else if (name == QLatin1String("REFERENCE"))
        value = v.reference;
    else if (name == QLatin1String("RECEIPTDATE"))
        value = v.receiptDate.toString(kDate);
    else if (name == QLatin1String("RECEIPTAMOUNT"))
        value = v.amount.format(15);
    else if (name == QLatin1String("DRAWER"))
        value = v.drawer;
    else if (name == QLatin1String("RECEIVEDFROM"))
        value = v.paidBy;
    else if (name == QLatin1String("PARTICULARS"))
        value = v.particulars;
    else if (name == QLatin1String("RECEIPTBSB"))
        value = v.bsb;
    else if (name == QLatin1String("RECEIPTTYPE"))
        value = v.receiptType;
    else if (name == QLatin1String("VORP"))
        value = v.vorpText();
    else if (name == QLatin1String("AMOUNTINWORDS"))
        value = v.amountWords().trimmed();
    // Unknown names fall through to here with an empty value, so they also come back as one blank.
    value = chopEnd(value);
    return value.isEmpty() ? QStringLiteral(" ") : value;
}

FieldFillResult ReceiptFieldValues(const QStringList& fieldTexts, const ReceiptValues& v, const ControlValues& control)
{
    FieldFillResult r;
    // Each field's displayed text is parsed for its name, and the values come out one per field in
    // the order of fieldTexts.
    for (const QString& text : fieldTexts)
        r.values << ReceiptFieldValue(parseTemplateFieldText(text).name, v, control);
    return r;
}

} // namespace qm::trust
