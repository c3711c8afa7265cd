/*
 * Fills a cheque's template from ChequeValues in two forms: FillChequeText replaces placeholders
 * in a text template, and ChequeFieldValues returns one value for each field of a Word template.
 * Both first call derive for the words, figure boxes, reference, prefix and date. They then check
 * that the words fit their places and that the amount fits any dollar box used, refusing before
 * anything is filled. The text form uses fixed 80-character word lines; the Word form takes widths
 * from each field's text.
 */
#include "engine/cheque_template_fill.h"

#include "platform/text/format.h"
#include "platform/text/money.h"
#include "engine/amount_in_words.h"
#include "engine/cheque_digit_words.h"
#include "engine/template_field_name.h"
#include "engine/text_template.h"

#include <algorithm>
#include <optional>

namespace qm::trust {

namespace {

const QString kCheque = QStringLiteral("cheque");
// The dollar boxes only: a template that uses any of them is refused when the amount cannot go in
// boxes, while (Cents) always can.
const char* const kFigureBoxes[7] = {"(Millions)", "(HThousands)", "(TenThousands)", "(Thousands)",
                                     "(Hundreds)", "(Tens)",       "(Units)"};
const char* const kBoxNames[8] = {"Millions", "HThousands", "TenThousands", "Thousands",
                                  "Hundreds", "Tens",       "Units",        "Cents"};

QString fmt(const char* code, const QVariant& value) { return text::Format(QLatin1String(code), {value}); }
QString left(const QString& s, int w) { return s.left(w).leftJustified(w); }
QString right(const QString& s, int w) { return s.left(w).rightJustified(w); }

// Computed once per fill by derive and shared by every placeholder or field.
struct Derived {
    bool holding;
    QString reference;
    QString prefix;
    QString words;
    std::optional<ChequeDigits> boxes;
    QString centsBox;  // known even when the figure boxes cannot hold the dollars
    QString date;
};

Derived derive(const ChequeValues& v)
{
    Derived d;
    // A holding-account file prints Holding Account as reference and a single space as prefix.
    d.holding = text::isHoldingAccount(v.fileNumber);
    d.reference = d.holding ? QStringLiteral("Holding Account") : v.clientName;
    d.prefix = d.holding ? QStringLiteral(" ") : v.filePrefix;
    d.words = AmountInWords(v.amount);
    const AmountParts parts = splitAmount(v.amount);
    // Negative amounts get no boxes; dollars of 10,000,000 or more get none from ChequeDigitWords
    // either.
    if (!parts.negative)
        d.boxes = ChequeDigitWords(parts.dollars, parts.cents);
    // Zero dollars is always in range, so the cents box is known for cents 0..99 whatever the
    // dollars; 5 cents gives " 5".
    d.centsBox = (*ChequeDigitWords(0, parts.cents))[7];
    d.date = v.datePrinted.toString(v.shortDateFormat);
    return d;
}

} // namespace

ChequeValues ChequeValues::testValues(const QDate& today, bool wordTemplate)
{
    ChequeValues v;
    // 9,999,999.99 puts NINE in every figure box and 99 in the cents box.
    v.amount = kTestPrintAmount;
    v.fileNumber = QStringLiteral("123456");
    v.filePrefix = QStringLiteral("REF");
    v.clientName = wordTemplate ? QStringLiteral("J & M Sample") : QStringLiteral("John & Mary Sample-Citizen");
    v.chequeNumber = QStringLiteral("000099");
    v.payee = QStringLiteral("Test Payee");
    v.description = wordTemplate ? QStringLiteral("Testing the Cheque Printing") : QStringLiteral("Testing Cheque Printing");
    v.datePrinted = today;
    return v;
}

TextFillResult FillChequeText(const QByteArray& templateBytes, const ChequeValues& v)
{
    TextTemplate t(templateBytes);
    const Derived d = derive(v);
    TextFillResult r;

    QString line1 = d.words, line2;
    // Words are checked only when (AmountInWords) is used: over 80 characters they need
    // (AmountInWords2), and the split at 80 must leave a second line of at most 80.
    if (t.contains("(AmountInWords)") && d.words.size() > 80) {
        if (!t.contains("(AmountInWords2)")) {
            r.refusal = wordsTooLongMessage(kCheque, QStringLiteral("the placeholder (AmountInWords2)"));
            return r;
        }
        std::tie(line1, line2) = splitWordsAt(d.words, 80);
        if (line2.size() > 80) {
            r.refusal = wordsTooLongEvenOnTwoLinesMessage(kCheque);
            return r;
        }
    }
    if (!d.boxes && std::any_of(std::begin(kFigureBoxes), std::end(kFigureBoxes), [&](const char* p) { return t.contains(p); })) {
        r.refusal = figureBoxesMessage(v.amount);
        return r;
    }

    // %-80.80s pads or cuts to exactly 80; line2 stays empty and fills as 80 blanks when the words
    // fit on one line.
    t.fill("(AmountInWords)", fmt("%-80.80s", line1));
    t.fill("(AmountInWords2)", fmt("%-80.80s", line2));
    t.fill("(DatePrinted)", d.date);
    t.fill("(Reference)", fmt("%-30.30s", d.reference));
    t.fill("(FilePrefix)", d.prefix);
    t.fill("(FileNumber)", fmt("%-10.10s", v.fileNumber));
    t.fill("(ChequeNumber)", fmt("%-10.10s", v.chequeNumber));
    t.fill("(LedgerAllocation)", text::formatNumber(v.amount.toDouble(), 15, true));
    t.fill("(Payee)", fmt("%-50.50s", v.payee));
    t.fill("(Description)", fmt("%-50.50s", v.description));
    static const char* const boxes[8] = {"(Millions)", "(HThousands)", "(TenThousands)", "(Thousands)",
                                         "(Hundreds)", "(Tens)",       "(Units)",        "(Cents)"};
    for (size_t i = 0; i < 8; ++i) {
        // Without boxes, which is reached only when no dollar box is in the template, each dollar
        // placeholder gets five blanks.
        const QString word = i == 7 ? d.centsBox : d.boxes ? (*d.boxes)[i] : QString();
        t.fill(boxes[i], fmt("%-5.5s", word));
    }
    r.text = t.text();
    return r;
}

FieldFillResult ChequeFieldValues(const QStringList& fieldTexts, const ChequeValues& v)
{
    const Derived d = derive(v);
    FieldFillResult r;

    std::vector<TemplateFieldName> names;
    for (const QString& text : fieldTexts) {
        names.push_back(parseTemplateFieldText(text));
        // The first field whose width cannot be read refuses the whole fill.
        if (!names.back().widthValid) {
            r.refusal = fieldWidthMessage(kCheque, text);
            return r;
        }
    }

    // The words must fit: the rest of what the first place cannot hold goes
    // to the second place (AmountIntWords2).
    std::optional<int> firstWidth;
    bool hasSecond = false;
    for (const TemplateFieldName& n : names) {
        // The narrowest width among AmountIntWords fields sets the split, e.g. widths 60 and 40
        // split at 40; fields without a width set no limit, and with none at all the words are
        // never split.
        if (n.name == QLatin1String("AmountIntWords") && n.width)
            firstWidth = std::min(firstWidth.value_or(*n.width), *n.width);
        hasSecond = hasSecond || n.name == QLatin1String("AmountIntWords2");
    }
    QString line1 = d.words, line2;
    if (firstWidth && d.words.size() > *firstWidth) {
        if (!hasSecond) {
            r.refusal = wordsTooLongMessage(kCheque, QStringLiteral("a field (AmountIntWords2)"));
            return r;
        }
        std::tie(line1, line2) = splitWordsAt(d.words, *firstWidth);
        for (const TemplateFieldName& n : names)
            if (n.name == QLatin1String("AmountIntWords2") && n.width && line2.size() > *n.width) {
                r.refusal = wordsTooLongEvenOnTwoLinesMessage(kCheque);
                return r;
            }
    }
    // Same refusal as the text form, matched on the seven dollar box names.
    if (!d.boxes)
        for (const TemplateFieldName& n : names)
            for (size_t i = 0; i < 7; ++i)
                if (n.name == QLatin1String(kBoxNames[i])) {
                    r.refusal = figureBoxesMessage(v.amount);
                    return r;
                }

    for (const TemplateFieldName& n : names) {
        const QString& name = n.name;
        QString value;
        // Trims, then pads or cuts to the width; without a width the text goes as it is.
        auto box = [&](const QString& s) { return n.width ? left(s.trimmed(), *n.width) : s; };
        if (name == QLatin1String("FilePrefix")) {
            // Right-aligned, unlike the others: REF at width 5 gives two spaces then REF.
            value = n.width ? right(d.prefix, *n.width) : d.prefix;
        } else if (name == QLatin1String("FileNumber") || name == QLatin1String("ChequeNumber")
                   || name == QLatin1String("Reference") || name == QLatin1String("Payee")
                   || name == QLatin1String("Description")) {
            const QString s = name == QLatin1String("FileNumber")     ? v.fileNumber
                            : name == QLatin1String("ChequeNumber") ? v.chequeNumber
                            : name == QLatin1String("Reference")    ? d.reference
                            : name == QLatin1String("Payee")        ? v.payee
                                                                     : v.description;
            value = n.width ? left(s, *n.width) : s;
        } else if (name == QLatin1String("DatePrinted")) {
            value = box(d.date);
        } else if (name == QLatin1String("AmountIntWords")) {
            // The first line is trimmed, the second is not.
            value = n.width ? left(line1.trimmed(), *n.width) : line1.trimmed();
        } else if (name == QLatin1String("AmountIntWords2")) {
            value = n.width ? left(line2, *n.width) : line2;
        } else if (name == QLatin1String("LedgerAllocation")) {
            // Ignores any width set in the field.
            value = text::formatNumber(v.amount.toDouble(), 15, true);
        } else {
            // Box names; a name matched nowhere keeps an empty value.
            for (size_t i = 0; i < 8; ++i)
                if (name == QLatin1String(kBoxNames[i]))
                    value = box(i == 7 ? d.centsBox : d.boxes ? (*d.boxes)[i] : QString());
        }
        // An empty value goes out as one space.
        r.values << (value.isEmpty() ? QStringLiteral(" ") : value);
    }
    return r;
}

} // namespace qm::trust
