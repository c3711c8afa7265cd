/*
 * Writes a QTextDocument as RTF in the Windows-1252 code page. Writer walks the blocks once,
 * building the body in an Output while collecting each font family and colour the text uses. Only
 * then does it build the header with the font and colour tables, so the tables list exactly the
 * numbers the body refers to. Each block becomes a \pard paragraph ending in \par. Character
 * formatting is written only where it differs from the last written CharState, which carries
 * across paragraphs. Output escapes text and adds the space that must end a control word before
 * plain text.
 */
#include "platform/ui/rtf/rtf_writer.h"

#include "platform/rtf/code_page.h"
#include "platform/rtf/rtf_units.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>

namespace qm::rtf {

namespace {

// Character formatting as RTF numbers: font is a font table index, halfPoints follows \fs (24 is
// 12 points), vertical is 1 for superscript, -1 for subscript and 0 for neither, and colours are
// colour table numbers where 0 is automatic.
struct CharState {
    int font = 0;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int vertical = 0;
    int foreground = 0;
    int background = 0;
};

// Characters the writer leaves out: control characters other than tab, and
// the stand-in for an embedded object.
bool leftOut(QChar c)
{
    // Tab is the only character below 0x20 that is kept, because text() writes it as \tab.
    return (c.unicode() < 0x20 && c != '\t') || c.unicode() == 0x7F || c == QChar::ObjectReplacementCharacter;
}

// RTF text: the characters, with a space before the first one when the
// output so far ends in a control word that needs a delimiter.
class Output {
public:
    QByteArray bytes;

    // A value appended after the name leaves the flag set, because a following digit or letter
    // would run into the name or number: \b followed by "1" must be written "\b 1".
    void word(const char* name)
    {
        bytes += '\\';
        bytes += name;
        m_delimit = true;
    }
    void word(const char* name, int value)
    {
        word(name);
        bytes += QByteArray::number(value);
    }
    void toggle(const char* name, bool on) { on ? word(name) : word(name, 0); }
    void newline()
    {
        bytes += "\r\n";
        m_delimit = false;
    }
    void raw(const char* text)
    {
        bytes += text;
        m_delimit = false;
    }

    // For "a<tab>b" after \b the output is "\b a\tab b": printable ASCII after a control word gets
    // the separating space, which a reader drops.
    void text(const QString& text)
    {
        for (const QChar qc : text) {
            const char16_t c = qc.unicode();
            // Escaped characters and \' escapes end any preceding control word by themselves, so
            // they need no space.
            if (c == '\\' || c == '{' || c == '}') {
                bytes += '\\';
                bytes += static_cast<char>(c);
                m_delimit = false;
            } else if (c == '\t') {
                word("tab");
            } else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
                word("line");
            } else if (c >= 0x20 && c < 0x7F) {
                if (m_delimit)
                    bytes += ' ';
                bytes += static_cast<char>(c);
                m_delimit = false;
            } else if (leftOut(qc)) {
                // not written
            } else if (c == QChar::Nbsp) {
                raw("\\~");
            } else if (c == QChar::SoftHyphen) {
                raw("\\-");
            } else if (c == 0x2011) {
                raw("\\_");
            } else if (const int b = qc.isSurrogate() ? -1 : CodePage::windows1252Byte(c); b >= 0) {
                bytes += "\\'";
                bytes += QByteArray::number(b, 16).rightJustified(2, '0');
                m_delimit = false;
            } else {
                // \uN takes a signed 16-bit number; a surrogate pair is two of them.
                bytes += "\\u";
                bytes += QByteArray::number(static_cast<int>(static_cast<int16_t>(c)));
                bytes += '?';
                m_delimit = false;
            }
        }
    }

private:
    // True right after a control word, when a following letter, digit or space would be read as
    // part of it.
    bool m_delimit = false;
};

// Single use: the constructor seeds font 0 with the document's default family, and write() fills
// m_body and both tables in one pass.
class Writer {
public:
    explicit Writer(const QTextDocument& document)
        : m_document(document)
        , m_default(document.defaultFont())
    {
        m_fonts.append(m_default.family());
    }

    QByteArray write()
    {
        for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next())
            paragraph(block);

        Output head;
        // \deff0 makes font 0, the document's default family, the default font.
        head.raw("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl");
        for (qsizetype i = 0; i < m_fonts.size(); ++i) {
            head.raw("{");
            head.word("f", static_cast<int>(i));
            head.word("fnil");
            head.word("fcharset", 0);
            QString name = m_fonts[i];
            // A semicolon ends a font table entry, so it is removed from the name.
            head.text(name.remove(QChar(';')));
            head.raw(";}");
        }
        head.raw("}");
        head.newline();
        if (!m_colours.isEmpty()) {
            // The leading ';' is the empty entry 0, the automatic colour, which is why colourIndex
            // adds one.
            head.raw("{\\colortbl ;");
            for (const QColor& c : std::as_const(m_colours)) {
                head.word("red", c.red());
                head.word("green", c.green());
                head.word("blue", c.blue());
                head.raw(";");
            }
            head.raw("}");
            head.newline();
        }
        head.word("viewkind", 4);
        head.word("uc", 1);
        return head.bytes + m_body.bytes + "}\r\n";
    }

private:
    void paragraph(const QTextBlock& block)
    {
        const QTextBlockFormat f = block.blockFormat();
        // \pard resets paragraph properties, so each block restates only its non-default ones.
        // Character properties are not reset and stay tracked in m_state.
        m_body.word("pard");
        const Qt::Alignment align = f.alignment();
        // Centre is checked before justify and right; left alignment writes nothing, being the
        // default.
        if (align & Qt::AlignHCenter)
            m_body.word("qc");
        else if (align & Qt::AlignJustify)
            m_body.word("qj");
        else if (align & Qt::AlignRight)
            m_body.word("qr");
        // Qt's indent level counts in indentWidth steps and is folded into the left margin: level
        // 2 with width 40 and margin 10 gives 90 pixels before conversion.
        const int left = pixelsToTwips(f.leftMargin() + f.indent() * m_document.indentWidth());
        const std::pair<const char*, int> indents[] = {
            {"li", left},
            {"ri", pixelsToTwips(f.rightMargin())},
            {"fi", pixelsToTwips(f.textIndent())},
            {"sb", pixelsToTwips(f.topMargin())},
            {"sa", pixelsToTwips(f.bottomMargin())},
        };
        for (const auto& [name, twips] : indents)
            if (twips != 0)
                m_body.word(name, twips);
        for (const QTextOption::Tab& tab : f.tabPositions()) {
            // Left tabs need no kind word; the kind must precede its \tx position, and negative
            // positions become 0.
            if (tab.type == QTextOption::RightTab)
                m_body.word("tqr");
            else if (tab.type == QTextOption::CenterTab)
                m_body.word("tqc");
            else if (tab.type == QTextOption::DelimiterTab)
                m_body.word("tqdec");
            m_body.word("tx", std::max(pixelsToTwips(tab.position), 0));
        }

        bool empty = true;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString text = fragment.isValid() ? fragment.text() : QString();
            // Fragments with nothing writable, empty or only left-out characters, are skipped so
            // they cause no format change without text.
            if (std::all_of(text.begin(), text.end(), leftOut))
                continue;
            switchTo(stateOf(fragment.charFormat()));
            m_body.text(text);
            empty = false;
        }
        // An empty paragraph still takes the block's character format, so its \par keeps the
        // line's font size and style.
        if (empty)
            switchTo(stateOf(block.charFormat()));
        m_body.word("par");
        m_body.newline();
    }

    CharState stateOf(const QTextCharFormat& f)
    {
        CharState s;
        const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
        s.font = fontIndex(families.isEmpty() || families.first().isEmpty() ? m_default.family() : families.first());

        // Pixel sizes count as 0.75 points each, so 16 pixels become 12 points. A format's point
        // size is preferred over its pixel size.
        double points = m_default.pointSizeF() > 0 ? m_default.pointSizeF() : m_default.pixelSize() * 0.75;
        if (f.hasProperty(QTextFormat::FontPointSize) && f.fontPointSize() > 0)
            points = f.fontPointSize();
        else if (f.hasProperty(QTextFormat::FontPixelSize) && f.intProperty(QTextFormat::FontPixelSize) > 0)
            points = f.intProperty(QTextFormat::FontPixelSize) * 0.75;
        s.halfPoints = pointsToHalfPoints(points);

        // Any weight from DemiBold up counts as bold, since \b is only on or off.
        s.bold = (f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() : m_default.weight()) >= QFont::DemiBold;
        s.italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : m_default.italic();
        s.underline = f.hasProperty(QTextFormat::TextUnderlineStyle) || f.hasProperty(QTextFormat::FontUnderline)
            ? f.fontUnderline()
            : m_default.underline();
        s.strike = f.hasProperty(QTextFormat::FontStrikeOut) ? f.fontStrikeOut() : m_default.strikeOut();
        if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
            s.vertical = 1;
        else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
            s.vertical = -1;
        // An unset property or a NoBrush brush leaves the colour at 0, automatic.
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            s.foreground = colourIndex(f.foreground().color());
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            s.background = colourIndex(f.background().color());
        return s;
    }

    int fontIndex(const QString& family)
    {
        qsizetype i = m_fonts.indexOf(family);
        if (i < 0) {
            m_fonts.append(family);
            i = m_fonts.size() - 1;
        }
        return static_cast<int>(i);
    }

    int colourIndex(const QColor& colour)
    {
        // Rebuilding from rgb() drops alpha and the colour spec, so colours that differ only there
        // share one table entry.
        const QColor opaque = QColor(colour.rgb());
        qsizetype i = m_colours.indexOf(opaque);
        if (i < 0) {
            m_colours.append(opaque);
            i = m_colours.size() - 1;
        }
        return static_cast<int>(i) + 1;  // 0 is the automatic colour
    }

    void switchTo(const CharState& s)
    {
        // Only properties that differ from the last written state are written: going from plain to
        // bold at the same size writes just \b, and going back writes \b0.
        CharState& c = m_state;
        if (s.font != c.font)
            m_body.word("f", s.font);
        if (s.halfPoints != c.halfPoints)
            m_body.word("fs", s.halfPoints);
        if (s.bold != c.bold)
            m_body.toggle("b", s.bold);
        if (s.italic != c.italic)
            m_body.toggle("i", s.italic);
        if (s.underline != c.underline)
            m_body.word(s.underline ? "ul" : "ulnone");
        if (s.strike != c.strike)
            m_body.toggle("strike", s.strike);
        if (s.vertical != c.vertical)
            m_body.word(s.vertical > 0 ? "super" : s.vertical < 0 ? "sub" : "nosupersub");
        if (s.foreground != c.foreground)
            m_body.word("cf", s.foreground);
        if (s.background != c.background)
            m_body.word("highlight", s.background);
        c = s;
    }

    const QTextDocument& m_document;
    const QFont m_default;
    QStringList m_fonts;      // index = font number; 0 is the document's default font
    QList<QColor> m_colours;  // index + 1 = colour number
    Output m_body;
    CharState m_state;        // what the reader assumes before the first change
};

} // namespace

// Each call builds a new Writer, since its tables and state are filled by a single write().
QByteArray writeRtf(const QTextDocument& document) { return Writer(document).write(); }

} // namespace qm::rtf
