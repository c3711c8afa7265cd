#pragma once
// Reading a bank's statement file into ESTATEMENT. Banks differ in layout,
// so each office describes its bank's layout in a small JSON file of its own,
// which the user loads and saves:
//
//   {
//     "delimiter": ",",            one character between fields; fields may be
//                                  in double quotes ("" is a quote inside)
//     "headerLines": 1,            lines at the top that are not statement lines
//     "columns": 5,                every statement line has exactly this many fields
//     "recNo": 1,                  field numbers from 1; 0 = not in the file,
//     "date": 2,                   when RECNO is the line's place (1, 2, ...)
//     "description": 3,            and DESCRIPTION or REF are left empty;
//     "reference": 4,              date and amount are required
//     "amount": 5,
//     "dateFormat": "dd/MM/yyyy",  Qt date (or date-time) format of the date field
//     "debits": "negative"         "negative": the file shows debits below zero, as
//                                  ESTATEMENT holds them; "positive": the file shows
//                                  debits above zero and credits below, so every
//                                  amount is turned round
//   }
//
// Amounts may carry "$", thousands separators and at most two decimals.
// Blank lines are skipped. The first bad line stops the import and is named
// by its line number in the file (counting heading lines).
#include "engine/decision.h"
#include "engine/money.h"
#include "platform/db/firebird.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace qm::trust {

struct StatementLayout {
    QChar delimiter = QLatin1Char(',');
    int headerLines = 0;
    int columns = 5;
    int recNo = 1;
    int date = 2;
    int description = 3;
    int reference = 4;
    int amount = 5;
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    bool debitsPositive = false;

    bool operator==(const StatementLayout&) const = default;
    // What is wrong with the layout itself, or nothing.
    std::optional<QString> problem() const;
    QByteArray toJson() const;
    // A layout from its JSON text; nothing (and `error` set) when the
    // text is not one.
    static std::optional<StatementLayout> fromJson(const QByteArray& json, QString* error = nullptr);
};

// One ESTATEMENT row to be.
struct ImportedStatementLine {
    int recNo = 0;
    QDateTime at;
    QString description;
    QString ref;
    Money amount;
    bool operator==(const ImportedStatementLine&) const = default;
};

struct StatementParse {
    std::vector<ImportedStatementLine> lines;
    int badLine = 0;  // line number in the file of the first bad line; 0 = none
    QString error;    // what is wrong with it, naming the line
    bool ok() const { return badLine == 0 && error.isEmpty(); }
};

// Parses a statement file's text with the layout. Pure.
StatementParse parseStatement(const QString& text, const StatementLayout& layout);

// Reads the file (UTF-8) and parses it; a file that cannot be read is an error.
StatementParse readStatementFile(const QString& path, const StatementLayout& layout);

inline const QString kStatementImportLocked = QStringLiteral(
    "The statement could not be read because another workstation is reading a statement or posting. "
    "Please try again.");
inline const QString kStatementNumbersFull = QStringLiteral(
    "The statement's lines cannot be numbered beyond 2147483647. Clear the statement before reading this one.");

// Appends the lines to ESTATEMENT (ACCEPT "F") with one bound insert per line
// in the caller's transaction, so the caller commits all of them or none
// (what `tx` held before is committed first).
// Lines already there (a statement read before, not cleared) keep their
// numbers; the new ones follow them: a file whose numbers all come after
// the last line there and are all different keeps its own, otherwise its
// lines are numbered on from that last line in the file's order, so no two
// lines share a number. The last number is read under the CONTROL row lock
// (`attempts` tries, `waitMs` apart), which the caller's commit releases, so
// two workstations reading statements at once number one after the other.
// Throws db::DbError with kStatementImportLocked when the lock stayed with
// another workstation, and with kStatementNumbersFull when the lines would
// be numbered past the largest number ESTATEMENT holds; nothing is written.
void ImportStatementLines(db::Transaction& tx, const std::vector<ImportedStatementLine>& lines, int attempts = 3,
                          int waitMs = 500);

inline const QString kClearStatementQuestion = QStringLiteral("About to clear statement, continue? ");
inline const QString kClearStatementLocked = QStringLiteral(
    "The statement could not be cleared because another workstation is reading a statement or posting. "
    "Please try again.");
inline const QString kClearStatementChanged = QStringLiteral(
    "Another workstation has read statement lines since this statement was shown, so nothing has been cleared. "
    "Please look at the statement again before clearing it.");

// Deletes every statement line, in the caller's transaction.
void ClearStatement(db::Transaction& tx);

// How many lines a statement holds and its highest line number (0: none).
struct StatementExtent {
    qint64 lines = 0;
    qint64 lastRecNo = 0;
    bool operator==(const StatementExtent&) const = default;
};

// Clear Statement as the window runs it, in `tx` (committed first and at
// the end): under the CONTROL row lock that a statement import takes
// (`attempts` tries, `waitMs` apart), every line is deleted, unless
// ESTATEMENT no longer holds the lines the window showed (`shown`): another
// workstation has read lines since, which the user has not seen, and
// nothing is deleted. Done, or Refused with kClearStatementLocked or
// kClearStatementChanged; database errors propagate after a rollback.
Decision ClearShownStatement(db::Transaction& tx, const StatementExtent& shown, int attempts = 3, int waitMs = 500);

} // namespace qm::trust
