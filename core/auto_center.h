// Auto-centre: removes slow stick drift. A stick is reported relative to a
// centre that starts at its first sample; while enabled, a stick that rests
// near its centre and stays still for the hold time gets its centre moved
// to where it rests, never further than the near limit from the first sample.
#pragma once

#include <cstdint>

#include "core/calibration_config.h"

struct AutoCenterParams {
  bool enabled = false;        // --auto-center; follows the calibration file while one is set
  double max_pct = 4.0;        // near limit, percent of full scale
  double stationary_pct = 0.5; // stillness limit per call, percent of full scale
  double alpha = 0.2;          // weight of one filter step
  uint32_t hold_ms = 750;
};

// Process-wide; written by wmain before the output starts, afterwards only
// the output path changes `enabled`.
extern AutoCenterParams auto_center_params;

struct AutoCenterState {
  int16_t center_x = 0;
  int16_t center_y = 0;
  int16_t init_x = 0;  // first sample: a re-centre never moves further than the near limit from it
  int16_t init_y = 0;
  double filt_x = 0.0;
  double filt_y = 0.0;
  double last_off_x = 0.0;
  double last_off_y = 0.0;
  uint64_t still_since_ms = 0;  // 0: no near-and-still period running
  bool initialised = false;
};

// One filter step and one stillness test per call, so the filter's time
// constant follows the caller's call rate. The centre pair is passed apart
// from the state because some output paths keep it outside the record.
void auto_center_stick(int16_t x, int16_t y, int16_t& center_x, int16_t& center_y, AutoCenterState& state,
                       uint64_t now_ms, int16_t& out_x, int16_t& out_y, const AutoCenterParams& params);
inline void auto_center_stick(int16_t x, int16_t y, int16_t& center_x, int16_t& center_y, AutoCenterState& state,
                              uint64_t now_ms, int16_t& out_x, int16_t& out_y) {
  auto_center_stick(x, y, center_x, center_y, state, now_ms, out_x, out_y, auto_center_params);
}

// v limited to initial +- limit (each bound rounded half away from zero),
// then clamped to -32768..32767.
int16_t limit_recentre(int16_t v, int16_t initial, double limit);

// While a calibration path is set, its `auto_center` value switches the
// auto-centre, whatever --auto-center said. Called after each reload.
void follow_calibration_auto_center(const AppCalibration& cal, AutoCenterParams& params);
