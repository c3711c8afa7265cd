#include "engine/statement_matching.h"

#include "engine/bank_reconciliation.h"

#include <QHash>

#include <unordered_map>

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
    // set is fixed here, before any line is looked at. The keys view the
    // cheques' own references, and a matched cheque is marked rather than
    // taken out of the map.
    struct RefHash {
        std::size_t operator()(QStringView ref) const noexcept { return qHash(ref); }
    };
    // Buckets of their own: a reference is compared only with the few in its
    // bucket (open addressing compared it along whole runs of full slots).
    std::unordered_map<QStringView, std::size_t, RefHash> open;
    open.reserve(cheques.size());
    for (std::size_t i = 0; i < cheques.size(); ++i)
        if (!cheques[i].cancelled && !cheques[i].clearedAtBank)
            open.emplace(QStringView(cheques[i].ref), i);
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
        const auto it = open.find(QStringView(line.ref));
        if (it == open.end() || matched[it->second] || cheques[it->second].amount != -amount)
            continue;
        matched[it->second] = true;
        matches.push_back({i, line.ref});
    }
    return matches;
}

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
    for (const StatementMatch& m : matches) {
        db::exec(tx, QStringLiteral("UPDATE CHEQUE SET CLEAR = 'T' WHERE REF = ?"), {m.chequeRef});
        db::exec(tx, QStringLiteral("UPDATE ESTATEMENT SET ACCEPT = 'T' WHERE RDB$DB_KEY = ?"),
                 {lines[m.line].rowId});
    }
    return static_cast<int>(matches.size());
}

} // namespace qm::trust
