/*
 * Checks and rewrites report query text with one walker that knows string constants, double-quoted
 * names and comments. It gives a single-SELECT test, a test for mentions of the users' table or
 * passwords, and the rewrite of :name placeholders into "?". walkCode skips quotes and comments
 * itself and hands every other character to a callback that returns where to resume, so a callback
 * can consume a whole word at once.
 */
#include "platform/report/report_sql.h"

#include "platform/report/report_error.h"

namespace qm::report {

namespace {

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// Walks the text and calls `code(i)` for every character outside quotes and
// comments, and `quoted(text)` for the inside of each double-quoted word (its
// doubled quotes made single). Returns false on an unterminated quote or
// comment.
template <typename F, typename Q>
bool walkCode(const QString& s, F code, Q quoted)
{
    const int n = static_cast<int>(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        // A quote ends at the next lone copy of its opening character; a doubled one, as in
        // 'it''s', stays inside, and reaching the end of the text first returns false.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    return false;
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            if (c == QLatin1Char('"'))
                quoted(s.mid(i + 1, j - i - 1).replace(QStringLiteral("\"\""), QStringLiteral("\"")));
            i = j + 1;
        } else if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int end = static_cast<int>(s.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0)
                return false;
            i = end + 2;
        } else {
            i = code(i);
        }
    }
    return true;
}

template <typename F>
bool walkCode(const QString& s, F code)
{
    return walkCode(s, code, [](const QString&) {});
}

} // namespace

bool isSingleSelect(const QString& sql)
{
    // The code alone: each comment becomes a blank, each quoted text "''".
    QString code;
    int next = 0;
    const bool ok = walkCode(sql, [&](int i) {
        if (i > next) {
            const QChar first = sql[next];
            code += (first == QLatin1Char('\'') || first == QLatin1Char('"')) ? QStringLiteral(" '' ")
                                                                             : QStringLiteral(" ");
        }
        code += sql[i];
        next = i + 1;
        return i + 1;
    });
    if (!ok)
        return false;
    // Only blanks may follow the first ';', so "SELECT 1;" passes and "SELECT 1; DELETE FROM T"
    // fails; the first word is then compared whole, so "SELECTED" fails.
    const int semicolon = static_cast<int>(code.indexOf(QLatin1Char(';')));
    if (semicolon >= 0) {
        if (!code.mid(semicolon + 1).trimmed().isEmpty())
            return false;
        code.truncate(semicolon);
    }
    code = code.trimmed();
    int w = 0;
    while (w < code.size() && isIdentChar(code[w]))
        ++w;
    return code.left(w).compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0;
}

bool readsUsersTable(const QString& sql)
{
    bool found = false;
    QChar previous; // the last character of code before the current word, blanks aside
    // Quoted and bare words both come here and leave `previous` at '"', so a later LUSER is not
    // taken for an alias column; only a '.' just before it, as in "L.LUSER" or L."LUSER", exempts
    // LUSER.
    auto name = [&](const QString& word) {
        if (word.compare(QLatin1String("UPASSWORD"), Qt::CaseInsensitive) == 0 ||
            (word.compare(QLatin1String("LUSER"), Qt::CaseInsensitive) == 0 && previous != QLatin1Char('.')))
            found = true;
        previous = QLatin1Char('"');
    };
    const int n = static_cast<int>(sql.size());
    const bool ok = walkCode(
        sql,
        [&](int i) {
            int j = i + 1;
            if (isIdentChar(sql[i])) {
                while (j < n && isIdentChar(sql[j]))
                    ++j;
                name(sql.mid(i, j - i));
            } else if (!sql[i].isSpace()) {
                previous = sql[i];
            }
            return j;
        },
        name);
    return found || !ok;
}

BoundSql bindNamedParameters(const QString& sql)
{
    BoundSql out;
    QString text;
    int copied = 0;
    const int n = static_cast<int>(sql.size());
    bool positional = false;
    const bool ok = walkCode(sql, [&](int i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('?')) {
            positional = true;
            return i + 1;
        }
        // A ':' starts a placeholder only before an identifier start and never after an identifier
        // character or another ':', so "::INTEGER" casts and "A:B" stay as written.
        if (c != QLatin1Char(':') || i + 1 >= n || !isIdentStart(sql[i + 1]) ||
            (i > 0 && (isIdentChar(sql[i - 1]) || sql[i - 1] == QLatin1Char(':'))))
            return i + 1;
        int j = i + 1;
        while (j < n && isIdentChar(sql[j]))
            ++j;
        Placeholder p{sql.mid(i + 1, j - i - 1), {}};
        // A ".next" or ".ymd" suffix, in any case, belongs to the placeholder only when no
        // identifier character follows: ":d.NEXT" gives form "next", while ":d.nextday" gets no
        // form and keeps ".nextday" in the text.
        for (const char* form : {"next", "ymd"}) {
            const QString suffix = QLatin1Char('.') + QLatin1String(form);
            const int end = j + static_cast<int>(suffix.size());
            if (sql.mid(j, suffix.size()).compare(suffix, Qt::CaseInsensitive) == 0 &&
                (end >= n || !isIdentChar(sql[end]))) {
                p.form = QLatin1String(form);
                j = end;
                break;
            }
        }
        // Example: "WHERE D >= :from AND D < :to.next" becomes "WHERE D >= ? AND D < ?" with
        // placeholders from and to/next; a name used twice is listed twice.
        text += sql.mid(copied, i - copied) + QLatin1Char('?');
        copied = j;
        out.placeholders.push_back(p);
        return j;
    });
    if (!ok)
        throw ReportError(ErrMalformed, QStringLiteral("The query has an unterminated quote or comment."));
    if (positional)
        throw ReportError(ErrMalformed,
                          QStringLiteral("The query uses \"?\"; name each parameter as :name instead."));
    text += sql.mid(copied);
    out.sql = text;
    return out;
}

} // namespace qm::report
