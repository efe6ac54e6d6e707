#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in their own
# build folder and runs each for a bounded time: the XML reader, then the
# recurrence expansion. Exits non-zero when a fuzzer finds a crash, a leak, a
# broken invariant or an input that runs longer than its time limit; the
# input that did it is kept in the build folder's fuzz-artifacts/. Without
# clang it does nothing.
#   TAVO_FUZZ_SECONDS   how long to run each target (default 15)
#   TAVO_FUZZ_BUILD_DIR the build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "fuzz: clang not found, fuzzing skipped"
  exit 0
fi

build="${TAVO_FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${TAVO_FUZZ_SECONDS:-15}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DTAVO_BUILD_FUZZ=ON -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target xml_reader_fuzz recurrence_fuzz -j3

# New inputs go to a working corpus in the build folder; the seeds in fuzz/
# stay as they are.
run() {
  local target="$1" seeds="$2" dict="$3" timeout="$4"
  shift 4
  mkdir -p "$build/fuzz-corpus/$target" "$build/fuzz-artifacts"
  echo "fuzz: running $target for ${seconds}s"
  "$build/fuzz/$target" \
    -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
    -dict="$dict" -print_final_stats=1 \
    -artifact_prefix="$build/fuzz-artifacts/$target-" \
    "$@" "$build/fuzz-corpus/$target" "$seeds"
}
run xml_reader_fuzz fuzz/corpus fuzz/xml.dict 10 -max_len=8192
# A rule is expanded within a fraction of a second whatever it says; the
# limit leaves room for the sanitizer's allocator (short stacks keep it
# quick: libical allocates a lot) and a busy machine. A slower input is a
# finding.
ASAN_OPTIONS="${ASAN_OPTIONS:-malloc_context_size=2}" \
  run recurrence_fuzz fuzz/recurrence_corpus fuzz/recurrence.dict 60 -max_len=512
echo "fuzz: no finding"
