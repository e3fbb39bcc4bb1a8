// The paced output thread of reportpad_feeder, and the loop, submit, tick
// and stick centring that syspad_feeder's output thread shares with it, over
// the pacing of core/output_pacing.h. Everything here is portable; the
// counter, the yields and the thread priority come from core's Windows layer.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "core/auto_center.h"
#include "core/config_files.h"
#include "core/input_injection.h"
#include "core/output_pacing.h"
#include "core/platform_files.h"
#include "core/virtual_pad.h"
#include "reportpad_feeder/rate_meter.h"
#include "reportpad_feeder/report_parsing.h"
#include "reportpad_feeder/vigem_link.h"

namespace reportpad {

// ---- the 200 ms tick (shared) ---------------------------------------------

// The configuration tick of core/output_pacing.h, then the calibration file
// and its auto-centre switch, which these threads reload only on the tick.
bool run_tick_with_calibration(ConfigTick& tick, KbmSettings& kbm, uint64_t now);

// ---- sticks and the last report (shared) --------------------------------------

// A stick's centre (taken from the first state) and its auto-centre track.
struct StickCentre {
  int16_t x = 0, y = 0;
  AutoCenterState track{};
};
// The report's raw sticks against their centres (auto-centre, also the
// axis-state file's raw values, into `centred`), then shaped in place.
void centre_and_shape(X360Report& r, StickCentre& left, StickCentre& right, uint64_t now, int16_t (&centred)[4]);

// The built report becomes the one re-sent; the shaped right stick drives
// the mouse, and in kbm mode it leaves the pad.
template <typename ThreadState>
void keep_report(ThreadState& s, X360Report r) {
  s.mouse_rx = r.rx;
  s.mouse_ry = r.ry;
  if (s.tick.kbm_on) r.rx = r.ry = 0;
  s.report = r;
  s.have_report = true;
}

// ---- the paced loop (shared) -------------------------------------------------

// The eleven references an output thread holds, over its input state type.
template <typename State>
struct PacedClosure {
  double& upsample_hz;
  std::atomic<bool>& stop;
  std::atomic<bool>& new_data;
  std::mutex& mutex;
  bool& has_state;
  State& latest;
  KbmSettings& kbm;
  bool& gamepad_enabled;
  VigemLink& pad;
  std::atomic<uint64_t>& out_count;
  RatesClosure& rates;
};

// The dithered copy to the pad (while on, counted) and the rate line.
void submit_dithered(const X360Report& report, bool gamepad_enabled, VigemLink& pad,
                     std::atomic<uint64_t>& out_count, RatesClosure& rates);

// Passes until `stop`: a pass without a report sleeps 1 ms, one with a
// report submits it and waits for the next deadline.
template <typename State, typename ThreadState>
void run_paced_loop(PacedClosure<State>& c, ThreadState& s,
                    bool (*pass)(PacedClosure<State>&, ThreadState&, uint64_t)) {
  raise_to_time_critical();
  const PacingClock clock = performance_counter_clock();
  PacingState pacing = start_pacing(c.upsample_hz, clock);
  s.tick.last_ms = platform_tick_ms();
  while (!c.stop.load()) {
    if (!pass(c, s, platform_tick_ms())) {
      clock.sleep_1ms(clock.context);
      continue;
    }
    submit_dithered(s.report, c.gamepad_enabled, c.pad, c.out_count, c.rates);
    wait_for_next_pass(pacing, clock, {c.stop, true});
  }
}

// ---- reportpad_feeder's output thread ---------------------------------------

using OutputClosure = PacedClosure<ControllerState>;

OutputClosure make_output_closure(double& upsample_hz, std::atomic<bool>& stop, std::atomic<bool>& new_data,
                                  std::mutex& mutex, bool& has_state, ControllerState& latest, KbmSettings& kbm,
                                  bool& gamepad_enabled, VigemLink& pad, std::atomic<uint64_t>& out_count,
                                  RatesClosure& rates);

struct ReportOutputState {
  ConfigTick tick;
  MouseAccumulator mouse;
  ControllerState state{};
  bool have_state = false;
  bool have_previous = false;
  ControllerState previous{};
  uint32_t previous_mask = 0;
  bool previous_lt_pressed = false, previous_rt_pressed = false;
  StickCentre left, right;
  bool centres_captured = false;
  bool first_button_pass = true;
  uint16_t mapped_word = 0;
  bool lt_on = false, rt_on = false;
  int16_t mouse_rx = 0, mouse_ry = 0;
  X360Report report{};
  bool have_report = false;
};

uint32_t button_mask(const ControllerState& s);
ButtonStates physical_buttons(const ControllerState& s);

// One pass up to the submit (steps before the wait): takes a new state,
// runs the tick, the chain on a change or tick, and the mouse step. False
// when there is nothing to submit yet.
bool output_pass(OutputClosure& c, ReportOutputState& s, uint64_t now);
// The dithered copy to the pad (while on) and the rate line.
void submit_report(OutputClosure& c, const ReportOutputState& s);

// The thread body.
void output_loop(OutputClosure c);

}  // namespace reportpad
