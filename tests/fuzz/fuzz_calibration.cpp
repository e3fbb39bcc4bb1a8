// The calibration and trigger-range parsers take whatever bytes a user's
// editor saved. Whatever they read, the loaded values keep their ranges and
// no percentage is left non-finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/axis_shaping.h"
#include "core/calibration_config.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

void check_pair(double inner, double outer) {
  check(std::isfinite(inner) && std::isfinite(outer));
  check(inner >= 0.0 && inner <= 100.0 && outer >= 1.0 && outer <= 100.0);
  check(outer > inner || (inner == 100.0 && outer == 100.0));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string text = text_stream_from_bytes(bytes);
  check(text.size() <= bytes.size());
  check(text.find('\x1a') == std::string::npos);

  AppCalibration cal;
  parse_app_calibration(text, cal);
  check_pair(cal.inner_deadzone_l_pct, cal.outer_deadzone_l_pct);
  check_pair(cal.inner_deadzone_r_pct, cal.outer_deadzone_r_pct);
  check_pair(cal.lt_min_pct, cal.lt_max_pct);
  check_pair(cal.rt_min_pct, cal.rt_max_pct);
  for (double o : {cal.radial_overshoot_l_pct, cal.radial_overshoot_r_pct}) check(o >= 0.0 && o <= 30.0);
  check(cal.trigger_mode == kTriggerAnalog || cal.trigger_mode == kTriggerDigital);

  // The loaded calibration drives the shaping without tripping the
  // sanitizers (no float-to-integer conversion out of range).
  int16_t lx = -32768, ly = 32767, rx = 12345, ry = -1;
  shape_sticks(cal, lx, ly, rx, ry);

  TriggerRange range;
  parse_trigger_range(text, range);
  check(range.lt_min <= range.lt_max && range.rt_min <= range.rt_max);
  shape_left_trigger(200, range, cal);
  shape_right_trigger(0, range, cal);

  (void)parse_int_or(bytes, 0);
  (void)parse_double_or(bytes, 0.0);
  return 0;
}
