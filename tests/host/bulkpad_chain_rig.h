// bulkpad_feeder's output chain with every feature on, driven one pass at a
// time on the host: a calibration with app ranges and radial dead zones
// with overshoot, auto-centre, remaps with the shift layer held, key binds,
// the kbm mode moving the pointer every pass, both state files, the
// triggers and the report. The state-file replace and SendInput of the
// platform layer are counted instead of done, so what a benchmark or test
// sees is the chain itself.
//
// Include in exactly one file of a program: it defines those two calls (the
// linker then takes no host stand-in of them).
#pragma once

#include <cstdint>
#include <string_view>

#include "bulkpad_feeder/output_chain.h"
#include "bulkpad_feeder/output_pacer.h"
#include "bulkpad_feeder/packet_output.h"
#include "core/axis_shaping.h"
#include "core/button_mapping.h"
#include "core/calibration_config.h"
#include "core/input_injection.h"
#include "core/state_files.h"
#include "platform/host_clock.h"

struct ChainCounts {
  uint64_t state_file_writes = 0;
  uint64_t injected_batches = 0;
  uint64_t submitted_reports = 0;
};
inline ChainCounts chain_counts;

bool replace_state_file(const WideString&, std::string_view) {
  ++chain_counts.state_file_writes;
  return true;
}

uint32_t platform_send_input(const InjectedEvent*, size_t count) {
  ++chain_counts.injected_batches;
  return static_cast<uint32_t>(count);
}

namespace chain_rig {

inline void set_up_every_feature() {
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

inline X360Report last_report;

inline VigemApi counting_pad() {
  static int client, target;
  VigemApi api;
  api.client = &client;
  api.target = &target;
  api.entry.vigem_target_x360_update = [](void*, void*, X360Report r) -> uint32_t {
    last_report = r;
    ++chain_counts.submitted_reports;
    return kVigemSuccess;
  };
  api.ready = true;
  return api;
}

// Two samples that differ in every stick and trigger, with LB (the shift
// button), A and RB (bound) held throughout, so no pass has a key edge.
inline PadPacket sample(bool odd) {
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

constexpr uint64_t kStartTick = 5'000'000;

// What both passes share: the features, the pad, the kbm mode on, and a
// tick that stands still until a pass moves it.
struct Rig {
  VigemApi pad = counting_pad();
  KbmSettings kbm;
  uint64_t tick = kStartTick;
  size_t count = 0;

  Rig() {
    set_up_every_feature();
    kbm.enabled = true;
    kbm.sensitivity = 12.0;
    host_set_tick_ms(tick);
  }
  Rig(const Rig&) = delete;
  Rig& operator=(const Rig&) = delete;
};

// The per-packet path (no paced thread): every pass is a new packet, a
// millisecond after the last.
struct PerPacket : Rig {
  DecoderState state;

  PerPacket() {
    state.kbm = &kbm;
    run_packet_output(sample(false), state, &pad);  // the first packet sets the centres
    chain_counts = {};
  }

  void pass() {
    host_set_tick_ms(++tick);
    run_packet_output(sample((++count & 1) != 0), state, &pad);
  }
};

// The paced thread's pass with sticks, triggers and a free button (START)
// changed every time: both the button part and the report part run on
// every pass, a millisecond apart.
struct Paced : Rig {
  double target_hz = 6500.0;
  SharedPadSample shared;
  bool gamepad = true;
  BulkOutputClosure closure = make_bulk_output_closure(target_hz, shared, kbm, gamepad, pad);
  OutputThreadState state;

  Paced() {
    state.tick.last_ms = tick;
    publish(sample(false), 0);
    output_pass(closure, state);
    host_set_tick_ms(tick += 200);  // the kbm mode takes effect at the first tick
    output_pass(closure, state);
    chain_counts = {};
  }

  void publish(const PadPacket& p, uint32_t extra_buttons) {
    publish_sample(shared, 0, 0, p.lx, p.ly, p.rx, p.ry, p.lt, p.rt, p.buttons | extra_buttons, p.dpad, 0);
  }

  void pass() {
    host_set_tick_ms(++tick);
    const bool odd = (++count & 1) != 0;
    publish(sample(odd), odd ? 0x80u : 0u);
    output_pass(closure, state);
  }
};

}  // namespace chain_rig
