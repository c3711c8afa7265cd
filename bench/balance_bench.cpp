// Balances on a ledger of 1,000,000 rows over 10,000 files: FileBalance,
// FileBalanceAtEndOf and LowestBalanceFrom (the overdraw rule's balance)
// of a random file (and day).
// Options: --data=DIR for the cached ledger (default /tmp/quillmar-bench).
#include "ledger_bench_data.h"
#include "engine/ext_trust_account_functions.h"

#include <benchmark/benchmark.h>

using namespace qm;

namespace {

QString g_database;

void BM_FileBalance(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    QRandomGenerator rng(1);
    qint64 sum = 0;
    for (auto _ : state) {
        sum += trust::FileBalanceMoney(tx, bench::benchFileNumber(static_cast<int>(rng.bounded(bench::kFiles)))).inCents();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("balances");
}
BENCHMARK(BM_FileBalance)->Unit(benchmark::kMicrosecond);

// A balance of a random file at the end of a random day of the ledger.
template <Money (*balanceAt)(db::Transaction&, const QString&, const QDate&)>
void balanceOnADay(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    QRandomGenerator rng(2);
    const int days = static_cast<int>(bench::kLedgerFirstDay.daysTo(bench::kLedgerLastDay));
    qint64 sum = 0;
    for (auto _ : state) {
        const QDate day = bench::kLedgerFirstDay.addDays(rng.bounded(days + 1));
        sum += balanceAt(tx, bench::benchFileNumber(static_cast<int>(rng.bounded(bench::kFiles))), day).inCents();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("balances");
}

void BM_FileBalanceAtEndOf(benchmark::State& state) { balanceOnADay<trust::FileBalanceAtEndOfMoney>(state); }
BENCHMARK(BM_FileBalanceAtEndOf)->Unit(benchmark::kMicrosecond);

// The lowest balance from a day on reads the file's later rows in one
// ordered query; against BM_FileBalanceAtEndOf it should cost a small factor.
void BM_LowestBalanceFrom(benchmark::State& state) { balanceOnADay<trust::LowestBalanceFrom>(state); }
BENCHMARK(BM_LowestBalanceFrom)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return qm::bench::runLedgerBenchmarks(argc, argv, g_database); }
