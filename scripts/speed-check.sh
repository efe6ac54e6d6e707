#!/usr/bin/env bash
# The speed targets of what a user waits for: each guarded operation is run
# beside its floor (raw SQLite doing the same reads or writes, the plain test
# of every row, or the same window with a short text) several times, and the
# median of its ratios is held against its target. One line per operation;
# the exit status is 1 when a ratio is over its target, 2 when the
# benchmarks cannot be built or run.
#
#   scripts/speed-check.sh                 # builds build-release/ with -j$(nproc)
#   SPEED_CHECK_JOBS=3 scripts/speed-check.sh
#   SPEED_CHECK_BUILD=/path/to/build scripts/speed-check.sh
#   SPEED_CHECK_RUNS=9 scripts/speed-check.sh   # more runs per operation (default 5; the import 3)
#
# The timings are only as steady as the machine: run it on a quiet one, and
# run it again before believing a single line over its target.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
build=${SPEED_CHECK_BUILD:-$top/build-release}
jobs=${SPEED_CHECK_JOBS:-$(nproc)}
runs=${SPEED_CHECK_RUNS:-5}

if [ ! -f "$build/CMakeCache.txt" ]; then
    launcher=()
    command -v ccache >/dev/null 2>&1 &&
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVO_BUILD_BENCH=ON \
        "${launcher[@]}" >/dev/null || exit 2
fi
if ! grep -q '^CMAKE_BUILD_TYPE:STRING=Release$' "$build/CMakeCache.txt"; then
    echo "speed-check: $build is not a Release build" >&2
    exit 2
fi
cmake --build "$build" -j"$jobs" --target bench_store bench_map >/dev/null || {
    echo "speed-check: the benchmarks did not build (cmake --build $build --target bench_store bench_map)" >&2
    exit 2
}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
export QT_QPA_PLATFORM=offscreen
unset TAVO_BENCH_LARGE

# A benchmark program over the operations that filter names, each repeated.
run() {
    local name=$1 program=$2 filter=$3 repetitions=$4
    "$build/bench/$program" --benchmark_filter="$filter" --benchmark_repetitions="$repetitions" \
        --benchmark_out="$out/$name.json" --benchmark_out_format=json >"$out/$name.log" 2>&1 || {
        echo "speed-check: $program failed; its output:" >&2
        tail -20 "$out/$name.log" >&2
        exit 2
    }
}
# Each run of the import takes the import and the raw insert in turn three
# times, each in a fresh process, and gives the middle ratio of those pairs.
run import bench_store '^BM_Import_120MB(/|$)' "$(( (runs + 1) / 2 ))"
run store bench_store '^BM_(ProjectLoad_Warm/1|ProjectLoad_Cold/1|SampleListFill/(10000|100000)|SampleListNumberFilter/(10000|100000)|TasksOpenWithLongDescription/1048576)(/|$)' "$runs"
run map bench_map '^BM_ShowProjectToFirstFrame/' "$runs"

python3 - "$out" <<'EOF'
import json, re, statistics, sys

out = sys.argv[1]
runs = []
for name in ("import", "store", "map"):
    with open(f"{out}/{name}.json") as f:
        runs += [r for r in json.load(f)["benchmarks"] if r.get("run_type") == "iteration"]

def bare(name):
    # The benchmark and its argument, without the run settings.
    return re.sub(r"/(iterations:\d+|manual_time|real_time|min_time:[^/]+)", "", name)

def ratios(name, counter=None):
    got = []
    for r in runs:
        if bare(r["run_name"]) != name:
            continue
        if counter:
            got.append(r[counter])
        else:  # the long-text open over the same open with a short text
            got.append(r["real_time"] / r["short_ms"])
    return got

# The projects the lists and the map are measured on: after the size, the
# percentages of samples and of stations restricted, then 1 when restricted
# to named people (else to administrators).
sizes = [(10000, "10,000"), (100000, "100,000")]
list_shares = [("", "10/10/0"), (", none restricted", "0/0/0"), (", 1/4 to people", "25/50/1"),
               (", all to levels", "100/100/0"), (", all to people", "100/100/1")]
map_shares = [(", none restricted", "0/0/0"), (", 1/4 to people", "25/50/1"),
              (", all to levels", "100/100/0"), (", all to people", "100/100/1")]

# What the user waits for, its benchmark, the ratio it reports, its target.
checks = [
    ("Project import, 120 MB file", "BM_Import_120MB", "vs_raw_median", 1.5),
    ("Project open, warm", "BM_ProjectLoad_Warm/1", "vs_raw", 1.5),
    ("Project open, cold", "BM_ProjectLoad_Cold/1", "vs_raw", 1.5),
    *[(f"Samples list fill, {size}{shape}", f"BM_SampleListFill/{n}/{args}", "vs_raw", 3.0)
      for n, size in sizes for shape, args in list_shares],
    # Its floor (the rows tested, 0.4 ms) is far below the grid's two repaints,
    # which the ratio mostly measures at this size.
    ("List number filter, 10,000", "BM_SampleListNumberFilter/10000", "vs_floor", 15.0),
    ("List number filter, 100,000", "BM_SampleListNumberFilter/100000", "vs_floor", 3.0),
    *[(f"Map open, {size}{shape}", f"BM_ShowProjectToFirstFrame/{n}/{args}", "vs_raw", 3.0)
      for n, size in sizes for shape, args in map_shares],
    ("Tasks open, 1 MB description", "BM_TasksOpenWithLongDescription/1048576", None, 1.5),
]
over = 0
for what, name, counter, target in checks:
    got = ratios(name, counter)
    if not got:
        print(f"{what:46s} no result ({name})")
        over += 1
        continue
    median = statistics.median(got)
    verdict = "ok" if median <= target else "OVER"
    over += verdict == "OVER"
    runs_text = ", ".join(f"{g:.2f}" for g in got)
    print(f"{what:46s} {median:5.2f}x  target <= {target:4.1f}x  {verdict:4s}  (runs {runs_text})")
sys.exit(1 if over else 0)
EOF
