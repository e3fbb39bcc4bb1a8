// The trigger half of axis_shaping.h.
#include <algorithm>

#include "core/axis_shaping.h"

// The shared inner deadzone in percent, used by shape_trigger when a side's own min_pct is not
// above 0.
double trigger_deadzone_pct = 0.0;

uint8_t apply_trigger_range(uint8_t v, uint8_t min, uint8_t max) {
  // An empty or inverted range turns rescaling off; e.g. min 20, max 220, v 120 gives 100*255/200
  // = 127.
  if (min >= max) return v;
  if (v <= min) return 0;
  if (v >= max) return 255;
  return static_cast<uint8_t>((v - min) * 255 / (max - min));
}

uint8_t apply_trigger_deadzone(uint8_t v, uint8_t raw_min, double inner_pct, double outer_pct) {
  // Travel is measured from raw_min, clamped to v; e.g. raw_min 55, v 155 gives 100/200*100 = 50
  // percent, and a value inside the band passes unchanged.
  if (inner_pct <= 0.0 && outer_pct >= 100.0 && raw_min == 0) return v;
  const uint8_t e = std::min(raw_min, v);
  // Reached only when v and raw_min are both 255, which keeps the division below off zero.
  if (e == 255) return 0;
  const double travel = static_cast<double>(v - e) / static_cast<double>(255 - e) * 100.0;
  if (travel <= inner_pct) return 0;
  if (travel >= outer_pct) return 255;
  return v;
}

uint16_t apply_trigger_deadzone16(uint16_t v, double pct) {
  // `!(pct > 0)` also lets a NaN pass the value unchanged instead of
  // turning it into an undefined threshold.
  if (!(pct > 0.0)) return v;
  if (pct >= 100.0) return 0;
  // The threshold, rounded to 16-bit units; e.g. pct 10 gives b 6554, and v 40000 maps to
  // 33446*65535/58981 = 37162, a product that stays within 32 bits.
  const auto b = static_cast<uint32_t>(pct / 100.0 * 65535.0 + 0.5);
  if (v <= b) return 0;
  const uint32_t divisor = 65535u - b;
  if (divisor == 0) return 0;
  return static_cast<uint16_t>((v - b) * 65535u / divisor);
}

namespace {

struct TriggerSide {
  uint8_t range_min, range_max;
  double min_pct, max_pct;
  uint8_t min_raw;
};

uint8_t shape_trigger(uint8_t gated, const TriggerSide& side, TriggerMode mode) {
  // Digital mode looks only at the gated value: 150, not half way.
  if (mode != kTriggerAnalog) return gated >= 150 ? 255 : 0;
  // The value is rescaled to its range first, and then the deadzone works on the rescaled value.
  const uint8_t v = apply_trigger_range(gated, side.range_min, side.range_max);
  const double inner = side.min_pct > 0.0 ? side.min_pct : trigger_deadzone_pct;
  return apply_trigger_deadzone(v, side.min_raw, inner, side.max_pct);
}

}  // namespace

uint8_t shape_left_trigger(uint8_t gated, const TriggerRange& r, const AppCalibration& c) {
  return shape_trigger(gated, {r.lt_min, r.lt_max, c.lt_min_pct, c.lt_max_pct, c.lt_min_raw}, c.trigger_mode);
}

uint8_t shape_right_trigger(uint8_t gated, const TriggerRange& r, const AppCalibration& c) {
  return shape_trigger(gated, {r.rt_min, r.rt_max, c.rt_min_pct, c.rt_max_pct, c.rt_min_raw}, c.trigger_mode);
}
