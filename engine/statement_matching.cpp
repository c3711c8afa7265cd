#include "engine/statement_matching.h"

#include "engine/bank_reconciliation.h"

#include <QHash>


#include <algorithm>
#include <optional>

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
    // Both lists are read in the tables' own order (a natural scan walks the
    // data pages one after the other) with each row's identity, and the
    // matched rows are marked by their identity in that same order: each
    // data page is then met once, whatever the order of the references. In
    // the order of the statement's lines, a long statement's marks would
    // jump between pages that no longer fit in the page cache, and each
    // jump would write a page back to the disk: the cost would grow much
    // faster than the lines.
    std::vector<MatchableCheque> cheques;
    std::vector<QByteArray> chequeIds;
    {
        // The list the user ticks from, with or without the statement date's limit.
        const QString list = QStringLiteral("SELECT REF, AMOUNT, CANCELLED, CLEAREDATBANK, RDB$DB_KEY FROM CHEQUE "
                                            "WHERE (CLEAREDATBANK IS NULL OR CLEAREDATBANK <> 'T') "
                                            "AND (CANCELLED IS NULL OR CANCELLED <> 'T') "
                                            "AND (CEXTERNAL IS NULL OR CEXTERNAL <> 'T') "
                                            "AND (CTYPE IS NULL OR CTYPE <> ?)");
        const QString natural = QStringLiteral(" PLAN (CHEQUE NATURAL)");
        db::Statement st(tx, upTo.isValid() ? list + QStringLiteral(" AND DATETIME < ?") + natural : list + natural);
        if (upTo.isValid())
            st.execute({kPrintedChequeType, endOfDayBound(upTo)});
        else
            st.execute({kPrintedChequeType});
        while (st.next()) {
            cheques.push_back({st.value(0).toString(), Money::fromVariant(st.value(1)), flagSet(st.value(2)),
                               flagSet(st.value(3))});
            chequeIds.push_back(st.value(4).toByteArray());
        }
    }
    // The lines as stored, and their order by line number (a line without
    // one first, lines of one number as stored).
    std::vector<StatementLine> stored;
    std::vector<std::optional<int>> recNos;
    {
        db::Statement st(tx, QStringLiteral("SELECT RDB$DB_KEY, REF, AMOUNT, RECNO FROM ESTATEMENT "
                                            "PLAN (ESTATEMENT NATURAL)"));
        st.execute();
        while (st.next()) {
            stored.push_back({st.value(0).toByteArray(), st.value(1).toString(), st.value(2)});
            const QVariant recNo = st.value(3);
            recNos.push_back(recNo.isNull() ? std::nullopt : std::optional<int>(recNo.toInt()));
        }
    }
    std::vector<std::size_t> byNumber(stored.size());
    for (std::size_t i = 0; i < byNumber.size(); ++i)
        byNumber[i] = i;
    std::stable_sort(byNumber.begin(), byNumber.end(),
                     [&](std::size_t a, std::size_t b) { return recNos[a] < recNos[b]; });
    std::vector<StatementLine> lines;
    lines.reserve(stored.size());
    for (const std::size_t i : byNumber)
        lines.push_back(stored[i]);

    const std::vector<StatementMatch> matches = matchByReference(lines, cheques);
    // Each matched cheque and line by its place in the table's order.
    QHash<QString, std::size_t> chequeAt;
    chequeAt.reserve(static_cast<qsizetype>(cheques.size()));
    for (std::size_t i = 0; i < cheques.size(); ++i)
        chequeAt.insert(cheques[i].ref, i);
    std::vector<std::size_t> chequePlaces, linePlaces;
    chequePlaces.reserve(matches.size());
    linePlaces.reserve(matches.size());
    for (const StatementMatch& m : matches) {
        chequePlaces.push_back(chequeAt.value(m.chequeRef));
        linePlaces.push_back(byNumber[m.line]);
    }
    std::sort(chequePlaces.begin(), chequePlaces.end());
    std::sort(linePlaces.begin(), linePlaces.end());
    QVariantList chequeKeys, lineKeys;
    chequeKeys.reserve(static_cast<qsizetype>(matches.size()));
    lineKeys.reserve(static_cast<qsizetype>(matches.size()));
    for (const std::size_t i : chequePlaces)
        chequeKeys << chequeIds[i];
    for (const std::size_t i : linePlaces)
        lineKeys << stored[i].rowId;
    const QString keyType = QStringLiteral("CHAR(8) CHARACTER SET OCTETS");
    updateByKeys(tx, keyType, QStringLiteral("UPDATE CHEQUE SET CLEAR = 'T' WHERE RDB$DB_KEY = :K"), chequeKeys);
    updateByKeys(tx, keyType, QStringLiteral("UPDATE ESTATEMENT SET ACCEPT = 'T' WHERE RDB$DB_KEY = :K"), lineKeys);
    return static_cast<int>(matches.size());
}

} // namespace qm::trust
