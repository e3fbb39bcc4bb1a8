// One pass of the whole output chain with every feature on (see
// tests/host/bulkpad_chain_rig.h): per packet, and on the paced thread with
// every input changed. The state-file writes and SendInput are counted
// instead of done, so the figure is the chain itself; a pass that allocates
// fails the benchmark.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench_allocs.h"
#include "bulkpad_chain_rig.h"
#include "figure_reporter.h"

namespace {

template <typename Rig>
void run_chain(benchmark::State& state) {
  Rig rig;
  const uint64_t allocs_before = alloc_count();
  for (auto _ : state) rig.pass();
  check_no_allocations(state, allocs_before);
  benchmark::DoNotOptimize(chain_rig::last_report);
  state.counters["reports"] = static_cast<double>(chain_counts.submitted_reports);
  state.counters["state_writes"] = static_cast<double>(chain_counts.state_file_writes);
  state.counters["pointer_moves"] = static_cast<double>(chain_counts.injected_batches);
}

void BM_PerPacketChain(benchmark::State& state) { run_chain<chain_rig::PerPacket>(state); }
BENCHMARK(BM_PerPacketChain);

void BM_PacedPassEveryInputChanged(benchmark::State& state) { run_chain<chain_rig::Paced>(state); }
BENCHMARK(BM_PacedPassEveryInputChanged);

}  // namespace

// Ends with each pass as a share of the 6500 Hz output period.
int main(int argc, char** argv) {
  const int status = run_benchmarks_then(argc, argv, [](const BenchFigureMap& figures) {
    constexpr double kPeriodNs = 1e9 / 6500.0;
    for (const char* pass : {"BM_PerPacketChain", "BM_PacedPassEveryInputChanged"}) {
      const auto it = figures.find(pass);
      if (it == figures.end()) continue;
      std::printf("%s %.0f ns a pass, %.3f %% of the 6500 Hz period (%.1f us)\n", pass, it->second.ns_per_iteration,
                  100.0 * it->second.ns_per_iteration / kPeriodNs, kPeriodNs / 1000.0);
    }
  });
  return status != 0 ? status : allocation_exit_code();
}
