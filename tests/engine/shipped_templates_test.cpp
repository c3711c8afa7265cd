// The cheque and receipt templates shipped in templates/: every placeholder
// and field the fills know is there once, and each fills without a refusal
// and without a placeholder left over.
#include "engine/cheque_template_fill.h"
#include "engine/receipt_template_fill.h"
#include "engine/template_field_name.h"
#include "platform/office/docx_package.h"
#include "platform/office/field_walker.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

// An EXPECT rather than an ASSERT, since the function returns a value. An unreadable template
// yields empty bytes, which the checks below then fail on.
QByteArray shipped(const QString& name)
{
    QFile f(QStringLiteral(QUILLMAR_SOURCE_DIR "/templates/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

QStringList fieldTexts(const QString& name)
{
    // Lists the fields of word/document.xml in document order, keeping each field's own text. An
    // unreadable package gives an empty list after the failed expectation.
    const auto package = office::DocxPackage::fromBytes(shipped(name));
    EXPECT_TRUE(package.has_value()) << name.toStdString();
    QStringList texts;
    if (package)
        for (const office::DocField& f : office::listFields(package->part("word/document.xml")))
            texts << f.text;
    return texts;
}

// Names of the cheque placeholders that must each appear once in the text template. The Word
// cheque form uses them with one spelling changed.
const QStringList kChequePlaceholders = {
    "AmountInWords", "AmountInWords2", "DatePrinted", "Reference", "FilePrefix",   "FileNumber",
    "ChequeNumber",  "LedgerAllocation", "Payee",     "Description", "Millions",   "HThousands",
    "TenThousands",  "Thousands",      "Hundreds",    "Tens",        "Units",      "Cents"};
const QStringList kReceiptPlaceholders = {
    "AmountInWords", "AmountInWords2", "ReceiptDate", "ReceiptType",   "BSB",          "VORP",       "Reference",
    "Drawer",        "FilePrefix",     "FileNumber",  "ReceiptNumber", "ReceiptAmount", "ReceivedFrom", "Particulars"};

ReceiptValues sampleReceipt()
{
    // Every receipt value is set, so no Word receipt field may come out blank.
    ReceiptValues v;
    v.amount = Money::cents(2000000);
    v.receiptDate = QDateTime(QDate(2026, 4, 14), QTime(10, 0));
    v.receiptType = "Cheque";
    v.bsb = "082-001";
    v.vorp = "P";
    v.drawer = "Ada Okafor";
    v.receiptNumber = "000001";
    v.paidBy = "Ada Okafor";
    v.particulars = "Deposit on purchase";
    v.bankName = "River Bank";
    v.branchName = "Parramatta";
    v.fileNumber = "         1";
    v.filePrefix = "SAL";
    v.reference = kTestReceiptReference;
    return v;
}

} // namespace

TEST(ShippedTemplates, TextTemplatesHoldEveryPlaceholderOnceAndFillWhole)
{
    const struct {
        const char* file;
        QStringList placeholders;
        // Each template is paired with the placeholders it must hold and the fill it is run
        // through.
        std::function<TextFillResult(const QByteArray&)> fill;
    } cases[] = {
        {"ChqPrtTxtTemplate.txt", kChequePlaceholders,
         [](const QByteArray& t) { return FillChequeText(t, ChequeValues::testValues(QDate(2026, 4, 14), false)); }},
        {"RecPrtTxtTemplate.txt", kReceiptPlaceholders,
         [](const QByteArray& t) { return FillReceiptText(t, sampleReceipt()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray text = shipped(c.file);
        EXPECT_LE(text.size(), 2048);  // only the first 2048 bytes are read
        for (const QString& p : c.placeholders) {
            // Text placeholders are the name in parentheses, for example "(Payee)".
            const QByteArray placeholder = "(" + p.toLatin1() + ")";
            EXPECT_EQ(text.count(placeholder), 1) << placeholder.toStdString();
            // The filler the placeholder takes with it.
            EXPECT_EQ(text.at(text.indexOf(placeholder) - 1), ' ') << placeholder.toStdString();
        }
        const TextFillResult filled = c.fill(text);
        ASSERT_TRUE(filled.ok()) << filled.refusal.toStdString();
        // No "(" may remain after the fill. This also requires the shipped text to hold no other
        // parentheses.
        EXPECT_FALSE(filled.text.contains('(')) << filled.text.toStdString();
        EXPECT_LE(filled.text.size(), 3072);
    }
}

TEST(ShippedTemplates, WordChequeFormHoldsEveryFieldAndFills)
{
    const QStringList texts = fieldTexts("ChqFormMoore.docx");
    QStringList names;
    for (const QString& t : texts)
        names << parseTemplateFieldText(t).name;
    QStringList expected = kChequePlaceholders;
    // replaceInStrings changes substrings, so "AmountInWords2" becomes "AmountIntWords2" as well.
    expected.replaceInStrings("AmountInWords", "AmountIntWords");  // the Word field's own spelling
    for (const QString& n : expected)
        EXPECT_EQ(names.count(n), 1) << n.toStdString();
    // Each name is counted once and the totals match, so the form holds no fields beyond the
    // expected ones.
    EXPECT_EQ(names.size(), expected.size()) << names.join(',').toStdString();
    const FieldFillResult filled = ChequeFieldValues(texts, ChequeValues::testValues(QDate(2026, 4, 14), true));
    ASSERT_TRUE(filled.ok()) << filled.refusal.toStdString();
    // One value per field, in field order, so a value is found at its name's index.
    ASSERT_EQ(filled.values.size(), texts.size());
    EXPECT_EQ(filled.values[names.indexOf("Payee")].trimmed(), "Test Payee");
    // The amount in words spans two fields, joined here with a space.
    EXPECT_EQ(filled.values[names.indexOf("AmountIntWords")].trimmed() + " " +
                  filled.values[names.indexOf("AmountIntWords2")].trimmed(),
              "nine million nine hundred and ninety nine thousand nine hundred and ninety nine dollars and ninety "
              "nine cents");
}

TEST(ShippedTemplates, WordReceiptFormHoldsEveryFieldAndFills)
{
    const QStringList texts = fieldTexts("recprtTemplate.docx");
    const ControlValues control{{"COMPANYNAME", "Harbour Conveyancing"}, {"ADDRESS1", "1 Quay Street"},
                                {"SUBURB", "Sydney"}};
    // The control values feed the company fields of the form.
    const FieldFillResult filled = ReceiptFieldValues(texts, sampleReceipt(), control);
    ASSERT_TRUE(filled.ok());
    ASSERT_EQ(filled.values.size(), texts.size());
    // Every field names a value: with every value of the sample set, none is left blank.
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_NE(filled.values[i], " ") << texts[i].toStdString();
    QStringList names;
    for (const QString& t : texts)
        names << parseTemplateFieldText(t).name.toUpper();
    // Field names are compared in upper case, so they match however the form spells them.
    for (const char* n : {"FILEPREFIX", "FILENUMBER", "RECEIPTNUMBER", "RECEIPTBANKNAME", "RECEIPTBRANCHNAME",
                          "REFERENCE", "RECEIPTDATE", "RECEIPTAMOUNT", "DRAWER", "RECEIVEDFROM", "PARTICULARS",
                          "RECEIPTBSB", "RECEIPTTYPE", "VORP", "AMOUNTINWORDS", "COMPANYCOMPANYNAME"})
        EXPECT_EQ(names.count(n), 1) << n;
}
