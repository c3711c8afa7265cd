// The field walker and the merge over small .docx files built here.
#include "support/docx_fixture.h"
#include "platform/office/docx_package.h"
#include "platform/office/field_walker.h"
#include "platform/office/office_file_kind.h"
#include "platform/office/word_document.h"

#include <gtest/gtest.h>

using namespace qm::office;
using namespace qm::test;

namespace {

// Wraps the body in a package with makeDocx and opens it; a failed open is reported with the
// parser's error text through a non-fatal expectation.
WordDocument open(const QString& body)
{
    QString error;
    auto doc = WordDocument::fromDocx(makeDocx(body), &error);
    EXPECT_TRUE(doc.has_value()) << error.toStdString();
    return std::move(*doc);
}

// Unpacks bytes again and returns the main document part, so tests can check the XML that the
// walker read or the merge wrote.
QByteArray documentXml(const QByteArray& docx)
{
    return DocxPackage::fromBytes(docx)->part(QStringLiteral("word/document.xml"));
}

// Field marks as runs of their own, so a complex field can be put together as begin, code runs,
// separate, result runs and end, split at any of those points.
const QString kBegin = QStringLiteral(R"(<w:r><w:fldChar w:fldCharType="begin"/></w:r>)");
const QString kSep = QStringLiteral(R"(<w:r><w:fldChar w:fldCharType="separate"/></w:r>)");
const QString kEnd = QStringLiteral(R"(<w:r><w:fldChar w:fldCharType="end"/></w:r>)");
// One run of field code; xml:space preserve keeps the blanks at both ends, which the expected
// codes show trimmed.
QString instr(const QString& s) { return QStringLiteral(R"(<w:r><w:instrText xml:space="preserve">%1</w:instrText></w:r>)").arg(s); }

// One walker case: a document body and the fields expected from it in document order, each as its
// code and its displayed text.
struct WalkCase {
    const char* name;
    QString body;
    std::vector<std::pair<QString, QString>> fields;  // code, displayed text
};

} // namespace

TEST(FieldWalker, FindsEveryKindOfFieldInDocumentOrder)
{
    // The expected values fix these rules: code runs are joined and then trimmed at the ends; a
    // field nested in the code adds nothing, which leaves the two spaces in "IF  ="; a field
    // nested in the result adds its own result; a paragraph break becomes \r, a tab \t and a line
    // break \v; an empty result and a missing separate mark both give ""; deleted text and the
    // fallback copy are skipped, and a stray end mark yields no field.
    const std::vector<WalkCase> cases = {
        {"code and result split over many runs",
         paragraph(kBegin + instr(" MERGE") + instr("FIELD Name ") + kSep + textRun("(Client") + textRun(" Name)") + kEnd),
         {{"MERGEFIELD Name", "(Client Name)"}}},
        {"nested field in the code belongs to the outer field",
         paragraph(kBegin + instr(" IF ") + kBegin + instr(" MERGEFIELD x ") + kSep + textRun("inner") + kEnd
                   + instr(" = \"\" \"a\" \"b\" ") + kSep + textRun("b") + kEnd),
         {{"IF  = \"\" \"a\" \"b\"", "b"}}},
        {"nested field in the result shows its own result",
         paragraph(kBegin + instr(" QUOTE ") + kSep + textRun("x ") + complexField(" PAGE ", "7") + textRun(" y") + kEnd),
         {{"QUOTE", "x 7 y"}}},
        {"simple field", paragraph(R"(<w:fldSimple w:instr=" DATE \@ &quot;d/M/yyyy&quot; "><w:r><w:t>1/2/2024</w:t></w:r></w:fldSimple>)"),
         {{"DATE \\@ \"d/M/yyyy\"", "1/2/2024"}}},
        {"empty result and no result at all",
         paragraph(kBegin + instr(" PAGE ") + kSep + kEnd + kBegin + instr(" NUMPAGES ") + kEnd),
         {{"PAGE", ""}, {"NUMPAGES", ""}}},
        {"a result over two paragraphs",
         paragraph(textRun("before ") + kBegin + instr(" REF a ") + kSep + textRun("one")) + paragraph(textRun("two") + kEnd + textRun(" after")),
         {{"REF a", "one\rtwo"}}},
        {"tables, deleted text, duplicate fallback content and a stray end mark",
         QStringLiteral("<w:tbl><w:tr><w:tc>") + paragraph(complexField(" A ", "(In Cell)")) + QStringLiteral("</w:tc></w:tr></w:tbl>")
             + paragraph(kEnd + QStringLiteral("<w:del>") + complexField(" B ", "gone") + QStringLiteral("</w:del>")
                         + QStringLiteral("<mc:AlternateContent><mc:Choice>") + complexField(" C ", "shown")
                         + QStringLiteral("</mc:Choice><mc:Fallback>") + complexField(" C ", "shown")
                         + QStringLiteral("</mc:Fallback></mc:AlternateContent>")),
         {{"A", "(In Cell)"}, {"C", "shown"}}},
        {"tabs and line breaks in a result",
         paragraph(kBegin + instr(" X ") + kSep + QStringLiteral("<w:r><w:t>a</w:t><w:tab/><w:t>b</w:t><w:br/><w:t>c</w:t></w:r>") + kEnd),
         {{"X", "a\tb\vc"}}},
    };
    // Each case is parsed from its own package; the error must stay empty, and code and text must
    // match pair by pair.
    for (const WalkCase& c : cases) {
        QString error;
        const std::vector<DocField> got = listFields(documentXml(makeDocx(c.body)), &error);
        ASSERT_TRUE(error.isEmpty()) << c.name;
        // The sizes are asserted before the loop so that indexing stays inside both vectors.
        ASSERT_EQ(got.size(), c.fields.size()) << c.name;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].code, c.fields[i].first) << c.name;
            EXPECT_EQ(got[i].text, c.fields[i].second) << c.name;
        }
    }
}

// A form text field, a simple field and a plain complex field sit in one paragraph; their kinds
// come back in that order, and the form field also yields its name and displayed text.
TEST(FieldWalker, TellsFormFieldsAndSimpleFieldsApart)
{
    const WordDocument doc = open(paragraph(formTextField(QStringLiteral("Text1"), QStringLiteral("(Payee:30)"))
                                            + R"(<w:fldSimple w:instr=" PAGE "><w:r><w:t>1</w:t></w:r></w:fldSimple>)"
                                            + complexField(QStringLiteral(" DATE "), QStringLiteral("today"))));
    ASSERT_EQ(doc.fieldCount(), 3);
    EXPECT_EQ(doc.fields()[0].kind, FieldKind::FormText);
    EXPECT_EQ(doc.fields()[0].formName, QStringLiteral("Text1"));
    EXPECT_EQ(doc.fields()[0].text, QStringLiteral("(Payee:30)"));
    EXPECT_EQ(doc.fields()[1].kind, FieldKind::Simple);
    EXPECT_EQ(doc.fields()[2].kind, FieldKind::Complex);
}

TEST(FieldWalker, ReadsADocumentWhoseWordPrefixIsNotW)
{
    // The main namespace is bound to x here, so the walker has to find its elements by something
    // other than the literal w: prefix.
    const QByteArray xml =
        R"(<?xml version="1.0"?><x:document xmlns:x="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><x:body><x:p>)"
        R"(<x:r><x:fldChar x:fldCharType="begin"/></x:r><x:r><x:instrText> FORMTEXT </x:instrText></x:r>)"
        R"(<x:r><x:fldChar x:fldCharType="separate"/></x:r><x:r><x:t>(Cents)</x:t></x:r><x:r><x:fldChar x:fldCharType="end"/></x:r>)"
        R"(</x:p></x:body></x:document>)";
    // The error argument is left out, so listFields can be called without one.
    const auto fields = listFields(xml);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0].text, QStringLiteral("(Cents)"));
    // FormText here comes from the FORMTEXT code alone, because this markup holds no other
    // form-field element.
    EXPECT_EQ(fields[0].kind, FieldKind::FormText);
}

TEST(WordDocumentMerge, ReplacesAFieldInTheFormattingOfItsResultAndReopens)
{
    WordDocument doc = open(paragraph(textRun(QStringLiteral("Pay "))
                                      + formTextField(QStringLiteral("Payee"), QStringLiteral("(Payee:30)"),
                                                      QStringLiteral(R"(<w:b/><w:rFonts w:ascii="Courier New"/>)"))
                                      + textRun(QStringLiteral(" only."))));
    // The replacement holds &, < and >, which must come out escaped in the saved XML checked
    // below.
    ASSERT_TRUE(doc.replaceField(0, QStringLiteral("Smith & Jones <Pty>")));
    // A field already replaced, and index 1 in a one-field document, both give false rather than
    // an exception.
    EXPECT_FALSE(doc.replaceField(0, QStringLiteral("again")));
    EXPECT_FALSE(doc.replaceField(1, QStringLiteral("no such field")));

    const QByteArray saved = doc.toDocx();
    const QString xml = QString::fromUtf8(documentXml(saved));
    // The new run carries the properties of the field's result run, bold and the font, with spaces
    // preserved; no field mark remains anywhere in the part.
    EXPECT_TRUE(xml.contains(QStringLiteral(R"(<w:r><w:rPr><w:b/><w:rFonts w:ascii="Courier New"/></w:rPr><w:t xml:space="preserve">Smith &amp; Jones &lt;Pty&gt;</w:t></w:r>)")))
        << xml.toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("fldChar")));

    // The reopened document has no fields, since the value went in as plain text; plainText ends
    // each paragraph with a newline.
    auto again = WordDocument::fromDocx(saved);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->fieldCount(), 0);
    EXPECT_EQ(again->plainText(), QStringLiteral("Pay Smith & Jones <Pty> only.\n"));
}

TEST(WordDocumentMerge, FieldNumbersStayAsReadWhileFieldsAreReplacedOrRemoved)
{
    WordDocument doc = open(paragraph(complexField(QStringLiteral(" A "), QStringLiteral("(One)")) + textRun(QStringLiteral("|"))
                                      + complexField(QStringLiteral(" B "), QStringLiteral("(Two)")) + textRun(QStringLiteral("|"))
                                      + complexField(QStringLiteral(" C "), QStringLiteral("(Three)"))));
    ASSERT_EQ(doc.fieldCount(), 3);
    // Indexes keep naming the fields as first read: after 2 is replaced and 1 removed, index 0 is
    // still the first field, not a shifted one.
    EXPECT_TRUE(doc.replaceField(2, QStringLiteral("3")));
    EXPECT_TRUE(doc.removeField(1));
    EXPECT_TRUE(doc.replaceField(0, QStringLiteral("1\t2")));
    // The removed field leaves nothing, so the two bars meet, and the tab in the replacement text
    // comes back as a tab.
    EXPECT_EQ(doc.plainText(), QStringLiteral("1\t2||3\n"));
    // rescan reads the fields afresh, and none are left once all three have been merged.
    doc.rescan();
    EXPECT_EQ(doc.fieldCount(), 0);
}

TEST(WordDocumentMerge, KeepsTextThatSharesARunWithTheFieldMarks)
{
    // Begin and end marks inside runs that hold other text, and a whole field in one run.
    const QString body = paragraph(
        QStringLiteral(R"(<w:r><w:rPr><w:i/></w:rPr><w:t>Dear </w:t><w:fldChar w:fldCharType="begin"/><w:instrText> X </w:instrText></w:r>)"
                       R"(<w:r><w:fldChar w:fldCharType="separate"/><w:t>(Name)</w:t><w:fldChar w:fldCharType="end"/><w:t>,</w:t></w:r>)"
                       R"(<w:r><w:t>[</w:t><w:fldChar w:fldCharType="begin"/><w:instrText> Y </w:instrText><w:fldChar w:fldCharType="end"/><w:t>]</w:t></w:r>)"));
    WordDocument doc = open(body);
    // The first field spans two runs that also hold other text; the second is whole inside one run
    // and has no separate mark.
    ASSERT_EQ(doc.fieldCount(), 2);
    EXPECT_TRUE(doc.replaceField(0, QStringLiteral("Ann")));
    EXPECT_TRUE(doc.replaceField(1, QStringLiteral("y")));
    // Text before the begin mark and after the end mark stays in place: "Dear " and "," around the
    // first value, and the brackets around the second.
    EXPECT_EQ(doc.plainText(), QStringLiteral("Dear Ann,[y]\n"));
    const QString xml = QString::fromUtf8(documentXml(doc.toDocx()));
    // What preceded the begin mark in the first run stays as a run of its own, still italic.
    EXPECT_TRUE(xml.contains(QStringLiteral(R"(<w:r><w:rPr><w:i/></w:rPr><w:t>Dear </w:t></w:r>)"))) << xml.toStdString();
}

TEST(WordDocumentMerge, AFieldOverTwoParagraphsLeavesOneParagraph)
{
    WordDocument doc = open(paragraph(textRun(QStringLiteral("before ")) + kBegin + instr(QStringLiteral(" REF a ")) + kSep
                                      + textRun(QStringLiteral("one")))
                            + paragraph(textRun(QStringLiteral("two")) + kEnd + textRun(QStringLiteral(" after")))
                            + paragraph(textRun(QStringLiteral("next"))));
    // The field begins in the first paragraph and ends in the second, so replacing it joins the
    // text before and after into one paragraph, while the third paragraph stays apart.
    ASSERT_TRUE(doc.replaceField(0, QStringLiteral("X")));
    EXPECT_EQ(doc.plainText(), QStringLiteral("before X after\nnext\n"));
    // The joined paragraph must still parse when the saved bytes are opened again.
    EXPECT_TRUE(WordDocument::fromDocx(doc.toDocx()).has_value());
}

TEST(WordDocumentMerge, ReplacesSimpleFieldsAndEmptyResults)
{
    WordDocument doc = open(paragraph(QStringLiteral(R"(<w:fldSimple w:instr=" DATE "><w:r><w:rPr><w:u w:val="single"/></w:rPr><w:t>old</w:t></w:r></w:fldSimple>)")
                                      + textRun(QStringLiteral(" / ")) + kBegin + instr(QStringLiteral(" PAGE ")) + kSep + kEnd));
    ASSERT_EQ(doc.fieldCount(), 2);
    // The simple field's value takes the underline of its old result run, and the complex field
    // with an empty result still takes a value.
    EXPECT_TRUE(doc.replaceField(0, QStringLiteral("new")));
    EXPECT_TRUE(doc.replaceField(1, QStringLiteral("p")));
    EXPECT_EQ(doc.plainText(), QStringLiteral("new / p\n"));
    EXPECT_TRUE(QString::fromUtf8(documentXml(doc.toDocx())).contains(QStringLiteral(R"(<w:u w:val="single"/></w:rPr><w:t xml:space="preserve">new</w:t>)")));
}

TEST(WordDocumentMerge, ATemplateBecomesADocument)
{
    auto doc = WordDocument::fromDocx(makeDocx(paragraph(textRun(QStringLiteral("x"))), true));
    ASSERT_TRUE(doc.has_value());
    // makeDocument rewrites the content types: afterwards the main part is listed as a document
    // and no template main type remains.
    doc->makeDocument();
    const auto pkg = DocxPackage::fromBytes(doc->toDocx());
    const QByteArray ct = pkg->part(QStringLiteral("[Content_Types].xml"));
    EXPECT_TRUE(ct.contains("wordprocessingml.document.main+xml"));
    EXPECT_FALSE(ct.contains("template.main"));
}

TEST(WordDocumentMerge, ANewEmptyDocumentHasNoFieldsAndSaves)
{
    // A new empty document has no fields, and its saved bytes open again.
    WordDocument doc = WordDocument::newEmpty();
    EXPECT_EQ(doc.fieldCount(), 0);
    EXPECT_TRUE(WordDocument::fromDocx(doc.toDocx()).has_value());
}

TEST(DocxPackage, RefusesPackagesThatUnpackBeyondALetter)
{
    // One MB of zeros, the unit for part sizes; zeros pack very tightly, so only unpacked sizes
    // can reach the limits.
    const QByteArray mb(1024 * 1024, '\0');
    struct Case {
        const char* name;
        std::vector<std::pair<int, qsizetype>> parts;  // count, bytes of zeros each
        const char* refusal;
    };
    // 33 MB in one part passes the 32 MB limit for a part; 65 parts of 1 MB pass the 64 MB total;
    // 1001 tiny parts pass 1000 parts; 2 MB of zeros packs very tightly yet is accepted; 40 MB
    // plus 200 KB stays under every limit.
    const std::vector<Case> cases = {
        {"one part too large", {{1, 33 * mb.size()}}, "unpacks to more than 32 MB"},
        {"all parts too large", {{65, mb.size()}}, "it unpacks to more than 64 MB"},
        {"a part packed a thousandfold, within the sizes", {{1, 2 * mb.size()}}, nullptr},
        {"too many parts", {{1001, 10}}, "more than 1000 parts"},
        {"within the limits", {{40, mb.size()}, {1, 200 * 1024}}, nullptr},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh small package, so no part added in one case carries into
        // the next.
        DocxPackage pkg = *DocxPackage::fromBytes(makeDocx(paragraph(textRun("x"))));
        int k = 0;
        // k counts across all groups of a case, so every added part gets its own name.
        for (const auto& [count, bytes] : c.parts)
            for (int i = 0; i < count; ++i)
                pkg.setPart(QStringLiteral("word/media/part%1.bin").arg(++k), QByteArray(bytes, '\0'));
        QString error;
        // The package is written and read back, so the limits are checked on read.
        const auto read = DocxPackage::fromBytes(pkg.toBytes(), &error);
        if (!c.refusal) {
            EXPECT_TRUE(read.has_value()) << c.name << ": " << error.toStdString();
            continue;
        }
        EXPECT_FALSE(read.has_value()) << c.name;
        // Every refusal opens with the same sentence, and the case's own phrase tells which limit
        // was passed.
        EXPECT_TRUE(error.startsWith("The document is too large to be a letter")) << error.toStdString();
        EXPECT_TRUE(error.contains(c.refusal)) << c.name << ": " << error.toStdString();
    }
}

// A merged letter with a long table of repeated rows: its document part
// packs far more tightly than prose, and the program reads back what it wrote.
TEST(DocxPackage, ALetterWithALongRepeatedTableReadsBack)
{
    const QString row = QStringLiteral("<w:tr><w:tc><w:p><w:r><w:t>13/12/2026</w:t></w:r></w:p></w:tc>"
                                       "<w:tc><w:p><w:r><w:t>Receipt from the purchaser</w:t></w:r></w:p></w:tc>"
                                       "<w:tc><w:p><w:r><w:t>$1,250.00</w:t></w:r></w:p></w:tc></w:tr>");
    // The row is repeated 4600 * 1024 / row.size() times, about 4600 KB of XML made of one row
    // over and over.
    const QString body = QStringLiteral("<w:tbl>") + row.repeated(4600 * 1024 / row.size()) + QStringLiteral("</w:tbl>");
    auto doc = WordDocument::fromDocx(makeDocx(body));
    ASSERT_TRUE(doc.has_value());
    const QByteArray written = doc->toDocx();
    const QByteArray documentPart = DocxPackage::fromBytes(written)->part(QStringLiteral("word/document.xml"));
    // The document part by itself holds over 4400 KB once unpacked.
    EXPECT_GT(documentPart.size(), 4400 * 1024);
    // The packed file is less than a two-hundredth of the document part, a far tighter packing
    // than prose gives.
    EXPECT_LT(written.size() * 200, documentPart.size()) << "packed less tightly than the letter that failed";
    QString error;
    EXPECT_TRUE(WordDocument::fromDocx(written).has_value());
    // Both readers must accept it; the package reader also fills the error text, which is shown if
    // it refuses.
    EXPECT_TRUE(DocxPackage::fromBytes(written, &error).has_value()) << error.toStdString();
}

TEST(OfficeFileKind, IsToldByTheFirstBytes)
{
    // A package made with an empty body is still told as Docx.
    EXPECT_EQ(officeFileKind(makeDocx(QString())), OfficeFileKind::Docx);
    // The length 12 is passed explicitly, so the array holds exactly the eight escaped bytes and
    // the four letters after them.
    EXPECT_EQ(officeFileKind(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1rest", 12)), OfficeFileKind::OleWord);
    EXPECT_EQ(officeFileKind("{\\rtf1\\ansi"), OfficeFileKind::Rtf);
    // Plain text matches none of the known leading bytes.
    EXPECT_EQ(officeFileKind("Dear Sir"), OfficeFileKind::Unknown);
    // Bytes that are not a zip give an empty optional rather than a document.
    EXPECT_FALSE(WordDocument::fromDocx("not a zip").has_value());
}
