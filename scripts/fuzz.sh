#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-60}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -gline-tables-only -DNDEBUG" \
  -DBRENLO_FUZZ=ON -DBRENLO_GUI=OFF -DBRENLO_TESTS=OFF -DBRENLO_BENCH=OFF > /dev/null
cmake --build build-fuzz -j"$(nproc)"
status=0
for fuzzer in build-fuzz/fuzz/*_fuzz; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  mkdir -p "build-fuzz/corpus/$name"
  echo "fuzzing $name for ${seconds}s"
  if ! "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 "build-fuzz/corpus/$name" > "build-fuzz/$name.log" 2>&1; then
    echo "$name found a fault:"; tail -40 "build-fuzz/$name.log"; status=1
  fi
done
[ $status -eq 0 ] && echo "fuzz: all targets passed"
exit $status
