#pragma once
// The query text of a report: the single-SELECT rule and named parameters.
#include <QString>
#include <QVector>

namespace qm::report {

// True when the text is one statement that starts with SELECT: comments
// aside, the first word is SELECT and nothing but blanks follows a ";"
// outside quotes. An unterminated quote or comment is refused.
bool isSingleSelect(const QString& sql);

// True when the query could read the users' table or its passwords in any
// spelling: it names UPASSWORD, or names LUSER other than as a column of an
// alias ("L.LUSER", the ledger's user). Words in double quotes count as names
// whatever their case; comments and string constants do not count. An
// unterminated quote or comment counts as reading them.
bool readsUsersTable(const QString& sql);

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
