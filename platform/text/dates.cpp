/*
 * Keeps the process-wide short date format, reads dates as users type them, and turns the old
 * system's date-time codes into Qt format strings. shortFormat() holds the one mutable setting
 * that formatShortDate and the code expansions read. qtDateFormat walks the codes once and emits
 * through Output, which gathers literal characters and quotes them only when the next code or the
 * end flushes them.
 */
#include "platform/text/dates.h"

#include <QLocale>

namespace qm::text {

namespace {

QString& shortFormat()
{
    // Built on the first call and kept for the process; setShortDateFormat writes through the
    // returned reference.
    static QString f = kDefaultShortDateFormat;
    return f;
}

const QString kLongDate = QStringLiteral("dddd, d MMMM yyyy");
const QString kShortTime = QStringLiteral("hh:mm");
const QString kLongTime = QStringLiteral("hh:mm:ss");

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// Literal text for a Qt format: quoted when it holds letters or quotes.
class Output {
public:
    // Pending literal text is flushed first, so literals and codes stay in their original order.
    void code(const QString& qt)
    {
        flush();
        m_out += qt;
    }
    void literal(QChar c) { m_pending += c; }
    void literal(const QString& s) { m_pending += s; }
    QString result()
    {
        flush();
        return m_out;
    }

private:
    void flush()
    {
        if (m_pending.isEmpty())
            return;
        // Qt reads ASCII letters as codes and quotes as quoting, so pending text holding either is
        // wrapped in quotes. For example, " at " becomes "' at '", while "/" or ":" pass bare.
        bool needsQuotes = false;
        for (QChar c : m_pending)
            if (isAsciiLetter(c) || c == QLatin1Char('\''))
                needsQuotes = true;
        if (needsQuotes) {
            QString q = m_pending;
            // Inside quotes Qt reads '' as one apostrophe.
            q.replace(QLatin1Char('\''), QLatin1String("''"));
            m_out += QLatin1Char('\'') + q + QLatin1Char('\'');
        } else {
            m_out += m_pending;
        }
        m_pending.clear();
    }
    QString m_out;
    QString m_pending;
};

bool startsWithNoCase(const QString& s, qsizetype at, QLatin1String what)
{
    // mid() clips at the end of the string, so a short tail simply fails to match.
    return s.mid(at, what.size()).compare(what, Qt::CaseInsensitive) == 0;
}

} // namespace

QString shortDateFormat()
{
    return shortFormat();
}

void setShortDateFormat(const QString& qtFormat)
{
    shortFormat() = qtFormat.isEmpty() ? kDefaultShortDateFormat : qtFormat;
}

bool isDateSeparator(QChar c)
{
    return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char(' ');
}

// The order of day, month and year in a picture ("dd/MM/yyyy" -> d, M, y).
QString dateFieldOrder(const QString& picture)
{
    QString order;
    for (const QChar c : picture) {
        // Only the first appearance of each of d, M and y counts, so "yyyy-MM-dd" gives "yMd". A
        // picture lacking one of them, such as "MM/yyyy", falls back to "dMy".
        const QChar f = c == QLatin1Char('d') || c == QLatin1Char('M') || c == QLatin1Char('y') ? c : QChar();
        if (!f.isNull() && !order.contains(f))
            order += f;
    }
    return order.size() == 3 ? order : QStringLiteral("dMy");
}

QDate parseTypedDate(const QString& typed, const QString& picture)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return {};
    const QString order = dateFieldOrder(picture);
    QStringList parts;
    bool digitsOnly = true;
    for (const QChar c : t)
        digitsOnly = digitsOnly && c.isDigit();
    if (digitsOnly) {
        // Digits alone: two for the day, two for the month, the rest the year.
        if (t.size() != 6 && t.size() != 8)
            return {};
        qsizetype at = 0;
        for (const QChar f : order) {
            // The year takes whatever is left after day and month. "310126" in dMy order gives
            // "31", "01", "26", and "20260131" in yMd order gives "2026", "01", "31".
            const qsizetype n = f == QLatin1Char('y') ? t.size() - 4 : 2;
            parts << t.mid(at, n);
            at += n;
        }
    } else {
        QString part;
        for (const QChar c : t) {
            if (c.isDigit()) {
                part += c;
            } else if (isDateSeparator(c)) {
                // Each separator ends a part, so "31//26" leaves an empty part and "31/1/26/"
                // leaves four parts; both are rejected below.
                parts << part;
                part.clear();
            } else {
                return {};
            }
        }
        parts << part;
    }
    if (parts.size() != 3)
        return {};
    int d = 0, m = 0, y = 0;
    for (int i = 0; i < 3; ++i) {
        const QString& p = parts[i];
        if (p.isEmpty())
            return {};
        if (order[i] == QLatin1Char('d')) {
            if (p.size() > 2)
                return {};
            d = p.toInt();
        } else if (order[i] == QLatin1Char('M')) {
            if (p.size() > 2)
                return {};
            m = p.toInt();
        } else {
            if (p.size() > 4)
                return {};
            // Three digits stand as typed (and fall outside any range a date box allows).
            y = p.size() <= 2 ? 2000 + p.toInt() : p.toInt();
        }
    }
    // Out-of-range values such as day 31 of February give an invalid date.
    return QDate(y, m, d);
}

QString formatShortDate(const QDate& d)
{
    return QLocale::c().toString(d, shortDateFormat());
}

QString qtDateFormat(const QString& codes)
{
    Output out;
    // This holds the previous letter code only; literal text in between does not reset it, so the
    // minute rule applies across the ':' in "hh:mm".
    QChar lastToken = QLatin1Char(' ');
    const qsizetype n = codes.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar starter = codes[i];
        // Quoted literal text.
        if (starter == QLatin1Char('"') || starter == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < n && codes[j] != starter)
                ++j;
            out.literal(codes.mid(i + 1, j - i - 1));
            i = (j < n) ? j + 1 : n;
            continue;
        }
        if (!isAsciiLetter(starter)) {
            out.literal(starter);
            ++i;
            continue;
        }
        QChar token = starter.toUpper();
        // An m run right after an hour code means minutes. "dd-mm-yyyy" keeps months, because the
        // previous code there is D.
        if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
            token = QLatin1Char('N');
        lastToken = token;
        // Run length of the same letter (either case).
        qsizetype count = 1;
        // Both cases of the letter count toward the run, so "Dd" counts as two.
        while (i + count < n && codes[i + count].toUpper() == starter.toUpper())
            ++count;
        switch (token.unicode()) {
        case 'D':
            if (count == 1)
                out.code(QStringLiteral("d"));
            else if (count == 2)
                out.code(QStringLiteral("dd"));
            else if (count == 3)
                out.code(QStringLiteral("ddd"));
            else if (count == 4)
                out.code(QStringLiteral("dddd"));
            else if (count == 5)
                out.code(shortDateFormat());
            else
                out.code(kLongDate);
            i += count;
            break;
        case 'M':
            out.code(count == 1 ? QStringLiteral("M")
                     : count == 2 ? QStringLiteral("MM")
                     : count == 3 ? QStringLiteral("MMM")
                                  : QStringLiteral("MMMM"));
            i += count;
            break;
        case 'N':
            out.code(count == 1 ? QStringLiteral("m") : QStringLiteral("mm"));
            i += count;
            break;
        case 'Y':
            // A run of one or two gives a two-digit year; three or more gives four digits.
            out.code(count <= 2 ? QStringLiteral("yy") : QStringLiteral("yyyy"));
            i += count;
            break;
        case 'H':
            out.code(count == 1 ? QStringLiteral("h") : QStringLiteral("hh"));
            i += count;
            break;
        case 'S':
            out.code(count == 1 ? QStringLiteral("s") : QStringLiteral("ss"));
            i += count;
            break;
        case 'Z':
            out.code(count == 1 ? QStringLiteral("z") : QStringLiteral("zzz"));
            i += count;
            break;
        case 'T':
            // The time expansions are inserted as Qt codes directly, never quoted as literals.
            out.code(count == 1 ? kShortTime : kLongTime);
            i += count;
            break;
        case 'C':
            out.code(shortDateFormat());
            out.literal(QLatin1Char(' '));
            out.code(kLongTime);
            // Only one character is consumed, so "cc" expands the date and time twice.
            ++i;
            break;
        case 'A': {
            const bool upper = starter == QLatin1Char('A');
            qsizetype len = 0;
            if (startsWithNoCase(codes, i, QLatin1String("am/pm")))
                len = 5;
            else if (startsWithNoCase(codes, i, QLatin1String("a/p")))
                len = 3;
            else if (startsWithNoCase(codes, i, QLatin1String("ampm")))
                len = 4;
            if (len > 0) {
                // "ampm" always gives uppercase markers. The other two forms follow the case of
                // their first letter, so "am/pm" gives "ap" and "AM/PM" gives "AP".
                out.code(upper || len == 4 ? QStringLiteral("AP") : QStringLiteral("ap"));
                i += len;
            } else {
                out.literal(starter);
                ++i;
            }
            break;
        }
        default:
            // Any other letter is kept as a literal, and Output later quotes it so Qt does not
            // read it as a code.
            out.literal(starter);
            ++i;
            break;
        }
    }
    return out.result();
}

QString FormatDateTime(const QString& oldCodes, const QDateTime& value)
{
    // The C locale gives English day and month names whatever the workstation's locale is.
    return QLocale::c().toString(value, qtDateFormat(oldCodes));
}

QDateTime startOfDay(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

QDateTime endOfDayBound(const QDate& d)
{
    // Midnight of the next day; addDays handles month and year ends, so 31 December gives 1
    // January 00:00.
    return QDateTime(d.addDays(1), QTime(0, 0));
}

} // namespace qm::text
