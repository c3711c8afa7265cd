/*
 * Reads RTF into a QTextDocument, or loads the bytes as plain text when they do not begin with an
 * RTF group. A single-pass Parser walks the bytes with a stack of Group states: each opening brace
 * pushes a copy of the current state and each closing brace pops it, so character and paragraph
 * properties revert at a group's end. Text bytes collect in m_pending and are decoded with the
 * code page in force before a brace, control word or paragraph end changes that state; the decoded
 * text joins runs of equal CharProps, and endParagraph writes the runs as one block through the
 * cursor. Font and colour tables fill m_fonts and m_colours, which formats look up by number,
 * while ReadLimits caps input bytes, depth, characters and paragraphs and ReadReport records
 * whether the input was limited or damaged.
 */
#include "platform/ui/rtf/rtf_reader.h"

#include "platform/rtf/code_page.h"
#include "platform/rtf/plain_text.h"
#include "platform/rtf/rtf_units.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <climits>
#include <map>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qm::rtf {

namespace {

// Longest control word the reader recognises (RTF allows 32 letters).
constexpr qsizetype kMaxWordLength = 32;
// Digits of a parameter that count; further digits are read and dropped.
constexpr int kMaxParamDigits = 10;
// Caps on table entries and tab stops, so a hostile or broken file cannot grow them without bound.
constexpr int kMaxFonts = 4096;
constexpr int kMaxColours = 4096;
constexpr int kMaxTabStops = 64;
constexpr int kMaxUnicodeSkip = 16;

// Where the current group's text goes: the document, the font table, the colour table, or nowhere.
enum class Dest { Text, FontTable, ColorTable, Skip };

struct CharProps {
    int font = -1;  // font number; -1: the document's default font
    // 24 half-points is 12 pt, the size used after \plain and for \fs without a parameter.
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int vertical = 0;    // 1 superscript, -1 subscript
    int foreground = 0;  // colour table index; 0: automatic
    int background = 0;
    // Equality lets adjacent text with identical properties join a single run.
    bool operator==(const CharProps&) const = default;
};

struct ParaProps {
    Qt::Alignment align = Qt::AlignLeft;
    int left = 0;  // twips
    int right = 0;
    int first = 0;
    int before = 0;
    int after = 0;
    QList<QTextOption::Tab> tabs;
    // \tx uses this and resets it to left, so \tqr, \tqc or \tqdec applies only to the next stop.
    QTextOption::TabType nextTabType = QTextOption::LeftTab;
};

struct Group {
    CharProps chr;
    ParaProps para;
    Dest dest = Dest::Text;
    int uc = 1;  // bytes of fallback after each \uN
};

struct Run {
    QString text;
    CharProps props;
};

struct Font {
    QString name;
    int codePage = 0;  // 0: the document's code page
};

enum class Word {
    Unknown,
    Bin,
    Ansi,
    Mac,
    Pc,
    Pca,
    AnsiCpg,
    Deff,
    Uc,
    U,
    FontTable,
    ColorTable,
    SkipDestination,
    F,
    FCharset,
    Red,
    Green,
    Blue,
    Plain,
    B,
    I,
    Ul,
    UlNone,
    Strike,
    Super,
    Sub,
    NoSuperSub,
    Fs,
    Cf,
    Cb,
    Pard,
    Ql,
    Qc,
    Qr,
    Qj,
    Li,
    Ri,
    Fi,
    Sb,
    Sa,
    Tx,
    Tqr,
    Tqc,
    Tqdec,
    Par,
    Line,
    Tab,
    Character,
};

struct WordInfo {
    Word word;
    char16_t character = 0;  // for Word::Character
};

// The table is built once on first use; its keys are views of string literals, so they stay valid
// for the program's life. Several control words share a Word, e.g. page, sect and row all end a
// paragraph like par.
const std::unordered_map<std::string_view, WordInfo>& words()
{
    static const std::unordered_map<std::string_view, WordInfo> table = [] {
        std::unordered_map<std::string_view, WordInfo> t = {
            {"bin", {Word::Bin}},
            {"ansi", {Word::Ansi}},
            {"mac", {Word::Mac}},
            {"pc", {Word::Pc}},
            {"pca", {Word::Pca}},
            {"ansicpg", {Word::AnsiCpg}},
            {"deff", {Word::Deff}},
            {"uc", {Word::Uc}},
            {"u", {Word::U}},
            {"fonttbl", {Word::FontTable}},
            {"colortbl", {Word::ColorTable}},
            {"f", {Word::F}},
            {"fcharset", {Word::FCharset}},
            {"red", {Word::Red}},
            {"green", {Word::Green}},
            {"blue", {Word::Blue}},
            {"plain", {Word::Plain}},
            {"b", {Word::B}},
            {"i", {Word::I}},
            {"ulnone", {Word::UlNone}},
            {"strike", {Word::Strike}},
            {"striked", {Word::Strike}},
            {"super", {Word::Super}},
            {"sub", {Word::Sub}},
            {"nosupersub", {Word::NoSuperSub}},
            {"fs", {Word::Fs}},
            {"cf", {Word::Cf}},
            {"cb", {Word::Cb}},
            {"highlight", {Word::Cb}},
            {"chcbpat", {Word::Cb}},
            {"pard", {Word::Pard}},
            {"ql", {Word::Ql}},
            {"qc", {Word::Qc}},
            {"qr", {Word::Qr}},
            {"qj", {Word::Qj}},
            {"li", {Word::Li}},
            {"ri", {Word::Ri}},
            {"fi", {Word::Fi}},
            {"sb", {Word::Sb}},
            {"sa", {Word::Sa}},
            {"tx", {Word::Tx}},
            {"tqr", {Word::Tqr}},
            {"tqc", {Word::Tqc}},
            {"tqdec", {Word::Tqdec}},
            {"par", {Word::Par}},
            {"page", {Word::Par}},
            {"sect", {Word::Par}},
            {"row", {Word::Par}},
            {"line", {Word::Line}},
            {"tab", {Word::Tab}},
            {"cell", {Word::Tab}},
            {"emdash", {Word::Character, 0x2014}},
            {"endash", {Word::Character, 0x2013}},
            {"emspace", {Word::Character, 0x2003}},
            {"enspace", {Word::Character, 0x2002}},
            {"qmspace", {Word::Character, 0x2005}},
            {"bullet", {Word::Character, 0x2022}},
            {"lquote", {Word::Character, 0x2018}},
            {"rquote", {Word::Character, 0x2019}},
            {"ldblquote", {Word::Character, 0x201C}},
            {"rdblquote", {Word::Character, 0x201D}},
            {"zwj", {Word::Character, 0x200D}},
            {"zwnj", {Word::Character, 0x200C}},
        };
        // Every kind of underline shows as underline.
        for (std::string_view w : {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash",
                                   "ulth", "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash",
                                   "ululdbwave", "ulw", "ulwave"})
            t.emplace(w, WordInfo{Word::Ul});
        // Destinations whose content is not text of the document.
        for (std::string_view w :
             {"stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf", "footer",
              "footerl", "footerr", "footerf", "footnote", "annotation", "atnid", "atnauthor", "fldinst",
              "themedata", "colorschememapping", "latentstyles", "datastore", "xmlnstbl", "listtable",
              "listoverridetable", "rsidtbl", "filetbl", "revtbl", "author", "operator", "title", "subject",
              "keywords", "comment", "doccomm", "company", "generator", "bkmkstart", "bkmkend", "nonshppict",
              "shpinst", "sp", "sn", "sv", "private", "txe", "xe", "tc", "template", "pgdsctbl", "buptim",
              "creatim", "printim", "revtim", "mmathPr", "pn", "pnseclvl", "pntxta", "pntxtb"})
            t.emplace(w, WordInfo{Word::SkipDestination});
        return t;
    }();
    return table;
}

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
// Narrows a parsed value to an int range without overflowing; e.g. 9999999999 becomes INT_MAX.
int clampInt(long long v, int lo, int hi) { return static_cast<int>(std::clamp<long long>(v, lo, hi)); }

// Text as the document takes it: a lone half of a surrogate pair becomes
// U+FFFD, control characters other than tab and the object replacement
// character (which stands for a picture) are dropped, and a paragraph
// separator inside a paragraph is a line break.
QString sanitised(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A valid pair is copied whole and both units are consumed.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate()) {
            out += QChar(QChar::ReplacementCharacter);
        } else if (c == QChar::ParagraphSeparator) {
            out += QChar(QChar::LineSeparator);
        } else if ((c.unicode() >= 0x20 && c.unicode() != 0x7F && c != QChar::ObjectReplacementCharacter)
                   || c == '\t') {
            out += c;
        }
    }
    return out;
}

qsizetype rtfStart(const QByteArray& bytes)
{
    // After an optional three-byte prefix and any spaces, tabs or line ends, the text must open an
    // RTF group; the result is where that group starts, or -1.
    qsizetype i = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    return bytes.mid(i, 5) == "{\\rtf" ? i : -1;
}

class Parser {
public:
    // Bytes past maxInputBytes are never read, and a negative limit counts as zero.
    Parser(const QByteArray& bytes, qsizetype start, QTextDocument& document, const ReadLimits& limits)
        : m_pos(bytes.constData() + start)
        , m_end(bytes.constData() + std::min(bytes.size(), std::max<qsizetype>(limits.maxInputBytes, 0)))
        , m_cursor(&document)
        , m_limits(limits)
    {
        m_report.rtf = true;
        if (bytes.size() > limits.maxInputBytes) {
            m_report.limited = true;
            // A start beyond the cut is moved onto it, so the loop reads nothing.
            if (m_pos > m_end)
                m_pos = m_end;
        }
        // Reserving for the depth cap keeps the stack from reallocating while groups open.
        m_stack.reserve(static_cast<size_t>(std::clamp(limits.maxDepth, 1, 1024)) + 1);
        // The base group, depth 0, holds the document defaults; RTF's outermost group becomes
        // depth 1.
        m_stack.push_back(Group{});
    }

    ReadReport run()
    {
        m_cursor.beginEditBlock();
        while (m_pos < m_end && !m_done && !m_stopped) {
            const char c = *m_pos++;
            switch (c) {
            case '{': openGroup(); break;
            case '}': closeGroup(); break;
            case '\\': control(); break;
            // Raw line ends are not text; only \par and similar words, or a backslash before a
            // line end, end a paragraph.
            case '\r':
            case '\n': break;
            default: character(static_cast<unsigned char>(c)); break;
            }
        }
        // Input ended before the outermost group closed, so the pending bytes and any open
        // paragraph are still written out.
        if (!m_done && !m_stopped) {
            // Cut off before the outermost group closed: keep what was read.
            m_report.damaged = true;
            flushBytes();
            if (!m_runs.isEmpty())
                endParagraph();
        }
        if (m_done) {
            // After the outermost group closes only whitespace and zero bytes may follow; anything
            // else marks damage but is not read.
            for (; m_pos < m_end; ++m_pos)
                if (*m_pos != ' ' && *m_pos != '\r' && *m_pos != '\n' && *m_pos != '\t' && *m_pos != '\0') {
                    m_report.damaged = true;  // something after the end of the document
                    break;
                }
        }
        m_cursor.endEditBlock();
        return m_report;
    }

private:
    Group& top() { return m_stack.back(); }
    qsizetype depth() const { return static_cast<qsizetype>(m_stack.size()) - 1; }

    void openGroup()
    {
        // Pending bytes are decoded with the group they were read in, before the new group's font
        // can change the code page; a brace also ends any fallback still to skip.
        flushBytes();
        m_unicodeSkip = 0;
        // Past the depth limit braces are only counted, not pushed, and everything inside is
        // ignored until matching closes bring m_overflow back to zero.
        if (m_overflow > 0 || depth() >= m_limits.maxDepth) {
            ++m_overflow;
            m_report.damaged = true;
            return;
        }
        // The new group starts as a copy of its parent, so its changes vanish when it is popped.
        m_stack.push_back(m_stack.back());
    }

    void closeGroup()
    {
        flushBytes();
        m_unicodeSkip = 0;
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        // A closing brace with no open group is ignored and marks damage.
        if (depth() == 0) {
            m_report.damaged = true;
            return;
        }
        // A font entry written as its own group without a closing semicolon is committed when that
        // group closes, if it has a name.
        if (top().dest == Dest::FontTable && m_fontEntryOpen && !m_fontName.trimmed().isEmpty())
            commitFont();
        // Closing the outermost group ends the document: the last paragraph is written and the
        // loop stops.
        if (depth() == 1) {
            if (!m_runs.isEmpty())
                endParagraph();
            m_done = true;
        }
        m_stack.pop_back();
    }

    // After a backslash.
    void control()
    {
        if (m_pos >= m_end) {
            m_report.damaged = true;
            return;
        }
        // A backslash followed by anything but a letter is a control symbol of one character.
        if (!isAlpha(*m_pos)) {
            symbol(*m_pos++);
            return;
        }
        const char* start = m_pos;
        while (m_pos < m_end && isAlpha(*m_pos))
            ++m_pos;
        const qsizetype length = m_pos - start;
        // The view is cut to 32 letters, but only words of at most 32 letters are looked up, so
        // longer ones are Unknown.
        const std::string_view name(start, static_cast<size_t>(std::min(length, kMaxWordLength)));
        bool negative = false;
        // A minus counts only when a digit follows; e.g. \li-360 gives -360.
        if (m_pos + 1 < m_end && *m_pos == '-' && isDigit(m_pos[1])) {
            negative = true;
            ++m_pos;
        }
        bool hasParam = false;
        long long value = 0;
        // Only the first ten digits build the value, and the rest are read and dropped; e.g.
        // \fs99999999999 gives 9999999999, which clampInt turns into INT_MAX.
        for (int digits = 0; m_pos < m_end && isDigit(*m_pos); ++m_pos, ++digits) {
            hasParam = true;
            if (digits < kMaxParamDigits)
                value = value * 10 + (*m_pos - '0');
        }
        const int param = clampInt(negative ? -value : value, INT_MIN, INT_MAX);
        // One space after a control word is its delimiter and is consumed, not text.
        if (m_pos < m_end && *m_pos == ' ')
            ++m_pos;

        const auto& table = words();
        const auto found = length <= kMaxWordLength ? table.find(name) : table.end();
        const WordInfo info = found == table.end() ? WordInfo{Word::Unknown} : found->second;
        if (info.word == Word::Bin) {
            skipBinary(hasParam ? param : 0);
            if (m_unicodeSkip > 0)
                --m_unicodeSkip;
            return;
        }
        if (m_overflow > 0)
            return;
        if (m_unicodeSkip > 0) {
            --m_unicodeSkip;
            return;
        }
        // Bytes read so far are decoded before the word can change the font or destination.
        flushBytes();
        word(info, hasParam, param);
    }

    void skipBinary(int count)
    {
        // A missing or non-positive count skips nothing.
        if (count <= 0)
            return;
        // Binary data running past the end marks damage and ends the input.
        if (count > m_end - m_pos) {
            m_report.damaged = true;
            m_pos = m_end;
            return;
        }
        m_pos += count;
    }

    void symbol(char c)
    {
        // \'hh is one byte of text in the current code page; fewer than two hex digits marks
        // damage and the byte is dropped.
        if (c == '\'') {
            int value = 0;
            int digits = 0;
            for (; digits < 2 && m_pos < m_end && hexValue(*m_pos) >= 0; ++digits)
                value = value * 16 + hexValue(*m_pos++);
            if (digits < 2) {
                m_report.damaged = true;
                return;
            }
            if (m_overflow > 0)
                return;
            if (m_unicodeSkip > 0) {
                --m_unicodeSkip;
                return;
            }
            // The byte is kept only in text and font-table destinations.
            if (top().dest == Dest::Text || top().dest == Dest::FontTable)
                m_pending.append(static_cast<char>(value));
            return;
        }
        if (m_overflow > 0)
            return;
        if (m_unicodeSkip > 0) {
            --m_unicodeSkip;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            if (top().dest == Dest::Text || top().dest == Dest::FontTable)
                m_pending.append(c);
            break;
        // \~, \- and \_ are the non-breaking space, the optional hyphen and the non-breaking
        // hyphen.
        case '~': unicode(0x00A0); break;
        case '-': unicode(0x00AD); break;
        case '_': unicode(0x2011); break;
        // \* makes the group skipped unless a later word in it sets another destination.
        case '*':
            flushBytes();
            top().dest = Dest::Skip;
            break;
        // A backslash before a line end ends a paragraph, as \par does.
        case '\r':
        case '\n':
            flushBytes();
            if (top().dest == Dest::Text)
                endParagraph();
            break;
        default: break;
        }
    }

    void character(unsigned char c)
    {
        if (m_overflow > 0)
            return;
        if (m_unicodeSkip > 0) {
            --m_unicodeSkip;
            return;
        }
        switch (top().dest) {
        case Dest::Skip: return;
        case Dest::ColorTable:
            // In the colour table only ';' matters: it ends an entry.
            if (c == ';')
                commitColour();
            return;
        case Dest::FontTable:
            if (c == ';') {
                flushBytes();
                commitFont();
                return;
            }
            // Control bytes are dropped in both the font table and the text.
            if (c < 0x20)
                return;
            break;
        case Dest::Text:
            if (c == '\t') {
                unicode('\t');
                return;
            }
            if (c < 0x20)
                return;
            break;
        }
        m_pending.append(static_cast<char>(c));
    }

    void word(const WordInfo& info, bool hasParam, int param)
    {
        Group& g = top();
        // A word without a parameter, or with any non-zero one, turns its property on; e.g. \b0
        // turns bold off.
        const bool on = !hasParam || param != 0;
        switch (info.word) {
        case Word::Unknown:
        case Word::Bin: break;
        // These set the document's code page, used when neither a font nor the font table gives
        // one.
        case Word::Ansi: m_ansiCodePage = 1252; break;
        case Word::Mac: m_ansiCodePage = 10000; break;
        case Word::Pc: m_ansiCodePage = 437; break;
        case Word::Pca: m_ansiCodePage = 850; break;
        case Word::AnsiCpg:
            if (hasParam && param > 0)
                m_ansiCodePage = param;
            break;
        case Word::Deff:
            if (hasParam)
                m_defaultFont = param;
            break;
        case Word::Uc:
            if (hasParam)
                g.uc = std::clamp(param, 0, kMaxUnicodeSkip);
            break;
        case Word::U: {
            if (!hasParam)
                break;
            long long code = param;
            if (code < 0)
                code += 65536;
            unicode(code >= 0 && code <= 0x10FFFF ? static_cast<char32_t>(code) : char32_t(QChar::ReplacementCharacter));
            m_unicodeSkip = g.uc;
            break;
        }
        case Word::FontTable:
            g.dest = Dest::FontTable;
            // Starting the table clears any entry still open.
            m_fontEntryOpen = false;
            m_fontName.clear();
            break;
        case Word::ColorTable:
            g.dest = Dest::ColorTable;
            m_colourSet = false;
            m_red = m_green = m_blue = 0;
            break;
        case Word::SkipDestination: g.dest = Dest::Skip; break;
        case Word::F:
            // Inside the font table \fN starts entry N, taking 0 when no number follows; elsewhere
            // it selects font N for the text, and without a number changes nothing.
            if (g.dest == Dest::FontTable) {
                m_fontEntry = param;
                m_fontEntryOpen = true;
                m_fontCharset = 0;
                m_fontName.clear();
            } else if (hasParam) {
                g.chr.font = param;
            }
            break;
        case Word::FCharset:
            if (g.dest == Dest::FontTable)
                m_fontCharset = param;
            break;
        case Word::Red:
        case Word::Green:
        case Word::Blue:
            if (g.dest == Dest::ColorTable) {
                const int v = std::clamp(param, 0, 255);
                (info.word == Word::Red ? m_red : info.word == Word::Green ? m_green : m_blue) = v;
                m_colourSet = true;
            }
            break;
        // \plain restores every character default, including the default font (-1).
        case Word::Plain: g.chr = CharProps{}; break;
        case Word::B: g.chr.bold = on; break;
        case Word::I: g.chr.italic = on; break;
        case Word::Ul: g.chr.underline = on; break;
        case Word::UlNone: g.chr.underline = false; break;
        case Word::Strike: g.chr.strike = on; break;
        case Word::Super: g.chr.vertical = 1; break;
        case Word::Sub: g.chr.vertical = -1; break;
        case Word::NoSuperSub: g.chr.vertical = 0; break;
        case Word::Fs: g.chr.halfPoints = hasParam ? std::clamp(param, 1, kMaxHalfPoints) : 24; break;
        case Word::Cf: g.chr.foreground = std::clamp(param, 0, kMaxColours); break;
        case Word::Cb: g.chr.background = std::clamp(param, 0, kMaxColours); break;
        case Word::Pard: g.para = ParaProps{}; break;
        case Word::Ql: g.para.align = Qt::AlignLeft; break;
        case Word::Qc: g.para.align = Qt::AlignHCenter; break;
        case Word::Qr: g.para.align = Qt::AlignRight; break;
        case Word::Qj: g.para.align = Qt::AlignJustify; break;
        case Word::Li: g.para.left = std::clamp(param, -kMaxTwips, kMaxTwips); break;
        case Word::Ri: g.para.right = std::clamp(param, -kMaxTwips, kMaxTwips); break;
        case Word::Fi: g.para.first = std::clamp(param, -kMaxTwips, kMaxTwips); break;
        case Word::Sb: g.para.before = std::clamp(param, 0, kMaxTwips); break;
        case Word::Sa: g.para.after = std::clamp(param, 0, kMaxTwips); break;
        case Word::Tqr: g.para.nextTabType = QTextOption::RightTab; break;
        case Word::Tqc: g.para.nextTabType = QTextOption::CenterTab; break;
        case Word::Tqdec: g.para.nextTabType = QTextOption::DelimiterTab; break;
        // Stops beyond 64 are dropped, though the tab type is reset either way; a decimal stop
        // aligns on '.'.
        case Word::Tx:
            if (g.para.tabs.size() < kMaxTabStops) {
                const QTextOption::TabType type = g.para.nextTabType;
                g.para.tabs.append(QTextOption::Tab(twipsToPixels(std::clamp(param, 0, kMaxTwips)), type,
                                                    type == QTextOption::DelimiterTab ? QChar('.') : QChar()));
            }
            g.para.nextTabType = QTextOption::LeftTab;
            break;
        case Word::Par:
            // Paragraph and line words only act in text, so they cannot end a paragraph from
            // inside a table or a skipped group.
            if (g.dest == Dest::Text)
                endParagraph();
            break;
        case Word::Line:
            if (g.dest == Dest::Text)
                unicode(QChar::LineSeparator);
            break;
        case Word::Tab:
            if (g.dest == Dest::Text)
                unicode('\t');
            break;
        case Word::Character: unicode(info.character); break;
        }
    }

    // In the font table the entry's charset chooses the code page; otherwise the group's font, or
    // the default font when none was set, does so if it names one; failing both, the document's
    // code page applies.
    int currentCodePage() const
    {
        const Group& g = m_stack.back();
        if (g.dest == Dest::FontTable) {
            const int cp = CodePage::forCharset(m_fontCharset);
            return cp > 0 ? cp : m_ansiCodePage;
        }
        const auto font = m_fonts.constFind(g.chr.font < 0 ? m_defaultFont : g.chr.font);
        if (font != m_fonts.constEnd() && font->codePage > 0)
            return font->codePage;
        return m_ansiCodePage;
    }

    // One CodePage per number, made on first use; std::map keeps the returned reference valid as
    // others are added.
    CodePage& codePage(int number)
    {
        auto found = m_codePages.find(number);
        if (found == m_codePages.end())
            found = m_codePages.emplace(number, CodePage(number)).first;
        return found->second;
    }

    void flushBytes()
    {
        if (m_pending.isEmpty())
            return;
        // Decoding uses the current group's code page, which is why each caller flushes before
        // changing that state.
        const QString text = codePage(currentCodePage()).decode(m_pending);
        m_pending.clear();
        emitText(text);
    }

    // One character; a half of a surrogate pair is kept as it is, to meet
    // its other half from the next \uN.
    void unicode(char32_t c)
    {
        flushBytes();
        if (c <= 0xFFFF) {
            emitText(QString(QChar(static_cast<char16_t>(c))));
        } else {
            const char32_t one[1] = {c};
            emitText(QString::fromUcs4(one, 1));
        }
    }

    void emitText(const QString& text)
    {
        // Font-table text builds the entry's name, kept under 256 characters; colour-table and
        // skipped text is dropped.
        switch (top().dest) {
        case Dest::FontTable:
            if (m_fontName.size() < 256)
                m_fontName += text;
            return;
        case Dest::ColorTable:
        case Dest::Skip: return;
        case Dest::Text: break;
        }
        QString piece = text;
        // When the character limit would be passed, the piece is cut to what remains and parsing
        // stops; e.g. a limit of 100 with 98 read keeps 2 characters of a 5-character piece.
        if (m_characters + piece.size() > m_limits.maxCharacters) {
            piece.truncate(std::max<qsizetype>(m_limits.maxCharacters - m_characters, 0));
            stop();
        }
        m_characters += piece.size();
        if (piece.isEmpty())
            return;
        // Text joins the last run when its properties match, so a paragraph holds as few runs as
        // its formatting changes.
        if (!m_runs.isEmpty() && m_runs.back().props == top().chr)
            m_runs.back().text += piece;
        else
            m_runs.append(Run{piece, top().chr});
    }

    void stop()
    {
        m_report.limited = true;
        m_stopped = true;
    }

    void commitFont()
    {
        // A new font number is added only while fewer than kMaxFonts are known; a known number may
        // still be replaced.
        if (m_fontEntryOpen && (m_fonts.size() < kMaxFonts || m_fonts.contains(m_fontEntry)))
            m_fonts.insert(m_fontEntry, Font{sanitised(m_fontName).trimmed(), CodePage::forCharset(m_fontCharset)});
        m_fontEntryOpen = false;
        m_fontName.clear();
    }

    void commitColour()
    {
        // An entry with no \red, \green or \blue is stored as an invalid QColor, which charFormat
        // does not apply; entries past kMaxColours are dropped.
        if (m_colours.size() < kMaxColours)
            m_colours.append(m_colourSet ? QColor(m_red, m_green, m_blue) : QColor());
        m_colourSet = false;
        m_red = m_green = m_blue = 0;
    }

    QTextCharFormat charFormat(const CharProps& p) const
    {
        QTextCharFormat f;
        // A font number with no table entry, or with an empty name, leaves the family unset.
        const auto font = m_fonts.constFind(p.font < 0 ? m_defaultFont : p.font);
        if (font != m_fonts.constEnd() && !font->name.isEmpty())
            f.setFontFamilies({font->name});
        // Half-points to points; e.g. \fs24 gives 12 pt.
        f.setFontPointSize(p.halfPoints / 2.0);
        f.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(p.italic);
        f.setFontUnderline(p.underline);
        f.setFontStrikeOut(p.strike);
        if (p.vertical != 0)
            f.setVerticalAlignment(p.vertical > 0 ? QTextCharFormat::AlignSuperScript
                                                  : QTextCharFormat::AlignSubScript);
        // Index 0, indexes past the table and entries without a colour leave the default colour.
        if (p.foreground > 0 && p.foreground < m_colours.size() && m_colours[p.foreground].isValid())
            f.setForeground(m_colours[p.foreground]);
        if (p.background > 0 && p.background < m_colours.size() && m_colours[p.background].isValid())
            f.setBackground(m_colours[p.background]);
        return f;
    }

    static QTextBlockFormat blockFormat(const ParaProps& p)
    {
        QTextBlockFormat f;
        f.setAlignment(p.align);
        // Negative side margins become 0, but the first-line indent keeps its sign, so a hanging
        // indent survives.
        f.setLeftMargin(twipsToPixels(std::max(p.left, 0)));
        f.setRightMargin(twipsToPixels(std::max(p.right, 0)));
        f.setTextIndent(twipsToPixels(p.first));
        if (p.before > 0)
            f.setTopMargin(twipsToPixels(p.before));
        if (p.after > 0)
            f.setBottomMargin(twipsToPixels(p.after));
        if (!p.tabs.isEmpty())
            f.setTabPositions(p.tabs);
        return f;
    }

    void endParagraph()
    {
        flushBytes();
        // Past the paragraph limit parsing stops and the runs of this paragraph are discarded.
        if (m_paragraphs >= m_limits.maxParagraphs) {
            stop();
            m_runs.clear();
            return;
        }
        const QTextBlockFormat block = blockFormat(top().para);
        // The block's paragraph-mark format takes the last run's properties, or the group's when
        // the paragraph is empty.
        const QTextCharFormat mark = charFormat(m_runs.isEmpty() ? top().chr : m_runs.back().props);
        // A cleared document already holds one empty block, so the first paragraph formats it
        // instead of inserting another.
        if (m_paragraphs == 0) {
            m_cursor.setBlockFormat(block);
            m_cursor.setBlockCharFormat(mark);
        } else {
            m_cursor.insertBlock(block, mark);
        }
        for (const Run& run : std::as_const(m_runs))
            m_cursor.insertText(sanitised(run.text), charFormat(run.props));
        m_runs.clear();
        ++m_paragraphs;
    }

    const char* m_pos;
    const char* m_end;
    QTextCursor m_cursor;
    ReadLimits m_limits;
    ReadReport m_report;

    std::vector<Group> m_stack;
    qsizetype m_overflow = 0;  // groups opened beyond the depth limit, still open
    bool m_done = false;       // the outermost group closed
    bool m_stopped = false;    // a limit was reached
    int m_unicodeSkip = 0;     // fallback characters still to skip after \uN

    // Code page 1252 applies until \ansi, \mac, \pc, \pca or \ansicpg says otherwise.
    int m_ansiCodePage = 1252;
    int m_defaultFont = 0;
    std::map<int, CodePage> m_codePages;
    QByteArray m_pending;  // bytes of text not yet decoded

    QHash<int, Font> m_fonts;
    int m_fontEntry = 0;
    bool m_fontEntryOpen = false;
    int m_fontCharset = 0;
    QString m_fontName;

    QList<QColor> m_colours;
    bool m_colourSet = false;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;

    QList<Run> m_runs;  // the paragraph being read
    // Paragraphs written so far, checked against maxParagraphs and used to reuse the document's
    // first block.
    int m_paragraphs = 0;
    qsizetype m_characters = 0;
};

} // namespace

bool isRtf(const QByteArray& bytes) { return rtfStart(bytes) >= 0; }

ReadReport readRtf(const QByteArray& bytes, QTextDocument& document, const ReadLimits& limits)
{
    // Undo is off while loading, so the load leaves no undo history, and the previous setting is
    // restored afterwards.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    ReadReport report;
    const qsizetype start = rtfStart(bytes);
    if (start >= 0) {
        report = Parser(bytes, start, document, limits).run();
    } else {
        // The plain-text path keeps the same byte and character limits as the parser and reports
        // cuts the same way.
        const qsizetype limit = std::max<qsizetype>(limits.maxInputBytes, 0);
        report.limited = bytes.size() > limit;
        QString text = decodePlainText(report.limited ? bytes.left(limit) : bytes);
        if (text.size() > limits.maxCharacters) {
            text.truncate(std::max<qsizetype>(limits.maxCharacters, 0));
            report.limited = true;
        }
        document.setPlainText(text);
    }
    document.setUndoRedoEnabled(undo);
    // A freshly loaded document starts out unmodified.
    document.setModified(false);
    return report;
}

QString rtfToPlainText(const QByteArray& bytes)
{
    QTextDocument document;
    // The default limits apply, and the formatting is discarded once the text is taken.
    readRtf(bytes, document);
    return document.toPlainText();
}

} // namespace qm::rtf
