#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program on the sample device library.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)" --target brenlo
exec ./build/app/ui/brenlo "$@"
