/*
 * Reads the trigger-range file and the app-calibration file into the process-wide records
 * trigger_range and app_calibration. A reload call polls the file watch and reads and parses the
 * file only when the watch reports a change; an unchanged or unreadable file leaves the record as
 * it was. Both parsers split the text into key=value lines. Trigger-range values are clamped to
 * bytes and put in order. App-calibration keys are matched without regard to case against kKeys
 * and collected in a fresh CalibrationLoad; the general keys then fill in the per-side ones, and
 * the values are clamped and copied into the record.
 */
#include "core/calibration_config.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "core/axis_shaping.h"
#include "core/file_watch.h"
#include "core/win_conv.h"

AppCalibration app_calibration;
TriggerRange trigger_range;

void set_config_path(AppCalibration& record, WideString path) { record.path = std::move(path); }
void set_config_path(TriggerRange& record, WideString path) { record.path = std::move(path); }

// Drops the CR of each CR LF pair and stops at the first 0x1A byte; a lone CR stays, so a\r\nb\r
// gives a\nb\r.
std::string text_stream_from_bytes(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1a') break;
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text.push_back(c);
  }
  return text;
}

// Only a parse that read nothing, or one that reported out of range, gives the fallback.
int32_t parse_int_or(std::string_view text, int32_t fallback) {
  ConvInfo info;
  const int32_t v = win_strtol(text, 10, &info);
  return info.consumed == 0 || info.out_of_range ? fallback : v;
}

double parse_double_or(std::string_view text, double fallback) {
  ConvInfo info;
  const double v = win_strtod(text, &info);
  return info.consumed == 0 || info.out_of_range ? fallback : v;
}

// Example: inner 50 and outer 40 give outer 51; inner 99.5 and outer 10 give outer 100; an inner
// of 100 or more sets both to 100.
void clamp_pct_pair(double& inner, double& outer) {
  inner = clamp_double(inner, 0.0, 100.0);
  outer = clamp_double(outer, 1.0, 100.0);
  if (inner >= 100.0) {
    inner = 100.0;
    outer = 100.0;
  } else if (!(outer > inner)) {
    outer = std::min(100.0, inner + 1.0);
  }
}

int32_t clamp_byte_value(int32_t v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

namespace {

// Calls `line_fn(key, value)` for each key=value line: lines end at line
// feeds, are not trimmed, and an empty line, a line starting with "#" or a
// line without "=" is skipped.
template <typename Fn>
void for_each_key_value(std::string_view text, Fn&& line_fn) {
  // A last line without a line feed is still read. The split is at the first '=', so a value may
  // contain more of them. Without trimming, min = 5 has the key "min " and matches nothing.
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line[0] == '#') continue;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    line_fn(line.substr(0, eq), line.substr(eq + 1));
  }
}

// Reads the file behind a record once the reload rule has found it changed.
template <typename Record>
bool read_changed_file(Record& record, uint64_t now_ms, std::string& text) {
  // False both when the watch reports no change and when the read fails; text is written only on
  // success.
  if (poll_file_watch(record.path, record.last_write, record.have_time, record.last_poll_ms, now_ms) !=
      WatchVerdict::changed)
    return false;
  std::string bytes;
  if (!platform_read_file(record.path, bytes)) return false;
  text = text_stream_from_bytes(bytes);
  return true;
}

}  // namespace

// The text is parsed only after a successful read, so the record otherwise keeps its old values.
void reload_app_calibration(AppCalibration& record, uint64_t now_ms) {
  std::string text;
  if (read_changed_file(record, now_ms, text)) parse_app_calibration(text, record);
}

void reload_trigger_range(TriggerRange& record, uint64_t now_ms) {
  std::string text;
  if (read_changed_file(record, now_ms, text)) parse_trigger_range(text, record);
}

// ---- trigger-range file ----

void parse_trigger_range(std::string_view text, TriggerRange& record) {
  // -1 in a side bound marks it as not given.
  int32_t min = 0, max = 255, lt_min = -1, lt_max = -1, rt_min = -1, rt_max = -1;
  const std::pair<std::string_view, int32_t*> keys[] = {{"min", &min},       {"max", &max},
                                                        {"lt_min", &lt_min}, {"lt_max", &lt_max},
                                                        {"rt_min", &rt_min}, {"rt_max", &rt_max}};
  for_each_key_value(text, [&](std::string_view key, std::string_view value) {
    // For a repeated key, the last line wins.
    for (const auto& [name, slot] : keys)
      if (key == name) *slot = win_atol(value);
  });
  // Clamped first, then ordered: min 300 and max -5 become 255 and 0, then 0 and 255.
  min = clamp_byte_value(min);
  max = clamp_byte_value(max);
  if (min > max) std::swap(min, max);
  // A negative number counts as not given: the common range applies.
  const auto side = [](int32_t v, int32_t common) { return v < 0 ? common : clamp_byte_value(v); };
  // Example: with lt_min missing and min 20, lt_min becomes 20; lt_max 400 becomes 255.
  lt_min = side(lt_min, min);
  lt_max = side(lt_max, max);
  rt_min = side(rt_min, min);
  rt_max = side(rt_max, max);
  // Each side is ordered on its own, so lt_min 200 with the common max 100 ends as 100..200.
  if (lt_min > lt_max) std::swap(lt_min, lt_max);
  if (rt_min > rt_max) std::swap(rt_min, rt_max);
  record.lt_min = static_cast<uint8_t>(lt_min);
  record.lt_max = static_cast<uint8_t>(lt_max);
  record.rt_min = static_cast<uint8_t>(rt_min);
  record.rt_max = static_cast<uint8_t>(rt_max);
}

// ---- app-calibration file ----

namespace {

// Slot indices into CalibrationLoad's arrays; kFlagCount and kPctCount size them.
enum Flag {
  f_use_app, f_use_fw, f_auto_center, f_axial, f_radial, f_axial_l, f_axial_r, f_radial_l, f_radial_r,
  f_invert_lx, f_invert_ly, f_invert_rx, f_invert_ry, kFlagCount
};
enum Pct {
  p_inner_l, p_outer_l, p_inner_r, p_outer_r, p_overshoot, p_overshoot_l, p_overshoot_r, p_inner, p_outer,
  p_lt_min, p_lt_max, p_rt_min, p_rt_max, p_lt_deadzone, p_rt_deadzone, kPctCount
};
// The ranges follow the centres in the order app lx min, app lx max, ...,
// fw ry max.
enum Num {
  // n_ranges is 8, so kNumCount is 24: eight single numbers, then the sixteen range bounds.
  n_force_zero_clamp, n_trigger_mode, n_lt_min_raw, n_rt_min_raw, n_center_lx, n_center_ly, n_center_rx,
  n_center_ry, n_ranges, kNumCount = n_ranges + 16
};

// On an unreadable value, num takes the row's fallback, while num_so_far keeps what the slot held:
// its default, or an earlier line of the same file.
enum class Kind { flag, pct, num, num_so_far };

struct KeyRow {
  std::string_view key;
  Kind kind;
  int slot;
  double fallback;  // value of an unreadable percentage or number
};

// Flags ignore the fallback and read an unreadable value as 0; num_so_far rows never use it.
constexpr KeyRow kKeys[] = {
    {"use_app", Kind::flag, f_use_app, 0},
    {"use_fw", Kind::flag, f_use_fw, 0},
    {"auto_center", Kind::flag, f_auto_center, 0},
    {"force_axial_clamp", Kind::flag, f_axial, 0},
    {"force_radial_clamp", Kind::flag, f_radial, 0},
    {"force_axial_clamp_l", Kind::flag, f_axial_l, 0},
    {"force_axial_clamp_r", Kind::flag, f_axial_r, 0},
    {"force_radial_clamp_l", Kind::flag, f_radial_l, 0},
    {"force_radial_clamp_r", Kind::flag, f_radial_r, 0},
    {"force_zero_clamp", Kind::num, n_force_zero_clamp, 0},
    {"invert_lx", Kind::flag, f_invert_lx, 0},
    {"invert_ly", Kind::flag, f_invert_ly, 0},
    {"invert_rx", Kind::flag, f_invert_rx, 0},
    {"invert_ry", Kind::flag, f_invert_ry, 0},
    {"trigger_mode", Kind::num_so_far, n_trigger_mode, 0},
    {"inner_deadzone_l_pct", Kind::pct, p_inner_l, 0.0},
    {"outer_deadzone_l_pct", Kind::pct, p_outer_l, 100.0},
    {"inner_deadzone_r_pct", Kind::pct, p_inner_r, 0.0},
    {"outer_deadzone_r_pct", Kind::pct, p_outer_r, 100.0},
    {"radial_overshoot_pct", Kind::pct, p_overshoot, 0.0},
    {"radial_overshoot_l_pct", Kind::pct, p_overshoot_l, 0.0},
    {"radial_overshoot_r_pct", Kind::pct, p_overshoot_r, 0.0},
    {"inner_deadzone_pct", Kind::pct, p_inner, 0.0},
    {"outer_deadzone_pct", Kind::pct, p_outer, 100.0},
    {"lt_min_pct", Kind::pct, p_lt_min, 0.0},
    {"lt_max_pct", Kind::pct, p_lt_max, 100.0},
    {"rt_min_pct", Kind::pct, p_rt_min, 0.0},
    {"rt_max_pct", Kind::pct, p_rt_max, 100.0},
    {"lt_min_raw", Kind::num_so_far, n_lt_min_raw, 0},
    {"rt_min_raw", Kind::num_so_far, n_rt_min_raw, 0},
    {"lt_deadzone_pct", Kind::pct, p_lt_deadzone, 0.0},
    {"rt_deadzone_pct", Kind::pct, p_rt_deadzone, 0.0},
    {"center_lx", Kind::num, n_center_lx, 0},
    {"center_ly", Kind::num, n_center_ly, 0},
    {"center_rx", Kind::num, n_center_rx, 0},
    {"center_ry", Kind::num, n_center_ry, 0},
    {"app_lx_min", Kind::num_so_far, n_ranges + 0, 0},
    {"app_lx_max", Kind::num_so_far, n_ranges + 1, 0},
    {"app_ly_min", Kind::num_so_far, n_ranges + 2, 0},
    {"app_ly_max", Kind::num_so_far, n_ranges + 3, 0},
    {"app_rx_min", Kind::num_so_far, n_ranges + 4, 0},
    {"app_rx_max", Kind::num_so_far, n_ranges + 5, 0},
    {"app_ry_min", Kind::num_so_far, n_ranges + 6, 0},
    {"app_ry_max", Kind::num_so_far, n_ranges + 7, 0},
    {"fw_lx_min", Kind::num_so_far, n_ranges + 8, 0},
    {"fw_lx_max", Kind::num_so_far, n_ranges + 9, 0},
    {"fw_ly_min", Kind::num_so_far, n_ranges + 10, 0},
    {"fw_ly_max", Kind::num_so_far, n_ranges + 11, 0},
    {"fw_rx_min", Kind::num_so_far, n_ranges + 12, 0},
    {"fw_rx_max", Kind::num_so_far, n_ranges + 13, 0},
    {"fw_ry_min", Kind::num_so_far, n_ranges + 14, 0},
    {"fw_ry_max", Kind::num_so_far, n_ranges + 15, 0},
};
// Fails the build when a row is added or removed without updating the count.
static_assert(std::size(kKeys) == 52);

// One load's values: a freshly constructed record, nothing given.
struct CalibrationLoad {
  bool flag[kFlagCount] = {};
  bool flag_given[kFlagCount] = {};
  double pct[kPctCount] = {};
  bool pct_given[kPctCount] = {};
  int32_t num[kNumCount] = {};

  // Starts every percentage at its row's fallback and every range at the full -32768..32767.
  CalibrationLoad() {
    for (const KeyRow& row : kKeys)
      if (row.kind == Kind::pct) pct[row.slot] = row.fallback;
    num[n_force_zero_clamp] = -1;  // -1: the key was not in the file
    for (int i = 0; i < 16; i += 2) {
      num[n_ranges + i] = -32768;
      num[n_ranges + i + 1] = 32767;
    }
  }
};

// Lower-cases ASCII letters only, into the caller's buffer without a terminator; a key of up to 32
// characters fits.
bool lower_key(std::string_view key, char (&out)[32], std::string_view& lowered) {
  if (key.size() > sizeof out) return false;  // longer than every key
  for (size_t i = 0; i < key.size(); ++i) {
    const char c = key[i];
    out[i] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  lowered = std::string_view(out, key.size());
  return true;
}

void store_value(CalibrationLoad& load, const KeyRow& row, std::string_view value) {
  switch (row.kind) {
    case Kind::flag:
      // An unreadable flag value still counts as given and reads as false.
      load.flag[row.slot] = parse_int_or(value, 0) != 0;
      load.flag_given[row.slot] = true;
      break;
    case Kind::pct: {
      // A non-finite percentage would only ever turn into a wrong stick or
      // trigger value further on: it reads as the key's default.
      const double v = parse_double_or(value, row.fallback);
      load.pct[row.slot] = std::isfinite(v) ? v : row.fallback;
      load.pct_given[row.slot] = true;
      break;
    }
    case Kind::num:
      // force_zero_clamp is a num row with fallback 0, so an unreadable value counts as given and
      // reads as 0.
      load.num[row.slot] = parse_int_or(value, static_cast<int32_t>(row.fallback));
      break;
    case Kind::num_so_far:
      load.num[row.slot] = parse_int_or(value, load.num[row.slot]);
      break;
  }
}

// The order matters: the general keys fill the sides first, then clamping works on the filled
// values. Example: inner_deadzone_pct=120 alone gives each side inner 120 and outer 100, which
// clamp_pct_pair turns into 100 and 100.
void apply_general_rules(CalibrationLoad& l) {
  double* pct = l.pct;
  const bool* given = l.pct_given;
  // Either general key carries both general values to every side value not set on its own; a
  // general key that is missing carries its default.
  if (given[p_inner] || given[p_outer]) {
    if (!given[p_inner_l]) pct[p_inner_l] = pct[p_inner];
    if (!given[p_inner_r]) pct[p_inner_r] = pct[p_inner];
    if (!given[p_outer_l]) pct[p_outer_l] = pct[p_outer];
    if (!given[p_outer_r]) pct[p_outer_r] = pct[p_outer];
  }
  // lt_deadzone_pct and rt_deadzone_pct stand in for a trigger minimum only when that minimum is
  // not given.
  if (given[p_lt_deadzone] && !given[p_lt_min]) pct[p_lt_min] = pct[p_lt_deadzone];
  if (given[p_rt_deadzone] && !given[p_rt_min]) pct[p_rt_min] = pct[p_rt_deadzone];

  bool* flag = l.flag;
  // force_zero_clamp decides the radial flag only when neither general clamp flag is in the file;
  // its default of -1 means the key was absent.
  if (!l.flag_given[f_axial] && !l.flag_given[f_radial] && l.num[n_force_zero_clamp] >= 0)
    flag[f_radial] = l.num[n_force_zero_clamp] != 0;
  if (!l.flag_given[f_axial_l]) flag[f_axial_l] = flag[f_axial];
  if (!l.flag_given[f_axial_r]) flag[f_axial_r] = flag[f_axial];
  if (!l.flag_given[f_radial_l]) flag[f_radial_l] = flag[f_radial];
  if (!l.flag_given[f_radial_r]) flag[f_radial_r] = flag[f_radial];

  clamp_pct_pair(pct[p_inner_l], pct[p_outer_l]);
  clamp_pct_pair(pct[p_inner_r], pct[p_outer_r]);
  if (!given[p_overshoot_l]) pct[p_overshoot_l] = pct[p_overshoot];
  if (!given[p_overshoot_r]) pct[p_overshoot_r] = pct[p_overshoot];
  // Each side's overshoot is kept within 0..30 after it has inherited the general value.
  pct[p_overshoot_l] = clamp_double(pct[p_overshoot_l], 0.0, 30.0);
  pct[p_overshoot_r] = clamp_double(pct[p_overshoot_r], 0.0, 30.0);
  clamp_pct_pair(pct[p_lt_min], pct[p_lt_max]);
  clamp_pct_pair(pct[p_rt_min], pct[p_rt_max]);
}

void copy_flags(const CalibrationLoad& l, AppCalibration& r) {
  const bool* f = l.flag;
  r.use_app = f[f_use_app];
  r.use_fw = f[f_use_fw];
  r.auto_center = f[f_auto_center];
  r.force_axial_clamp = f[f_axial];
  r.force_radial_clamp = f[f_radial];
  r.force_axial_clamp_l = f[f_axial_l];
  r.force_axial_clamp_r = f[f_axial_r];
  r.force_radial_clamp_l = f[f_radial_l];
  r.force_radial_clamp_r = f[f_radial_r];
  r.invert_lx = f[f_invert_lx];
  r.invert_ly = f[f_invert_ly];
  r.invert_rx = f[f_invert_rx];
  r.invert_ry = f[f_invert_ry];
}

void copy_percentages(const CalibrationLoad& l, AppCalibration& r) {
  const double* p = l.pct;
  r.inner_deadzone_l_pct = p[p_inner_l];
  r.outer_deadzone_l_pct = p[p_outer_l];
  r.inner_deadzone_r_pct = p[p_inner_r];
  r.outer_deadzone_r_pct = p[p_outer_r];
  r.radial_overshoot_pct = p[p_overshoot];
  r.radial_overshoot_l_pct = p[p_overshoot_l];
  r.radial_overshoot_r_pct = p[p_overshoot_r];
  r.lt_min_pct = p[p_lt_min];
  r.lt_max_pct = p[p_lt_max];
  r.rt_min_pct = p[p_rt_min];
  r.rt_max_pct = p[p_rt_max];
}

void copy_numbers(const CalibrationLoad& l, AppCalibration& r) {
  const int32_t* n = l.num;
  // Example: lt_min_raw 300 stores 255, and -4 stores 0.
  r.lt_min_raw = static_cast<uint8_t>(clamp_byte_value(n[n_lt_min_raw]));
  r.rt_min_raw = static_cast<uint8_t>(clamp_byte_value(n[n_rt_min_raw]));
  // Any nonzero trigger_mode means digital.
  r.trigger_mode = n[n_trigger_mode] != 0 ? kTriggerDigital : kTriggerAnalog;
  r.center_lx = clamp_i16(n[n_center_lx]);
  r.center_ly = clamp_i16(n[n_center_ly]);
  r.center_rx = clamp_i16(n[n_center_rx]);
  r.center_ry = clamp_i16(n[n_center_ry]);
  // The ranges keep the low 16 bits of what was read: no clamp.
  int16_t* const ranges[16] = {&r.app_lx_min, &r.app_lx_max, &r.app_ly_min, &r.app_ly_max, &r.app_rx_min,
                               &r.app_rx_max, &r.app_ry_min, &r.app_ry_max, &r.fw_lx_min,  &r.fw_lx_max,
                               &r.fw_ly_min,  &r.fw_ly_max,  &r.fw_rx_min,  &r.fw_rx_max,  &r.fw_ry_min,
                               &r.fw_ry_max};
  // Example: 40000 stores -25536.
  for (int i = 0; i < 16; ++i) *ranges[i] = static_cast<int16_t>(n[n_ranges + i]);
}

}  // namespace

// Each call starts from a fresh load, so a key removed from the file returns to its default rather
// than keeping the record's old value. Keys longer than the buffer are skipped. A key that matches
// a row is stored each time it appears, and the later line wins.
void parse_app_calibration(std::string_view text, AppCalibration& record) {
  CalibrationLoad load;
  for_each_key_value(text, [&](std::string_view key, std::string_view value) {
    char buffer[32];
    std::string_view lowered;
    if (!lower_key(key, buffer, lowered)) return;
    for (const KeyRow& row : kKeys)
      if (row.key == lowered) store_value(load, row, value);
  });
  apply_general_rules(load);
  copy_flags(load, record);
  copy_percentages(load, record);
  copy_numbers(load, record);
}
