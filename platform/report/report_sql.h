#pragma once
// The query text of a report: the single-SELECT rule and named parameters.
#include <QString>
#include <QVector>

namespace qm::report {

// True when the text is one statement that starts with SELECT: comments
// aside, the first word is SELECT and nothing but blanks follows a ";"
// outside quotes. An unterminated quote or comment is refused.
bool isSingleSelect(const QString& sql);

// True when the query names `word` as a word of its code (quoted text and
// comments aside), without regard to case.
bool mentionsWord(const QString& sql, const QString& word);

// A reference to a parameter in the query: ":name" binds its value,
// ":name.next" a date's following day (the exclusive end of that day) and
// ":name.ymd" a date as the text yyyyMMdd.
struct Placeholder {
    QString name;
    QString form; // "", "next" or "ymd"
    bool operator==(const Placeholder&) const = default;
};

struct BoundSql {
    QString sql; // every placeholder replaced by "?"
    QVector<Placeholder> placeholders;
};

// Replaces the named placeholders by "?" in order of appearance. Quoted
// text and comments are left alone. A "?" of the author's own is refused
// (every value must come from a named parameter): throws ReportError 502.
BoundSql bindNamedParameters(const QString& sql);

} // namespace qm::report
