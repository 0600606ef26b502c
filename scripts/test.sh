#!/usr/bin/env bash
# Builds everything and runs every test (unit, GUI offscreen, 8051 compile check, fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
# The tests build in their own folder, optimised lightly and without debug information, and in
# batches of sources (cmake/UnityGroups.cmake): this cuts the compile time of the many device and
# test sources, and leaves the program's own build (scripts/run.sh, folder build/) as it is.
# Here a warning in our own sources stops the build (BRENLO_WERROR), so a new one fails CI, and the
# batched sources outside the parts are compiled on their own as well (BRENLO_UNITY_CHECK), so an
# include that a batch hides fails CI as it fails a plain build.
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DBRENLO_UNITY=ON -DBRENLO_WERROR=ON -DBRENLO_UNITY_CHECK=ON
cmake --build build-test -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
# The tests save thousands of small files, each flushed to the disk as the program flushes a save;
# in a memory file system the flush costs nothing. Its folder must be open to every user, as the
# system's temporary folder is: permission tests run parts of themselves as an unprivileged user.
# The tests of the user's files (label "files") save into a folder on a disk file system instead,
# where a removed file's inode comes back at once for the next new file and a flush really waits
# for the disk; they run beside the others.
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ -k /dev/shm ]; then export TMPDIR=/dev/shm; fi
disk=$(mktemp -d /var/tmp/brenlo-tests.XXXXXX)
trap 'rm -rf "$disk"' EXIT
chmod 1777 "$disk"
# The random-edit sweep (label "sweep") runs in the sanitizer build (scripts/fuzz.sh) instead, the
# same sweep under the sanitizers.
BRENLO_DISK_TMPDIR="$disk" ctest --test-dir build-test --output-on-failure -j"$(nproc)" -LE '^sweep$'
if [ -x scripts/fuzz.sh ]; then ./scripts/fuzz.sh; fi
