#!/usr/bin/env bash
# Builds and runs the benchmarks and prints their figures:
#   postings per second (full posting path against bare statements),
#   FileBalance / FileBalanceAtEndOf / LowestBalanceCentsFrom on 1,000,000 ledger
#   rows over 10,000 files,
#   AverageDailyBalance for every file over a year (one query per file)
#   against the day-by-day method,
#   a stress run of several processes posting at once,
#   and start-up, the file search and a file window on an office of 10,000
#   files against one of 100 (ratios with their goals).
# The generated ledger and offices are cached in $QUILLMAR_BENCH_DATA (default
# /tmp/quillmar-bench); the first run takes a few minutes to make them.
# Extra arguments go to every benchmark (e.g. --benchmark_min_time=2).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMAR_BENCH=ON >/dev/null
cmake --build build -j "$(nproc)" --target posting_bench balance_bench average_daily_balance_bench office_size_bench quillmar-stress

data="${QUILLMAR_BENCH_DATA:-/tmp/quillmar-bench}"
mkdir -p "$data"
for b in posting_bench balance_bench average_daily_balance_bench; do
  echo
  echo "== $b"
  ./build/bench/$b --data="$data" --benchmark_counters_tabular=false "$@" 2>&1 \
    | grep -v -E '^(Run on|CPU Caches|  L[123] |Load Average|\*\*\*WARNING)'
done

echo
echo "== office_size_bench (each office in processes of its own; $(nproc) cores)"
./build/bench/office_size_bench --data="$data"

echo
echo "== quillmar-stress (8 processes x 100 postings)"
stress_db="$data/stress-$$.fdb"
./build/bench/quillmar-stress --database "$stress_db" --workers 8 --postings 100 | tail -n 2
rm -f "$stress_db"
