#!/usr/bin/env bash
# Builds the program and every test with AddressSanitizer and
# UndefinedBehaviorSanitizer (TAVO_SANITIZE) in their own build folder and runs
# the tests there. A memory error, an undefined operation or a leak fails the
# test that met it; its report is in the test's output. Leaks of system
# libraries are suppressed by scripts/lsan.supp. Takes about 25 minutes on 4
# cores, so CI does not run it.
#   scripts/sanitize.sh                    build and run every test
#   scripts/sanitize.sh -R StationExchange arguments go to ctest
#   TAVO_SANITIZE_BUILD_DIR  the build folder (default build-asan)
#   TAVO_SANITIZE_JOBS       build and test jobs (default: the number of cores)
#   CC / CXX                 the compilers (gcc or clang; default: CMake's choice)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build="${TAVO_SANITIZE_BUILD_DIR:-build-asan}"
jobs="${TAVO_SANITIZE_JOBS:-$(nproc)}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$(cd .. && pwd)}"
fi

# The same options for the build (which lists the tests by running each test
# program) and for the tests.
# intercept_tls_get_addr=0: the runtime misreads the thread-local storage of
# libraries opened with dlopen (curl, GMime and libzip are opened on first
# use), and the leak check at exit then crashes now and then ("Tracer caught
# signal 11" after a "DTLS" line).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:check_initialization_order=1:intercept_tls_get_addr=0}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTAVO_BUILD_TESTS=ON -DTAVO_BUILD_BENCH=OFF -DTAVO_BUILD_FUZZ=OFF -DTAVO_SANITIZE=ON "${launcher[@]}"
cmake --build "$build" -j"$jobs"

export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j"$jobs" --timeout 1500 "$@"
