// Allocation checks for the benchmarks whose point is a pass that allocates
// nothing: the count is shown as the counter "allocs", and a pass that
// allocated marks its benchmark as failed and makes the program exit with 1,
// so the test script's run of the benchmarks fails too.
//
// Include in exactly one file of a program (it counts every operator new).
#pragma once

#include <benchmark/benchmark.h>

#include "alloc_counter.h"

inline bool g_hot_path_allocated = false;

inline void check_no_allocations(benchmark::State& state, uint64_t allocs_before) {
  const uint64_t allocs = alloc_count() - allocs_before;
  state.counters["allocs"] = static_cast<double>(allocs);
  if (allocs != 0) {
    g_hot_path_allocated = true;
    state.SkipWithError("the measured pass allocated");
  }
}

// The exit code of the allocation checks, once the benchmarks have run.
inline int allocation_exit_code() { return g_hot_path_allocated ? 1 : 0; }

// BENCHMARK_MAIN, with the exit code of the allocation checks.
inline int run_benchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return allocation_exit_code();
}
