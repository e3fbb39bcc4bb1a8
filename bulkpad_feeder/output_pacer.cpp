#include "bulkpad_feeder/output_pacer.h"

#include "bulkpad_feeder/pacing_period.h"

int16_t dither_toggle = 0;

PacingState start_pacing(double target_hz, const PacingClock& clock) {
  PacingState p;
  p.period = output_period_ticks(target_hz, clock.frequency);
  p.deadline = clock.now(clock.context);
  return p;
}

void wait_for_next_pass(PacingState& p, const PacingClock& clock, const std::atomic<bool>& running) {
  if (!(p.period > 0.0)) {
    clock.sleep_1ms(clock.context);
    return;
  }
  p.deadline += whole_period_ticks(p.period);
  int64_t now = 0;
  int64_t remaining = 0;
  for (;;) {
    now = clock.now(clock.context);
    remaining = p.deadline - now;
    if (remaining <= 0 || !running.load()) break;
    const double us = static_cast<double>(remaining) * 1e6 / static_cast<double>(clock.frequency);
    if (us > kYieldAboveUs) {
      clock.yield(clock.context);
    } else {
      clock.spin(clock.context);
    }
  }
  if (remaining < 0) p.deadline = now;
}

X360Report dither_report(const X360Report& stored, int16_t& toggle) {
  toggle = static_cast<int16_t>(toggle ^ 1);
  X360Report r = stored;
  r.lx = static_cast<int16_t>(r.lx ^ toggle);
  r.ly = static_cast<int16_t>(r.ly ^ toggle);
  r.rx = static_cast<int16_t>(r.rx ^ toggle);
  r.ry = static_cast<int16_t>(r.ry ^ toggle);
  const auto bit = static_cast<uint8_t>(toggle & 1);
  if (r.lt != 0) r.lt = static_cast<uint8_t>(r.lt ^ bit);
  if (r.rt != 0) r.rt = static_cast<uint8_t>(r.rt ^ bit);
  return r;
}

uint64_t last_processor_mask(uint32_t processor_count) {
  if (processor_count < 2 || processor_count >= 64) return 0;
  return uint64_t{1} << (processor_count - 1);
}
