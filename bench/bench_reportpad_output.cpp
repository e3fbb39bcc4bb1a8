// One output pass of reportpad_feeder (hand-off check, change tests, chain,
// dither) without the library call, and the parsers per report.
#include <benchmark/benchmark.h>

#include "platform/host_clock.h"
#include "reportpad_feeder/output_pacer.h"
#include "reportpad_feeder/sample_handoff.h"
#include "reportpad_rigs.h"

using namespace reportpad;

namespace {

using Rig = OutputRig<ControllerState, ReportOutputState>;

// Runs one output pass at a fixed time, then dithers a copy of the resulting report with the
// shared toggle; the copy is kept alive so the dither is not removed.
void one_pass(Rig& r, uint64_t now, int16_t& toggle) {
  output_pass(r.c, r.s, now);
  X360Report copy = dither_report(r.s.report, toggle);
  benchmark::DoNotOptimize(copy);
}

// A single state is published before the loop with the clock fixed at 1000 ms, so the timed passes
// get no newly published state.
void BM_ReportpadPassUnchanged(benchmark::State& state) {
  host_set_tick_ms(1000);
  Rig r;
  r.s.tick.last_ms = 1000;
  ControllerState st;
  st.lx = 1200;
  st.a = 1;
  publish_under_lock(r.h.mutex, r.h.latest, r.h.has_state, r.h.new_data, r.h.in_count, st);
  int16_t toggle = 0;
  for (auto _ : state) one_pass(r, 1000, toggle);
}
BENCHMARK(BM_ReportpadPassUnchanged);

// Every iteration moves lx by 7, flips a and publishes, so each pass has a new, different state to
// handle.
void BM_ReportpadPassNewState(benchmark::State& state) {
  host_set_tick_ms(1000);
  Rig r;
  r.s.tick.last_ms = 1000;
  ControllerState st;
  int16_t toggle = 0;
  for (auto _ : state) {
    st.lx = static_cast<int16_t>(st.lx + 7);
    st.a = static_cast<uint8_t>(st.a ^ 1);
    publish_under_lock(r.h.mutex, r.h.latest, r.h.has_state, r.h.new_data, r.h.in_count, st);
    one_pass(r, 1000, toggle);
  }
}
BENCHMARK(BM_ReportpadPassNewState);

// A fixed 64-byte buffer whose bytes after the eleventh are zero; a fresh ControllerState is
// parsed into on every pass.
void BM_ParseDualSense(benchmark::State& state) {
  const uint8_t report[64] = {0x01, 0x80, 0x80, 0x80, 0x80, 0, 0, 0, 0x28, 0x06, 0x03};
  HidDeviceInfo d;
  d.product_id = 0x0CE6;
  for (auto _ : state) {
    ControllerState s;
    benchmark::DoNotOptimize(parse_report(d, kKindDualSense, report, sizeof report, s));
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_ParseDualSense);

}  // namespace

BENCHMARK_MAIN();
