#!/usr/bin/env bash
# Installs what the program needs, builds it, prepares the data folders on the
# first run, and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./scripts/deps.sh build run
build="${TAVO_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_BENCH=OFF
cmake --build "$build" -j"$(nproc)" --target tavo-rurir
"$build/tavo-rurir" --prepare
exec "$build/tavo-rurir"
