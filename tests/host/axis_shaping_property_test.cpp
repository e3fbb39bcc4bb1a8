// Over a grid of stick positions and a set of calibrations that keep zero in
// its place, shape_sticks stays in range, never turns a deflection beyond
// the dead zone to the other side, and is monotone along each axis.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/axis_shaping.h"

namespace {

// Every 509th value from -32768 plus the values around 0 and the top end, sorted and deduplicated,
// so each row is walked in increasing order, which the monotony checks rely on.
std::vector<int16_t> grid() {
  std::vector<int16_t> g;
  for (int v = -32768; v < 32767; v += 509) g.push_back(static_cast<int16_t>(v));
  for (int v : {-1, 0, 1, 32766, 32767}) g.push_back(static_cast<int16_t>(v));
  std::sort(g.begin(), g.end());
  g.erase(std::unique(g.begin(), g.end()), g.end());
  return g;
}

// A label for failure messages and a function that changes a default AppCalibration.
struct Named {
  const char* name;
  void (*setup)(AppCalibration&);
};

// Only left-stick fields are set, so with the right stick fed (0, 0) any nonzero right output
// counts as a failure.
const Named kCalibrations[] = {
    {"defaults", [](AppCalibration&) {}},
    {"axial 10/90", [](AppCalibration& c) { c.inner_deadzone_l_pct = 10, c.outer_deadzone_l_pct = 90; }},
    {"axial inner 100", [](AppCalibration& c) { c.inner_deadzone_l_pct = 100, c.outer_deadzone_l_pct = 100; }},
    {"radial 0/100", [](AppCalibration& c) { c.force_radial_clamp_l = true; }},
    {"radial 10/100 overshoot 30",
     [](AppCalibration& c) { c.force_radial_clamp_l = true, c.inner_deadzone_l_pct = 10, c.radial_overshoot_l_pct = 30; }},
    {"radial 25/60 overshoot 12",
     [](AppCalibration& c) {
       c.force_radial_clamp_l = true, c.inner_deadzone_l_pct = 25, c.outer_deadzone_l_pct = 60;
       c.radial_overshoot_l_pct = 12;
     }},
    {"radial inner 100", [](AppCalibration& c) { c.force_radial_clamp_l = true, c.inner_deadzone_l_pct = 100, c.outer_deadzone_l_pct = 100; }},
    {"radial inner 100 overshoot 30",
     [](AppCalibration& c) {
       c.force_radial_clamp_l = true, c.inner_deadzone_l_pct = 100, c.outer_deadzone_l_pct = 100;
       c.radial_overshoot_l_pct = 30;
     }},
    {"radial inner 99.5", [](AppCalibration& c) { c.force_radial_clamp_l = true, c.inner_deadzone_l_pct = 99.5; }},
    {"symmetric fw range", [](AppCalibration& c) { c.use_fw = true, c.fw_lx_min = -20000, c.fw_lx_max = 19999, c.fw_ly_min = -8000, c.fw_ly_max = 7999; }},
    {"clamped fw range, radial",
     [](AppCalibration& c) {
       c.use_fw = true, c.force_radial_clamp_l = true, c.fw_lx_min = -20000, c.fw_lx_max = 20000;
       c.inner_deadzone_l_pct = 5, c.radial_overshoot_l_pct = 20;
     }},
    {"inverted, radial", [](AppCalibration& c) { c.invert_lx = c.invert_ly = true, c.force_radial_clamp_l = true; }},
};

int sign(int v) { return (v > 0) - (v < 0); }

// A radial zone cuts the stick to a circle (enlarged by the overshoot), and
// a stick beyond the inner circle is never dropped to the centre.
bool in_range(const AppCalibration& cal, int16_t x, int16_t y, int16_t lx, int16_t ly) {
  // Axial zones and no zone have no circle to check; the int16 type already bounds them.
  if (!cal.force_radial_clamp_l) return true;
  const double out = std::hypot(lx, ly);
  // Each axis is rounded twice (before and after the overshoot).
  const double limit = 32767.0 * (1.0 + cal.radial_overshoot_l_pct / 100.0) + 2.0;
  // For overshoot 30 the bound on the output radius is 32767 * 1.3 + 2 = 42599.1.
  if (out > limit) return false;
  // Inner percentages above 100 count as 100; inner 99.5 gives a circle of 32603.2.
  const double inner = std::min(cal.inner_deadzone_l_pct, 100.0) / 100.0 * 32767.0;
  // A raw radius more than one past the inner circle must give a nonzero output; calibrations with
  // use_fw are exempt from this part.
  return cal.use_fw || std::hypot(x, y) <= inner + 1.0 || out > 0.0;
}

TEST(ShapeSticksProperty, RangeSignAndMonotony) {
  const std::vector<int16_t> g = grid();
  for (const Named& n : kCalibrations) {
    AppCalibration cal;
    n.setup(cal);
    // An inverted axis must flip the sign and reverse the direction of monotony.
    const int flip_x = cal.invert_lx ? -1 : 1;
    const int flip_y = cal.invert_ly ? -1 : 1;
    int failures = 0;
    for (int16_t y : g) {
      // Starts beyond any int16 on the side the first output must lie past, so the first step
      // always passes.
      int prev_x = flip_x > 0 ? -32769 : 32768;
      for (int16_t x : g) {
        int16_t lx = x, ly = y, rx = 0, ry = 0;
        shape_sticks(cal, lx, ly, rx, ry);
        // A zero on either side passes the sign check, since the dead zone may clear a deflection;
        // only the opposite sign fails.
        const bool ok = in_range(cal, x, y, lx, ly) &&
                        (lx == 0 || x == 0 || sign(lx) == flip_x * sign(x)) &&
                        (ly == 0 || y == 0 || sign(ly) == flip_y * sign(y)) && flip_x * (lx - prev_x) >= 0;
        prev_x = lx;
        // All failures are counted but only the first three of each calibration are printed.
        if (!ok && ++failures < 4)
          ADD_FAILURE() << n.name << ": (" << x << "," << y << ") -> (" << lx << "," << ly << ")";
        // A nonzero right-stick output is counted without a message.
        if (rx != 0 || ry != 0) ++failures;
      }
    }
    EXPECT_EQ(failures, 0) << n.name;
  }
}

TEST(ShapeSticksProperty, MonotoneAlongYToo) {
  const std::vector<int16_t> g = grid();
  for (const Named& n : kCalibrations) {
    AppCalibration cal;
    n.setup(cal);
    const int flip_y = cal.invert_ly ? -1 : 1;
    for (int16_t x : g) {
      // Same start trick for ly; ASSERT stops at the first break along y.
      int prev_y = flip_y > 0 ? -32769 : 32768;
      for (int16_t y : g) {
        int16_t lx = x, ly = y, rx = 0, ry = 0;
        shape_sticks(cal, lx, ly, rx, ry);
        ASSERT_GE(flip_y * (ly - prev_y), 0) << n.name << ": (" << x << "," << y << ")";
        prev_y = ly;
      }
    }
  }
}

}  // namespace
