#!/usr/bin/env bash
# Installs what the build and the tests need, builds, and runs every test.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
./scripts/deps.sh build run test
build="${TAVO_BUILD_DIR:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVO_BUILD_TESTS=ON
cmake --build "$build" -j"$(nproc)"
# The XML reader's fuzz target runs for a bounded time when clang is present.
if [[ -x scripts/fuzz.sh ]]; then
  ./scripts/fuzz.sh
fi
export QT_QPA_PLATFORM=offscreen
(cd "$build" && ctest --output-on-failure -j"$(nproc)" --timeout 300)
