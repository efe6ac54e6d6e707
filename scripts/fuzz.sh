#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, ASan, UBSan) in their own
# build folder, then either explores or replays. Without clang it does nothing.
#
#   scripts/fuzz.sh           explores: runs each target for a bounded time
#                             from its kept corpus: the XML reader, then the
#                             recurrence expansion.
#   scripts/fuzz.sh --replay  runs every kept input once, and nothing else:
#                             the same code gives the same answer. ./test.sh
#                             runs this.
#
# The kept corpus is fuzz/corpus (the XML reader) and fuzz/recurrence_corpus
# (the recurrence expansion): the seeds and every input an exploration found
# failing. Both modes exit non-zero on a crash, a leak, a broken invariant or
# an input that runs longer than its time limit.
#
# Exploring writes the inputs that reach new code to a working corpus in the
# build folder (fuzz-corpus/, reused by the next exploration; the kept corpus
# stays as it is) and the input of a finding to fuzz-artifacts/. Copy a
# finding into the target's kept corpus in the commit that mends it, so that
# every later ./test.sh replays it. To fold the working corpus's new inputs
# into the kept corpus, smallest first:
#   build-fuzz/fuzz/xml_reader_fuzz -merge=1 fuzz/corpus build-fuzz/fuzz-corpus/xml_reader_fuzz
#
#   TAVO_FUZZ_SECONDS   how long to explore each target (default 15)
#   TAVO_FUZZ_BUILD_DIR the build folder (default build-fuzz)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

mode=explore
case "${1:-}" in
  "") ;;
  --replay) mode=replay ;;
  *) echo "usage: $0 [--replay]" >&2; exit 2 ;;
esac

if ! command -v clang++ >/dev/null 2>&1 || ! command -v clang >/dev/null 2>&1; then
  echo "fuzz: clang not found, fuzzing skipped"
  exit 0
fi

build="${TAVO_FUZZ_BUILD_DIR:-build-fuzz}"
seconds="${TAVO_FUZZ_SECONDS:-15}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
fi

# Only the two targets are built: the few sources they test, not the program.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "${launcher[@]}" \
  -DTAVO_BUILD_FUZZ=ON -DTAVO_BUILD_TESTS=OFF -DTAVO_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target xml_reader_fuzz recurrence_fuzz -j3

mkdir -p "$build/fuzz-artifacts"
replayed=0

# Each kept input once. libFuzzer reads whole files (no -max_len) and, with
# -runs=0, runs what it read and stops; its output is shown on a finding.
replay() {
  local target="$1" kept="$2" timeout="$3"
  local log="$build/fuzz-replay-$target.log"
  local count
  count=$(find "$kept" -type f | wc -l)
  if ! "$build/fuzz/$target" -runs=0 -timeout="$timeout" -rss_limit_mb=2048 \
      -artifact_prefix="$build/fuzz-artifacts/$target-" "$kept" >"$log" 2>&1; then
    tail -n 60 "$log"
    echo "fuzz: $target fails on a kept input of $kept (log: $log)"
    exit 1
  fi
  echo "fuzz: $target replayed $count kept inputs of $kept"
  replayed=$((replayed + count))
}

explore() {
  local target="$1" kept="$2" dict="$3" timeout="$4"
  shift 4
  mkdir -p "$build/fuzz-corpus/$target"
  echo "fuzz: exploring $target for ${seconds}s"
  if ! "$build/fuzz/$target" \
      -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 \
      -dict="$dict" -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-artifacts/$target-" \
      "$@" "$build/fuzz-corpus/$target" "$kept"; then
    echo "fuzz: $target found an input that fails; it is in $build/fuzz-artifacts/."
    echo "fuzz: mend the fault, and copy the input into $kept in the same commit."
    exit 1
  fi
}

# A rule is expanded within a fraction of a second whatever it says; the
# limit leaves room for the sanitizer's allocator (short stacks keep it
# quick: libical allocates a lot) and a busy machine. A slower input is a
# finding.
recurrence_asan="${ASAN_OPTIONS:-malloc_context_size=2}"
if [[ $mode == replay ]]; then
  replay xml_reader_fuzz fuzz/corpus 10
  ASAN_OPTIONS="$recurrence_asan" replay recurrence_fuzz fuzz/recurrence_corpus 60
  echo "fuzz: no finding ($replayed kept inputs replayed)"
else
  explore xml_reader_fuzz fuzz/corpus fuzz/xml.dict 10 -max_len=8192
  ASAN_OPTIONS="$recurrence_asan" explore recurrence_fuzz fuzz/recurrence_corpus fuzz/recurrence.dict 60 -max_len=512
  echo "fuzz: no finding"
fi
