/*
 * Table tests for the integer helpers and each shaping stage: clamping, negation and rounding to
 * int16 and int32, axis calibration and range rescaling, axial and radial dead zones, shape_sticks
 * chaining them under an AppCalibration, and the trigger chain from range through dead zone,
 * digital mode and the press gate. Each row pairs inputs with expected outputs, so a change in
 * rounding or in the order of stages shows as a failing row. Tests that touch process-wide
 * settings restore them before the next test runs.
 */
#include "core/axis_shaping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rounding is half away from zero (-2.5 to -3, 16383.5 to 16384) and saturating;
// 0.49999999999999994, the largest double below 0.5, must give 0 where adding 0.5 and truncating
// would give 1; NaN gives 0 and negate_i16 maps -32768 to 32767.
TEST(IntegerHelpers, ClampNegateRound) {
  EXPECT_EQ(clamp_i16(-40000), -32768);
  EXPECT_EQ(clamp_i16(40000), 32767);
  EXPECT_EQ(clamp_i16(-5), -5);
  EXPECT_EQ(negate_i16(-32768), 32767);
  EXPECT_EQ(negate_i16(-32767), 32767);
  EXPECT_EQ(negate_i16(32767), -32767);
  EXPECT_EQ(negate_i16(0), 0);
  const struct {
    double v;
    int16_t expected;
  } rounds[] = {{0.5, 1}, {-0.5, -1}, {1.49, 1}, {0.49999999999999994, 0}, {-0.49999999999999994, 0}, {16383.5, 16384}, {-2.5, -3}, {32767.4, 32767}, {1e300, 32767},
                {-1e300, -32768}, {-32768.6, -32768}, {kNaN, 0}, {INFINITY, 32767}, {-INFINITY, -32768}};
  for (const auto& r : rounds) EXPECT_EQ(round_to_i16(r.v), r.expected) << r.v;
}

// The rounding without the library call gives std::round's result,
// saturated, for every magnitude up to past the 32-bit limits.
TEST(IntegerHelpers, RoundToI32IsStdRoundSaturated) {
  // The reference result: std::round, then the int32 ends for anything at or past them.
  auto expected = [](double v) -> int32_t {
    const double r = std::round(v);
    if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
  };
  // A xorshift generator with a fixed seed, so every run tries the same values.
  uint64_t x = 88172645463325252ull;
  for (int i = 0; i < 200000; ++i) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    // Magnitudes from 1 to 2^33 reach past both int32 limits.
    const double scale = std::ldexp(1.0, static_cast<int>(x % 34));  // up to 2^33
    // The top 53 bits over 2^53 give a value in [0, 1), moved to [-1, 1) and then scaled.
    const double v = (static_cast<double>(x >> 11) / 9007199254740992.0 * 2.0 - 1.0) * scale;
    // Besides v, the halves on either side of its floor and the double just inside a half toward
    // 0, which must round the other way from the half itself.
    for (double w : {v, std::floor(v) + 0.5, std::floor(v) - 0.5, std::nextafter(std::floor(v) + 0.5, 0.0)})
      ASSERT_EQ(round_to_i32_saturating(w), expected(w)) << w;
  }
  // Halves at the edges: -2147483648.5 rounds away to -2147483649, past the minimum, so it
  // saturates, while 2147483646.4999998 rounds to 2147483646.
  for (double w : {2147483646.5, 2147483646.4999998, -2147483647.5, -2147483648.5, 1e300, -1e300, std::numeric_limits<double>::infinity()})
    EXPECT_EQ(round_to_i32_saturating(w), expected(w)) << w;
  EXPECT_EQ(round_to_i32_saturating(kNaN), 0);
}

// calibrate_axis spreads min..max over the full int16 range: 0 in -20000..30000 is 0.4 of the way,
// and -32768 + 0.4 * 65535 = -6554. An empty or reversed range passes the value unchanged, and a
// range ending at 0 keeps values on its own side and cuts the other side to 0.
TEST(AxisRanges, CalibrateRescaleClamp) {
  const struct {
    int16_t v, min, max, expected;
  } cases[] = {
      {0, -20000, 30000, -6554},   {30000, -20000, 30000, 32767}, {-25000, -20000, 30000, -32768},
      {-32768, -32768, 32767, -32768}, {0, -32768, 32767, 0},     {32767, -32768, 32767, 32767},
      {1234, -32768, 32767, 1234}, {0, -100, 100, -1},             {1, -100, 100, 327},
      {50, -100, 100, 16383},      {-5, 0, 32767, 0},              {400, 0, 32767, 400},
      {-900, -1000, 0, -900},      {5, -1000, 0, 0},               {77, 10, 10, 77},
      {77, 50, 10, 77},
  };
  for (const auto& c : cases)
    EXPECT_EQ(calibrate_axis(c.v, c.min, c.max), c.expected) << c.v << " in " << c.min << ".." << c.max;
  EXPECT_EQ(rescale_axis_range(0, 0, 100), -32768) << "rescale maps min to -32768 whatever the range";
  EXPECT_EQ(rescale_axis_range(100, 0, 100), 32767);
  EXPECT_EQ(clamp_axis_range(500, -100, 100), 100);
  // A range with equal ends leaves the value alone.
  EXPECT_EQ(clamp_axis_range(500, 100, 100), 500);
}

// Percentages are of 32767: at 10/90, values up to 3276 drop to 0, values from 29491 saturate, and
// the band between passes unchanged. Full scale is ±32767, so -32768 becomes -32767 in every zoned
// row, and only the 0/100 row keeps it; NaN or out-of-range percentages leave the value.
TEST(AxialDeadzone, Table) {
  const struct {
    double inner, outer;
    int16_t v, expected;
  } cases[] = {
      {10, 90, 3276, 0},       {10, 90, 3277, 3277},     {10, 90, 29490, 29490}, {10, 90, 29491, 32767},
      {10, 90, -29491, -32767}, {10, 90, -3276, 0},      {10, 90, -32768, -32767},
      {100, 100, 32767, 0},    {100, 100, -32767, 0},    {100, 100, -32768, -32767},
      {0, 100, -32768, -32768}, {0, 100, 5, 5},          {0, 50, 20000, 32767},
      {kNaN, 100, 5, 5},       {-10, 200, 5, 5},
  };
  for (const auto& c : cases) {
    int16_t x = c.v, y = c.v;
    apply_axial_deadzone(x, y, c.inner, c.outer);
    EXPECT_EQ(x, c.expected) << c.v << " with " << c.inner << "/" << c.outer;
    EXPECT_EQ(y, c.expected);
  }
}

// The 0/100 rows cut the stick to a circle of radius 32767: (32767, 32767) becomes 32767/√2 =
// 23170 on each axis, and overshoot 30 widens the circle to 42597.1, giving 30121, while a single
// axis still saturates at its int16 end. Between inner and outer the radius is rescaled: at
// 10/100, 16384 gives (16384 - 3276.7) / 29490.3 * 32767 = 14564.
TEST(RadialDeadzone, Table) {
  const struct {
    double inner, outer, overshoot;
    int16_t x, y, want_x, want_y;
  } cases[] = {
      {0, 100, 0, 32767, 32767, 23170, 23170},
      {0, 100, 0, -32768, -32768, -23170, -23170},
      {0, 100, 0, 10000, 10000, 10000, 10000},
      {0, 100, 0, -32768, 0, -32767, 0},
      {0, 100, 30, 32767, 32767, 30121, 30121},
      {0, 100, 30, 32767, 0, 32767, 0},
      {0, 100, 30, -32768, 0, -32768, 0},
      {10, 100, 0, 3276, 0, 0, 0},
      {10, 100, 0, 2317, 2317, 0, 0},
      {10, 100, 0, 16384, 0, 14564, 0},
      {10, 100, 0, 3300, 0, 26, 0},
      {0, 50, 0, 16384, 0, 32767, 0},
      {0, 100, 0, 0, 0, 0, 0},
      // Inner 100 %: the band has no width; beyond it the stick is at full
      // scale in its own direction (before: 0 / 0 and -32768 on both axes).
      {100, 100, 0, -32768, 0, -32767, 0},
      {100, 100, 0, 32767, 0, 0, 0},
      {100, 100, 0, 32767, 32767, 23170, 23170},
      {100, 100, 0, -32768, -32768, -23170, -23170},
      {100, 100, 30, -32768, -32768, -30121, -30121},
      {150, 20, 0, 30000, -30000, 23170, -23170},
  };
  // The reversed 150/20 row gives the same circle cut as 0/100.
  for (const auto& c : cases) {
    int16_t x = c.x, y = c.y;
    apply_radial_deadzone(x, y, c.inner, c.outer, c.overshoot);
    EXPECT_EQ(x, c.want_x) << "(" << c.x << "," << c.y << ") " << c.inner << "/" << c.outer << "/" << c.overshoot;
    EXPECT_EQ(y, c.want_y) << "(" << c.x << "," << c.y << ") " << c.inner << "/" << c.outer << "/" << c.overshoot;
  }
}

// Past the inner edge at 3276.7 the slope is 32767 / 29490.3, about 1.11, so one raw step moves
// the output by at most 2 and never jumps.
TEST(RadialDeadzone, GrowsContinuouslyFromTheInnerEdge) {
  int prev = 0;
  for (int16_t v = 3270; v < 3400; ++v) {
    int16_t x = v, y = 0;
    apply_radial_deadzone(x, y, 10, 100, 0);
    EXPECT_GE(x, prev);
    EXPECT_LE(x - prev, 2) << "no jump at " << v;
    prev = x;
  }
}

// NaN and infinite percentages must still give outputs on the input's side of 0.
TEST(RadialDeadzone, NonFinitePercentagesNeverReachAnIntegerConversion) {
  for (double bad : {kNaN, double(INFINITY), -double(INFINITY)}) {
    int16_t x = 20000, y = -15000;
    apply_radial_deadzone(x, y, bad, bad, bad);
    EXPECT_GE(x, 0);
    EXPECT_LE(y, 0);
  }
}

// A default calibration changes no axis, -32768 included.
TEST(ShapeSticks, DefaultsPassSticksUnchanged) {
  const AppCalibration cal;
  for (int16_t v : {int16_t{-32768}, int16_t{-1}, int16_t{0}, int16_t{12345}, int16_t{32767}}) {
    int16_t lx = v, ly = negate_i16(v), rx = v, ry = 7;
    shape_sticks(cal, lx, ly, rx, ry);
    EXPECT_EQ(lx, v);
    EXPECT_EQ(ly, negate_i16(v));
    EXPECT_EQ(rx, v);
    EXPECT_EQ(ry, 7);
  }
}

// Each row sets one feature and gives the four axes in the order lx, ly, rx, ry. In 'inversion
// last', ly 100 falls inside the 10 % zone first, and ry -32768 is negated after shaping to the
// saturated 32767. In 'left radial, right axial', rx 3000 is under 3276.7 and clears, while ry at
// full scale is untouched by an axial zone.
TEST(ShapeSticks, Table) {
  struct Case {
    const char* what;
    void (*setup)(AppCalibration&);
    int16_t in[4], out[4];
  };
  const Case cases[] = {
      {"centre shifts the fw range, which then rescales",
       [](AppCalibration& c) { c.use_app = true, c.center_lx = 1000; }, {1000, 0, 0, 0}, {508, 0, 0, 0}},
      {"centre with the left clamp flag: clamp only",
       [](AppCalibration& c) { c.use_app = true, c.center_lx = 1000, c.force_axial_clamp_l = true; },
       {32767, 0, 0, 0}, {31767, 0, 0, 0}},
      {"fw range alone", [](AppCalibration& c) { c.use_fw = true, c.fw_rx_min = -20000, c.fw_rx_max = 30000; },
       {0, 0, 30000, 0}, {0, 0, 32767, 0}},
      {"app range ignored without use_app", [](AppCalibration& c) { c.use_fw = true, c.app_ly_max = 100; },
       {0, 5000, 0, 0}, {0, 5000, 0, 0}},
      {"app range after fw range", [](AppCalibration& c) { c.use_app = true, c.app_ly_min = 0, c.app_ly_max = 100; },
       {0, 5000, 0, 0}, {0, 100, 0, 0}},
      {"right clamp flag from the radial flag",
       [](AppCalibration& c) { c.use_fw = true, c.fw_ry_min = -20000, c.fw_ry_max = 30000, c.force_radial_clamp_r = true; },
       {0, 0, 0, -25000}, {0, 0, 0, -20000}},
      {"left radial, right axial",
       [](AppCalibration& c) { c.force_radial_clamp_l = true, c.inner_deadzone_r_pct = 10; },
       {32767, 32767, 3000, 32767}, {23170, 23170, 0, 32767}},
      {"radial overshoot per side",
       [](AppCalibration& c) { c.force_radial_clamp_r = true, c.radial_overshoot_r_pct = 30; },
       {32767, 32767, 32767, 32767}, {32767, 32767, 30121, 30121}},
      {"inversion last", [](AppCalibration& c) { c.invert_lx = c.invert_ry = true, c.inner_deadzone_l_pct = 10; },
       {-32767, 100, 5, -32768}, {32767, 0, 5, 32767}},
  };
  for (const Case& c : cases) {
    AppCalibration cal;
    c.setup(cal);
    int16_t v[4] = {c.in[0], c.in[1], c.in[2], c.in[3]};
    shape_sticks(cal, v[0], v[1], v[2], v[3]);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(v[i], c.out[i]) << c.what << ", axis " << i;
  }
}

// The four-argument overload reads the process-wide app_calibration, which is restored straight
// after the call so later tests see the original.
TEST(ShapeSticks, ReadsTheProcessWideCalibration) {
  const AppCalibration saved = app_calibration;
  app_calibration.invert_rx = true;
  int16_t lx = 1, ly = 2, rx = 3, ry = 4;
  shape_sticks(lx, ly, rx, ry);
  app_calibration = saved;
  EXPECT_EQ(rx, -3);
}

// ---- triggers ----

TEST(TriggerRange, Table) {
  // apply_trigger_range spreads min..max over 0..255, rounding down: 120 in 20..220 is 100 / 200 *
  // 255 = 127.5, giving 127. Values outside the range saturate, and an empty or reversed range
  // passes the value.
  const struct {
    uint8_t v, min, max, expected;
  } cases[] = {
      {20, 20, 220, 0},   {21, 20, 220, 1},   {120, 20, 220, 127}, {219, 20, 220, 253}, {220, 20, 220, 255},
      {250, 20, 220, 255}, {0, 20, 220, 0},   {77, 50, 50, 77},    {77, 60, 50, 77},    {128, 0, 255, 128},
  };
  for (const auto& c : cases) EXPECT_EQ(apply_trigger_range(c.v, c.min, c.max), c.expected) << int(c.v);
}

// Percentages are of 255: at 10/90, 25 (under 25.5) clears and 230 (over 229.5) saturates, while
// the band between is unchanged. raw_min clears every value at or below it, so raw_min 255 clears
// all.
TEST(TriggerDeadzone, Table) {
  const struct {
    uint8_t v, raw_min;
    double inner, outer;
    uint8_t expected;
  } cases[] = {
      {25, 0, 10, 90, 0},    {26, 0, 10, 90, 26},   {229, 0, 10, 90, 229}, {230, 0, 10, 90, 255},
      {0, 40, 0, 100, 0},    {40, 40, 0, 100, 0},   {41, 40, 0, 100, 41},  {254, 40, 0, 100, 254},
      {255, 40, 0, 100, 255}, {0, 255, 0, 100, 0},  {200, 255, 0, 100, 0}, {255, 255, 0, 100, 0},
      {0, 0, 0, 100, 0},     {1, 0, 0, 100, 1},     {255, 0, 0, 100, 255}, {100, 0, -5, 120, 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(apply_trigger_deadzone(c.v, c.raw_min, c.inner, c.outer), c.expected)
        << int(c.v) << " raw_min " << int(c.raw_min) << " " << c.inner << "/" << c.outer;
}

// The 16-bit zone rescales what lies above it: at 10 %, 36000 gives (36000 - 6553.5) / 58981.5 *
// 65535 = 32718. A percentage of 100 or more, and also 99.9999, releases even full scale; negative
// and NaN percentages leave the value.
TEST(TriggerDeadzone16, Table) {
  const struct {
    double pct;
    uint16_t v, expected;
  } cases[] = {
      {10, 6554, 0},     {10, 6555, 1},     {10, 36000, 32718}, {10, 65535, 65535}, {10, 0, 0},
      {99.9999, 65535, 0}, {99.9999, 30000, 0}, {0, 1234, 1234},  {-3, 1234, 1234},   {100, 65535, 0},
      {150, 40000, 0},   {kNaN, 1234, 1234},
  };
  for (const auto& c : cases)
    EXPECT_EQ(apply_trigger_deadzone16(c.v, c.pct), c.expected) << c.v << " at " << c.pct << " %";
}

// Each row gives the left output, then the right. In 'range then dead zone', 120 maps to 127,
// which is under 50 % of 255, so left clears while right, with no range, keeps 120. In 'raw
// minimum', 150 maps to 127 in 100..200, which is at lt_min_raw, so it clears. In digital mode the
// gated value alone decides, and 150 or more gives 255.
TEST(TriggerChain, Table) {
  struct Case {
    const char* what;
    void (*setup)(TriggerRange&, AppCalibration&);
    double option_pct;
    uint8_t gated, left, right;
  };
  const Case cases[] = {
      {"defaults pass through", [](TriggerRange&, AppCalibration&) {}, 0, 123, 123, 123},
      {"range then dead zone",
       [](TriggerRange& r, AppCalibration& c) { r.lt_min = 20, r.lt_max = 220, c.lt_min_pct = 50; }, 0, 120, 0, 120},
      {"range maps up, outer limit saturates",
       [](TriggerRange& r, AppCalibration& c) { r.rt_min = 20, r.rt_max = 220, c.rt_max_pct = 90; }, 0, 210, 210, 255},
      {"--trigger-deadzone when the calibration's inner is 0",
       [](TriggerRange&, AppCalibration&) {}, 10, 25, 0, 0},
      {"calibration inner wins over the option",
       [](TriggerRange&, AppCalibration& c) { c.lt_min_pct = 5; }, 50, 100, 100, 0},
      {"raw minimum on the range-mapped value",
       [](TriggerRange& r, AppCalibration& c) { r.lt_min = 100, r.lt_max = 200, c.lt_min_raw = 127; }, 0, 150, 0, 150},
      {"digital: 149 is released",
       [](TriggerRange& r, AppCalibration& c) { c.trigger_mode = kTriggerDigital, r.lt_min = 0, r.lt_max = 10; }, 0, 149,
       0, 0},
      {"digital: 150 is fully pressed whatever range and dead zone say",
       [](TriggerRange&, AppCalibration& c) { c.trigger_mode = kTriggerDigital, c.rt_min_pct = 90; }, 0, 150, 255, 255},
  };
  // trigger_deadzone_pct is process-wide, so each row sets it and the loop restores it afterwards.
  const double saved = trigger_deadzone_pct;
  for (const Case& c : cases) {
    TriggerRange range;
    AppCalibration cal;
    c.setup(range, cal);
    trigger_deadzone_pct = c.option_pct;
    EXPECT_EQ(shape_left_trigger(c.gated, range, cal), c.left) << c.what;
    EXPECT_EQ(shape_right_trigger(c.gated, range, cal), c.right) << c.what;
  }
  trigger_deadzone_pct = saved;
}

TEST(TriggerChain, Gate) {
  // A pressed trigger passes its raw value, a raw 0 while pressed becomes the type's full scale,
  // and an unpressed trigger gives 0 even with a raw 200.
  EXPECT_EQ(gate_trigger<uint8_t>(true, false, 80), 80);
  EXPECT_EQ(gate_trigger<uint8_t>(true, false, 0), 255) << "pressed with a raw 0 counts as full scale";
  EXPECT_EQ(gate_trigger<uint16_t>(true, false, 0), 65535);
  EXPECT_EQ(gate_trigger<uint8_t>(false, false, 200), 0);
  EXPECT_EQ(gate_trigger<uint8_t>(true, true, 200), 0) << "a trigger bound to keys reports nothing";
}

}  // namespace
