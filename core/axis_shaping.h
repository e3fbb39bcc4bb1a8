// Stick and trigger shaping: the calibration file's centres, ranges, dead
// zones, overshoot and inversion on the sticks, and the trigger-range file,
// trigger dead zones and digital mode on the triggers. Stick arithmetic is
// f64 with full scale 32767.0, rounded half away from zero and clamped to
// -32768..32767. Nothing here allocates: it runs on every output pass.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "core/calibration_config.h"

// ---- integer helpers ----

// The integer helpers run several times on every pass, in other files too:
// inline.
inline int16_t clamp_i16(int32_t v) { return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v); }
// -v, except -32768, which gives 32767.
inline int16_t negate_i16(int16_t v) { return v == -32768 ? int16_t{32767} : static_cast<int16_t>(-v); }
// Round half away from zero and saturate at the type's limits. A NaN gives
// 0: no non-finite value ever reaches an integer conversion.
inline int32_t round_to_i32_saturating(double v) {
  if (std::isnan(v)) return 0;
  if (v <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  if (v >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  // std::round is a library call on the baseline x86-64 target; truncation
  // plus the exact remainder (v - t is exact at this magnitude) gives the
  // same half-away-from-zero result in a few instructions.
  const auto t = static_cast<int64_t>(v);
  const double rest = v - static_cast<double>(t);
  return static_cast<int32_t>(t + (rest >= 0.5) - (rest <= -0.5));
}
inline int16_t round_to_i16(double v) { return clamp_i16(round_to_i32_saturating(v)); }

// ---- sticks ----

// Rescales when the range strictly spans zero, clamps when it lies on one
// side of it; min >= max leaves v unchanged.
int16_t calibrate_axis(int16_t v, int16_t min, int16_t max);
// min maps to -32768, max to 32767.
int16_t rescale_axis_range(int16_t v, int16_t min, int16_t max);
int16_t clamp_axis_range(int16_t v, int16_t min, int16_t max);

// The inner and outer limits of one axis as fractions of `scale`.
struct AxisDeadzone {
  double scale;
  double inner;
  double outer;
};
AxisDeadzone make_axis_deadzone_closure(double inner_fraction, double outer_fraction);
// 0 inside the inner limit, full scale with v's sign beyond the outer one
// (never -32768), v itself in between.
int16_t deadzone_one_axis(const AxisDeadzone& zone, int16_t v);

void apply_axial_deadzone(int16_t& x, int16_t& y, double inner_pct, double outer_pct);
// Keeps the stick's direction and maps its length from the inner to the
// outer circle onto 0..32767; the overshoot then enlarges the circle.
void apply_radial_deadzone(int16_t& x, int16_t& y, double inner_pct, double outer_pct, double overshoot_pct);

void shape_sticks(const AppCalibration& cal, int16_t& lx, int16_t& ly, int16_t& rx, int16_t& ry);
inline void shape_sticks(int16_t& lx, int16_t& ly, int16_t& rx, int16_t& ry) {
  shape_sticks(app_calibration, lx, ly, rx, ry);
}

// ---- triggers ----

// Process-wide percentage of --trigger-deadzone (0 to 100).
extern double trigger_deadzone_pct;

uint8_t apply_trigger_range(uint8_t v, uint8_t min, uint8_t max);
// Values between the two limits are not rescaled.
uint8_t apply_trigger_deadzone(uint8_t v, uint8_t raw_min, double inner_pct, double outer_pct);
uint16_t apply_trigger_deadzone16(uint16_t v, double pct);
inline uint16_t apply_trigger_deadzone16(uint16_t v) { return apply_trigger_deadzone16(v, trigger_deadzone_pct); }

// First step of the trigger chain: the raw value of a trigger pressed in the
// mapped set and not bound by a key bind, full scale when that raw value is
// 0, else 0. The gated 8-bit value is also the axis-state file's raw trigger.
template <typename T>
T gate_trigger(bool pressed, bool bound, T raw) {
  if (!pressed || bound) return 0;
  return raw != 0 ? raw : std::numeric_limits<T>::max();
}

// The rest of the chain: range, dead zone, digital mode.
uint8_t shape_left_trigger(uint8_t gated, const TriggerRange& range, const AppCalibration& cal);
uint8_t shape_right_trigger(uint8_t gated, const TriggerRange& range, const AppCalibration& cal);
inline uint8_t shape_left_trigger(uint8_t gated) { return shape_left_trigger(gated, trigger_range, app_calibration); }
inline uint8_t shape_right_trigger(uint8_t gated) {
  return shape_right_trigger(gated, trigger_range, app_calibration);
}
