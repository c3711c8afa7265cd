// The rich-text layer: RTF written from a QTextDocument reads back the same;
// the old Windows rich-edit control's RTF reads to its text and formatting;
// hostile input is bounded and never fails; plain text blobs read as text.
#include "platform/ui/rtf/rtf_reader.h"
#include "platform/ui/rtf/rtf_writer.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>

#include <gtest/gtest.h>

#include <functional>

using namespace qm::rtf;

namespace {

// The length is passed explicitly, so embedded NUL bytes such as those in the UTF-16 case are
// kept.
QByteArray operator""_b(const char* s, size_t n) { return QByteArray(s, static_cast<qsizetype>(n)); }

// The fragment that holds the given text; fails the test when there is none.
QTextCharFormat formatOf(const QTextDocument& doc, const QString& text)
{
    // Walks every fragment of every block and returns the first one whose text contains the
    // string, so each searched word must occur only once.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat();
    // ADD_FAILURE records the failure and carries on with a default format, so the remaining
    // checks still run.
    ADD_FAILURE() << "no fragment holds " << text.toStdString();
    return {};
}

QStringList blockTexts(const QTextDocument& doc)
{
    QStringList texts;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        texts << b.text();
    return texts;
}

// Any weight from DemiBold up counts as bold, so the check does not depend on the exact weight the
// reader chooses.
bool isBold(const QTextCharFormat& f) { return f.fontWeight() >= QFont::DemiBold; }
QString family(const QTextCharFormat& f)
{
    // Reads the first entry of the FontFamilies property. It returns an empty string when no
    // family is set.
    const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
    return families.isEmpty() ? QString() : families.first();
}

// Written and read back into a fresh document.
void roundTrip(const QTextDocument& from, QTextDocument& to)
{
    // Every round trip must be read as RTF and report neither damage nor a limit being hit.
    const ReadReport report = readRtf(writeRtf(from), to);
    EXPECT_TRUE(report.rtf);
    EXPECT_FALSE(report.damaged);
    EXPECT_FALSE(report.limited);
}

// The text read, paragraphs joined by "\n", line breaks and special spaces kept.
QString rawText(const QByteArray& rtf, ReadReport* report = nullptr, const ReadLimits& limits = {})
{
    QTextDocument doc;
    const ReadReport r = readRtf(rtf, doc, limits);
    if (report)
        *report = r;
    // Block texts are joined instead of using toPlainText, which would turn no-break spaces into
    // plain spaces.
    return blockTexts(doc).join('\n');
}

} // namespace

// Character formatting applied the way the notes editor applies it: select a
// word in the text box and use the box's own calls.
TEST(RtfRoundTrip, CharacterFormatsSetThroughTheEditorSurviveWritingAndReading)
{
    struct Case {
        const char* name;
        std::function<void(QTextEdit&)> apply;
        std::function<bool(const QTextCharFormat&)> check;
    };
    const Case cases[] = {
        {"bold", [](QTextEdit& e) { e.setFontWeight(QFont::Bold); }, isBold},
        {"italic", [](QTextEdit& e) { e.setFontItalic(true); }, [](auto& f) { return f.fontItalic(); }},
        {"underline", [](QTextEdit& e) { e.setFontUnderline(true); }, [](auto& f) { return f.fontUnderline(); }},
        {"font and size",
         [](QTextEdit& e) {
             e.setFontFamily("Courier New");
             e.setFontPointSize(15.5);
         },
         [](auto& f) { return family(f) == "Courier New" && f.fontPointSize() == 15.5; }},
        {"colour", [](QTextEdit& e) { e.setTextColor(QColor(200, 10, 20)); },
         [](auto& f) { return f.foreground().color() == QColor(200, 10, 20); }},
        {"highlight", [](QTextEdit& e) { e.setTextBackgroundColor(Qt::yellow); },
         [](auto& f) { return f.background().color() == QColor(Qt::yellow); }},
        {"strike-out",
         [](QTextEdit& e) {
             QTextCharFormat f;
             f.setFontStrikeOut(true);
             e.mergeCurrentCharFormat(f);
         },
         [](auto& f) { return f.fontStrikeOut(); }},
        {"superscript",
         [](QTextEdit& e) {
             QTextCharFormat f;
             f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
             e.mergeCurrentCharFormat(f);
         },
         [](auto& f) { return f.verticalAlignment() == QTextCharFormat::AlignSuperScript; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextEdit edit;
        // The default font gives the unstyled words a known family and size to check after
        // reading.
        edit.document()->setDefaultFont(QFont("Arial", 10));
        edit.setPlainText("plain styled after");
        QTextCursor cursor(edit.document());
        cursor.setPosition(6);
        // Selects characters 6 to 12 of "plain styled after", which is the word "styled".
        cursor.setPosition(12, QTextCursor::KeepAnchor);
        edit.setTextCursor(cursor);
        // The editor's calls act on its current selection only.
        c.apply(edit);

        QTextDocument back;
        roundTrip(*edit.document(), back);
        EXPECT_EQ(back.toPlainText(), "plain styled after");
        EXPECT_TRUE(c.check(formatOf(back, "styled")));
        // The formatting must not spill onto the neighbouring words, and "plain" keeps the
        // document's default font and size.
        const QTextCharFormat plain = formatOf(back, "plain");
        EXPECT_FALSE(c.check(plain));
        EXPECT_EQ(family(plain), "Arial");
        EXPECT_EQ(plain.fontPointSize(), 10);
        EXPECT_FALSE(c.check(formatOf(back, "after")));
    }
}

TEST(RtfRoundTrip, AlignmentsAndIndentsSurviveWritingAndReading)
{
    struct Case {
        const char* name;
        Qt::Alignment align;
        double left, right, first;  // pixels
    };
    const Case cases[] = {
        {"left", Qt::AlignLeft, 0, 0, 0},
        {"centre", Qt::AlignHCenter, 0, 0, 0},
        {"right", Qt::AlignRight, 0, 0, 0},
        {"justify", Qt::AlignJustify, 0, 0, 0},
        {"indents", Qt::AlignLeft, 48, 24, 16},
        {"hanging first line", Qt::AlignLeft, 48, 0, -24},
        {"fraction of a pixel", Qt::AlignLeft, 2.4, 0.6, 0},  // 36 and 9 twips
    };
    QTextDocument doc;
    QTextCursor cursor(&doc);
    for (const Case& c : cases) {
        QTextBlockFormat f;
        f.setAlignment(c.align);
        f.setLeftMargin(c.left);
        f.setRightMargin(c.right);
        f.setTextIndent(c.first);
        // The first case reformats the block the empty document already has; later cases insert a
        // new block each, so there is exactly one block per case.
        if (&c == cases)
            cursor.setBlockFormat(f);
        else
            cursor.insertBlock(f);
        cursor.insertText(c.name);
    }

    QTextDocument back;
    roundTrip(doc, back);
    ASSERT_EQ(back.blockCount(), int(std::size(cases)));
    QTextBlock b = back.begin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(b.text(), c.name);
        const QTextBlockFormat f = b.blockFormat();
        // The vertical bits are masked off, so only the horizontal alignment is compared.
        EXPECT_EQ(f.alignment() & Qt::AlignHorizontal_Mask, c.align);
        EXPECT_DOUBLE_EQ(f.leftMargin(), c.left);
        EXPECT_DOUBLE_EQ(f.rightMargin(), c.right);
        EXPECT_DOUBLE_EQ(f.textIndent(), c.first);
        b = b.next();
    }
}

TEST(RtfRoundTrip, TabStopsAndIndentLevelSurvive)
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextBlockFormat f;
    // Tab positions are in pixels, one stop each of left, right and centre type.
    f.setTabPositions({QTextOption::Tab(96, QTextOption::LeftTab), QTextOption::Tab(200, QTextOption::RightTab),
                       QTextOption::Tab(300, QTextOption::CenterTab)});
    f.setIndent(2);  // what the editor's indent command sets: levels of indentWidth()
    cursor.setBlockFormat(f);
    cursor.insertText("a\tb\tc\td");

    QTextDocument back;
    roundTrip(doc, back);
    const QTextBlockFormat read = back.begin().blockFormat();
    ASSERT_EQ(read.tabPositions().size(), 3);
    EXPECT_EQ(read.tabPositions()[0].position, 96);
    EXPECT_EQ(read.tabPositions()[1].type, QTextOption::RightTab);
    EXPECT_EQ(read.tabPositions()[2].type, QTextOption::CenterTab);
    // The indent level comes back as a left margin of two indent widths, not as a level.
    EXPECT_DOUBLE_EQ(read.leftMargin(), 2 * doc.indentWidth());
}

// Each text is written as the given RTF and reads back unchanged.
TEST(RtfRoundTrip, SpecialCharactersAreEscapedAndReadBack)
{
    struct Case {
        QString text;
        QByteArray written;
    };
    const Case cases[] = {
        {"a\tb", "a\\tab b"},
        {QString("line") + QChar::LineSeparator + "break", "line\\line break"},
        {QString::fromUtf8("café"), "caf\\'e9"},
        {QString::fromUtf8("€5"), "\\'805"},
        {QString::fromUtf8("“quoted” – ok"), "\\'93quoted\\'94 \\'96 ok"},
        {"{braces} and \\backslash\\", "\\{braces\\} and \\\\backslash\\\\"},
        {QString::fromUtf8("日本"), "\\u26085?\\u26412?"},
        {QString::fromUtf8("Ωmega"), "\\u937?mega"},
        {QString::fromUtf8("smile 😀"), "smile \\u-10179?\\u-8704?"},
        {QString("no") + QChar::Nbsp + "break", "no\\~break"},
        {"\\b not a control word", "\\\\b not a control word"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QTextDocument doc;
        doc.setPlainText(c.text);
        const QByteArray rtf = writeRtf(doc);
        EXPECT_TRUE(rtf.contains(c.written)) << rtf.constData();
        for (char ch : rtf)
            EXPECT_TRUE(static_cast<unsigned char>(ch) < 0x80);
        QTextDocument back;
        roundTrip(doc, back);
        // toRawText keeps the line separator and the no-break space, so those cases compare
        // exactly.
        EXPECT_EQ(back.toRawText(), c.text);
    }
}

TEST(RtfRoundTrip, ParagraphsIncludingEmptyOnesKeepTheirCount)
{
    // An empty document, a trailing newline, an empty paragraph in the middle, and a text of
    // newlines only.
    for (const QString& text : {QString(""), QString("one"), QString("one\n"), QString("one\n\nthree"),
                                QString("\n\n")}) {
        SCOPED_TRACE(text.toStdString());
        QTextDocument doc;
        doc.setPlainText(text);
        QTextDocument back;
        roundTrip(doc, back);
        // Block lists are compared instead of text, so every empty paragraph must come back as a
        // block.
        EXPECT_EQ(blockTexts(back), blockTexts(doc));
    }
}

// What the writer produces has the old control's shape, so its files and
// blobs look like those it wrote.
TEST(RtfWriter, WritesTheRichEditForm)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont("Arial", 10));
    QTextCursor cursor(&doc);
    cursor.insertText("Hello ");
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText("World", bold);
    // The explicit empty format stops " again" from taking the bold of the fragment before it.
    cursor.insertText(" again", QTextCharFormat());

    // \fs20 is the 10-point default font in half points. The space after \b0 ends the control
    // word, so " again" shows as two spaces. Lines end in CRLF, and the last paragraph is closed
    // by \par.
    EXPECT_EQ(writeRtf(doc), "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}}\r\n"
                             "\\viewkind4\\uc1\\pard\\fs20 Hello \\b World\\b0  again\\par\r\n"
                             "}\r\n"_b);
}

// Written the way the old Windows rich-edit control wrote notes.
TEST(RtfReader, ReadsTheOldRichEditControlsNotes)
{
    // The font family class and the language differ from what the writer produces, and the text
    // must still read without damage.
    const QByteArray simple = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang3081{\\fonttbl{\\f0\\fswiss\\fcharset0 "
                              "Arial;}}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 Hello \\b World\\b0\\par\r\n}\r\n";
    QTextDocument doc;
    const ReadReport report = readRtf(simple, doc);
    EXPECT_TRUE(report.rtf);
    EXPECT_FALSE(report.damaged);
    EXPECT_EQ(blockTexts(doc), QStringList{"Hello World"});
    const QTextCharFormat hello = formatOf(doc, "Hello");
    const QTextCharFormat world = formatOf(doc, "World");
    EXPECT_FALSE(isBold(hello));
    EXPECT_TRUE(isBold(world));
    EXPECT_EQ(family(hello), "Arial");
    EXPECT_EQ(hello.fontPointSize(), 10);
    EXPECT_EQ(world.fontPointSize(), 10);

    const QByteArray richer =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang3081{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
        "{\\f1\\froman\\fprq2\\fcharset0 Times New Roman;}{\\f2\\fnil\\fcharset2 Symbol;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}\r\n"
        "{\\*\\generator Msftedit 5.41.15.1515;}\\viewkind4\\uc1\\pard\\f0\\fs20 Matter \\b 1234\\b0\\par\r\n"
        "\\pard\\qc\\cf1\\i Caf\\'e9 \\u8364?5\\cf0\\i0\\par\r\n"
        "\\pard\\li720\\ri360\\fi-360\\f1\\fs24 Tab\\tab here\\line next\\par\r\n"
        "\\pard\\qr\\cf2\\ul Right\\ulnone\\cf0\\par\r\n"
        "{\\pntext\\f2\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'B7}}\\pard\\qj\\f0\\fs20 "
        "Justified\\par\r\n"
        "\\pard\\par\r\n"
        "}\r\n";
    QTextDocument rich;
    const ReadReport richReport = readRtf(richer, rich);
    EXPECT_FALSE(richReport.damaged);
    // Six blocks. The bullet and tab of \pntext open the justified paragraph, and the final
    // \pard\par is the empty block at the end.
    EXPECT_EQ(blockTexts(rich), (QStringList{"Matter 1234", QString::fromUtf8("Café €5"),
                                             QString("Tab\there") + QChar::LineSeparator + "next", "Right",
                                             QString::fromUtf8("·\tJustified"), ""}));
    QTextBlock b = rich.begin();
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_TRUE(isBold(formatOf(rich, "1234")));
    b = b.next();
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(formatOf(rich, "Caf").foreground().color(), QColor(255, 0, 0));
    EXPECT_TRUE(formatOf(rich, "Caf").fontItalic());
    b = b.next();
    EXPECT_DOUBLE_EQ(b.blockFormat().leftMargin(), 48);   // 720 twips = half an inch
    EXPECT_DOUBLE_EQ(b.blockFormat().rightMargin(), 24);
    EXPECT_DOUBLE_EQ(b.blockFormat().textIndent(), -24);
    EXPECT_EQ(family(formatOf(rich, "Tab")), "Times New Roman");
    // \fs24 in half points is 12 points.
    EXPECT_EQ(formatOf(rich, "Tab").fontPointSize(), 12);
    b = b.next();
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    EXPECT_TRUE(formatOf(rich, "Right").fontUnderline());
    // \cf2 is the second colour of the table, after the empty entry.
    EXPECT_EQ(formatOf(rich, "Right").foreground().color(), QColor(0, 0, 128));
    b = b.next();
    EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    EXPECT_FALSE(formatOf(rich, "Justified").fontUnderline());
    EXPECT_FALSE(formatOf(rich, "Justified").fontItalic());

    // Written again and read again, the notes are the same.
    QTextDocument again;
    roundTrip(rich, again);
    // Writing what was read gives the same bytes again, so reading and writing are stable
    // together.
    EXPECT_EQ(writeRtf(again), writeRtf(rich));
}

// Smaller pieces of RTF and the text they read to.
TEST(RtfReader, ReadsTheTextOfEachConstruct)
{
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
    };
    const Case cases[] = {
        {"escaped braces and backslash", "{\\rtf1 a\\{b\\}c\\\\d}", "a{b}c\\d"},
        {"hex escapes in either case", "{\\rtf1 caf\\'e9 caf\\'E9}", QString::fromUtf8("café café")},
        {"unicode with two fallback bytes", "{\\rtf1\\uc2 \\u8364\\'80\\'80 x}", QString::fromUtf8("€ x")},
        {"unicode without fallback", "{\\rtf1\\uc0 \\u8364 x}", QString::fromUtf8("€x")},
        {"fallback count ends at a group", "{\\rtf1\\uc3 {\\u8364 a}bc}", QString::fromUtf8("€bc")},
        {"surrogate pair", "{\\rtf1 \\u-10179?\\u-8704?}", QString::fromUtf8("😀")},
        {"lone surrogate", "{\\rtf1 a\\u-10179?b}", QString("a") + QChar::ReplacementCharacter + "b"},
        {"unknown ignorable destination", "{\\rtf1 a{\\*\\unknown hidden {nested}}b}", "ab"},
        {"document information", "{\\rtf1 a{\\info{\\title T}{\\author A}}b}", "ab"},
        {"style sheet", "{\\rtf1{\\stylesheet{\\s0 Normal;}}a}", "a"},
        {"picture", "{\\rtf1 a{\\pict\\wmetafile8 0102ff}b}", "ab"},
        {"binary data with braces", "{\\rtf1 a{\\*\\blob\\bin3 {}}}b}", "ab"},
        {"field shows its result", "{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt link}}}", "link"},
        {"named characters", "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}",
         QString::fromUtf8("—–•‘’“”")},
        {"special spaces and hyphens", "{\\rtf1 a\\~b\\-c\\_d}", QString::fromUtf8("a\u00A0b\u00ADc\u2011d")},
        {"unknown control words", "{\\rtf1 text \\unknownword123 more\\nothing}", "text more"},
        {"escaped line end is a paragraph", "{\\rtf1 a\\\nb}", "a\nb"},
        {"line ends in the file are nothing", "{\\rtf1 a\r\nb}", "ab"},
        {"last paragraph mark closes the text", "{\\rtf1 Hello\\par}", "Hello"},
        {"empty paragraphs", "{\\rtf1 A\\par\\par B}", "A\n\nB"},
        {"page, section and row end paragraphs", "{\\rtf1 a\\page b\\sect c\\cell d\\row}", "a\nb\nc\td"},
        {"declared code page", "{\\rtf1\\ansi\\ansicpg1251 \\'c4\\'e0}", QString::fromUtf8("Да")},
        {"unknown code page is 1252", "{\\rtf1\\ansi\\ansicpg99999 \\'e9}", QString::fromUtf8("é")},
        {"font charset picks the code page",
         "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset238 Arial CE;}}\\f1 \\'b9\\f0 \\'b9}",
         QString::fromUtf8("ą¹")},
        {"raw 8-bit text", "{\\rtf1 caf\xe9}", QString::fromUtf8("café")},
        {"negative number is text without digits", "{\\rtf1 \\li- x}", "- x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadReport report;
        EXPECT_EQ(rawText(c.rtf, &report), c.text);
        EXPECT_TRUE(report.rtf);
        // None of these constructs counts as damage.
        EXPECT_FALSE(report.damaged);
    }
}

TEST(RtfReader, PlainResetsCharacterAndPardResetsParagraphProperties)
{
    QTextDocument doc;
    // \plain resets the character properties but not the paragraph properties; only \pard resets
    // those. Font f0 and 12 points are the defaults that \plain brings back.
    readRtf("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}\\f1\\fs30\\b\\i\\ul\\qc\\li720 one\\par "
            "\\plain two\\par \\pard three\\par "
            "{\\b four}five\\b0\\par}",
            doc);
    const QTextCharFormat one = formatOf(doc, "one");
    EXPECT_TRUE(isBold(one) && one.fontItalic() && one.fontUnderline());
    EXPECT_EQ(family(one), "Courier New");
    const QTextCharFormat two = formatOf(doc, "two");
    EXPECT_FALSE(isBold(two) || two.fontItalic() || two.fontUnderline());
    EXPECT_EQ(family(two), "Arial");
    EXPECT_EQ(two.fontPointSize(), 12);
    // Block 1 ("two") keeps the centring and the \li720 of block 0, which is 48 pixels.
    EXPECT_EQ(doc.findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_DOUBLE_EQ(doc.findBlockByNumber(1).blockFormat().leftMargin(), 48);
    EXPECT_EQ(doc.findBlockByNumber(2).blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
    EXPECT_DOUBLE_EQ(doc.findBlockByNumber(2).blockFormat().leftMargin(), 0);
    // Closing the group restores the state from before it, so "four" is bold and "five" is not.
    EXPECT_TRUE(isBold(formatOf(doc, "four")));
    EXPECT_FALSE(isBold(formatOf(doc, "five")));
}

// Hostile or broken input: never fails, keeps what came before the fault.
TEST(RtfReader, MalformedInputIsReadAsFarAsItGoes)
{
    // With 10,000 nested groups, "deep" is not read, but everything after the groups close is.
    // When the groups never close, only the text before them is kept.
    const QByteArray deep = "{\\rtf1 before" + QByteArray(10000, '{') + "deep" + QByteArray(10000, '}') + "after}";
    const QByteArray deepUnclosed = "{\\rtf1 before" + QByteArray(10000, '{') + "deep";
    struct Case {
        const char* name;
        QByteArray rtf;
        QString text;
    };
    // An extra closing brace ends the document, so the text after it is ignored. A \bin length
    // larger than the input takes the rest of the input, so xyz is lost. \'zz drops the escape and
    // keeps "zz" as text. A truncated font table leaves no text.
    const Case cases[] = {
        {"unclosed group", "{\\rtf1 Hello", "Hello"},
        {"unclosed inner groups", "{\\rtf1 a{\\b b{\\i c", "abc"},
        {"extra closing brace", "{\\rtf1 Hello}} extra", "Hello"},
        {"10,000-deep nesting", deep, "beforeafter"},
        {"10,000-deep nesting never closed", deepUnclosed, "before"},
        {"huge binary length", "{\\rtf1 a\\bin999999999", "a"},
        {"huge binary length before text", "{\\rtf1 a\\bin999999999 xyz}", "a"},
        {"truncated hex escape", "{\\rtf1 cut \\'4", "cut "},
        {"bad hex escape", "{\\rtf1 cut \\'zz ok}", "cut zz ok"},
        {"trailing backslash", "{\\rtf1 end\\", "end"},
        {"truncated control word", "{\\rtf1 end\\pa", "end"},
        {"truncated font table", "{\\rtf1{\\fonttbl{\\f0 Ari", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadReport report;
        EXPECT_EQ(rawText(c.rtf, &report), c.text);
        EXPECT_TRUE(report.rtf);
        EXPECT_TRUE(report.damaged);
    }
}

// Out-of-range numbers are bounded; the text still reads.
TEST(RtfReader, OutOfRangeParametersAreBounded)
{
    const QByteArray cases[] = {
        "{\\rtf1 \\li-99999999999999999999 \\ri99999999999 \\fi2147483648 x}",
        "{\\rtf1 \\fs0 x}",
        "{\\rtf1 \\fs99999999 x}",
        "{\\rtf1 \\f2147483647 x}",
        "{\\rtf1{\\colortbl;\\red999\\green-5\\blue256;}\\cf1\\cf99999\\highlight-1 x}",
        "{\\rtf1 \\tx99999999\\tx-5 x}",
        "{\\rtf1 \\uc99999 \\u120 abcdefghijklmnop x}",
        "{\\rtf1 \\u99999999?x}",
        "{\\rtf1 \\" + QByteArray(100000, 'x') + "123 x}",
        "{\\rtf1 \\b" + QByteArray(100000, '9') + " x}",
    };
    for (const QByteArray& rtf : cases) {
        SCOPED_TRACE(rtf.left(80).toStdString());
        QTextDocument doc;
        const ReadReport report = readRtf(rtf, doc);
        // Numbers out of range are bounded, and that does not count as damage.
        EXPECT_FALSE(report.damaged);
        EXPECT_TRUE(doc.toPlainText().endsWith("x")) << doc.toPlainText().toStdString();
        const QTextBlockFormat f = doc.begin().blockFormat();
        // The three margins together stay within three times 31680 twips, converted at 15 twips to
        // a pixel.
        EXPECT_LE(std::abs(f.leftMargin()) + std::abs(f.rightMargin()) + std::abs(f.textIndent()), 3 * 31680 / 15);
        const QTextCharFormat c = formatOf(doc, "x");
        EXPECT_GT(c.fontPointSize(), 0);
        // The font size stays above zero and at most 1638 points.
        EXPECT_LE(c.fontPointSize(), 1638);
    }
    // A code point beyond Unicode reads as the replacement character, and its ? fallback is
    // skipped.
    EXPECT_EQ(rawText("{\\rtf1 \\u99999999?x}"), QString(QChar::ReplacementCharacter) + "x");
}

TEST(RtfReader, LimitsStopTheReadingAndKeepWhatCameBefore)
{
    QByteArray manyParagraphs = "{\\rtf1 ";
    for (int i = 0; i < 10; ++i)
        manyParagraphs += "p" + QByteArray::number(i) + "\\par ";
    manyParagraphs += "}";

    ReadLimits paragraphs;
    paragraphs.maxParagraphs = 3;
    ReadReport report;
    // The reading stops after three paragraphs, keeps them, and reports that a limit was hit.
    EXPECT_EQ(rawText(manyParagraphs, &report, paragraphs), "p0\np1\np2");
    EXPECT_TRUE(report.limited);

    ReadLimits characters;
    characters.maxCharacters = 5;
    EXPECT_EQ(rawText("{\\rtf1 Hello World}", &report, characters), "Hello");
    EXPECT_TRUE(report.limited);

    ReadLimits input;
    input.maxInputBytes = 12;
    // "{\rtf1 Hello" is exactly 12 bytes, so the read ends after "Hello".
    EXPECT_EQ(rawText("{\\rtf1 Hello World}", &report, input), "Hello");
    EXPECT_TRUE(report.limited);

    // The default limits allow all ten paragraphs.
    EXPECT_EQ(rawText(manyParagraphs, &report), "p0\np1\np2\np3\np4\np5\np6\np7\np8\np9");
    EXPECT_FALSE(report.limited);
}

TEST(RtfReader, RecognisesRtfByItsOpening)
{
    // Leading whitespace and a UTF-8 byte order mark are allowed, and "{\rtf" alone is enough. A
    // space after the brace, a cut-off keyword, a missing brace, upper case and empty input are
    // refused.
    const std::pair<QByteArray, bool> cases[] = {
        {"{\\rtf1\\ansi hello}", true},
        {"{\\rtf", true},
        {"  \r\n\t{\\rtf1 x}", true},
        {"\xEF\xBB\xBF{\\rtf1 x}", true},
        {"{ \\rtf1 x}", false},
        {"{\\rt", false},
        {"rtf1", false},
        {"{\\RTF1 x}", false},
        {"", false},
    };
    for (const auto& [bytes, rtf] : cases)
        EXPECT_EQ(isRtf(bytes), rtf) << bytes.constData();
}

TEST(RtfReader, BlobsThatAreNotRtfReadAsPlainText)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;
    };
    // CRLF and a lone CR become paragraph breaks. Valid UTF-8 reads as UTF-8, and anything else as
    // windows-1252, including a UTF-8 sequence cut inside a character. A byte order mark selects
    // UTF-8 or UTF-16LE, and braces without the {\rtf opening stay as plain text.
    const Case cases[] = {
        {"empty", "", ""},
        {"ASCII with Windows line ends", "Hello\r\nWorld\rAgain", "Hello\nWorld\nAgain"},
        {"UTF-8", "caf\xC3\xA9 \xE2\x82\xAC", QString::fromUtf8("café €")},
        {"windows-1252", "caf\xE9 \x80 \x93q\x94", QString::fromUtf8("café € “q”")},
        {"UTF-8 cut inside a character is 1252", "caf\xC3", QString::fromUtf8("cafÃ")},
        {"UTF-8 with byte order mark", "\xEF\xBB\xBF" "caf\xC3\xA9", QString::fromUtf8("café")},
        {"UTF-16 with byte order mark", "\xFF\xFE" "c\0a\0f\0\xE9\0"_b, QString::fromUtf8("café")},
        {"braces that are not RTF", "{not rtf} \\b", "{not rtf} \\b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument doc;
        const ReadReport report = readRtf(c.bytes, doc);
        EXPECT_FALSE(report.rtf);
        EXPECT_FALSE(report.damaged);
        EXPECT_EQ(doc.toPlainText(), c.text);
        // rtfToPlainText gives the same text without a document.
        EXPECT_EQ(rtfToPlainText(c.bytes), c.text);
    }
}

TEST(RtfReader, ReadingReplacesTheDocumentAndLeavesNoUndo)
{
    QTextDocument doc;
    QTextCursor(&doc).insertText("old text");
    // Inserting text leaves an undo step, so the checks below can show that reading removes it.
    ASSERT_TRUE(doc.isUndoAvailable());
    readRtf("{\\rtf1 new}", doc);
    EXPECT_EQ(doc.toPlainText(), "new");
    // The read replaces the content and clears the undo history. Undo stays enabled, and the
    // document is not marked modified.
    EXPECT_FALSE(doc.isUndoAvailable());
    EXPECT_TRUE(doc.isUndoRedoEnabled());
    EXPECT_FALSE(doc.isModified());
}
