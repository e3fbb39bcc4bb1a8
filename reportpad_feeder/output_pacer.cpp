/*
 * Builds the output thread's reports. Each pass takes the reader's newest ControllerState, runs
 * the configuration tick and, only when a button, a trigger's press level, a stick or a trigger
 * changed or the tick ran, remaps the buttons and rebuilds the X360 report from centred, shaped
 * sticks. run_paced_loop submits the kept report on every pass that has one, even with no new
 * input, which is how output runs at upsample_hz, faster than input. ReportOutputState is local to
 * the thread and carries the previous state, the stick centres and the kept report from pass to
 * pass.
 */
#include "reportpad_feeder/output_pacer.h"

#include "core/axis_shaping.h"
#include "core/button_mapping.h"
#include "core/calibration_config.h"
#include "core/platform_files.h"
#include "core/state_files.h"
#include "reportpad_feeder/sample_handoff.h"

namespace reportpad {

namespace {
// Strictly above this level a trigger counts as pressed: 31 is pressed, 30 is not.
constexpr uint8_t kTriggerPressLevel = 30;
}  // namespace

// centred receives the auto-centred values before shaping overwrites r's sticks, so the caller
// keeps both.
void centre_and_shape(X360Report& r, StickCentre& left, StickCentre& right, uint64_t now, int16_t (&centred)[4]) {
  auto_center_stick(r.lx, r.ly, left.x, left.y, left.track, now, centred[0], centred[1]);
  auto_center_stick(r.rx, r.ry, right.x, right.y, right.track, now, centred[2], centred[3]);
  r.lx = centred[0];
  r.ly = centred[1];
  r.rx = centred[2];
  r.ry = centred[3];
  shape_sticks(r.lx, r.ly, r.rx, r.ry);
}

bool run_tick_with_calibration(ConfigTick& tick, KbmSettings& kbm, uint64_t now) {
  // Calibration is reloaded only on a pass where the tick actually ran.
  if (!run_config_tick(tick, kbm, now)) return false;
  reload_app_calibration(app_calibration, now);
  follow_calibration_auto_center(app_calibration, auto_center_params);
  return true;
}

OutputClosure make_output_closure(double& upsample_hz, std::atomic<bool>& stop, std::atomic<bool>& new_data,
                                  std::mutex& mutex, bool& has_state, ControllerState& latest, KbmSettings& kbm,
                                  bool& gamepad_enabled, VigemLink& pad, std::atomic<uint64_t>& out_count,
                                  RatesClosure& rates) {
  return OutputClosure{upsample_hz, stop, new_data, mutex, has_state, latest, kbm, gamepad_enabled, pad, out_count,
                       rates};
}

// Bit i is set for the i-th listed field, so a is bit 0 and ex2 is bit 17; a and start pressed
// give 0x81. Triggers are compared through their press levels instead.
uint32_t button_mask(const ControllerState& s) {
  const uint8_t bytes[] = {s.a,       s.b,       s.x,  s.y,       s.lb,        s.rb,     s.back, s.start, s.guide,
                           s.l3,      s.r3,      s.dpad_up, s.dpad_down, s.dpad_left, s.dpad_right,
                           s.touchpad, s.ex1,     s.ex2};
  uint32_t mask = 0;
  for (uint32_t i = 0; i < sizeof bytes; ++i)
    if (bytes[i] != 0) mask |= 1u << i;
  return mask;
}

ButtonStates physical_buttons(const ControllerState& s) {
  ButtonStates b{};
  b[kButtonA] = s.a;
  b[kButtonB] = s.b;
  b[kButtonX] = s.x;
  b[kButtonY] = s.y;
  b[kButtonLB] = s.lb;
  b[kButtonRB] = s.rb;
  b[kButtonBack] = s.back;
  b[kButtonStart] = s.start;
  b[kButtonXbox] = s.guide;
  b[kButtonL3] = s.l3;
  b[kButtonR3] = s.r3;
  // Trigger values become buttons only strictly above kTriggerPressLevel.
  b[kButtonLT] = s.lt > kTriggerPressLevel;
  b[kButtonRT] = s.rt > kTriggerPressLevel;
  b[kButtonDpadUp] = s.dpad_up;
  b[kButtonDpadDown] = s.dpad_down;
  b[kButtonDpadLeft] = s.dpad_left;
  b[kButtonDpadRight] = s.dpad_right;
  b[kButtonEx1] = s.ex1;
  // ex2 takes the slot right after ex1.
  b[kButtonEx1 + 1] = s.ex2;
  b[kButtonTouchpad] = s.touchpad;
  return b;
}

namespace {

bool sticks_or_triggers_differ(const ControllerState& a, const ControllerState& b) {
  return a.lx != b.lx || a.ly != b.ly || a.rx != b.rx || a.ry != b.ry || a.lt != b.lt || a.rt != b.rt;
}

void button_pass(ReportOutputState& s) {
  const ButtonStates src = physical_buttons(s.state);
  ButtonStates dst = src;
  map_buttons(src, dst);
  // The key-state file gets the physical buttons, before mapping.
  write_key_state(key_state_writer, src);
  // The first button pass clears both centres and their tracks, then the block below captures the
  // sticks' current positions as centres. Since neither flag is set back, this happens exactly
  // once per thread.
  if (s.first_button_pass) {
    s.left = s.right = StickCentre{};
    s.centres_captured = false;
    s.first_button_pass = false;
  }
  if (!s.centres_captured) {
    s.left = {s.state.lx, s.state.ly, {}};
    s.right = {s.state.rx, s.state.ry, {}};
    s.centres_captured = true;
  }
  s.mapped_word = x360_buttons(dst, key_binds);
  // Whether each trigger still reaches the pad after mapping; report_pass gates the analog value
  // on it.
  s.lt_on = trigger_reaches_pad(dst, key_binds, kButtonLT);
  s.rt_on = trigger_reaches_pad(dst, key_binds, kButtonRT);
}

void report_pass(ReportOutputState& s, uint64_t now) {
  X360Report r;
  r.buttons = s.mapped_word;
  // The gated values before shaping are written to the axis-state file next to the shaped ones.
  const uint8_t lt_raw = gate_trigger<uint8_t>(s.lt_on, false, s.state.lt);
  const uint8_t rt_raw = gate_trigger<uint8_t>(s.rt_on, false, s.state.rt);
  r.lt = shape_left_trigger(lt_raw);
  r.rt = shape_right_trigger(rt_raw);
  r.lx = s.state.lx;
  r.ly = s.state.ly;
  r.rx = s.state.rx;
  r.ry = s.state.ry;
  int16_t c[4];
  centre_and_shape(r, s.left, s.right, now, c);
  write_axis_state(axis_state_writer, r.lx, r.ly, r.rx, r.ry, c[0], c[1], c[2], c[3], r.lt, r.rt, lt_raw, rt_raw, 0);
  keep_report(s, r);
}

}  // namespace

bool output_pass(OutputClosure& c, ReportOutputState& s, uint64_t now) {
  // have_state stays true once any state has arrived.
  if (take_latest(c.new_data, c.mutex, c.has_state, c.latest, s.state)) s.have_state = true;
  // Runs every pass, even before the first state, so configuration keeps reloading.
  const bool tick = run_tick_with_calibration(s.tick, c.kbm, now);
  if (!s.have_state) return false;
  const uint32_t mask = button_mask(s.state);
  const bool lt_pressed = s.state.lt > kTriggerPressLevel, rt_pressed = s.state.rt > kTriggerPressLevel;
  const bool sticks_changed = !s.have_previous || sticks_or_triggers_differ(s.state, s.previous);
  const bool buttons_changed = !s.have_previous || mask != s.previous_mask || lt_pressed != s.previous_lt_pressed ||
                               rt_pressed != s.previous_rt_pressed;
  // A tick re-runs the mapping, since key binds may have changed.
  if (buttons_changed || tick) button_pass(s);
  if (sticks_changed || buttons_changed || tick) report_pass(s, now);
  // Runs on every pass in kbm mode from the last kept report's right stick, so the mouse keeps
  // moving while the stick is held with no new input.
  if (s.tick.kbm_on) move_mouse_from_stick(s.mouse, s.mouse_rx, s.mouse_ry, s.tick.sensitivity);
  s.have_previous = true;
  // Updated only after both comparisons, so the next pass compares against this state.
  s.previous = s.state;
  s.previous_mask = mask;
  s.previous_lt_pressed = lt_pressed;
  s.previous_rt_pressed = rt_pressed;
  // False until the first report has been built, which makes the loop sleep 1 ms instead of
  // submitting.
  return s.have_report;
}

void submit_dithered(const X360Report& report, bool gamepad_enabled, VigemLink& pad,
                     std::atomic<uint64_t>& out_count, RatesClosure& rates) {
  // Each submit sends a dithered copy; the kept report itself is never changed.
  const X360Report copy = dither_report(report, dither_toggle);
  if (gamepad_enabled) {
    vigem_link_send(pad, copy);
    // Counts only reports actually sent, so output reads 0 Hz while the gamepad is off.
    out_count.fetch_add(1);
  }
  // Called on every submit, but it prints at most once a second.
  print_rates(rates);
}

void submit_report(OutputClosure& c, const ReportOutputState& s) {
  submit_dithered(s.report, c.gamepad_enabled, c.pad, c.out_count, c.rates);
}

void output_loop(OutputClosure c) {
  ReportOutputState s;
  run_paced_loop(c, s, output_pass);
}

}  // namespace reportpad
