// Bank reconciliation against its limits, each measured in the same run:
//   the figures on the 1,000,000-row ledger against the balance of every
//     account at the statement date (one plain scan of the same ledger);
//   automatic matching of 50,000 statement lines with 50,000 un-presented
//     cheques against one pass over both lists;
//   importing a 50,000-line statement against reading and splitting its
//     lines plus one bound insert per line, both in one transaction.
// Options: --data=DIR for the cached ledger (default /tmp/quillmar-bench).
#include "ledger_bench_data.h"
#include "engine/bank_reconciliation.h"
#include "engine/ext_trust_account_functions.h"
#include "engine/statement_import.h"
#include "engine/statement_matching.h"

#include <benchmark/benchmark.h>

#include <QHash>

using namespace qm;

namespace {

QString g_database;
constexpr int kLines = 50000;
const QDate kStatementDate(2024, 12, 31);

void BM_ReconcileFigures(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    trust::ReconciliationInput in;
    in.statementDate = kStatementDate;
    for (auto _ : state)
        benchmark::DoNotOptimize(trust::Reconcile(tx, in).figures.ledgerBalance);
}
BENCHMARK(BM_ReconcileFigures)->Unit(benchmark::kMillisecond);

void BM_BalancesAtEndOf(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    for (auto _ : state)
        benchmark::DoNotOptimize(trust::BalancesAtEndOf(tx, kStatementDate).size());
}
BENCHMARK(BM_BalancesAtEndOf)->Unit(benchmark::kMillisecond);

// Every cheque has a line; one line in ten has another amount and one in ten
// is a credit, so about four in five match.
struct MatchData {
    std::vector<trust::StatementLine> lines;
    std::vector<trust::MatchableCheque> cheques;
};
const MatchData& matchData()
{
    static const MatchData data = [] {
        MatchData d;
        for (int i = 0; i < kLines; ++i) {
            const QString ref = QString::number(100000 + i);
            const qint64 cents = 1000 + (i * 37) % 100000;
            d.cheques.push_back({ref, Money::cents(cents), false, false});
            const qint64 line = i % 10 == 3 ? cents : (i % 10 == 7 ? -(cents + 1) : -cents);
            d.lines.push_back({QByteArray(), QString::number(100000 + (i * 7919) % kLines), Money::cents(line).toVariant()});
        }
        return d;
    }();
    return data;
}

void BM_MatchByReference(benchmark::State& state)
{
    const MatchData& d = matchData();
    for (auto _ : state)
        benchmark::DoNotOptimize(trust::matchByReference(d.lines, d.cheques).size());
}
BENCHMARK(BM_MatchByReference)->Unit(benchmark::kMillisecond);

// The limit: each cheque and each line looked at once (its reference hashed,
// its amount read), with nothing kept.
void BM_OnePassOverBothLists(benchmark::State& state)
{
    const MatchData& d = matchData();
    for (auto _ : state) {
        size_t h = 0;
        qint64 sum = 0;
        for (const auto& c : d.cheques) {
            h ^= qHash(c.ref);
            sum += c.amount.inCents();
        }
        for (const auto& l : d.lines) {
            h ^= qHash(l.ref);
            sum += Money::fromVariant(l.amount).inCents();
        }
        benchmark::DoNotOptimize(h);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_OnePassOverBothLists)->Unit(benchmark::kMillisecond);

const QString& statementText()
{
    static const QString text = [] {
        QString t = QStringLiteral("No,Date,Description,Ref,Amount\n");
        for (int i = 0; i < kLines; ++i)
            t += QStringLiteral("%1,%2,Cheque %3,%3,-%4.%5\n")
                     .arg(i + 1)
                     .arg(QDate(2024, 1, 1).addDays(i % 365).toString(QStringLiteral("dd/MM/yyyy")))
                     .arg(100000 + i)
                     .arg(10 + i % 5000)
                     .arg(i % 100, 2, 10, QLatin1Char('0'));
        return t;
    }();
    return text;
}

void BM_ImportStatement(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    db::Transaction tx(conn, db::TxKind::ReadCommitted);
    trust::StatementLayout layout;
    layout.headerLines = 1;
    for (auto _ : state) {
        const trust::StatementParse p = trust::parseStatement(statementText(), layout);
        if (!p.ok()) {
            state.SkipWithError(p.error.toStdString().c_str());
            return;
        }
        trust::ImportStatementLines(tx, p.lines);
        tx.rollback();
    }
}
BENCHMARK(BM_ImportStatement)->Unit(benchmark::kMillisecond);

// The limit: the lines split into fields, the date and amount read, and each
// stored with one bound insert, nothing checked.
void BM_SplitAndInsert(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    db::Transaction tx(conn, db::TxKind::ReadCommitted);
    for (auto _ : state) {
        db::Statement st(tx, QStringLiteral("INSERT INTO ESTATEMENT (RECNO, SDATETIME, DESCRIPTION, REF, AMOUNT, ACCEPT) "
                                            "VALUES (?, ?, ?, ?, ?, 'F')"));
        const QStringList rows = statementText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < rows.size(); ++i) {
            const QStringList f = rows.at(i).split(QLatin1Char(','));
            st.execute({f.at(0).toInt(), QDateTime::fromString(f.at(1), QStringLiteral("dd/MM/yyyy")), f.at(2),
                        f.at(3), f.at(4).toDouble()});
        }
        tx.rollback();
    }
}
BENCHMARK(BM_SplitAndInsert)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return qm::bench::runLedgerBenchmarks(argc, argv, g_database,
                                          {{"BM_ReconcileFigures", "BM_BalancesAtEndOf", true},
                                           {"BM_MatchByReference", "BM_OnePassOverBothLists", true},
                                           {"BM_ImportStatement", "BM_SplitAndInsert", true}});
}
