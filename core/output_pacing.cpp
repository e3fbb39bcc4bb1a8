/*
 * start_pacing fixes the period and first deadline once. Each wait_for_next_pass advances the
 * deadline by one period and loops on the clock until it is reached or the stop flag matches.
 * dither_toggle is defined here and starts at 0.
 */
#include "core/output_pacing.h"

#include "core/button_mapping.h"
#include "core/calibration_config.h"

int16_t dither_toggle = 0;

namespace {
// Up to 2^53 a double holds every integer exactly, and this value converts to int64_t without
// overflow.
constexpr double kLongestPeriod = 9007199254740992.0;  // 2^53
}

int64_t whole_period_ticks(double rate_hz, int64_t frequency) {
  // The negated comparison also turns a NaN rate into 0. A zero frequency gives a period of 0,
  // which also returns 0.
  if (!(rate_hz > 0.0)) return 0;
  const double period = static_cast<double>(frequency) / rate_hz;
  if (!(period > 0.0)) return 0;
  if (period >= kLongestPeriod) return static_cast<int64_t>(kLongestPeriod);
  return static_cast<int64_t>(period);
}

bool sleeps_between_passes(double rate_hz, int64_t frequency) {
  if (!(rate_hz > 0.0)) return true;
  return !(static_cast<double>(frequency) / rate_hz > 0.0);
}

WaitStep wait_step(int64_t remaining_ticks, int64_t frequency) {
  if (remaining_ticks <= 0) return WaitStep::done;
  // At 10,000,000 ticks per second, 20,000 ticks left is 2,000 µs, above 1,500, so the turn
  // yields; 10,000 ticks is 1,000 µs and spins.
  const double us = static_cast<double>(remaining_ticks) * 1e6 / static_cast<double>(frequency);
  return us > kYieldAboveUs ? WaitStep::yield : WaitStep::spin;
}

PacingState start_pacing(double rate_hz, const PacingClock& clock) {
  PacingState p;
  p.period = whole_period_ticks(rate_hz, clock.frequency);
  p.sleeps_between = sleeps_between_passes(rate_hz, clock.frequency);
  p.deadline = clock.now(clock.context);
  return p;
}

void wait_for_next_pass(PacingState& p, const PacingClock& clock, PacingStop stop) {
  if (p.sleeps_between) {
    clock.sleep_1ms(clock.context);
    return;
  }
  p.deadline += p.period;
  int64_t now = 0;
  int64_t remaining = 0;
  for (;;) {
    now = clock.now(clock.context);
    remaining = p.deadline - now;
    const WaitStep step = wait_step(remaining, clock.frequency);
    // The stop flag is read once per turn, so a stop is seen after at most one yield or spin.
    if (step == WaitStep::done || stop.flag.load() == stop.stop_value) break;
    if (step == WaitStep::yield) {
      clock.yield(clock.context);
    } else {
      clock.spin(clock.context);
    }
  }
  if (remaining < 0) p.deadline = now;
}

void follow_kbm_file(KbmSettings& kbm, bool& kbm_on, double& sensitivity, uint64_t now_ms) {
  reload_kbm_settings(kbm);
  reload_trigger_range(trigger_range, now_ms);
  // set_kbm_mode runs only when the file's switch differs from the thread's copy, not on every
  // tick.
  if (kbm.enabled != kbm_on) set_kbm_mode(key_binds, remaps, kbm.enabled);
  kbm_on = kbm.enabled;
  sensitivity = kbm.sensitivity;
}
