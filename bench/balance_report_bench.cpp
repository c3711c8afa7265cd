// The all-account balances on a ledger of 1,000,000 rows over 10,000 files:
// the "Outstanding Balances", "Overdrawn Accounts" and "Zero Balances"
// reports through the report engine, and BalancesAtEndOf, each against two
// references measured in the same run, in interleaved rounds:
//   the plain one-column SUM scan of LEDGER (no balance is stored, so every
//     one of them reads every row once: the hard floor);
//   the engine's own GROUP BY FILENUMBER over a natural scan (one scan plus
//     one sort of the rows: the floor of any per-account answer).
// The totals are checked against the ledger's own sum in whole cents before
// timing.
// Options: --data=DIR for the cached ledger (default /tmp/quillmar-bench).
#include "ledger_bench_data.h"
#include "platform/report/report_runner.h"
#include "engine/ext_trust_account_functions.h"

#include <benchmark/benchmark.h>

using namespace qm;

namespace {

QString g_database;
// After the last posting of the generated ledger: every row counts.
const QDate kAsAt = bench::kLedgerLastDay.addDays(1);

qint64 ledgerTotalCents(const db::ConnectionPtr& conn)
{
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    db::Statement st(tx, QStringLiteral("SELECT SUM(ROUND(CR_AMOUNT * 100, 0)) - SUM(ROUND(DB_AMOUNT * 100, 0)) "
                                        "FROM LEDGER"));
    st.execute();
    st.next();
    const qint64 cents = std::llround(st.value(0).toDouble());
    st.close();
    return cents;
}

// The plain scan: one column summed over every row, nothing rounded.
void BM_PlainSumScan(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    for (auto _ : state) {
        db::Transaction tx(conn, db::TxKind::ReadOnly);
        benchmark::DoNotOptimize(db::queryValue(tx, QStringLiteral("SELECT SUM(CR_AMOUNT) FROM LEDGER")).toDouble());
    }
    state.SetLabel("SUM(CR_AMOUNT) over LEDGER");
}
BENCHMARK(BM_PlainSumScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// The engine's own per-account sums: a natural scan, one sort, every group fetched.
void BM_GroupByFileScan(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    for (auto _ : state) {
        db::Transaction tx(conn, db::TxKind::ReadOnly);
        db::Statement st(tx, QStringLiteral("SELECT FILENUMBER, SUM(CR_AMOUNT), SUM(DB_AMOUNT) FROM LEDGER "
                                            "GROUP BY FILENUMBER PLAN SORT (LEDGER NATURAL)"));
        st.execute();
        int groups = 0;
        while (st.next())
            ++groups;
        benchmark::DoNotOptimize(groups);
    }
    state.SetLabel("GROUP BY FILENUMBER over LEDGER");
}
BENCHMARK(BM_GroupByFileScan)->Unit(benchmark::kMillisecond)->UseRealTime();

report::ReportData runReport(const db::ConnectionPtr& conn, const QString& file)
{
    report::RunOptions o;
    o.now = QDateTime(kAsAt, QTime(9, 0));
    report::ReportRunner runner(conn, o);
    return runner.run(QStringLiteral(QUILLMAR_SOURCE_DIR "/reports/") + file,
                      {report::ReportParam::set(kAsAt.toString(QStringLiteral("yyyy,MM,dd"))),
                       report::ReportParam::set(QStringLiteral("Bench"))});
}

// The sum of the report's amount column in its totals row.
qint64 reportTotalCents(const report::ReportData& data)
{
    const auto totals = data.rowsOf(report::RowKind::Total);
    if (totals.isEmpty())
        return -1;
    qint64 sum = 0;
    for (const auto& c : totals.first().cents)
        sum += c.value_or(0);
    return sum;
}

// Balances of every account, from the engine function.
std::vector<trust::AccountBalance> allBalances(const db::ConnectionPtr& conn)
{
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    return trust::BalancesAtEndOf(tx, kAsAt);
}

void runReportBenchmark(benchmark::State& state, const QString& file, qint64 expectedTotal, qint64 expectedCount)
{
    auto conn = bench::attach(g_database);
    const report::ReportData first = runReport(conn, file);
    if (reportTotalCents(first) != expectedTotal || first.detailCount != expectedCount) {
        state.SkipWithError(qPrintable(QStringLiteral("%1: total %2 of %3 rows, expected %4 of %5")
                                           .arg(file)
                                           .arg(reportTotalCents(first))
                                           .arg(first.detailCount)
                                           .arg(expectedTotal)
                                           .arg(expectedCount)));
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(runReport(conn, file).detailCount);
    state.SetLabel(QStringLiteral("%1 rows").arg(first.detailCount).toStdString());
}

void BM_OutstandingBalances(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    qint64 count = 0;
    for (const auto& b : allBalances(conn))
        count += !b.balance.isZero();
    runReportBenchmark(state, QStringLiteral("OutsBal.rpt"), ledgerTotalCents(conn), count);
}
BENCHMARK(BM_OutstandingBalances)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OverdrawnAccounts(benchmark::State& state)
{
    qint64 total = 0;
    qint64 count = 0;
    for (const auto& b : allBalances(bench::attach(g_database)))
        if (b.balance.isNegative()) {
            total += b.balance.inCents();
            ++count;
        }
    runReportBenchmark(state, QStringLiteral("OverDrawn.rpt"), total, count);
}
BENCHMARK(BM_OverdrawnAccounts)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZeroBalances(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    QSet<QString> archived;
    {
        db::Transaction tx(conn, db::TxKind::ReadOnly);
        for (const auto& r : db::queryRows(tx, QStringLiteral("SELECT FILENUMBER FROM TFILE WHERE STATUS = 'Archived'")))
            archived.insert(r.value(0).toString());
    }
    qint64 count = 0;
    for (const auto& b : allBalances(conn))
        count += b.balance.isZero() && !b.account.startsWith(QLatin1Char('H')) && !archived.contains(b.account);
    // The report has no amount column: its total row sums nothing.
    runReportBenchmark(state, QStringLiteral("ZeroBal.rpt"), 0, count);
}
BENCHMARK(BM_ZeroBalances)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BalancesAtEndOf(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    qint64 sum = 0;
    for (const auto& b : allBalances(conn))
        sum += b.balance.inCents();
    if (sum != ledgerTotalCents(conn)) {
        state.SkipWithError("the balances do not add up to the ledger's total");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(allBalances(conn).size());
    state.SetLabel("every account");
}
BENCHMARK(BM_BalancesAtEndOf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    std::vector<qm::bench::RatioReporter::Pair> pairs;
    for (const char* measured : {"BM_OutstandingBalances", "BM_OverdrawnAccounts", "BM_ZeroBalances", "BM_BalancesAtEndOf"})
        for (const char* reference : {"BM_GroupByFileScan", "BM_PlainSumScan"})
            pairs.push_back({measured, reference, true});
    return qm::bench::runLedgerBenchmarks(argc, argv, g_database, pairs);
}
