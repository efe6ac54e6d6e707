#!/usr/bin/env bash
# Builds the XML reader's fuzz target with clang (libFuzzer, ASan, UBSan) in
# its own build folder and runs it for a bounded time. Exits non-zero when the
# fuzzer finds a crash, a leak or a broken invariant; the input that did it is
# kept in the build folder's fuzz-artifacts/. Without clang it does nothing.
#   TAVO_FUZZ_SECONDS   how long to run (default 60)
#   TAVO_FUZZ_BUILD_DIR the build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "fuzz: clang not found, fuzzing skipped"
  exit 0
fi

build="${TAVO_FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${TAVO_FUZZ_SECONDS:-60}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTAVO_BUILD_FUZZ=ON -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target xml_reader_fuzz -j3

# New inputs go to a working corpus in the build folder; the seeds in
# fuzz/corpus stay as they are.
mkdir -p "$build/fuzz-corpus" "$build/fuzz-artifacts"
echo "fuzz: running the XML reader for ${seconds}s"
"$build/fuzz/xml_reader_fuzz" \
  -max_total_time="$seconds" -max_len=8192 -timeout=10 -rss_limit_mb=2048 \
  -dict=fuzz/xml.dict -print_final_stats=1 \
  -artifact_prefix="$build/fuzz-artifacts/" \
  "$build/fuzz-corpus" fuzz/corpus
echo "fuzz: no finding"
