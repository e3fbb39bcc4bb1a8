// One output pass of syspad_feeder: an idle pass (re-send only) and a pass
// that rebuilds the report from a newly published state, without the
// library call.
#include <benchmark/benchmark.h>

#include "platform/host_clock.h"
#include "reportpad_feeder/sample_handoff.h"
#include "syspad_feeder/output_pacer.h"
#include "reportpad_rigs.h"

using namespace syspad;

namespace {

using Rig = OutputRig<XinputState, XinputOutputState>;

void BM_SyspadPass(benchmark::State& state) {
  const bool publish_each = state.range(0) != 0;
  host_set_tick_ms(1000);
  Rig r;
  r.s.tick.last_ms = 1000;
  XinputState st;
  st.buttons = 0x1000;
  st.thumb_lx = 1500;
  reportpad::publish_then_signal(r.h.mutex, r.h.latest, r.h.has_state, r.h.new_data, r.h.in_count, st);
  int16_t toggle = 0;
  for (auto _ : state) {
    if (publish_each) reportpad::publish_then_signal(r.h.mutex, r.h.latest, r.h.has_state, r.h.new_data, r.h.in_count, st);
    xinput_output_pass(r.c, r.s, 1000);
    X360Report copy = dither_report(r.s.report, toggle);
    benchmark::DoNotOptimize(copy);
  }
}
BENCHMARK(BM_SyspadPass)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
