#include "engine/statement_matching.h"

#include "engine/bank_reconciliation.h"

#include <QHash>


#include <algorithm>

namespace qm::trust {

QString autoMatchCompletedText(int count)
{
    return QStringLiteral("Auto Match Completed,  ") + QString::number(count) +
           QStringLiteral(" cheques were auto matched with your un-presented cheques");
}

std::vector<StatementMatch> matchByReference(const std::vector<StatementLine>& lines,
                                             const std::vector<MatchableCheque>& cheques)
{
    // CHEQUE.REF is unique, so each reference names at most one cheque; the
    // set is fixed here, before any line is looked at. The table holds the
    // index and the hash of each open cheque, at most half full, so a
    // reference is compared in full only with a cheque of the same hash; a
    // matched cheque is marked rather than taken out.
    struct Slot {
        std::size_t hash = 0;
        std::size_t cheque = 0; // index + 1; 0 is an empty slot
    };
    std::size_t capacity = 16;
    while (capacity < cheques.size() * 2)
        capacity *= 2;
    const std::size_t mask = capacity - 1;
    std::vector<Slot> table(capacity);
    for (std::size_t i = 0; i < cheques.size(); ++i) {
        if (cheques[i].cancelled || cheques[i].clearedAtBank)
            continue;
        const std::size_t h = qHash(QStringView(cheques[i].ref));
        std::size_t at = h & mask;
        while (table[at].cheque != 0)
            at = (at + 1) & mask;
        table[at] = {h, i + 1};
    }
    const auto find = [&](QStringView ref) -> std::size_t {
        const std::size_t h = qHash(ref);
        for (std::size_t at = h & mask; table[at].cheque != 0; at = (at + 1) & mask)
            if (table[at].hash == h && QStringView(cheques[table[at].cheque - 1].ref) == ref)
                return table[at].cheque;
        return 0;
    };
    std::vector<bool> matched(cheques.size());

    std::vector<StatementMatch> matches;
    matches.reserve(std::min(lines.size(), cheques.size()));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const StatementLine& line = lines[i];
        if (line.amount.isNull())
            continue;
        const Money amount = Money::fromVariant(line.amount);
        if (!amount.isNegative())
            continue;
        const std::size_t found = find(QStringView(line.ref));
        if (found == 0 || matched[found - 1] || cheques[found - 1].amount != -amount)
            continue;
        matched[found - 1] = true;
        matches.push_back({i, line.ref});
    }
    return matches;
}

namespace {

// Runs `update` (one row by the key :K) for every key, a batch of keys to a
// statement: one EXECUTE BLOCK whose parameters are the keys, so the rows
// of a batch are marked in one call rather than one call per row. The block
// is prepared once for the full batch size (and once for the last, shorter
// one); its text is made from the fixed statement and numbered names only.
void updateByKeys(db::Transaction& tx, const QString& keyType, const QString& update, const QVariantList& keys)
{
    constexpr qsizetype kBatch = 128;
    for (qsizetype from = 0; from < keys.size(); from += kBatch) {
        const qsizetype n = std::min(kBatch, keys.size() - from);
        QStringList params, body;
        for (qsizetype i = 0; i < n; ++i) {
            const QString name = QStringLiteral("K%1").arg(i);
            params << name + QLatin1Char(' ') + keyType + QStringLiteral(" = ?");
            body << QString(update).replace(QStringLiteral(":K"), QLatin1Char(':') + name) + QLatin1Char(';');
        }
        db::exec(tx,
                 QStringLiteral("EXECUTE BLOCK (") + params.join(QStringLiteral(", ")) + QStringLiteral(") AS BEGIN ") +
                     body.join(QLatin1Char(' ')) + QStringLiteral(" END"),
                 keys.mid(from, n));
    }
}

} // namespace

int AutoMatchStatement(db::Transaction& tx, const QDate& upTo)
{
    std::vector<MatchableCheque> cheques;
    {
        // The list the user ticks from, with or without the statement date's limit.
        const QString list = QStringLiteral("SELECT REF, AMOUNT, CANCELLED, CLEAREDATBANK FROM CHEQUE "
                                            "WHERE (CLEAREDATBANK IS NULL OR CLEAREDATBANK <> 'T') "
                                            "AND (CANCELLED IS NULL OR CANCELLED <> 'T') "
                                            "AND (CEXTERNAL IS NULL OR CEXTERNAL <> 'T') "
                                            "AND (CTYPE IS NULL OR CTYPE <> ?)");
        db::Statement st(tx, upTo.isValid() ? list + QStringLiteral(" AND DATETIME < ?") : list);
        if (upTo.isValid())
            st.execute({kPrintedChequeType, endOfDayBound(upTo)});
        else
            st.execute({kPrintedChequeType});
        while (st.next())
            cheques.push_back({st.value(0).toString(), Money::fromVariant(st.value(1)), flagSet(st.value(2)),
                               flagSet(st.value(3))});
    }
    std::vector<StatementLine> lines;
    {
        db::Statement st(tx, QStringLiteral("SELECT RDB$DB_KEY, REF, AMOUNT FROM ESTATEMENT ORDER BY RECNO"));
        st.execute();
        while (st.next())
            lines.push_back({st.value(0).toByteArray(), st.value(1).toString(), st.value(2)});
    }
    const std::vector<StatementMatch> matches = matchByReference(lines, cheques);
    QVariantList chequeRefs, lineIds;
    chequeRefs.reserve(static_cast<qsizetype>(matches.size()));
    lineIds.reserve(static_cast<qsizetype>(matches.size()));
    for (const StatementMatch& m : matches) {
        chequeRefs << m.chequeRef;
        lineIds << lines[m.line].rowId;
    }
    updateByKeys(tx, QStringLiteral("VARCHAR(10)"), QStringLiteral("UPDATE CHEQUE SET CLEAR = 'T' WHERE REF = :K"),
                 chequeRefs);
    updateByKeys(tx, QStringLiteral("CHAR(8) CHARACTER SET OCTETS"),
                 QStringLiteral("UPDATE ESTATEMENT SET ACCEPT = 'T' WHERE RDB$DB_KEY = :K"), lineIds);
    return static_cast<int>(matches.size());
}

} // namespace qm::trust
