/*
 * Implements IniFile by loading the whole file into a Document of lines on every call, parsing
 * each line on demand as a comment, section header, key or other line, and matching names without
 * regard to case. Reads go from a fresh Document straight to the first matching key. Writes check
 * the names, take a lock file beside the INI file, reload, change the line list in place and save
 * it through QSaveFile. The save keeps the encoding, byte-order mark and line endings the file was
 * read with. Nothing but the path is kept between calls.
 */
#include "platform/ini/ini_file.h"

#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <limits>
#include <optional>

namespace qm {

// The QString is kept beside the std::string copy, so text() returns it without converting back
// from the narrow string.
IniError::IniError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}

namespace {

// One line of the file as it was read, with its own line ending.
struct Line {
    QString text;
    QString eol; // "\r\n", "\n", or empty for a last line without one
};

enum class Kind { Other, Comment, Section, Key };

struct Parsed {
    Kind kind = Kind::Other;
    QString name;  // section or key name, trimmed
    QString value; // key value, trimmed, quotes removed
};

// A blank line is Other, ";" makes a Comment, "[" a Section, and a "=" after at least one
// character a Key; anything else is Other. Example: "  Path = 'C:\x' " gives Key "Path" with value
// C:\x, while a lone quote stays as it is because at least two characters are needed.
Parsed parse(const QString& text)
{
    Parsed p;
    const QString t = text.trimmed();
    if (t.isEmpty())
        return p;
    if (t.startsWith(QLatin1Char(';'))) {
        p.kind = Kind::Comment;
        return p;
    }
    if (t.startsWith(QLatin1Char('['))) {
        p.kind = Kind::Section;
        const qsizetype close = t.indexOf(QLatin1Char(']'));
        // For "[Main] ; note", close is 5, so the name is "Main" and the text after "]" is
        // ignored; a header without "]" takes everything after "[".
        p.name = (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
        return p;
    }
    const qsizetype eq = t.indexOf(QLatin1Char('='));
    // A line starting with "=" (eq == 0) is not a key, and neither is a line without "=".
    if (eq <= 0)
        return p;
    p.kind = Kind::Key;
    p.name = t.left(eq).trimmed();
    QString v = t.mid(eq + 1).trimmed();
    // Only the outer pair is removed, so a value that storedValue wrapped in extra double quotes
    // reads back with its own quotes intact.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
        && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    p.value = v;
    return p;
}

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The whole file in memory, in the encoding it was read with.
struct Document {
    QList<Line> lines;
    bool utf8 = true;
    bool bom = false;
    QString defaultEol = QStringLiteral("\n");

    // A missing or unreadable file gives an empty Document that is UTF-8, has no BOM and uses "\n"
    // endings; a write to it creates the file in that form.
    static Document load(const QString& path)
    {
        Document d;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return d;
        QByteArray bytes = f.readAll();
        f.close();
        // The BOM is stripped so that the first line parses as a section, and it is remembered so
        // that save puts it back.
        if (bytes.startsWith("\xEF\xBB\xBF")) {
            d.bom = true;
            bytes.remove(0, 3);
        }
        // The whole buffer is decoded at once; any invalid sequence sets hasError and the entire
        // file is then treated as Latin-1.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = utf8.decode(bytes);
        if (utf8.hasError()) {
            // An old file in a single-byte code page: Latin-1 keeps every byte.
            d.utf8 = false;
            text = QString::fromLatin1(bytes);
        }
        // The text is split on "\n" only: a "\r" just before it makes a CRLF ending, and a lone
        // "\r" elsewhere stays in the text. Text ending in "\n" yields no empty last Line.
        qsizetype pos = 0;
        bool eolSeen = false;
        while (pos < text.size()) {
            qsizetype nl = text.indexOf(QLatin1Char('\n'), pos);
            Line line;
            if (nl < 0) {
                line.text = text.mid(pos);
                pos = text.size();
            } else {
                line.text = text.mid(pos, nl - pos);
                line.eol = QStringLiteral("\n");
                if (line.text.endsWith(QLatin1Char('\r'))) {
                    line.text.chop(1);
                    line.eol = QStringLiteral("\r\n");
                }
                // The first ending in the file becomes the ending of lines added later, so new
                // keys in a CRLF file get CRLF.
                if (!eolSeen) {
                    d.defaultEol = line.eol;
                    eolSeen = true;
                }
                pos = nl + 1;
            }
            d.lines.append(line);
        }
        return d;
    }

    void save(const QString& path) const
    {
        QString text;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            text += lines[i].text;
            // Every line but a last one without an ending keeps its own; a
            // line that gained a successor needs one.
            text += lines[i].eol.isEmpty() ? defaultEol : lines[i].eol;
        }
        // A Latin-1 file is written back as Latin-1, so the bytes of its old code page come out as
        // they went in.
        QByteArray bytes = utf8 ? text.toUtf8() : text.toLatin1();
        if (bom)
            bytes.prepend("\xEF\xBB\xBF");
        QSaveFile f(path);
        // Without the direct-write fallback, commit fails rather than overwriting in place when no
        // temporary file can be made beside the target, so the file is only ever replaced whole.
        f.setDirectWriteFallback(false);
        // A failed open, a short write or a failed commit throws with QSaveFile's error text;
        // without a commit the old file stays as it was.
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
            throw IniError(QStringLiteral("Unable to write to %1: %2").arg(path, f.errorString()));
    }

    // Index of the first header of the section, or -1.
    qsizetype findSection(const QString& section) const
    {
        // The first header wins, so a later section with the same name is never read or written.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const Parsed p = parse(lines[i].text);
            if (p.kind == Kind::Section && sameName(p.name, section))
                return i;
        }
        return -1;
    }

    // One past the last line of the section whose header is at `header`.
    qsizetype sectionEnd(qsizetype header) const
    {
        qsizetype i = header + 1;
        // A section runs up to the next header or the end of the file; comments and blank lines in
        // between belong to it.
        while (i < lines.size() && parse(lines[i].text).kind != Kind::Section)
            ++i;
        return i;
    }

    // Index of the key's line within the section, or -1.
    qsizetype findKey(const QString& section, const QString& key, Parsed* out = nullptr) const
    {
        // Only the first section of that name is searched, so a key in a later duplicate section
        // is not found.
        const qsizetype header = findSection(section);
        if (header < 0)
            return -1;
        const qsizetype end = sectionEnd(header);
        for (qsizetype i = header + 1; i < end; ++i) {
            const Parsed p = parse(lines[i].text);
            if (p.kind == Kind::Key && sameName(p.name, key)) {
                if (out)
                    *out = p;
                return i;
            }
        }
        return -1;
    }
};

// Serialises read-modify-write cycles of cooperating programs. When the
// lock cannot be had (a read-only folder, a stuck holder) the write goes
// ahead without it, as the Windows profile functions would.
class WriteLock {
public:
    explicit WriteLock(const QString& path) : m_lock(path + QStringLiteral(".lock"))
    {
        // A lock older than 10 s counts as stale and may be taken over. tryLock waits up to 3 s;
        // the lock is held only if it was obtained, and the destructor releases it.
        m_lock.setStaleLockTime(10000);
        m_lock.tryLock(3000);
    }

private:
    QLockFile m_lock;
};

// Rejects names that could not be found again after writing: "]" would end the header early, line
// breaks would split the line, and parse would trim away surrounding blanks.
void checkSection(const QString& section)
{
    if (section.contains(QLatin1Char(']')) || section.contains(QLatin1Char('\n'))
        || section.contains(QLatin1Char('\r')) || section.trimmed() != section)
        throw IniError(QStringLiteral("Invalid section name \"%1\"").arg(section));
}

// A "=" would split the key, and a leading "[" or ";" would make the line parse as a section or
// comment.
void checkKey(const QString& key)
{
    const QString t = key.trimmed();
    if (t.isEmpty() || t != key || key.contains(QLatin1Char('=')) || key.contains(QLatin1Char('\n'))
        || key.contains(QLatin1Char('\r')) || key.startsWith(QLatin1Char('['))
        || key.startsWith(QLatin1Char(';')))
        throw IniError(QStringLiteral("Invalid key name \"%1\"").arg(key));
}

// Makes the value survive parse's trimming and unquoting. Example: " a" is written with added
// double quotes and reads back as " a"; a value with one quote only at the front is left alone,
// since its ends differ.
QString storedValue(QString value)
{
    // CRLF is replaced first so that it becomes one blank, not two.
    value.replace(QLatin1String("\r\n"), QLatin1String(" "));
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const bool padded = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    const bool quoted = value.size() >= 2
                        && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\''))
                        && value.back() == value.front();
    if (padded || quoted)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

// Examples: "0x1F" gives 31, "$ff" 255 and "-12" -12. "0x" alone (size 2) falls through to decimal
// and fails, and "3000000000" lies outside int, so it gives nullopt.
std::optional<int> toInteger(const QString& s)
{
    QString t = s.trimmed();
    bool ok = false;
    qlonglong v = 0;
    if (t.size() > 2 && t[0] == QLatin1Char('0') && (t[1] == QLatin1Char('x') || t[1] == QLatin1Char('X')))
        v = t.mid(2).toLongLong(&ok, 16);
    else if (t.size() > 1 && t[0] == QLatin1Char('$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // Parsing as 64-bit first means that values beyond int are caught instead of wrapping.
    if (!ok || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(v);
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const
{
    // Every read reloads and reparses the file, so a change by another program shows at once.
    const Document d = Document::load(m_path);
    Parsed p;
    if (d.findKey(section, key, &p) < 0)
        return def;
    return p.value;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const
{
    const Document d = Document::load(m_path);
    Parsed p;
    if (d.findKey(section, key, &p) < 0)
        return def;
    // A value that is present but not numeric gives def, just as a missing key does.
    return toInteger(p.value).value_or(def);
}

bool IniFile::readBool(const QString& section, const QString& key, bool def) const
{
    // def is passed as 1 or 0, so an unreadable value gives def back; any non-zero integer, such
    // as "-1" or "0x10", is true.
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    // Names are checked before the lock and the load, so an invalid name throws without touching
    // the file.
    checkSection(section);
    checkKey(key);
    // The lock covers load through save, so cooperating writers do not overwrite each other's
    // changes.
    WriteLock lock(m_path);
    Document d = Document::load(m_path);
    const qsizetype at = d.findKey(section, key);
    if (at >= 0) {
        // Keep the key as it is spelt in the file and the line's own ending.
        const QString text = d.lines[at].text;
        // eq is the first "=" of the raw line. For "Key = old" the part kept is "Key =" and the
        // new value follows directly, giving "Key =new".
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        d.lines[at].text = text.left(eq + 1) + storedValue(value);
        d.save(m_path);
        return;
    }
    // The new line takes the file's default ending; a previous last line without an ending gets
    // one in save.
    const Line keyLine{key + QLatin1Char('=') + storedValue(value), d.defaultEol};
    const qsizetype header = d.findSection(section);
    if (header < 0) {
        // A new section goes at the very end, with no blank line before it.
        d.lines.append(Line{QLatin1Char('[') + section + QLatin1Char(']'), d.defaultEol});
        d.lines.append(keyLine);
    } else {
        // After the last line of the section that is not blank, so that a
        // blank line before the next section stays where it is.
        qsizetype pos = d.sectionEnd(header);
        // Example: with lines [A], x=1, blank, [B], sectionEnd is 3; the blank at index 2 is
        // stepped over, so the key goes in at 2 and the blank still comes before [B]. The loop
        // stops at header+1, so a section of blank lines gets the key right after its header.
        while (pos > header + 1 && d.lines[pos - 1].text.trimmed().isEmpty())
            --pos;
        d.lines.insert(pos, keyLine);
    }
    d.save(m_path);
}

void IniFile::writeInteger(const QString& section, const QString& key, int value)
{
    // Always decimal, which readInteger reads back exactly.
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value)
{
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString& section) const
{
    return Document::load(m_path).findSection(section) >= 0;
}

bool IniFile::valueExists(const QString& section, const QString& key) const
{
    return Document::load(m_path).findKey(section, key) >= 0;
}

QStringList IniFile::sections() const
{
    const Document d = Document::load(m_path);
    QStringList out;
    for (const Line& l : d.lines) {
        const Parsed p = parse(l.text);
        if (p.kind == Kind::Section && !out.contains(p.name, Qt::CaseInsensitive))
            out.append(p.name);
    }
    return out;
}

QStringList IniFile::sectionKeys(const QString& section) const
{
    const Document d = Document::load(m_path);
    QStringList out;
    const qsizetype header = d.findSection(section);
    if (header < 0)
        return out;
    const qsizetype end = d.sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const Parsed p = parse(d.lines[i].text);
        // Only the first section of that name is scanned, so keys of a later duplicate section are
        // not listed.
        if (p.kind == Kind::Key && !out.contains(p.name, Qt::CaseInsensitive))
            out.append(p.name);
    }
    return out;
}

void IniFile::deleteKey(const QString& section, const QString& key)
{
    WriteLock lock(m_path);
    Document d = Document::load(m_path);
    const qsizetype at = d.findKey(section, key);
    // A missing section or key returns without saving, so the file is neither rewritten nor
    // created.
    if (at < 0)
        return;
    // Only the first match is removed; a later duplicate of the key in the same section then
    // becomes the one read.
    d.lines.removeAt(at);
    d.save(m_path);
}

void IniFile::eraseSection(const QString& section)
{
    WriteLock lock(m_path);
    Document d = Document::load(m_path);
    const qsizetype header = d.findSection(section);
    if (header < 0)
        return;
    // Removes the header through the last line before the next header, comments and blanks
    // included; a later duplicate section stays and becomes the one found.
    d.lines.remove(header, d.sectionEnd(header) - header);
    d.save(m_path);
}

} // namespace qm
