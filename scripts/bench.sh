#!/usr/bin/env bash
# Builds and runs the benchmarks and prints their figures, each measured path
# next to its limit from the same run and as a ratio of it (the machine may
# be busy with other work; ratios from one run are what to compare):
#   postings per second: the full posting path against the same statements
#     bare through the client library (one process, forced writes on);
#   FileBalance / FileBalanceAtEndOf / LowestBalanceFrom on 1,000,000 ledger rows over 10,000 files;
#   the outstanding, overdrawn and zero balances reports and the balances of
#     every account, against one plain SUM scan of the same ledger;
#   AverageDailyBalance for every file over a year (one query per file)
#     against the day-by-day method; the interest and fee test runs over
#     every open file against one ordered scan of the period's rows (goal 2x);
#   the reconciliation figures against the balances of every account, automatic
#     matching against one pass over both lists, and the statement import
#     against splitting its lines and inserting them;
#   the stress run: 8 processes posting at once against one process;
#   start-up, the file search and a file window on an office of 10,000
#   files against one of 100 (ratios with their goals).
# The generated ledger and offices are cached in $QUILLMAR_BENCH_DATA (default
# /tmp/quillmar-bench); the first run takes a few minutes to make them.
# Extra arguments go to every benchmark (e.g. --benchmark_min_time=2).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMAR_BENCH=ON "${launcher[@]}" >/dev/null
cmake --build build -j "$(nproc)" --target posting_bench balance_bench balance_report_bench \
  average_daily_balance_bench reconciliation_bench office_size_bench quillmar-stress

echo "nproc: $(nproc)"
data="${QUILLMAR_BENCH_DATA:-/tmp/quillmar-bench}"
mkdir -p "$data"
run() {
  local b="$1"
  shift
  echo
  echo "== $b"
  ./build/bench/$b --data="$data" --benchmark_counters_tabular=false "$@" 2>&1 \
    | grep -v -E '^(Run on|CPU Caches|  L[123] |Load Average|\*\*\*WARNING)'
}
# Every commit waits for the disk, which other work on the machine shares:
# rounds interleaved at random, medians compared.
run posting_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true "$@"
run balance_bench "$@"
# Each report takes about a second: three rounds, interleaved with the scan
# so that a busy moment falls on both alike; the medians are compared.
run balance_report_bench --benchmark_repetitions=3 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true "$@"
run average_daily_balance_bench "$@"
# Matching takes milliseconds: five rounds interleaved, medians compared.
run reconciliation_bench --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true "$@"

echo
echo "== office_size_bench (each office in processes of its own; $(nproc) cores)"
./build/bench/office_size_bench --data="$data"

echo
echo "== quillmar-stress (1 process, then 8 processes, 100 postings each)"
stress() {
  local db="$data/stress-$$-$1.fdb"
  ./build/bench/quillmar-stress --database "$db" --workers "$1" --postings 100 | tail -n 3
  rm -f "$db"
}
one=$(stress 1)
eight=$(stress 8)
echo "1 process:"; echo "$one"
echo "8 processes:"; echo "$eight"
r1=$(sed -n 's/.*postings-per-second=\([0-9.]*\).*/\1/p' <<<"$one")
r8=$(sed -n 's/.*postings-per-second=\([0-9.]*\).*/\1/p' <<<"$eight")
awk -v a="$r8" -v b="$r1" 'BEGIN { if (b > 0) printf "ratio 8 processes %6.2fx the rate of 1 process\n", a / b }'
