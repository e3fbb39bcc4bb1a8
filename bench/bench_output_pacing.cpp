// Period error of the output threads' pacing: the feeders' wait on the
// host's stand-in of the performance counter (the monotonic clock, 1 ns
// ticks), yielding with sched_yield and spinning with the pause hint. At
// 6500 Hz the wait only spins; at 500 Hz (2 ms) it yields first.
//
// The run lasts PADFEED_PACING_SECONDS seconds (default 0.2, so the test
// script's quick pass stays quick); the figure is measured with
//   PADFEED_PACING_SECONDS=10 build/bench/bench/bench_output_pacing
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/output_pacing.h"

namespace {

double run_seconds() {
  const char* text = std::getenv("PADFEED_PACING_SECONDS");
  const double s = text ? std::atof(text) : 0.2;
  return s > 0.0 ? s : 0.2;
}

double percentile(std::vector<double>& sorted, double p) {
  const size_t i = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1));
  return sorted[i];
}

void BM_PacingPeriodError(benchmark::State& state) {
  const auto rate = static_cast<double>(state.range(0));
  const PacingClock clock = performance_counter_clock();
  const auto frequency = static_cast<double>(clock.frequency);
  const double nominal_ticks = frequency / rate;
  const auto passes = static_cast<size_t>(run_seconds() * rate);
  std::vector<int64_t> starts(passes + 1);
  std::atomic<bool> running{true};
  for (auto _ : state) {
    PacingState pacing = start_pacing(rate, clock);
    for (int64_t& start : starts) {
      start = clock.now(clock.context);
      wait_for_next_pass(pacing, clock, {running, false});
    }
  }
  std::vector<double> errors_us;
  errors_us.reserve(passes);
  for (size_t i = 1; i < starts.size(); ++i) {
    errors_us.push_back(std::fabs(static_cast<double>(starts[i] - starts[i - 1]) - nominal_ticks) * 1e6 / frequency);
  }
  std::sort(errors_us.begin(), errors_us.end());
  const double span_s = static_cast<double>(starts.back() - starts.front()) / frequency;
  state.counters["passes"] = static_cast<double>(passes);
  state.counters["rate_hz"] = static_cast<double>(passes) / span_s;
  state.counters["err_p50_us"] = percentile(errors_us, 0.50);
  state.counters["err_p99_us"] = percentile(errors_us, 0.99);
  state.counters["err_max_us"] = errors_us.back();
}
BENCHMARK(BM_PacingPeriodError)->Arg(6500)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
