#pragma once
// The text a letter's field receives: a value from the office, the open
// file, its clients or the user (a letter variable), or a word that turns on
// how many there are (a grammar token).
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace qm::db {
class Transaction;
} // namespace qm::db

namespace qm::letters {

// Replaces `token` by its singular or plural word and returns true when it is
// one of the known tokens ("(I/We)", "(mortgage/mortgages)", ...), compared
// whole and with case; false, and `token` unchanged, otherwise.
bool ResolveGrammarToken(QString& token, bool vendorPlural, bool purchaserPlural, int certificateCount,
                         int mortgageCount, int encumbranceCount, int searchCount);

// One row of a table, by upper-case column name, with the table's columns:
// a name outside `columns` is not a column of the table, even when the row
// lacks a value for it.
struct LetterRow {
    QStringList columns;
    QHash<QString, QVariant> values;
    bool hasColumn(const QString& name) const { return columns.contains(name); }
    QString text(const QString& name) const;  // trimmed; empty when NULL
};

// Everything the fields of one letter are read from, read once per letter:
// CONTROL, the open file's TFILE row, its clients in link order (an empty
// optional for a link whose CLIENT row is missing), the logged-on user's
// LUSER row, and today.
struct LetterContext {
    LetterRow company;
    LetterRow file;
    LetterRow clientColumns;  // CLIENT's columns, for a file with no client found
    QList<std::optional<LetterRow>> clients;
    LetterRow user;
    QDate today;
};

// Columns that never reach a letter: a template naming one is treated as
// naming no column at all, so it is refused like a misspelt name.
bool isCredentialColumn(const QString& column);

// The text of the field named `fieldName` for an LVARS row whose TABLEDESC is
// `tableDesc` ("Company", "File", "User", "Client"; any other yields "") and
// whose REFNO is `refNo` (which client; 0 or less joins them all). Empty when
// there is no value; no value at all when the name is not a column of the
// chosen table (the letter has to go through the wizard again).
std::optional<QString> ResolveLetterVariable(const LetterContext& context, const QString& fieldName,
                                             const QString& tableDesc, int refNo);

// Reads the context of a letter on `fileNo` for the user `userName`: one
// query per table, the clients in one query over the file's links ordered by
// their NUMBER. Credential columns are left out.
LetterContext readLetterContext(db::Transaction& tx, const QString& fileNo, const QString& userName,
                                const QDate& today);

} // namespace qm::letters
