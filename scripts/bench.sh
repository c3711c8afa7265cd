#!/usr/bin/env bash
# Builds and runs the benchmarks and prints their figures, each measured path
# next to its limit from the same run and as a ratio of it (the machine may
# be busy with other work; ratios from one run are what to compare):
#   postings per second: receipts, payments and journals through the full
#     posting path against their own statements bare through the client
#     library (one process, forced writes on), on a file of 1,000 and of
#     100,000 ledger rows, with the time each held the CONTROL lock;
#   FileBalance / FileBalanceAtEndOf / LowestBalanceFrom on 1,000,000 ledger rows over 10,000 files;
#   the outstanding, overdrawn and zero balances reports and the balances of
#     every account, against the engine's GROUP BY FILENUMBER over one scan
#     and against one plain SUM scan of the same ledger;
#   AverageDailyBalance for every file over a year (one query per file)
#     against the day-by-day method; the interest and fee test runs over
#     every open file against one ordered scan of the period's rows (goal 2x);
#   the reconciliation figures against the balances of every account, automatic
#     matching (four lines in five match) in memory against one pass over both
#     lists and on the database against reading both lists, and the statement import
#     against splitting its lines and inserting them;
#   the live fee run and the CONTROL lock: a run of about 8,600 files on the
#     1,000,000-row ledger against the longest a receipt's three attempts
#     can wait for the lock, with another workstation posting a receipt every
#     50 ms meanwhile (refusals counted), and a run of 10 files on 1,000,000
#     against 10,000 rows; two workstations debiting one file of 100,000
#     rows against one of 1,000 (the time under the lock);
#   the stress run: 8 processes posting at once against one process;
#   start-up, the file search and a file window on an office of 10,000
#   files against one of 100 (ratios with their goals).
# The generated ledger and offices are cached in $QUILLMAR_BENCH_DATA (default
# /tmp/quillmar-bench); the first run takes a few minutes to make them.
# Extra arguments go to every benchmark (e.g. --benchmark_min_time=2).
# Last comes the table of every goal: each measured figure, its goal and
# whether it was met.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLMAR_BENCH=ON "${launcher[@]}" >/dev/null
cmake --build build -j "${QUILLMAR_BUILD_JOBS:-3}" --target posting_bench balance_bench balance_report_bench \
  average_daily_balance_bench reconciliation_bench office_size_bench run_posting_bench quillmar-stress

echo "nproc: $(nproc)"
echo "load: $(uptime)"
data="${QUILLMAR_BENCH_DATA:-/tmp/quillmar-bench}"
mkdir -p "$data"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
# Every ratio a bench prints is the median of five rounds interleaved at
# random with its reference (the benches' default), so that a busy moment of
# the machine falls on both alike; the lowest and highest round stand beside it.
run() {
  local b="$1"
  shift
  echo
  echo "== $b"
  ./build/bench/$b --data="$data" --benchmark_counters_tabular=false --benchmark_color=false "$@" 2>&1 \
    | grep -v -E '^(Run on|CPU Caches|  L[123] |Load Average|\*\*\*WARNING)' | tee "$out/$b.txt"
}
run posting_bench "$@"
run balance_bench "$@"
run balance_report_bench "$@"
run average_daily_balance_bench "$@"
run reconciliation_bench "$@"

echo
echo "== run_posting_bench (the live fee run and the CONTROL lock)"
./build/bench/run_posting_bench --data="$data" 2>&1 | tee "$out/run_posting_bench.txt"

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
lockfail8=$(sed -n 's/^total .* lock-failures=\([0-9]*\).*/\1/p' <<<"$eight")
awk -v a="$r8" -v b="$r1" 'BEGIN { if (b > 0) printf "ratio 8 processes %6.2fx the rate of 1 process\n", a / b }'

# ---------------------------------------------------------------- the table
# ratio NAME: the median ratio a bench printed for NAME.
ratio() { awk -v n="$2" '$1 == "ratio" && $2 == n { sub(/x$/, "", $3); print $3; exit }' "$out/$1.txt"; }
# times NAME: "measured ms vs reference ms" from the same line.
times() { awk -v n="$2" '$1 == "ratio" && $2 == n { if (match($0, /[0-9.]+ ms vs [0-9.]+ ms/)) print substr($0, RSTART, RLENGTH); exit }' "$out/$1.txt"; }
# lock KIND: "large small ratio" from the posting bench's alternate postings.
lockms() { awk -v k="$1" '$1 == "lock" && $2 == k { sub(/x$/, "", $19); print $3, $12, $19; exit }' "$out/posting_bench.txt"; }
# verdict VALUE OP GOAL: "met" or "not met".
verdict() { awk -v v="$1" -v op="$2" -v g="$3" 'BEGIN { if (v == "") { print "not measured"; exit }
  ok = (op == ">=") ? (v + 0 >= g + 0) : (v + 0 <= g + 0); print ok ? "met" : "NOT met" }'; }

echo
echo "== Summary ($(nproc) cores; $(uptime | sed 's/.*load/load/'))"
printf '| %-62s | %-44s | %-34s | %-7s |\n' "Path" "Measured" "Goal" "Result"
printf '|%s|%s|%s|%s|\n' "$(printf -- '-%.0s' {1..64})" "$(printf -- '-%.0s' {1..46})" "$(printf -- '-%.0s' {1..36})" "$(printf -- '-%.0s' {1..9})"
row() { printf '| %-62s | %-44s | %-34s | %-7s |\n' "$1" "$2" "$3" "$4"; }
for kind in Receipt Payment Journal; do
  for rows in 1000 100000; do
    r=$(ratio posting_bench "BM_${kind}_FullPath/$rows")
    goal="-"; res="report"
    if [ "$rows" = 1000 ]; then goal=">= 0.8x of its bare statements"; res=$(verdict "$r" ">=" 0.8); fi
    row "$kind, full path vs its bare statements, file of $rows rows" "${r}x ($(times posting_bench "BM_${kind}_FullPath/$rows"))" "$goal" "$res"
  done
done
for kind in cheques journals receipts; do
  read -r large small q <<<"$(lockms "$kind")"
  row "$kind: time under the CONTROL lock, 100,000 vs 1,000 rows" "${large:-?} ms vs ${small:-?} ms (${q:-?}x)" "<= 1.2x" "$(verdict "$q" "<=" 1.2)"
done
read -r large small q <<<"$(lockms two-ws)"
row "two workstations debiting one file: lock, 100,000 vs 1,000 rows" "${large:-?} ms vs ${small:-?} ms (${q:-?}x)" "<= 1.5x" "$(verdict "$q" "<=" 1.5)"
t=$(ratio run_posting_bench ten-file-run-lock)
row "10-file fee run: lock on 1,000,000 vs 10,000 rows" "${t}x ($(times run_posting_bench ten-file-run-lock))" "<= 1.5x" "$(verdict "$t" "<=" 1.5)"
l=$(ratio run_posting_bench large-run-lock)
row "fee run of ~8,600 files: lock vs a receipt's three attempts" "${l}x ($(times run_posting_bench large-run-lock))" "<= 1.0x" "$(verdict "$l" "<=" 1.0)"
rr=$(sed -n 's/^receipts refused during the runs: \([0-9]*\) of.*/\1/p' "$out/run_posting_bench.txt")
row "  receipts refused meanwhile (one every 50 ms)" "$(sed -n 's/^receipts refused during the runs: //p' "$out/run_posting_bench.txt")" "none" "$(verdict "$rr" "<=" 0)"

for rep in BM_OutstandingBalances BM_OverdrawnAccounts BM_ZeroBalances BM_BalancesAtEndOf; do
  g=$(ratio balance_report_bench "$rep")
  p=$(awk -v n="$rep" '$1 == "ratio" && $2 == n && /PlainSumScan/ { sub(/x$/, "", $3); print $3 }' "$out/balance_report_bench.txt")
  row "${rep#BM_} vs GROUP BY FILENUMBER (vs plain SUM scan)" "${g}x the time (${p}x)" "<= 1.3x of the GROUP BY" "$(verdict "$g" "<=" 1.3)"
done
m=$(ratio reconciliation_bench BM_MatchByReference)
row "automatic matching in memory vs one pass over both lists" "${m}x the time; $(grep -o '[0-9]* of [0-9]* lines matched' "$out/reconciliation_bench.txt" | head -n 1)" "-" "report"
a=$(ratio reconciliation_bench BM_AutoMatchStatement)
row "automatic matching on the database vs reading both lists" "${a}x the time ($(times reconciliation_bench BM_AutoMatchStatement))" "<= 1.5x" "$(verdict "$a" "<=" 1.5)"
f=$(ratio reconciliation_bench BM_ReadAndMarkEveryRow)
row "  its floor: both lists read, every row marked by one statement" "${f}x the time of reading both lists" "-" "floor"
s=$(awk -v a="$r8" -v b="$r1" 'BEGIN { if (b > 0) printf "%.2f", a / b }')
ok=$(awk -v s="$s" -v f="${lockfail8:-800}" 'BEGIN { print (s + 0 >= 1.0 && f + 0 < 8) ? "met" : "NOT met" }')
row "stress, 8 workers vs 1 (Classic mode)" "${s}x the rate; ${lockfail8:-?} of 800 refused for the lock" ">= 1.0x, < 1 % refused" "$ok"
cat <<'EOF'

Where a goal is not met, the floor and why:
- A payment or a journal applies the overdraw rule: the lowest end-of-day
  balance of the debited account from the posting date on. No balance is
  stored, so the rule sums the account's rows before that date once per
  posting, before the CONTROL lock (one indexed SUM), on top of the bare
  statements; under the lock the sum is only confirmed. On the file of
  100,000 rows that sum is the whole path's figure; the time under the lock
  stays that of the small file.
- Automatic matching writes a new version of every matched cheque and line;
  the floor row shows what reading both lists and marking rows alone cost
  against reading them.
- Eight workers post through the one CONTROL lock, held mostly for the
  commit's write to the disk; one worker alone keeps the lock busy for most
  of each posting, so eight share about the same rate, and an attempt that
  meets the lock (NO WAIT) waits its window's pause before the next.
- A fee run writes a LEDGER, a GENJNL and a TXREF row per leg (about 17,000
  legs for 8,600 files) under the CONTROL lock: its numbers (sequence and
  journal numbers) are taken there, and the commit writes every index page
  the rows touched, the index by account and date on nearly every one of
  its pages. Writing the rows before the lock and numbering them under it
  was tried: the lock was held about half as long, but the run's unwritten
  pages were then written by other workstations' commits (a receipt's
  commit took 2-5 s) and the run itself met the lock in most rounds.
- Every commit waits for the disk, which the machine's other work shares:
  compare the rounds' spread before reading much into one median.
EOF
