#!/usr/bin/env bash
# Installs what the program needs, builds it, prepares the data folders on the
# first run, and starts it.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./scripts/deps.sh build run
build="${TAVO_BUILD_DIR:-build}"
cores="$(nproc)"
if [[ ! -x "$build/tavo-rurir" ]]; then
  # About 220 source files, each a few tens of seconds of one core's time.
  minutes=$((150 / cores + 5))
  echo "Building TAVO Rurir for the first time on $cores cores: this takes about $minutes minutes (longer on a"
  echo "machine that is busy with other work). Later runs build only what changed."
fi
started=$SECONDS
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_BENCH=OFF \
  >/dev/null
cmake --build "$build" -j"$cores" --target tavo-rurir
echo "Built in $(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s."
# Prepares what is missing; on a new installation it ends with the first
# administrator's user name and password, on lines of their own.
"$build/tavo-rurir" --prepare
exec "$build/tavo-rurir"
