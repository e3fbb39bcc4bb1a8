// The two files that describe the physical pad rather than what its buttons
// do: the app-calibration file (centres, ranges, dead zones, clamps,
// overshoot, inversion, trigger dead zones and mode, auto-centre switch) and
// the trigger-range file (raw range of each trigger). Both are key=value text
// files, picked up by the shared reload rule while the feeder runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/platform_files.h"
#include "core/wide_text.h"

// 0 analog, 1 digital (a trigger is either released or fully pressed).
using TriggerMode = int32_t;
constexpr TriggerMode kTriggerAnalog = 0;
constexpr TriggerMode kTriggerDigital = 1;

struct AppCalibration {
  WideString path;
  FileTime last_write = 0;
  bool have_time = false;
  uint64_t last_poll_ms = 0;

  bool use_app = false;
  bool use_fw = false;
  bool auto_center = false;
  // The general clamp flags only fill the side flags the file leaves out.
  bool force_axial_clamp = false;
  bool force_radial_clamp = false;
  bool force_axial_clamp_l = false;
  bool force_axial_clamp_r = false;
  bool force_radial_clamp_l = false;
  bool force_radial_clamp_r = false;
  bool invert_lx = false;
  bool invert_ly = false;
  bool invert_rx = false;
  bool invert_ry = false;

  double inner_deadzone_l_pct = 0.0;
  double outer_deadzone_l_pct = 100.0;
  double inner_deadzone_r_pct = 0.0;
  double outer_deadzone_r_pct = 100.0;
  double radial_overshoot_pct = 0.0;  // only fills the sides the file leaves out
  double radial_overshoot_l_pct = 0.0;
  double radial_overshoot_r_pct = 0.0;
  double lt_min_pct = 0.0;
  double lt_max_pct = 100.0;
  double rt_min_pct = 0.0;
  double rt_max_pct = 100.0;

  uint8_t lt_min_raw = 0;
  uint8_t rt_min_raw = 0;
  TriggerMode trigger_mode = kTriggerAnalog;

  int16_t center_lx = 0;
  int16_t center_ly = 0;
  int16_t center_rx = 0;
  int16_t center_ry = 0;

  int16_t app_lx_min = -32768, app_lx_max = 32767;
  int16_t app_ly_min = -32768, app_ly_max = 32767;
  int16_t app_rx_min = -32768, app_rx_max = 32767;
  int16_t app_ry_min = -32768, app_ry_max = 32767;

  int16_t fw_lx_min = -32768, fw_lx_max = 32767;
  int16_t fw_ly_min = -32768, fw_ly_max = 32767;
  int16_t fw_rx_min = -32768, fw_rx_max = 32767;
  int16_t fw_ry_min = -32768, fw_ry_max = 32767;
};

struct TriggerRange {
  WideString path;
  uint8_t lt_min = 0;
  uint8_t lt_max = 255;
  uint8_t rt_min = 0;
  uint8_t rt_max = 255;
  FileTime last_write = 0;
  bool have_time = false;
  uint64_t last_poll_ms = 0;
};

// Process-wide, read by the output path on every pass.
extern AppCalibration app_calibration;
extern TriggerRange trigger_range;

// Replaces the path only; an empty path means the record is never loaded.
void set_config_path(AppCalibration& record, WideString path);
void set_config_path(TriggerRange& record, WideString path);

// The reload rule (at most one examination per 200 ms of now_ms, parse only
// on a changed last-write time). A missing file keeps every value in force.
void reload_app_calibration(AppCalibration& record, uint64_t now_ms);
void reload_trigger_range(TriggerRange& record, uint64_t now_ms);

// The parses themselves, on text already delivered as a text stream. They
// replace the record's data as a whole and leave path and timing untouched.
void parse_app_calibration(std::string_view text, AppCalibration& record);
void parse_trigger_range(std::string_view text, TriggerRange& record);

// What the Windows C runtime's text mode hands a reader of these bytes: a
// carriage return right before a line feed is dropped and a Ctrl+Z byte
// (0x1A) ends the text. Applied on every platform so a file reads the same.
std::string text_stream_from_bytes(std::string_view bytes);

// std::stoi / std::stod as the Windows runtime reads them (32-bit range,
// "C" locale); anything they would throw for gives `fallback`.
int32_t parse_int_or(std::string_view text, int32_t fallback);
double parse_double_or(std::string_view text, double fallback);

// lo when v < lo, hi when v > hi, else v (a NaN comes back unchanged).
inline double clamp_double(double v, double lo, double hi) {
  if (v < lo) return lo;
  if (v > hi) return hi;
  return v;
}
// Inner to 0..100, outer to 1..100 and above inner unless both are 100.
void clamp_pct_pair(double& inner, double& outer);
int32_t clamp_byte_value(int32_t v);
