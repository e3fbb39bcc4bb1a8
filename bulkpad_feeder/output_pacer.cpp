#include "bulkpad_feeder/output_pacer.h"

#include "bulkpad_feeder/stream_stats.h"
#include "core/button_mapping.h"
#include "core/platform_files.h"
#include "core/state_files.h"

uint64_t last_processor_mask(uint32_t processor_count) {
  if (processor_count < 2 || processor_count >= 64) return 0;
  return uint64_t{1} << (processor_count - 1);
}

BulkOutputClosure make_bulk_output_closure(double& target_hz, SharedPadSample& sample, KbmSettings& kbm,
                                           bool& gamepad_enabled, VigemApi& pad) {
  return {target_hz, sample, kbm, gamepad_enabled, pad};
}

OutputThreadState start_output_thread_state(double target_hz, const PacingClock& clock, uint64_t now_ms) {
  OutputThreadState s;
  s.pacing = start_pacing(target_hz, clock);
  s.tick.last_ms = now_ms;
  return s;
}

namespace {

struct RawSample {
  int16_t lx = 0, ly = 0, rx = 0, ry = 0;
  uint16_t lt = 0, rt = 0;
  uint32_t buttons = 0;
  uint16_t dpad = 0;
};

// Field by field, relaxed: a pass may mix two packets, the next corrects it.
// Until the first packet is in, the sample is the all-zero start value, a
// pad at rest, and is not inverted by --trigger-active-low (which would read
// it as both triggers fully pressed). The flag is read first and the fields
// only once it is set, so no pass mixes the start value with a packet.
RawSample load_sample(const SharedPadSample& s) {
  if (!s.has_packet.load(std::memory_order_acquire)) return RawSample{};
  constexpr auto r = std::memory_order_relaxed;
  return {s.lx.load(r),
          s.ly.load(r),
          s.rx.load(r),
          s.ry.load(r),
          apply_trigger_polarity(s.lt.load(r)),
          apply_trigger_polarity(s.rt.load(r)),
          s.buttons.load(r),
          s.dpad.load(r)};
}

void button_pass(const PassInputs& in, OutputThreadState& s) {
  const ButtonStates src = physical_buttons(in.buttons, in.dpad, in.lt_pressed, in.rt_pressed);
  ButtonStates dst;
  map_buttons(src, dst);
  write_key_state(key_state_writer, src);
  s.mapped = fold_mapped_buttons(dst, key_binds);
}

void report_pass(const PassInputs& in, const StickValues& centred, OutputThreadState& s) {
  const TriggerValues t = shape_triggers(in.lt, in.rt, s.mapped.lt_on, s.mapped.rt_on);
  X360Report& r = s.report;
  r.buttons = report_buttons(s.mapped.word, s.mapped.dpad);
  r.lt = t.lt;
  r.rt = t.rt;
  r.lx = in.sticks.lx;
  r.ly = in.sticks.ly;
  // In kbm mode the right stick moves the pointer instead.
  r.rx = s.tick.kbm_on ? int16_t{0} : in.sticks.rx;
  r.ry = s.tick.kbm_on ? int16_t{0} : in.sticks.ry;
  write_axis_state(axis_state_writer, in.sticks.lx, in.sticks.ly, in.sticks.rx, in.sticks.ry, centred.lx,
                   centred.ly, centred.rx, centred.ry, t.lt, t.rt, t.lt_raw, t.rt_raw, s.mapped.dpad);
  s.have_report = true;
}

}  // namespace

void output_pass(BulkOutputClosure& c, OutputThreadState& s) {
  const RawSample raw = load_sample(c.sample);
  const uint64_t now = platform_tick_ms();
  PassInputs in;
  StickValues centred;
  run_stick_stage(s.center_left, s.center_right, now, {raw.lx, raw.ly, raw.rx, raw.ry}, centred, in.sticks);
  in.lt = raw.lt;
  in.rt = raw.rt;
  in.buttons = raw.buttons;
  in.dpad = raw.dpad;
  in.lt_pressed = trigger_pressed(raw.buttons, kLtClickBit, raw.lt);
  in.rt_pressed = trigger_pressed(raw.buttons, kRtClickBit, raw.rt);
  const PassInputs& p = s.previous;
  const bool sticks_changed = !s.have_previous || in.sticks != p.sticks || in.lt != p.lt || in.rt != p.rt;
  const bool buttons_changed = !s.have_previous || in.buttons != p.buttons || in.dpad != p.dpad ||
                               in.lt_pressed != p.lt_pressed || in.rt_pressed != p.rt_pressed;
  const bool tick = run_config_tick(s.tick, c.kbm, now);
  if (buttons_changed || tick) button_pass(in, s);
  if (s.tick.kbm_on) move_mouse_from_stick(s.mouse, in.sticks.rx, in.sticks.ry, s.tick.sensitivity);
  if (sticks_changed || buttons_changed || tick) report_pass(in, centred, s);
  if (s.have_report && c.gamepad_enabled) {
    vigem_submit(c.pad, dither_report(s.report, dither_toggle));
    out_count.fetch_add(1, std::memory_order_relaxed);
  }
  s.have_previous = true;
  s.previous = in;
}

void run_output_loop(BulkOutputClosure& c, OutputThreadState& s, const PacingClock& clock,
                     const std::atomic<bool>& running) {
  while (running.load()) {
    output_pass(c, s);
    wait_for_next_pass(s.pacing, clock, {running, false});
  }
}
