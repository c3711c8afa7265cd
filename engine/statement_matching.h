#pragma once
// Automatic matching of a bank statement's debits with the cheques not yet
// presented: a debit line matches the cheque with exactly its reference
// (case and all) and exactly its amount in cents. Deposits are ticked by
// hand, so credit lines never match.
#include "platform/db/firebird.h"

#include "engine/money.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

#include <vector>

namespace qm::trust {

// Only debits are matched, with the un-presented cheques; the question says so.
inline const QString kAutoMatchQuestion =
    QStringLiteral("This will match off all statement debits with your un-presented cheques, continue?");

// "Auto Match Completed,  " + count + " cheques were auto matched with your
// un-presented cheques" (two blanks after the comma).
QString autoMatchCompletedText(int count);

struct StatementLine {
    QByteArray rowId;   // the row's identity (ESTATEMENT has no key)
    QString ref;
    QVariant amount;    // NULL never matches; a debit is below zero
};

struct MatchableCheque {
    QString ref;
    Money amount;
    bool cancelled = false;
    bool clearedAtBank = false;
};

struct StatementMatch {
    std::size_t line;   // index into the lines
    QString chequeRef;
    bool operator==(const StatementMatch&) const = default;
};

// One pass over the lines in their order against a map, made once, of the
// cheques neither cancelled nor cleared at the bank by reference. A cheque
// matches at most one line: the first debit with its reference and amount.
std::vector<StatementMatch> matchByReference(const std::vector<StatementLine>& lines,
                                             const std::vector<MatchableCheque>& cheques);

// The same on the database: reads the cheque list (not cleared at the bank,
// not cancelled, not external, not printed only; up to the end of `upTo`
// when it is valid) and every statement line, matches the lines in line
// number order, then ticks CLEAR "T" on each matched cheque and ACCEPT "T"
// on each matched line by its row identity, in the tables' own order (each
// data page met once), all in the caller's transaction. A row held by another
// workstation raises db::LockConflict; the caller rolls back. Returns the
// number of matches.
int AutoMatchStatement(db::Transaction& tx, const QDate& upTo = {});

} // namespace qm::trust
