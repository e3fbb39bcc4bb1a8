// Period error of the output thread's pacing at 6500 Hz: the same wait as
// the feeder's, on the host's monotonic clock (1 ns ticks), yielding with
// sched_yield and spinning with the pause hint.
//
// The run lasts PADFEED_PACING_SECONDS seconds (default 0.2, so the test
// script's quick pass stays quick); the figure is measured with
//   PADFEED_PACING_SECONDS=10 build/bench/bench/bench_output_pacing
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/output_pacing.h"

namespace {

int64_t monotonic_ns(void*) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

PacingClock host_clock() {
  PacingClock c;
  c.frequency = 1'000'000'000;
  c.now = monotonic_ns;
  c.yield = [](void*) { sched_yield(); };
  c.spin = [](void*) { __builtin_ia32_pause(); };
  c.sleep_1ms = [](void*) {
    const timespec ms{0, 1'000'000};
    nanosleep(&ms, nullptr);
  };
  return c;
}

double run_seconds() {
  const char* text = std::getenv("PADFEED_PACING_SECONDS");
  const double s = text ? std::atof(text) : 0.2;
  return s > 0.0 ? s : 0.2;
}

double percentile(std::vector<double>& sorted, double p) {
  const size_t i = static_cast<size_t>(p * static_cast<double>(sorted.size() - 1));
  return sorted[i];
}

void BM_PacingPeriodError6500Hz(benchmark::State& state) {
  constexpr double kRate = 6500.0;
  const PacingClock clock = host_clock();
  const double nominal_ns = 1e9 / kRate;
  const auto passes = static_cast<size_t>(run_seconds() * kRate);
  std::vector<int64_t> starts(passes + 1);
  std::atomic<bool> running{true};
  for (auto _ : state) {
    PacingState pacing = start_pacing(kRate, clock);
    for (int64_t& start : starts) {
      start = monotonic_ns(nullptr);
      wait_for_next_pass(pacing, clock, {running, false});
    }
  }
  std::vector<double> errors_us;
  errors_us.reserve(passes);
  for (size_t i = 1; i < starts.size(); ++i) {
    errors_us.push_back(std::fabs(static_cast<double>(starts[i] - starts[i - 1]) - nominal_ns) / 1000.0);
  }
  std::sort(errors_us.begin(), errors_us.end());
  const double span_s = static_cast<double>(starts.back() - starts.front()) / 1e9;
  state.counters["passes"] = static_cast<double>(passes);
  state.counters["rate_hz"] = static_cast<double>(passes) / span_s;
  state.counters["err_p50_us"] = percentile(errors_us, 0.50);
  state.counters["err_p99_us"] = percentile(errors_us, 0.99);
  state.counters["err_max_us"] = errors_us.back();
}
BENCHMARK(BM_PacingPeriodError6500Hz)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
