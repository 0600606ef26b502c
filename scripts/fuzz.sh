#!/usr/bin/env bash
# The sanitizer build (clang, AddressSanitizer and UndefinedBehaviorSanitizer): runs each libFuzzer
# target for a bounded time, then the random-edit sweep over every device and the Qt tests.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${FUZZ_SECONDS:-30}"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -gline-tables-only -DNDEBUG" \
  -DBRENLO_FUZZ=ON -DBRENLO_GUI=ON -DBRENLO_TESTS=ON -DBRENLO_SANITIZER_SUBSET=ON -DBRENLO_BENCH=OFF \
  -DBRENLO_UNITY=ON -DBRENLO_WERROR=ON > /dev/null
cmake --build build-fuzz -j"$(nproc)"
status=0
# The targets fuzz side by side, all at once: with more targets than cores each runs longer, so
# that each still gets its full time of a core and no core waits for the last one.
fuzzers=()
for fuzzer in build-fuzz/fuzz/*_fuzz; do
  [ -x "$fuzzer" ] && fuzzers+=("$fuzzer")
done
cores=$(nproc)
[ ${#fuzzers[@]} -gt "$cores" ] && seconds=$(( (seconds * ${#fuzzers[@]} + cores - 1) / cores ))
names=()
for fuzzer in "${fuzzers[@]}"; do
  name=$(basename "$fuzzer")
  mkdir -p "build-fuzz/corpus/$name"
  rm -f "build-fuzz/$name.status"
  echo "fuzzing $name for ${seconds}s"
  ( set +e
    # New inputs go to the build's corpus; the committed seeds (fuzz/corpus/<target>) start it.
    seeds=()
    [ -d "fuzz/corpus/$name" ] && seeds=("fuzz/corpus/$name")
    "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=10 "build-fuzz/corpus/$name" "${seeds[@]}" \
      > "build-fuzz/$name.log" 2>&1
    echo $? > "build-fuzz/$name.status" ) &
  names+=("$name")
done
wait
for name in "${names[@]}"; do
  if [ "$(cat "build-fuzz/$name.status" 2>/dev/null)" != 0 ]; then
    echo "$name found a fault:"; tail -40 "build-fuzz/$name.log"; status=1
  fi
done
[ $status -eq 0 ] && echo "fuzz: all targets passed"
# Any sanitizer report ends the process with a failure. Leaks are not checked: the system's
# Qt and font libraries keep allocations for the life of the process.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0:halt_on_error=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
# (The Qt tests that lay out and print every part once more are left out of this build's runs:
# tests/ui/CMakeLists.txt.)
if ! ctest --test-dir build-fuzz --output-on-failure -j"$(nproc)"; then
  echo "sanitizer build: the sweep or the Qt tests failed"; status=1
fi
exit $status
