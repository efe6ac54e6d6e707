#pragma once
// The benchmarks of a season's project and ten times that (BenchScale.cpp).

namespace tavo::bench {

// Registers them; the large ones only with TAVO_BENCH_LARGE=1.
void registerScaleBenchmarks();
// "--child <mode> <args>": one operation in a fresh process, its figures
// printed on one line; the benchmarks start this program so.
int runChildMode(int argc, char** argv);

}  // namespace tavo::bench
