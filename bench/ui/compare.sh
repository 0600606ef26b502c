#!/usr/bin/env bash
# Edit-to-screen times of brenlo_ui_bench, part by part: two builds on the same cores, or one
# build on two sets of cores. For a person comparing by hand; nothing runs it on its own.
#
#   bench/ui/compare.sh BEFORE_BENCH AFTER_BENCH [PARTS] [CPUS] [ROUNDS]
#   bench/ui/compare.sh --cpus BENCH CPUS_A CPUS_B [PARTS] [ROUNDS]
#
# PARTS: "all" (default) or a comma-separated list of part names; CPUS: the cores to pin to, as
# taskset takes them ("7", "6,7"; default 7); ROUNDS: runs of each side per part (default 2).
# The first form runs BEFORE and AFTER on CPUS; --cpus runs BENCH on CPUS_A and on CPUS_B (one
# core against several: "6" and "6,7"). Each part runs the two sides alternately (A, B, A, B,
# ...) so load from elsewhere on a shared machine falls on both alike; a part's time is the best
# of its runs (wall time per edit, in ms). Prints one row per part (first side, second side,
# second/first), then the median of each column over the parts, the geometric mean of the
# ratios, and the parts above 2 ms.
#
# With BRENLO_COMPARE_COUNT=1 each run is 10 edits under callgrind instead, and a part's
# number is millions of instructions per edit: the same on a busy machine as on an idle one
# (one run each is enough; read "ms" as "M instructions" and skip the 2 ms lines). Callgrind
# runs one thread at a time, so it shows no difference between sets of cores.
set -euo pipefail

if [[ ${1:-} == --cpus ]]; then
  if [[ $# -lt 4 ]]; then
    sed -n '2,20p' "$0"
    exit 2
  fi
  binA=$2 binB=$2 cpusA=$3 cpusB=$4 parts=${5:-all} rounds=${6:-2}
  labelA="cpus $cpusA" labelB="cpus $cpusB"
else
  if [[ $# -lt 2 ]]; then
    sed -n '2,20p' "$0"
    exit 2
  fi
  binA=$1 binB=$2 parts=${3:-all} cpusA=${4:-7} cpusB=${4:-7} rounds=${5:-2}
  labelA=before labelB=after
fi
export QT_QPA_PLATFORM=offscreen TZ=UTC TMPDIR=${TMPDIR:-/dev/shm}

names=$("$binA" --part="$parts" --benchmark_list_tests=true 2>/dev/null |
        sed -n 's|^BM_GridEditRefreshRepaint/\([^/]*\)/.*|\1|p')

# The wall time of one part in ms, from the console line "BM_.../Part/... 1.23 ms 1.20 ms n":
# run BENCH CPUS PART.
run() {
  if [[ ${BRENLO_COMPARE_COUNT:-0} == 1 ]]; then
    BRENLO_UI_BENCH_TURNS=10 taskset -c "$2" valgrind --tool=callgrind --collect-atstart=no \
      --callgrind-out-file=/dev/null "$1" --part="$3" 2>&1 >/dev/null |
      awk '/Collected :/ { print $NF / 1e7 }'
    return
  fi
  taskset -c "$2" "$1" --part="$3" 2>/dev/null |
    awk '/^BM_GridEditRefreshRepaint/ { t = $2; if ($3 == "us") t /= 1000; if ($3 == "ns") t /= 1e6; print t }'
}

rows=$(mktemp)
trap 'rm -f "$rows"' EXIT
for part in $names; do
  b="" a=""
  for ((r = 0; r < rounds; ++r)); do
    b="$b $(run "$binA" "$cpusA" "$part")"
    a="$a $(run "$binB" "$cpusB" "$part")"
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

sort -k2,2g "$rows" | awk '{ v[NR] = $2 } END { n = NR; m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2; printf "\nparts %d\nmedian %s %.3f ms\n", n, a, m }' a="$labelA"
sort -k3,3g "$rows" | awk '{ v[NR] = $3 } END { n = NR; m = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2; printf "median %s %.3f ms\n", b, m }' b="$labelB"
awk '{ s += log($3 / $2); if ($2 > 2) ob++; if ($3 > 2) oa++; if ($3 > $2) slower++ }
     END { printf "geometric mean of %s / %s %.3f\nabove 2 ms: %s %d, %s %d\nparts where %s is slower than %s: %d\n", b, a, exp(s / NR), a, ob, b, oa, b, a, slower }' \
  a="$labelA" b="$labelB" "$rows"
echo "slowest, $labelB:"
sort -k3,3gr "$rows" | head -15
