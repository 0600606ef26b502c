#!/usr/bin/env bash
# Edit-to-screen times of two builds of brenlo_ui_bench, part by part, on one core. For a
# person comparing two builds by hand; nothing runs it on its own.
#
#   bench/ui/compare.sh BEFORE_BENCH AFTER_BENCH [PARTS] [CPU] [ROUNDS]
#
# PARTS: "all" (default) or a comma-separated list of part names; CPU: the core to pin to
# (default 7); ROUNDS: runs of each build per part (default 2). Each part runs before, after,
# before, after, ... so load from elsewhere on a shared machine falls on both alike; a part's
# time is the best of its runs (wall time per edit, in ms). Prints one row per part (before,
# after, after/before), then the median of each column over the parts, the geometric mean of
# the ratios, and the parts above 2 ms.
#
# With BRENLO_COMPARE_COUNT=1 each run is 10 edits under callgrind instead, and a part's
# number is millions of instructions per edit: the same on a busy machine as on an idle one
# (one run each is enough; read "ms" as "M instructions" and skip the 2 ms lines).
set -euo pipefail

if [[ $# -lt 2 ]]; then
  sed -n '2,15p' "$0"
  exit 2
fi
before=$1 after=$2 parts=${3:-all} cpu=${4:-7} rounds=${5:-2}
export QT_QPA_PLATFORM=offscreen TZ=UTC TMPDIR=${TMPDIR:-/dev/shm}

names=$("$before" --part="$parts" --benchmark_list_tests=true 2>/dev/null |
        sed -n 's|^BM_GridEditRefreshRepaint/\([^/]*\)/.*|\1|p')

# The wall time of one part in ms, from the console line "BM_.../Part/... 1.23 ms 1.20 ms n".
run() {
  if [[ ${BRENLO_COMPARE_COUNT:-0} == 1 ]]; then
    BRENLO_UI_BENCH_TURNS=10 taskset -c "$cpu" valgrind --tool=callgrind --collect-atstart=no \
      --callgrind-out-file=/dev/null "$1" --part="$2" 2>&1 >/dev/null |
      awk '/Collected :/ { print $NF / 1e7 }'
    return
  fi
  taskset -c "$cpu" "$1" --part="$2" 2>/dev/null |
    awk '/^BM_GridEditRefreshRepaint/ { t = $2; if ($3 == "us") t /= 1000; if ($3 == "ns") t /= 1e6; print t }'
}

rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
for part in $names; do
  b="" a=""
  for ((r = 0; r < rounds; ++r)); do
    b="$b $(run "$before" "$part")"
    a="$a $(run "$after" "$part")"
  done
  echo "$part $b | $a" | awk '{
    b = 1e30; a = 1e30; side = 0
    for (i = 2; i <= NF; ++i) {
      if ($i == "|") { side = 1; continue }
      if (side == 0 && $i + 0 < b) b = $i + 0
      if (side == 1 && $i + 0 < a) a = $i + 0
    }
    printf "%-10s %8.3f %8.3f %6.2f\n", $1, b, a, a / b
  }' | tee -a "$rows"
done

sort -k2,2g "$rows" | awk '{ v[NR] = $2 } END { n = NR; m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2; printf "\nparts %d\nmedian before %.3f ms\n", n, m }'
sort -k3,3g "$rows" | awk '{ v[NR] = $3 } END { n = NR; m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2; printf "median after  %.3f ms\n", m }'
awk '{ s += log($3 / $2); if ($2 > 2) ob++; if ($3 > 2) oa++; if ($3 > $2) slower++ }
     END { printf "geometric mean of after/before %.3f\nabove 2 ms: before %d, after %d\nslower after than before: %d\n", exp(s / NR), ob, oa, slower }' "$rows"
echo "slowest after:"
sort -k3,3gr "$rows" | head -15
