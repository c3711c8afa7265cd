// The fills of cheque and receipt templates: text templates byte for byte,
// and the values of Word template fields.
#include "engine/cheque_template_fill.h"
#include "engine/receipt_template_fill.h"
#include "engine/text_template.h"

#include <gtest/gtest.h>

using namespace qm;
using namespace qm::trust;

namespace {

// Padding helpers that build the fixed-width fields of the expected texts.
QByteArray sp(int n) { return QByteArray(n, ' '); }
QByteArray ljust(const QByteArray& s, int n) { return s + sp(n - static_cast<int>(s.size())); }
QByteArray rjust(const QByteArray& s, int n) { return sp(n - static_cast<int>(s.size())) + s; }

// 123405 cents is $1,234.05, so the figure boxes show blanks above the thousands and 5 cents. The
// payee carries "é" and "(Cents)" to show that inserted values are not scanned again for
// placeholders.
ChequeValues sampleCheque()
{
    ChequeValues v;
    v.amount = Money::cents(123405);
    v.fileNumber = QStringLiteral("    123456");
    v.filePrefix = QStringLiteral("ABC");
    v.clientName = QStringLiteral("Jones");
    v.chequeNumber = QStringLiteral("000123");
    v.payee = QStringLiteral("Café (Cents) Ltd");
    v.description = QStringLiteral("Deposit");
    v.datePrinted = QDate(2024, 3, 5);
    return v;
}

// The drawer, prefix and reference carry surrounding spaces, so the tests show where each fill
// trims them.
ReceiptValues sampleReceipt()
{
    ReceiptValues r;
    r.amount = Money::cents(123450);
    r.receiptDate = QDateTime(QDate(2024, 3, 5), QTime(14, 30));
    r.receiptType = QStringLiteral("Cheque");
    r.bsb = QStringLiteral("062-000");
    r.vorp = QStringLiteral("V");
    r.drawer = QStringLiteral("  Smith  ");
    r.receiptNumber = QStringLiteral("000777");
    r.paidBy = QStringLiteral("J Smith");
    r.particulars = QStringLiteral("Deposit on sale");
    r.bankName = QStringLiteral("First Bank");
    r.branchName = QStringLiteral("Main St");
    r.fileNumber = QStringLiteral("    123456");
    r.filePrefix = QStringLiteral("ABC ");
    r.reference = QStringLiteral(" Smith & Jones ");
    return r;
}

} // namespace

TEST(ChequeTextFill, GoldenTemplate)
{
    // The first occurrence of each placeholder is filled; the second "(Payee)" stays as text.
    // Bytes such as the form feed and the high byte at the end pass through unchanged.
    const QByteArray templ = QByteArray("\x1b@") + "Date: (DatePrinted)\r\n"
        + "Pay:_(Payee)|\r\n"
        + "Ref (Reference)(FilePrefix)/ (FileNumber)\r\n"
        + "Chq: (ChequeNumber)Amt: (LedgerAllocation)|\r\n"
        + " (AmountInWords)|\r\n"
        + " (AmountInWords2)|\r\n"
        + "\x0c (Millions) (HThousands) (TenThousands) (Thousands) (Hundreds) (Tens) (Units) (Cents)|\r\n"
        + "Again (Payee)\r\n"
        + "For  (Description)\x1b" + "E\r\n"
        + "\x80 end";
    const TextFillResult r = FillChequeText(templ, sampleCheque());
    ASSERT_TRUE(r.ok()) << r.refusal.toStdString();

    // The character in front of each placeholder is dropped: "Date: (DatePrinted)" gives
    // "Date:05/03/2024". The figure boxes are five wide, with "*****" for the three boxes above
    // the thousands. With words of 80 or fewer characters, (AmountInWords2) becomes 80 spaces.
    const QByteArray expected = QByteArray("\x1b@") + "Date:05/03/2024\r\n"
        // the filler "_" goes; the payee's own "(Cents)" stays as it is; é in code page 1252
        + "Pay:" + ljust("Caf\xe9 (Cents) Ltd", 50) + "|\r\n"
        // no template character in front of (FilePrefix): nothing of the reference is eaten
        + "Ref" + ljust("Jones", 30) + "ABC" + "/" + "    123456" + "\r\n"
        + "Chq:" + ljust("000123", 10) + "Amt:" + ljust("1,234.05", 15) + "|\r\n"
        + ljust("one thousand two hundred and thirty four dollars and five cents", 80) + "|\r\n"
        + sp(80) + "|\r\n"
        + "\x0c*****" + "*****" + "*****" + "ONE  " + "TWO  " + "THREE" + "FOUR " + " 5   " + "|\r\n"
        + "Again (Payee)\r\n"
        + "For " + ljust("Deposit", 50) + "\x1b" + "E\r\n"
        + "\x80 end";
    EXPECT_EQ(r.text, expected);
}

TEST(ChequeTextFill, HoldingAccountTestValuesAndTheTemplateLimits)
{
    // A file number starting with "H" makes the reference "Holding Account" (30 wide) and the
    // prefix a single space.
    ChequeValues v = ChequeValues::testValues(QDate(2024, 3, 5), false);
    v.fileNumber = QStringLiteral("H1001");
    // A placeholder at the very start has no filler to lose.
    EXPECT_EQ(FillChequeText("(Reference)| (FilePrefix)|", v).text, ljust("Holding Account", 30) + "| |");
    EXPECT_EQ(FillChequeText("No placeholders\r\n\f", v).text, QByteArray("No placeholders\r\n\f"));

    // Only the first 2048 bytes count, and the text ends at its first zero byte.
    const QByteArray body(2044, 'x');
    // 2044 + 8 bytes exceed 2048, so the cut leaves " (Pa", which is no longer a placeholder and
    // stays as text. With 2040 + 8 = 2048 bytes the placeholder fits and is filled.
    EXPECT_EQ(FillChequeText(body + " (Payee)", v).text, body + " (Pa");
    const QByteArray fits(2040, 'x');
    EXPECT_EQ(FillChequeText(fits + " (Payee)", v).text, fits + ljust("Test Payee", 50));
    // The zero byte sits at offset 10, so " (Description)" after it is gone.
    EXPECT_EQ(FillChequeText(QByteArray("A (Payee)\0 (Description)", 24), v).text, "A" + ljust("Test Payee", 50));
}

TEST(ChequeTextFill, RefusesWhatCannotBePrintedWhole)
{
    const ChequeValues test = ChequeValues::testValues(QDate(2024, 3, 5), false);
    // The test amount's words are 109 characters: without a second line they would be cut.
    TextFillResult r = FillChequeText(" (AmountInWords)\r\n", test);
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(r.text.isEmpty());
    EXPECT_EQ(r.refusal, QStringLiteral("The amount in words is too long for its place on the cheque template. "
                                        "Add the placeholder (AmountInWords2) to the template for the rest of the words, then print again."));
    r = FillChequeText(" (AmountInWords)|\r\n (AmountInWords2)|", test);
    ASSERT_TRUE(r.ok());
    // The words are split at a word boundary, and each line is padded to 80.
    EXPECT_EQ(r.text, ljust("nine million nine hundred and ninety nine thousand nine hundred and ninety nine", 80) + "|\r\n"
                          + ljust("dollars and ninety nine cents", 80) + "|");

    // Ten million does not fit the figure boxes; a template without them prints it.
    ChequeValues big = test;
    // 1000000000 cents is $10,000,000.00, one cent past the largest figure-box amount.
    big.amount = Money::cents(1000000000);
    r = FillChequeText(" (Millions) (Units) (Cents)", big);
    EXPECT_EQ(r.refusal, QStringLiteral("The amount $10,000,000.00 cannot be printed in the figure boxes of the cheque, "
                                        "which hold amounts from $0.00 to $9,999,999.99."));
    // A template whose only figure box is (Cents) prints the amount, with "00" for the cents.
    r = FillChequeText("Amt: (LedgerAllocation) (Cents)", big);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.text, "Amt:" + ljust("10,000,000.00", 15) + "00   ");
}

TEST(ChequeWordFields, ValueTable)
{
    // The expected words show the test amount as $9,999,999.99. A ":n" suffix sets the width,
    // padding or cutting the value; "(ChequeNumber:3)" keeps "000" of "000123". Lower-case
    // "(payee)", "(AmountInWords)" and unknown names give a single space. FilePrefix is
    // right-aligned, FileNumber is left-aligned after losing its leading spaces, and
    // "(LedgerAllocation:3)" still comes out 15 wide.
    ChequeValues v = ChequeValues::testValues(QDate(2024, 3, 5), true);
    const QString words = QStringLiteral(
        "nine million nine hundred and ninety nine thousand nine hundred and ninety nine dollars and ninety nine cents");
    const std::vector<std::pair<QString, QString>> cases = {
        {"(Payee:5)", "Test "},
        {"(Payee)", "Test Payee"},
        {"Payee", "Test Payee"},
        {"(payee)", " "},
        {"(FilePrefix:6)", "   REF"},
        {"(FilePrefix)", "REF"},
        {"(FileNumber:10)", "123456    "},
        {"(ChequeNumber:3)", "000"},
        {"(Reference:15)", "J & M Sample   "},
        {"(Description)", "Testing the Cheque Printing"},
        {"(DatePrinted:12)", "05/03/2024  "},
        {"(DatePrinted)", "05/03/2024"},
        {"(Millions:5)", "NINE "},
        {"(Units)", "NINE"},
        {"(Cents:4)", "99  "},
        {"(LedgerAllocation:3)", "9,999,999.99   "},
        {"(AmountIntWords)", words},
        {"(AmountInWords)", " "},
        {"(Whatever:7)", " "},
    };
    QStringList texts;
    for (const auto& c : cases)
        texts << c.first;
    const FieldFillResult r = ChequeFieldValues(texts, v);
    ASSERT_TRUE(r.ok()) << r.refusal.toStdString();
    ASSERT_EQ(r.values.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(r.values[i], cases[static_cast<size_t>(i)].second) << texts[i].toStdString();

    v.fileNumber = QStringLiteral("H77");
    // For a holding account the reference becomes "Holding Account" and the prefix is blanked to
    // the field width, or a single space without one.
    EXPECT_EQ(ChequeFieldValues({"(Reference)", "(FilePrefix:3)", "(FilePrefix)"}, v).values,
              (QStringList{"Holding Account", "   ", " "}));
}

TEST(ChequeWordFields, RefusalsAndTheSecondLineOfWords)
{
    const ChequeValues v = ChequeValues::testValues(QDate(2024, 3, 5), true);
    // The refusal names (AmountIntWords2), the word-field spelling, unlike the text template's
    // (AmountInWords2).
    FieldFillResult r = ChequeFieldValues({"(AmountIntWords:60)"}, v);
    EXPECT_EQ(r.refusal, QStringLiteral("The amount in words is too long for its place on the cheque template. "
                                        "Add a field (AmountIntWords2) to the template for the rest of the words, then print again."));
    r = ChequeFieldValues({"(AmountIntWords:60)", "(AmountIntWords2:60)"}, v);
    ASSERT_TRUE(r.ok());
    // The first line takes whole words up to 55 characters, since the next " hundred" would pass
    // 60. The rest goes to the second field.
    EXPECT_EQ(r.values[0], QStringLiteral("nine million nine hundred and ninety nine thousand nine").leftJustified(60));
    EXPECT_EQ(r.values[1], QStringLiteral("hundred and ninety nine dollars and ninety nine cents").leftJustified(60));
    // Two places of 30 cannot hold the 109 characters, so even a second field does not help.
    r = ChequeFieldValues({"(AmountIntWords:30)", "(AmountIntWords2:30)"}, v);
    EXPECT_EQ(r.refusal, QStringLiteral("The amount in words is too long for its two places on the cheque template. "
                                        "Widen them in the template, then print again."));
    // A short amount needs no second line; its second field is blank.
    ChequeValues small = v;
    // 500 cents needs one line, so the second field is 60 spaces.
    small.amount = Money::cents(500);
    EXPECT_EQ(ChequeFieldValues({"(AmountIntWords:60)", "(AmountIntWords2:60)"}, small).values[1], QString(60, QLatin1Char(' ')));

    // One bad width refuses the whole fill, even though "(Payee)" before it is fine.
    r = ChequeFieldValues({"(Payee)", "(Payee:ten)"}, v);
    EXPECT_EQ(r.refusal, QStringLiteral("The field (Payee:ten) of the cheque template has a width that is not a whole number. "
                                        "Correct the template, then print again."));
    ChequeValues big = v;
    // At $12,000,000.00 the (Thousands) box refuses, while (Cents) alone does not.
    big.amount = Money::cents(1200000000);
    EXPECT_FALSE(ChequeFieldValues({"(Payee)", "(Thousands:5)"}, big).ok());
    EXPECT_TRUE(ChequeFieldValues({"(Payee)", "(Cents)"}, big).ok());
}

TEST(ReceiptTextFill, GoldenTemplate)
{
    const QByteArray templ = QByteArray(" (AmountInWords)\r\n")
        + " (ReceiptDate) (ReceiptType) (BSB)\r\n"
        + " (VORP)|(Reference)|\r\n"
        + " (Drawer)|\r\n"
        + " (FilePrefix) (FileNumber) (ReceiptNumber)\r\n"
        + " (ReceiptAmount)|(ReceivedFrom)|(Particulars)|\f";
    const TextFillResult r = FillReceiptText(templ, sampleReceipt());
    ASSERT_TRUE(r.ok());
    // Unlike the cheque, the receipt's words are right-aligned to 80, and the date is
    // "dd-MM-yyyy". "V" prints as "Vendor", and the drawer and reference are trimmed before
    // padding. "ABC " becomes "  ABC" in five places, and the amount carries a "$".
    const QByteArray expected = rjust("one thousand two hundred and thirty four dollars and fifty cents", 80) + "\r\n"
        + "05-03-2024" + rjust("Cheque", 12) + rjust("062-000", 12) + "\r\n"
        + rjust("Vendor", 17) + rjust("Smith & Jones", 60) + "|\r\n"
        + ljust("Smith", 40) + "|\r\n"
        + "  ABC" + ljust("123456", 10) + rjust("000777", 10) + "\r\n"
        + ljust("$1,234.50", 15) + ljust("J Smith", 40) + ljust("Deposit on sale", 40) + "|\f";
    EXPECT_EQ(r.text, expected);
}

TEST(ReceiptTextFill, HoldingAccountsAndTheWordsOfATestPrint)
{
    ReceiptValues r = sampleReceipt();
    r.vorp.clear();
    // An empty side gives 17 spaces.
    EXPECT_EQ(FillReceiptText(" (VORP)", r).text, sp(17));  // a file's receipt without a side
    r.fileNumber = QStringLiteral("H12");
    r.filePrefix.clear();
    // An "H" file number shows "Holding Account" in the side's place. The cleared prefix still
    // takes its five spaces.
    EXPECT_EQ(FillReceiptText(" (VORP) (FilePrefix) (FileNumber)", r).text, rjust("Holding Account", 17) + sp(5) + ljust("H12", 10));

    // The test print shows the words of the test amount beside the receipt's own amount.
    r.amountForWords = kTestPrintAmount;
    EXPECT_FALSE(FillReceiptText(" (AmountInWords) (ReceiptAmount)", r).ok());
    const TextFillResult two = FillReceiptText(" (AmountInWords)| (AmountInWords2)| (ReceiptAmount)", r);
    ASSERT_TRUE(two.ok());
    EXPECT_EQ(two.text, rjust("nine million nine hundred and ninety nine thousand nine hundred and ninety nine", 80) + "|"
                            + rjust("dollars and ninety nine cents", 80) + "|" + ljust("$1,234.50", 15));
}

TEST(ReceiptWordFields, ValueTable)
{
    ReceiptValues r = sampleReceipt();
    // "Company" fields look up these control columns by name in any letter case, with trailing
    // spaces trimmed; an unknown column gives a single space. Receipt field names also match in
    // any case, unlike the cheque's. Here only trailing spaces go ("  Smith", " Smith & Jones"),
    // while the file number loses its leading ones. The amount is right-aligned to 15.
    const ControlValues control{{"ADDRESS1", "1 High St  "}, {"COMPANYNAME", "Sample Legal"}};
    const std::vector<std::pair<QString, QString>> cases = {
        {"(CompanyADDRESS1)", "1 High St"},
        {"(companycompanyname)", "Sample Legal"},
        {"(CompanyNOSUCHCOLUMN)", " "},
        {"(FilePrefix)", "ABC"},
        {"(FileNumber)", "123456"},
        {"(ReceiptNumber)", "000777"},
        {"(ReceiptBankName)", "First Bank"},
        {"(ReceiptBranchName)", "Main St"},
        {"(Reference)", " Smith & Jones"},
        {"(receiptdate)", "05-03-2024"},
        {"(ReceiptAmount)", "      $1,234.50"},
        {"(Drawer)", "  Smith"},
        {"(ReceivedFrom)", "J Smith"},
        {"(Particulars)", "Deposit on sale"},
        {"(ReceiptBSB)", "062-000"},
        {"(ReceiptType)", "Cheque"},
        {"(VORP)", "Vendor"},
        {"(AmountInWords)", "one thousand two hundred and thirty four dollars and fifty cents"},
        {"(Unknown)", " "},
    };
    QStringList texts;
    for (const auto& c : cases)
        texts << c.first;
    const FieldFillResult f = ReceiptFieldValues(texts, r, control);
    ASSERT_EQ(f.values.size(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        EXPECT_EQ(f.values[i], cases[static_cast<size_t>(i)].second) << texts[i].toStdString();

    r.vorp.clear();
    // The field name works without brackets. An empty side gives a single space unless the file
    // number marks a holding account.
    EXPECT_EQ(ReceiptFieldValue(QStringLiteral("VORP"), r, control), QStringLiteral(" "));
    r.fileNumber = QStringLiteral("H12");
    EXPECT_EQ(ReceiptFieldValue(QStringLiteral("VORP"), r, control), QStringLiteral("Holding Account"));
}

TEST(TextTemplate, FillsTheTemplatesOwnTextOnly)
{
    TextTemplate t("A (X) B (Y)");
    // Fills go into the template's own text only. The "(Y)" inserted by the first fill is not
    // matched again; the second fill replaces the original "(Y)" at the end. The space in front of
    // each placeholder is dropped, giving "A(Y) By".
    EXPECT_TRUE(t.fill("(X)", QStringLiteral("(Y)")));
    EXPECT_TRUE(t.fill("(Y)", QStringLiteral("y")));
    EXPECT_FALSE(t.fill("(Z)", QStringLiteral("z")));
    EXPECT_EQ(t.text(), QByteArray("A(Y) By"));
    // A template longer than 2048 bytes is cut to 2048.
    EXPECT_EQ(TextTemplate(QByteArray(3000, 'a')).text().size(), 2048);
}
