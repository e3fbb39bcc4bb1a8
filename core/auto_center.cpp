/*
 * Removes stick drift by reporting each sample relative to a moving centre. auto_center_stick
 * subtracts the current centre, advances an exponential filter and runs a near-and-still timer.
 * When the timer reaches hold_ms, recentre moves the centre to the filtered rest point, limited
 * around the first sample by limit_recentre. The state record and the centre pair persist between
 * calls and belong to one stick.
 */
#include "core/auto_center.h"

#include <cmath>

#include "core/axis_shaping.h"

AutoCenterParams auto_center_params;

namespace {

constexpr double kFullScale = 32767.0;

void recentre(int16_t& center_x, int16_t& center_y, AutoCenterState& s, double near_limit) {
  // With max_pct 4, near_limit is 1310.68; from an initial 0, a filtered 1500 is held at the
  // rounded bound 1311.
  center_x = limit_recentre(round_to_i16(s.filt_x), s.init_x, near_limit);
  center_y = limit_recentre(round_to_i16(s.filt_y), s.init_y, near_limit);
  // The timer stops, and the filter snaps to the new centre so later offsets start from zero.
  s.still_since_ms = 0;
  s.filt_x = center_x;
  s.filt_y = center_y;
}

}  // namespace

int16_t limit_recentre(int16_t v, int16_t initial, double limit) {
  const int32_t lo = round_to_i32_saturating(initial - limit);
  const int32_t hi = round_to_i32_saturating(initial + limit);
  int32_t r = v;
  if (r > hi) r = hi;
  if (r < lo) r = lo;
  return clamp_i16(r);
}

void auto_center_stick(int16_t x, int16_t y, int16_t& center_x, int16_t& center_y, AutoCenterState& s,
                       uint64_t now_ms, int16_t& out_x, int16_t& out_y, const AutoCenterParams& p) {
  if (!s.initialised) {
    s.initialised = true;
    s.init_x = x;
    s.init_y = y;
    center_x = x;
    center_y = y;
    s.filt_x = x;
    s.filt_y = y;
    s.last_off_x = 0.0;
    s.last_off_y = 0.0;
  }
  // The output uses the centre from before this call's update. clamp_i16 handles differences
  // beyond 16 bits: x -32768 with centre 100 gives -32868, which clamps to -32768.
  out_x = clamp_i16(x - center_x);
  out_y = clamp_i16(y - center_y);
  // With alpha 0.2, a filter at 0 and a sample of 1000 move to 200.
  s.filt_x += (x - s.filt_x) * p.alpha;
  s.filt_y += (y - s.filt_y) * p.alpha;
  const double off_x = s.filt_x - center_x;
  const double off_y = s.filt_y - center_y;
  if (p.enabled) {
    const double near_limit = p.max_pct / 100.0 * kFullScale;
    const double still_limit = p.stationary_pct / 100.0 * kFullScale;
    const bool near = std::abs(off_x) <= near_limit && std::abs(off_y) <= near_limit;
    // Stillness compares this call's offset with the last call's offset, so the limit applies per
    // call and depends on the call rate.
    const bool still =
        std::abs(off_x - s.last_off_x) <= still_limit && std::abs(off_y - s.last_off_y) <= still_limit;
    if (!near || !still) {
      s.still_since_ms = 0;
    } else if (s.still_since_ms == 0) {
      s.still_since_ms = now_ms;
    } else if (now_ms - s.still_since_ms >= p.hold_ms) {
      recentre(center_x, center_y, s, near_limit);
      // The call that re-centres reports the stick as exactly centred.
      out_x = out_y = 0;
    }
  }
  // The offsets from the old centre, on the re-centring call too.
  s.last_off_x = off_x;
  s.last_off_y = off_y;
}

void follow_calibration_auto_center(const AppCalibration& cal, AutoCenterParams& params) {
  // An empty path means no calibration file is set, so the --auto-center setting stays.
  if (!cal.path.empty()) params.enabled = cal.auto_center;
}
