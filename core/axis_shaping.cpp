/*
 * Turns raw stick readings into output values in place. shape_sticks first moves each axis through
 * its ranges (centre subtraction and firmware bounds, then app bounds). It then applies one dead
 * zone per stick, radial or per-axis, and finally inversion. Every step reads the same
 * AppCalibration and overwrites the four axes, so the order of the steps decides what each one
 * sees.
 */
#include "core/axis_shaping.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kFullScale = 32767.0;
}

int16_t calibrate_axis(int16_t v, int16_t min, int16_t max) {
  if (min >= max) return v;
  if (min < 0 && max > 0) return rescale_axis_range(v, min, max);
  return clamp_axis_range(v, min, max);
}

int16_t rescale_axis_range(int16_t v, int16_t min, int16_t max) {
  if (min >= max) return v;
  const int16_t c = std::clamp(v, min, max);
  // Promoted to int, c - min cannot overflow. Example: v 50 in -100..200 gives t 0.5, and 0.5 *
  // 65535 - 32768 = -0.5, which rounds away from zero to -1.
  const double t = static_cast<double>(c - min) / static_cast<double>(max - min);
  return round_to_i16(t * 65535.0 - 32768.0);
}

int16_t clamp_axis_range(int16_t v, int16_t min, int16_t max) {
  if (min >= max) return v;
  return std::clamp(v, min, max);
}

namespace {

// Both dead zones read their percentages as fractions, the outer one kept
// above the inner one.
AxisDeadzone prepare_fractions(double inner_pct, double outer_pct) {
  // Example: inner 50 and outer 30 become 0.5 and 0.51. An inner of 100 gives 1.0 for both, the
  // band of no width that the radial step handles.
  const double i = clamp_double(inner_pct, 0.0, 100.0) / 100.0;
  double o = clamp_double(outer_pct, 1.0, 100.0) / 100.0;
  if (i >= o) o = std::min(1.0, i + 0.01);
  return make_axis_deadzone_closure(i, o);
}

}  // namespace

AxisDeadzone make_axis_deadzone_closure(double inner_fraction, double outer_fraction) {
  return AxisDeadzone{kFullScale, inner_fraction, outer_fraction};
}

int16_t deadzone_one_axis(const AxisDeadzone& zone, int16_t v) {
  // Each axis is judged alone: with inner 0.1, a magnitude up to 3276 gives 0 and 3277 passes
  // unchanged.
  const double r = std::abs(static_cast<double>(v)) / zone.scale;
  if (r <= zone.inner) return 0;
  if (r >= zone.outer) return v < 0 ? int16_t{-32767} : int16_t{32767};
  return v;
}

void apply_axial_deadzone(int16_t& x, int16_t& y, double inner_pct, double outer_pct) {
  // With inner 0 and outer 100, only the extremes would change, so the per-axis step is left out.
  if (inner_pct <= 0.0 && outer_pct >= 100.0) return;
  const AxisDeadzone zone = prepare_fractions(inner_pct, outer_pct);
  x = deadzone_one_axis(zone, x);
  y = deadzone_one_axis(zone, y);
}

void apply_radial_deadzone(int16_t& x, int16_t& y, double inner_pct, double outer_pct, double overshoot_pct) {
  const AxisDeadzone zone = prepare_fractions(inner_pct, outer_pct);
  const double g = zone.inner * kFullScale;
  const double h = zone.outer * kFullScale;
  const double fx = x, fy = y;
  const double m = std::sqrt(fx * fx + fy * fy);
  // From here on m > g >= 0, so k below never divides by 0.
  if (m <= g) {
    x = y = 0;
    return;
  }
  // With an inner zone of 100 % the band from g to h has no width: a stick
  // beyond it is at full scale in its own direction (not 0 / 0). So is a
  // stick beyond h, where the ratio below is (h - g) / (h - g), exactly 1:
  // the division is left out there.
  const double s = h > g && m < h ? (m - g) / (h - g) * kFullScale : kFullScale;
  // k scales both axes alike, so the direction is kept. Example: inner 0 and outer 50 give h
  // 16383.5; the stick (10000, 0) gets s = 10000 / 16383.5 * 32767 = 20000 and nx 20000.
  const double k = s / m;
  int16_t nx = round_to_i16(fx * k);
  int16_t ny = round_to_i16(fy * k);
  // The overshoot scales the already rounded values, and round_to_i16 saturates them. With 10 %,
  // (20000, 20000) beyond h becomes 23170 each, then 25487, while (20000, 0) becomes 32767 and
  // stays there.
  if (overshoot_pct > 0.0) {
    const double f = 1.0 + overshoot_pct / 100.0;
    nx = round_to_i16(nx * f);
    ny = round_to_i16(ny * f);
  }
  x = nx;
  y = ny;
}

namespace {

struct AxisRange {
  int16_t min, max;
};

// Shifts a firmware bound by the axis centre the same way the value is.
AxisRange shifted(AxisRange r, int16_t centre) {
  return {clamp_i16(r.min - centre), clamp_i16(r.max - centre)};
}

int16_t fit_range(int16_t v, AxisRange r, bool clamp_only) {
  return clamp_only ? clamp_axis_range(v, r.min, r.max) : calibrate_axis(v, r.min, r.max);
}

void apply_ranges(const AppCalibration& c, int16_t& lx, int16_t& ly, int16_t& rx, int16_t& ry) {
  AxisRange fw[4] = {{c.fw_lx_min, c.fw_lx_max}, {c.fw_ly_min, c.fw_ly_max},
                     {c.fw_rx_min, c.fw_rx_max}, {c.fw_ry_min, c.fw_ry_max}};
  if (c.use_app) {
    const int16_t centres[4] = {c.center_lx, c.center_ly, c.center_rx, c.center_ry};
    int16_t* axes[4] = {&lx, &ly, &rx, &ry};
    // Each axis and its firmware bounds move by the same centre, so the bounds still bracket the
    // same stick positions: centre 1000 turns -30000..31000 into -31000..30000.
    for (int i = 0; i < 4; ++i) {
      *axes[i] = clamp_i16(*axes[i] - centres[i]);
      fw[i] = shifted(fw[i], centres[i]);
    }
  }
  // Either clamp flag of a side makes both range steps of that stick clamp instead of rescale.
  const bool clamp_l = c.force_axial_clamp_l || c.force_radial_clamp_l;
  const bool clamp_r = c.force_axial_clamp_r || c.force_radial_clamp_r;
  if (c.use_fw || c.use_app) {
    lx = fit_range(lx, fw[0], clamp_l);
    ly = fit_range(ly, fw[1], clamp_l);
    rx = fit_range(rx, fw[2], clamp_r);
    ry = fit_range(ry, fw[3], clamp_r);
  }
  // The app bounds act on the values the firmware step produced; bounds of -32768..32767 leave
  // them as they are.
  if (c.use_app) {
    lx = fit_range(lx, {c.app_lx_min, c.app_lx_max}, clamp_l);
    ly = fit_range(ly, {c.app_ly_min, c.app_ly_max}, clamp_l);
    rx = fit_range(rx, {c.app_rx_min, c.app_rx_max}, clamp_r);
    ry = fit_range(ry, {c.app_ry_min, c.app_ry_max}, clamp_r);
  }
}

}  // namespace

void shape_sticks(const AppCalibration& c, int16_t& lx, int16_t& ly, int16_t& rx, int16_t& ry) {
  apply_ranges(c, lx, ly, rx, ry);
  // Only the radial flag picks the radial zone; otherwise the stick gets the per-axis zone,
  // whether the axial flag is set or not.
  if (c.force_radial_clamp_l)
    apply_radial_deadzone(lx, ly, c.inner_deadzone_l_pct, c.outer_deadzone_l_pct, c.radial_overshoot_l_pct);
  else
    apply_axial_deadzone(lx, ly, c.inner_deadzone_l_pct, c.outer_deadzone_l_pct);
  if (c.force_radial_clamp_r)
    apply_radial_deadzone(rx, ry, c.inner_deadzone_r_pct, c.outer_deadzone_r_pct, c.radial_overshoot_r_pct);
  else
    apply_axial_deadzone(rx, ry, c.inner_deadzone_r_pct, c.outer_deadzone_r_pct);
  // Inversion comes last, so the ranges and dead zones see the values before mirroring.
  if (c.invert_lx) lx = negate_i16(lx);
  if (c.invert_ly) ly = negate_i16(ly);
  if (c.invert_rx) rx = negate_i16(rx);
  if (c.invert_ry) ry = negate_i16(ry);
}
