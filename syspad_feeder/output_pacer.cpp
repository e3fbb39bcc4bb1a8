/*
 * Builds the pad report from the latest XInput state on the output thread. Each pass copies a
 * newly published state under the shared mutex and runs the config tick. When either brings
 * something new, the report is rebuilt: the buttons are read and remapped, the physical ones are
 * written to the key state file, and only unbound mapped buttons reach the pad word. The triggers
 * are then gated and shaped, the stick centres are captured once, and the axis state is written
 * before the report is kept for the paced sends.
 */
#include "syspad_feeder/output_pacer.h"

#include "core/axis_shaping.h"
#include "core/button_mapping.h"
#include "core/state_files.h"
#include "reportpad_feeder/sample_handoff.h"

namespace syspad {

CentreState centre_state;

namespace {

// A trigger counts as pressed only above this level: 31 presses, 30 does not.
constexpr uint8_t kTriggerPressLevel = 30;

struct PadBit {
  ButtonId id;
  uint16_t mask;
};
// The report bits are the XInput button bits, in the order they are set.
constexpr PadBit kPadBits[] = {{kButtonA, 0x1000},        {kButtonB, 0x2000},        {kButtonX, 0x4000},
                               {kButtonY, 0x8000},        {kButtonLB, 0x0100},       {kButtonRB, 0x0200},
                               {kButtonBack, 0x0020},     {kButtonStart, 0x0010},    {kButtonXbox, 0x0400},
                               {kButtonL3, 0x0040},       {kButtonR3, 0x0080},       {kButtonDpadUp, 0x0001},
                               {kButtonDpadDown, 0x0002}, {kButtonDpadLeft, 0x0004}, {kButtonDpadRight, 0x0008}};

void capture_centres(const X360Report& raw) {
  CentreState& c = centre_state;
  // Once captured, the centres stay fixed until reset is set again. The sticks of the first report
  // after a reset become the centres.
  if (c.reset) {
    c = CentreState{};
    c.reset = false;
  }
  if (c.captured) return;
  c.left = {raw.lx, raw.ly, {}};
  c.right = {raw.rx, raw.ry, {}};
  c.captured = true;
}

void rebuild(XinputOutputState& s, uint64_t now) {
  const ButtonStates src = physical_buttons(s.state);
  ButtonStates dst = src;
  map_buttons(src, dst);
  write_key_state(key_state_writer, src);
  X360Report r;
  r.lx = s.state.thumb_lx;
  r.ly = s.state.thumb_ly;
  r.rx = s.state.thumb_rx;
  r.ry = s.state.thumb_ry;
  PadButtonSetter setter = make_pad_button_setter(dst, r.buttons);
  // The pad bits come from the mapped states dst, while the key state file above received the
  // physical states src.
  for (const PadBit& b : kPadBits) set_pad_button(setter, b.id, b.mask);
  // The gated raw levels are kept as lt_raw and rt_raw so the axis state file gets them alongside
  // the shaped values.
  const uint8_t lt_raw = gate_trigger<uint8_t>(trigger_reaches_pad(dst, key_binds, kButtonLT), false,
                                               s.state.left_trigger);
  const uint8_t rt_raw = gate_trigger<uint8_t>(trigger_reaches_pad(dst, key_binds, kButtonRT), false,
                                               s.state.right_trigger);
  r.lt = shape_left_trigger(lt_raw);
  r.rt = shape_right_trigger(rt_raw);
  // This captures from r's stick fields, which still hold the unshaped thumb values copied above.
  capture_centres(r);
  int16_t c[4];
  // c receives the four centred and shaped stick axes, in the order lx, ly, rx, ry, as written
  // below.
  reportpad::centre_and_shape(r, centre_state.left, centre_state.right, now, c);
  write_axis_state_if_changed(axis_state_writer, r.lx, r.ly, r.rx, r.ry, c[0], c[1], c[2], c[3], r.lt, r.rt, lt_raw,
                              rt_raw, 0);
  reportpad::keep_report(s, r);
}

}  // namespace

XinputOutputClosure make_xinput_output_closure(double& upsample_hz, std::atomic<bool>& stop,
                                               std::atomic<bool>& new_data, std::mutex& mutex, bool& has_state,
                                               XinputState& latest, KbmSettings& kbm, bool& gamepad_enabled,
                                               reportpad::VigemLink& pad, std::atomic<uint64_t>& out_count,
                                               reportpad::RatesClosure& rates) {
  return XinputOutputClosure{upsample_hz, stop, new_data, mutex, has_state, latest, kbm, gamepad_enabled, pad,
                             out_count, rates};
}

PadButtonSetter make_pad_button_setter(const ButtonStates& states, uint16_t& word) {
  return PadButtonSetter{states, word};
}

void set_pad_button(PadButtonSetter& setter, ButtonId id, uint16_t mask) {
  // A value of 1 means pressed. A bound button stays off the pad: A pressed but bound to a key
  // leaves 0x1000 clear.
  if (setter.states[static_cast<size_t>(id)] == 1 && !is_button_bound(key_binds, id))
    setter.word = static_cast<uint16_t>(setter.word | mask);
}

ButtonStates physical_buttons(const XinputState& s) {
  ButtonStates b{};
  for (const PadBit& bit : kPadBits) b[static_cast<size_t>(bit.id)] = (s.buttons & bit.mask) != 0;
  // The triggers are not in the button word, so their pressed state comes from the levels.
  b[kButtonLT] = s.left_trigger > kTriggerPressLevel;
  b[kButtonRT] = s.right_trigger > kTriggerPressLevel;
  return b;
}

bool xinput_output_pass(XinputOutputClosure& c, XinputOutputState& s, uint64_t now) {
  // The exchange reads and clears the flag in one step. A state published after it raises the flag
  // again and is taken on the next pass.
  bool is_new = c.new_data.exchange(false, std::memory_order_acq_rel);
  if (is_new) {
    std::lock_guard<std::mutex> lock(c.mutex);
    // latest is read only once the poller has stored a state, and the copy is taken under the lock
    // so a state is never read half-written.
    if (c.has_state) {
      s.state = c.latest;
      s.have_state = true;
    }
  }
  const bool tick = reportpad::run_tick_with_calibration(s.tick, c.kbm, now);
  // Without a new state or a tick the report is not rebuilt, and the pass returns the kept one for
  // resending. The mouse below moves on every pass while kbm is on.
  if ((is_new || tick) && s.have_state) rebuild(s, now);
  if (s.tick.kbm_on) move_mouse_from_stick(s.mouse, s.mouse_rx, s.mouse_ry, s.tick.sensitivity);
  return s.have_report;
}

void output_loop(XinputOutputClosure c) {
  // s lives for the whole loop, so the kept report and the mouse accumulator carry over between
  // passes.
  XinputOutputState s;
  reportpad::run_paced_loop(c, s, xinput_output_pass);
}

}  // namespace syspad
