// The process-wide records of the output chain, which every feeder's output
// path shares: tests put them back to their start values before each case.
#pragma once

#include "core/auto_center.h"
#include "core/axis_shaping.h"
#include "core/button_mapping.h"
#include "core/calibration_config.h"
#include "core/config_files.h"
#include "core/output_pacing.h"
#include "core/state_files.h"

inline void reset_core_chain_records() {
  key_binds = KeyBindTable{};
  remaps = RemapTable{};
  shift_remaps = RemapTable{};
  app_calibration = AppCalibration{};
  trigger_range = TriggerRange{};
  auto_center_params = AutoCenterParams{};
  key_state_writer = KeyStateWriter{};
  axis_state_writer = AxisStateWriter{};
  shift_button = kNoButton;
  trigger_deadzone_pct = 0.0;
  dither_toggle = 0;
}
