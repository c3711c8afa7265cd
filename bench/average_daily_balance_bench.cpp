// Average daily balances for the interest run: every file of a ledger of
// 1,000,000 rows over a year, from one ordered query per file, against the
// day-by-day method (one end-of-day balance query per day); and the interest
// and fee test runs over every open file, each computed from one pass over
// the ledger, against one plain ordered scan of the same rows (goal: within
// 2x of it).
// Options: --data=DIR for the cached ledger (default /tmp/quillmar-bench).
#include "ledger_bench_data.h"
#include "engine/ext_trust_account_functions.h"
#include "engine/fee_run.h"
#include "engine/interest_run.h"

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

// The limit of an interest run: the period's rows read once, in account
// and date-time order, and summed.
void BM_OrderedScan(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    for (auto _ : state) {
        db::Statement st(tx, QStringLiteral("SELECT FILENUMBER, LDATETIME, ROUND(CR_AMOUNT * 100, 0), "
                                            "ROUND(DB_AMOUNT * 100, 0) FROM LEDGER WHERE LDATETIME >= ? "
                                            "AND LDATETIME < ? ORDER BY 1, 2"));
        st.execute({QDateTime(kFirst, QTime(0, 0)), trust::endOfDayBound(kLast)});
        qint64 sum = 0;
        while (st.next())
            sum += Money::fromCentsVariant(st.value(2)).inCents() - Money::fromCentsVariant(st.value(3)).inCents();
        benchmark::DoNotOptimize(sum);
    }
    state.SetLabel("baseline: one ordered scan");
}
BENCHMARK(BM_OrderedScan)->Unit(benchmark::kMillisecond)->UseRealTime();

// The interest test run: file selection, every average from one ordered
// pass, every share. Its averages are first compared with the per-file
// function on the first 500 files, to the cent.
void BM_InterestTestRun(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    const QHash<QString, Money> averages = trust::AverageDailyBalances(tx, kFirst, kLast);
    for (int f = 0; f < 500; ++f) {
        const QString file = bench::benchFileNumber(f);
        if (averages.value(file) != trust::AverageDailyBalanceMoney(tx, file, kFirst, kLast)) {
            state.SkipWithError("the one-pass averages disagree with the per-file function");
            return;
        }
    }
    const trust::InterestTerms terms{kFirst, kLast, 5, Money::cents(100000), Money::cents(100000000)};
    for (auto _ : state) {
        const trust::InterestComputation run = trust::ComputeInterestRun(tx, terms, {});
        benchmark::DoNotOptimize(run.distributed);
    }
    state.SetLabel("interest test run, all open files");
}
BENCHMARK(BM_InterestTestRun)->Unit(benchmark::kMillisecond)->UseRealTime();

// The fee test run: file selection, every lowest balance from one ordered query,
// every charge.
void BM_FeeTestRun(benchmark::State& state)
{
    auto conn = bench::attach(g_database);
    db::Transaction tx(conn, db::TxKind::ReadOnly);
    const QHash<QString, Money> balances = trust::CurrentBalances(tx);
    for (int f = 0; f < 500; ++f) {
        const QString file = bench::benchFileNumber(f);
        if (balances.value(file) != trust::FileBalanceMoney(tx, file)) {
            state.SkipWithError("the grouped balances disagree with the per-file function");
            return;
        }
    }
    const trust::FeeDefinition fee{Money::cents(1000), false, {10, 0, 0}, {QStringLiteral("H1"), {}, {}}};
    for (auto _ : state) {
        const trust::FeeComputation run = trust::ComputeFeeRun(tx, fee, {}, kLast);
        benchmark::DoNotOptimize(run.feeTotal);
    }
    state.SetLabel("fee test run, all open files");
}
BENCHMARK(BM_FeeTestRun)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return qm::bench::runLedgerBenchmarks(argc, argv, g_database); }
