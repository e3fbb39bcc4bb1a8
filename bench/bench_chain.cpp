// One pass of the whole output chain with every feature on: a calibration
// with app ranges and radial dead zones with overshoot, auto-centre,
// remaps with the shift layer held, key binds, the kbm mode moving the
// pointer every pass, both state files, the triggers and the report.
// The state-file writes and SendInput are stubbed out here (they count
// their calls), so the figure is the chain itself; "allocs" must stay 0.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string_view>

#include "alloc_counter.h"
#include "bulkpad_feeder/output_chain.h"
#include "bulkpad_feeder/output_pacer.h"
#include "bulkpad_feeder/packet_output.h"
#include "core/axis_shaping.h"
#include "core/button_mapping.h"
#include "core/calibration_config.h"
#include "core/input_injection.h"
#include "core/state_files.h"
#include "figure_reporter.h"
#include "platform/host_clock.h"

namespace {
uint64_t state_file_writes = 0;
uint64_t injected_batches = 0;
uint64_t submitted_reports = 0;
}  // namespace

// Stand-ins of the Windows calls for this program only (the linker then
// takes no host stand-in of these two).
bool replace_state_file(const WideString&, std::string_view) {
  ++state_file_writes;
  return true;
}

uint32_t platform_send_input(const InjectedEvent*, size_t count) {
  ++injected_batches;
  return static_cast<uint32_t>(count);
}

namespace {

void set_up_every_feature() {
  parse_app_calibration(
      "use_app=1\napp_lx_min=-30000\napp_lx_max=31000\napp_ly_min=-32000\napp_ly_max=30500\n"
      "force_radial_clamp=1\ninner_deadzone_pct=6\nouter_deadzone_pct=94\nradial_overshoot_pct=3\n"
      "invert_ry=1\nlt_min_pct=2\nlt_max_pct=98\nrt_min_pct=2\nrt_max_pct=98\n",
      app_calibration);
  parse_trigger_range("lt_min=10\nlt_max=240\nrt_min=12\nrt_max=236\n", trigger_range);
  auto_center_params.enabled = true;
  parse_remaps(remaps, "A=button:B\nB=button:A\nX=key:0x20\nY=mouse:LMB\nEX1=button:LT\n");
  parse_remaps(shift_remaps, "A=button:Y\nB=button:X\nDPAD_UP=button:START\n");
  set_shift_layer(shift_remaps, true);
  shift_button = kButtonLB;
  parse_key_binds(key_binds, "RB=0x11+0x43\nDPAD_DOWN=40\n");
  set_kbm_mode(key_binds, remaps, true);
  set_config_path(key_state_writer, u"keystate.txt");
  set_config_path(axis_state_writer, u"axisstate.txt");
  trigger_deadzone_pct = 4.0;
}

VigemApi counting_pad() {
  static int client, target;
  VigemApi api;
  api.client = &client;
  api.target = &target;
  api.entry.vigem_target_x360_update = [](void*, void*, X360Report r) -> uint32_t {
    benchmark::DoNotOptimize(r);
    ++submitted_reports;
    return kVigemSuccess;
  };
  api.ready = true;
  return api;
}

// Two samples that differ in every stick and trigger, with LB (the shift
// button), A and RB (bound) held throughout, so no pass has a key edge.
PadPacket sample(bool odd) {
  PadPacket p{};
  p.lx = odd ? 12000 : -9000;
  p.ly = odd ? -7000 : 15000;
  p.rx = odd ? 20000 : -25000;
  p.ry = odd ? 3000 : -31000;
  p.lt = odd ? 0x9000 : 0xE000;
  p.rt = odd ? 0xA000 : 0x2100;
  p.buttons = 0x1 | 0x10 | 0x20;
  p.dpad = 0x1;
  return p;
}

void report_counters(benchmark::State& state, uint64_t allocs_before) {
  state.counters["allocs"] = static_cast<double>(alloc_count() - allocs_before);
  state.counters["reports"] = static_cast<double>(submitted_reports);
  state.counters["state_writes"] = static_cast<double>(state_file_writes);
  state.counters["pointer_moves"] = static_cast<double>(injected_batches);
}

void BM_PerPacketChain(benchmark::State& state) {
  set_up_every_feature();
  VigemApi pad = counting_pad();
  DecoderState st;
  KbmSettings kbm;
  kbm.enabled = true;
  kbm.sensitivity = 12.0;
  st.kbm = &kbm;
  uint64_t tick = 5'000'000;
  host_set_tick_ms(tick);
  const PadPacket samples[2] = {sample(false), sample(true)};
  run_packet_output(samples[0], st, &pad);  // the first packet sets the centres
  submitted_reports = state_file_writes = injected_batches = 0;
  const uint64_t allocs_before = alloc_count();
  size_t i = 0;
  for (auto _ : state) {
    host_set_tick_ms(++tick);  // a new millisecond every pass: the pointer moves each time
    run_packet_output(samples[++i & 1], st, &pad);
  }
  report_counters(state, allocs_before);
}
BENCHMARK(BM_PerPacketChain);

void BM_PacedPassEveryInputChanged(benchmark::State& state) {
  set_up_every_feature();
  VigemApi pad = counting_pad();
  double target_hz = 6500.0;
  SharedPadSample shared;
  KbmSettings kbm;
  kbm.enabled = true;
  kbm.sensitivity = 12.0;
  bool gamepad = true;
  BulkOutputClosure closure = make_bulk_output_closure(target_hz, shared, kbm, gamepad, pad);
  uint64_t tick = 5'000'000;
  host_set_tick_ms(tick);
  OutputThreadState s;
  s.tick.last_ms = tick;
  const PadPacket samples[2] = {sample(false), sample(true)};
  const auto publish = [&](const PadPacket& p, uint32_t extra_buttons) {
    publish_sample(shared, 0, 0, p.lx, p.ly, p.rx, p.ry, p.lt, p.rt, p.buttons | extra_buttons, p.dpad, 0);
  };
  publish(samples[0], 0);
  output_pass(closure, s);
  host_set_tick_ms(tick += 200);  // the kbm mode takes effect at the first tick
  output_pass(closure, s);
  submitted_reports = state_file_writes = injected_batches = 0;
  const uint64_t allocs_before = alloc_count();
  size_t i = 0;
  for (auto _ : state) {
    host_set_tick_ms(++tick);
    ++i;
    // Sticks, triggers and a free button (START) change: both the button
    // part and the report part run on every pass.
    publish(samples[i & 1], (i & 1) ? 0x80u : 0u);
    output_pass(closure, s);
  }
  report_counters(state, allocs_before);
}
BENCHMARK(BM_PacedPassEveryInputChanged);

}  // namespace

// Ends with each pass as a share of the 6500 Hz output period.
int main(int argc, char** argv) {
  return run_benchmarks_then(argc, argv, [](const BenchFigureMap& figures) {
    constexpr double kPeriodNs = 1e9 / 6500.0;
    for (const char* pass : {"BM_PerPacketChain", "BM_PacedPassEveryInputChanged"}) {
      const auto it = figures.find(pass);
      if (it == figures.end()) continue;
      std::printf("%s %.0f ns a pass, %.3f %% of the 6500 Hz period (%.1f us)\n", pass, it->second.ns_per_iteration,
                  100.0 * it->second.ns_per_iteration / kPeriodNs, kPeriodNs / 1000.0);
    }
  });
}
