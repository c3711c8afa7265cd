// Average daily balances for the interest run: every file of a ledger of
// 1,000,000 rows over a year, from one ordered query per file, against the
// day-by-day method (one end-of-day balance query per day).
// Options: --data=DIR for the cached ledger (default /tmp/quillmar-bench).
#include "ledger_bench_data.h"
#include "engine/ext_trust_account_functions.h"

#include <benchmark/benchmark.h>

using namespace qm;

namespace {

QString g_database;
const QDate kFirst(2024, 1, 1);
const QDate kLast(2024, 12, 31);

// The day-by-day method: the balance at the end of each day, summed, divided
// by the number of days.
qint64 perDayAverage(db::Transaction& tx, const QString& file)
{
    double sum = 0;
    int days = 0;
    for (QDate d = kFirst; d <= kLast; d = d.addDays(1), ++days)
        sum += trust::FileBalanceAtEndOf(tx, file, d);
    return text::toCents(sum / days);
}

void BM_AverageDailyBalance_AllFiles(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    qint64 sum = 0;
    for (auto _ : state) {
        for (int f = 0; f < bench::kFiles; ++f)
            sum += trust::AverageDailyBalanceMoney(tx, bench::benchFileNumber(f), kFirst, kLast).inCents();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * bench::kFiles);
    state.SetLabel("files, one query each");
}
BENCHMARK(BM_AverageDailyBalance_AllFiles)->Unit(benchmark::kMillisecond);

// The day-by-day method takes hundreds of queries per file: measured on the
// first `range(0)` files, compared per file through items_per_second.
void BM_AverageDailyBalance_PerDay(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    const int files = static_cast<int>(state.range(0));
    for (int f = 0; f < files; ++f) {
        const QString file = bench::benchFileNumber(f);
        if (perDayAverage(tx, file) != trust::AverageDailyBalanceMoney(tx, file, kFirst, kLast).inCents()) {
            state.SkipWithError("the two methods disagree");
            return;
        }
    }
    qint64 sum = 0;
    for (auto _ : state) {
        for (int f = 0; f < files; ++f)
            sum += perDayAverage(tx, bench::benchFileNumber(f));
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * files);
    state.SetLabel("files, one query per day");
}
BENCHMARK(BM_AverageDailyBalance_PerDay)->Arg(50)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return qm::bench::runLedgerBenchmarks(argc, argv, g_database); }
