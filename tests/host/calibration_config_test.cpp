/*
 * Tests the calibration config loaders. These rest on stoi- and stod-like number readers and
 * clamps, and on a byte filter that mimics a Windows text-mode read. Text passes through
 * text_stream_from_bytes and then into parse_app_calibration or parse_trigger_range, which fill a
 * record by key=value rules. reload_app_calibration and reload_trigger_range skip a poll less than
 * 200 ms after the last one. They parse again only when the file's modification time changed, and
 * keep the last values while the file is missing.
 */
#include "core/calibration_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <utility>

#include "platform/temp_file_test_base.h"

namespace fs = std::filesystem;

namespace {

// Parses through the same byte filter the reload uses, so these tests also see Ctrl+Z and CRLF
// handling.
AppCalibration load_cal(std::string_view text) {
  AppCalibration cal;
  parse_app_calibration(text_stream_from_bytes(text), cal);
  return cal;
}

TriggerRange load_range(std::string_view text) {
  TriggerRange r;
  parse_trigger_range(text_stream_from_bytes(text), r);
  return r;
}

// ---- value conversions ----

TEST(CalibrationValues, ParseIntOrReadsLikeStoi) {
  // Leading whitespace and one sign are accepted, and reading stops at the first non-digit, so 1.9
  // gives 1 and 0x10 gives 0. No digits, or a value outside int32 such as 2147483648, gives the
  // fallback.
  const struct {
    const char* text;
    int32_t expected;
  } cases[] = {
      {"12abc", 12},  {"1.9", 1},     {"  -7", -7},          {"+3", 3},          {"", 99},
      {"abc", 99},    {"-", 99},      {"2147483647", 2147483647}, {"2147483648", 99}, {"-2147483649", 99},
      {"0x10", 0},    {"\t\n 5", 5},  {" 1", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_int_or(c.text, 99), c.expected) << '"' << c.text << '"';
}

// As with stod, overflow (1e999) and underflow (1e-999) count as failures and give the fallback,
// while inf and nan are read as values.
TEST(CalibrationValues, ParseDoubleOrReadsLikeStod) {
  const struct {
    const char* text;
    double expected;
  } cases[] = {
      {"12.5", 12.5}, {" 1e2", 100.0}, {"-0.25x", -0.25}, {".5", 0.5}, {"", -1.0},
      {"x1", -1.0},   {"1e999", -1.0}, {"1e-999", -1.0},  {"7", 7.0},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_double_or(c.text, -1.0), c.expected) << '"' << c.text << '"';
  EXPECT_TRUE(std::isinf(parse_double_or("inf", 0.0)));
  EXPECT_TRUE(std::isnan(parse_double_or("nan", 0.0)));
}

// Inner is clamped to 0..100. Outer is raised to at least inner+1, then capped at 100, so 30/20
// gives 31 and 0/0 gives 1. 99.5/50 wants 100.5 and ends at 100, so near the top outer may sit
// less than one above inner, or equal it.
TEST(CalibrationValues, ClampPctPair) {
  const struct {
    double inner, outer, want_inner, want_outer;
  } cases[] = {
      {0, 0, 0, 1},         {30, 20, 30, 31},    {150, 5, 100, 100},  {99.5, 50, 99.5, 100},
      {-5, 250, 0, 100},    {10, 90, 10, 90},    {100, 100, 100, 100}, {40, 40, 40, 41},
  };
  for (const auto& c : cases) {
    double inner = c.inner, outer = c.outer;
    clamp_pct_pair(inner, outer);
    EXPECT_EQ(inner, c.want_inner) << c.inner << "/" << c.outer;
    EXPECT_EQ(outer, c.want_outer) << c.inner << "/" << c.outer;
  }
}

TEST(CalibrationValues, ClampDoubleAndByte) {
  EXPECT_EQ(clamp_double(-1.0, 0.0, 30.0), 0.0);
  EXPECT_EQ(clamp_double(31.0, 0.0, 30.0), 30.0);
  EXPECT_EQ(clamp_double(HUGE_VAL, 0.0, 30.0), 30.0);
  EXPECT_TRUE(std::isnan(clamp_double(std::nan(""), 0.0, 30.0))) << "which is why the loader keeps NaN out";
  EXPECT_EQ(clamp_byte_value(-1), 0);
  EXPECT_EQ(clamp_byte_value(256), 255);
  EXPECT_EQ(clamp_byte_value(17), 17);
}

// A CR is dropped only directly before LF, so in CR CR LF just the last CR goes, and a lone CR
// stays. Byte 0x1a ends the text and everything after it is discarded. NUL bytes pass unchanged.
TEST(CalibrationValues, TextStreamDropsCrBeforeLfAndEndsAtCtrlZ) {
  const struct {
    std::string_view bytes, text;
  } cases[] = {
      {"a\r\nb", "a\nb"},
      {"a\rb", "a\rb"},
      {"a\r\r\n", "a\r\n"},
      {"a\r", "a\r"},
      {std::string_view("a\x1a" "b\n", 4), "a"},
      {std::string_view("a\r\x1a\n", 4), "a\r"},
      {std::string_view("x\0y", 3), std::string_view("x\0y", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(text_stream_from_bytes(c.bytes), c.text);
}

// ---- app-calibration post-rules ----

TEST(AppCalibrationFile, EmptyOrCommentsGiveDefaults) {
  // With no usable line every value is its default: stick ranges span -32768..32767, the inner
  // deadzone is 0% and the outer 100%.
  for (const char* text : {"", "# nothing\n#use_app=1\n", "\n\n"}) {
    const AppCalibration cal = load_cal(text);
    EXPECT_FALSE(cal.use_app);
    EXPECT_EQ(cal.inner_deadzone_l_pct, 0.0);
    EXPECT_EQ(cal.outer_deadzone_r_pct, 100.0);
    EXPECT_EQ(cal.app_lx_min, -32768);
    EXPECT_EQ(cal.fw_ry_max, 32767);
  }
}

TEST(AppCalibrationFile, Percentages) {
  using P = double AppCalibration::*;
  // The shared deadzone and overshoot keys fill both sides, but a per-side key wins over them in
  // either order. lt_deadzone_pct likewise fills lt_min_pct and yields to it. A repeated key takes
  // its last value. An unreadable or non-finite value on its own gives the key's default. Outer
  // and max values never drop below 1, overshoot is capped at 30, and the outer deadzone is then
  // raised as in clamp_pct_pair.
  const struct {
    const char* text;
    P field;
    double expected;
  } cases[] = {
      {"inner_deadzone_pct=10", &AppCalibration::inner_deadzone_l_pct, 10},
      {"inner_deadzone_pct=10", &AppCalibration::inner_deadzone_r_pct, 10},
      {"inner_deadzone_pct=10", &AppCalibration::outer_deadzone_l_pct, 100},
      {"outer_deadzone_pct=80", &AppCalibration::inner_deadzone_r_pct, 0},
      {"outer_deadzone_pct=80", &AppCalibration::outer_deadzone_r_pct, 80},
      {"inner_deadzone_pct=10\ninner_deadzone_r_pct=5", &AppCalibration::inner_deadzone_l_pct, 10},
      {"inner_deadzone_r_pct=5\ninner_deadzone_pct=10", &AppCalibration::inner_deadzone_r_pct, 5},
      {"outer_deadzone_l_pct=0", &AppCalibration::outer_deadzone_l_pct, 1},
      {"inner_deadzone_l_pct=30\nouter_deadzone_l_pct=20", &AppCalibration::outer_deadzone_l_pct, 31},
      {"inner_deadzone_l_pct=150", &AppCalibration::inner_deadzone_l_pct, 100},
      {"inner_deadzone_l_pct=150", &AppCalibration::outer_deadzone_l_pct, 100},
      {"inner_deadzone_l_pct=99.5\nouter_deadzone_l_pct=50", &AppCalibration::outer_deadzone_l_pct, 100},
      {"lt_deadzone_pct=12", &AppCalibration::lt_min_pct, 12},
      {"lt_deadzone_pct=12\nlt_min_pct=5", &AppCalibration::lt_min_pct, 5},
      {"lt_min_pct=5\nlt_deadzone_pct=12", &AppCalibration::lt_min_pct, 5},
      {"rt_deadzone_pct=7", &AppCalibration::rt_min_pct, 7},
      {"rt_max_pct=0", &AppCalibration::rt_max_pct, 1},
      {"radial_overshoot_pct=50", &AppCalibration::radial_overshoot_l_pct, 30},
      {"radial_overshoot_pct=50", &AppCalibration::radial_overshoot_r_pct, 30},
      {"radial_overshoot_l_pct=10\nradial_overshoot_pct=20", &AppCalibration::radial_overshoot_l_pct, 10},
      {"radial_overshoot_l_pct=10\nradial_overshoot_pct=20", &AppCalibration::radial_overshoot_r_pct, 20},
      {"radial_overshoot_r_pct=-4", &AppCalibration::radial_overshoot_r_pct, 0},
      {"inner_deadzone_l_pct=abc", &AppCalibration::inner_deadzone_l_pct, 0},
      {"outer_deadzone_r_pct=abc", &AppCalibration::outer_deadzone_r_pct, 100},
      {"outer_deadzone_r_pct=40\nouter_deadzone_r_pct=60", &AppCalibration::outer_deadzone_r_pct, 60},
      // A non-finite percentage reads as the key's default, not as a huge
      // number or a NaN that slips through every clamp.
      {"inner_deadzone_l_pct=nan", &AppCalibration::inner_deadzone_l_pct, 0},
      {"inner_deadzone_l_pct=inf", &AppCalibration::inner_deadzone_l_pct, 0},
      {"outer_deadzone_l_pct=-inf", &AppCalibration::outer_deadzone_l_pct, 100},
      {"lt_max_pct=nan", &AppCalibration::lt_max_pct, 100},
      {"radial_overshoot_pct=infinity", &AppCalibration::radial_overshoot_r_pct, 0},
      {"inner_deadzone_pct=nan", &AppCalibration::inner_deadzone_r_pct, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(load_cal(c.text).*c.field, c.expected) << c.text;
}

TEST(AppCalibrationFile, Flags) {
  using F = bool AppCalibration::*;
  // A flag is true for any nonzero number parse_int_or reads, so 7x counts and true does not. Key
  // names match without regard to case. A space before the key or before '=' makes the line
  // unknown, while one after '=' is skipped by the number reader.
  const struct {
    const char* text;
    F field;
    bool expected;
  } cases[] = {
      {"use_app=1", &AppCalibration::use_app, true},
      {"use_app=2", &AppCalibration::use_app, true},
      {"use_app=-1", &AppCalibration::use_app, true},
      {"use_app=7x", &AppCalibration::use_app, true},
      {"use_app=true", &AppCalibration::use_app, false},
      {"use_app=", &AppCalibration::use_app, false},
      {"USE_APP=1", &AppCalibration::use_app, true},
      {"Use_App=1", &AppCalibration::use_app, true},
      {"use_app =1", &AppCalibration::use_app, false},
      {"use_app= 1", &AppCalibration::use_app, true},
      {" use_app=1", &AppCalibration::use_app, false},
      {" #use_app=1", &AppCalibration::use_app, false},
      {"use_app 1", &AppCalibration::use_app, false},
      {"use_app=1\nuse_app=0", &AppCalibration::use_app, false},
      {"force_zero_clamp=1", &AppCalibration::force_radial_clamp_l, true},
      {"force_zero_clamp=1", &AppCalibration::force_radial_clamp_r, true},
      {"force_zero_clamp=1", &AppCalibration::force_axial_clamp_l, false},
      {"force_zero_clamp=1\nforce_axial_clamp=0", &AppCalibration::force_radial_clamp_l, false},
      {"force_zero_clamp=1\nforce_axial_clamp=0", &AppCalibration::force_radial_clamp_r, false},
      {"force_zero_clamp=x\nforce_radial_clamp_r=1", &AppCalibration::force_radial_clamp_r, true},
      {"force_radial_clamp=1\nforce_zero_clamp=0", &AppCalibration::force_radial_clamp_l, true},
      {"force_radial_clamp_l=1", &AppCalibration::force_radial_clamp_l, true},
      {"force_radial_clamp_l=1", &AppCalibration::force_radial_clamp_r, false},
      {"force_axial_clamp=1\nforce_axial_clamp_r=0", &AppCalibration::force_axial_clamp_l, true},
      {"force_axial_clamp=1\nforce_axial_clamp_r=0", &AppCalibration::force_axial_clamp_r, false},
      {"auto_center=1", &AppCalibration::auto_center, true},
      {"invert_ry=1", &AppCalibration::invert_ry, true},
  };
  // force_zero_clamp turns on both radial clamps and no axial ones. A later force_axial_clamp line
  // and an earlier force_radial_clamp line both take precedence over it. A per-side key after a
  // shared key sets only its own side.
  for (const auto& c : cases) EXPECT_EQ(load_cal(c.text).*c.field, c.expected) << c.text;
}

TEST(AppCalibrationFile, Integers) {
  // Raw trigger minimums clamp to 0..255 and centres to -32768..32767. app_lx_max=40000 wraps
  // instead of clamping: 40000 - 65536 = -25536. A bad later value keeps the earlier one for
  // rt_min_raw, fw_ry_min and trigger_mode, but center_rx ends at 0. trigger_mode reads any
  // nonzero number as 1.
  const struct {
    const char* text;
    int32_t (*get)(const AppCalibration&);
    int32_t expected;
  } cases[] = {
      {"lt_min_raw=300", [](const AppCalibration& c) -> int32_t { return c.lt_min_raw; }, 255},
      {"lt_min_raw=-5", [](const AppCalibration& c) -> int32_t { return c.lt_min_raw; }, 0},
      {"rt_min_raw=30\nrt_min_raw=x", [](const AppCalibration& c) -> int32_t { return c.rt_min_raw; }, 30},
      {"center_lx=40000", [](const AppCalibration& c) -> int32_t { return c.center_lx; }, 32767},
      {"center_ly=-40000", [](const AppCalibration& c) -> int32_t { return c.center_ly; }, -32768},
      {"center_rx=5\ncenter_rx=x", [](const AppCalibration& c) -> int32_t { return c.center_rx; }, 0},
      {"app_lx_max=40000", [](const AppCalibration& c) -> int32_t { return c.app_lx_max; }, -25536},
      {"app_lx_max=x", [](const AppCalibration& c) -> int32_t { return c.app_lx_max; }, 32767},
      {"fw_ry_min=-100\nfw_ry_min=oops", [](const AppCalibration& c) -> int32_t { return c.fw_ry_min; }, -100},
      {"trigger_mode=2", [](const AppCalibration& c) -> int32_t { return c.trigger_mode; }, 1},
      {"trigger_mode=-3", [](const AppCalibration& c) -> int32_t { return c.trigger_mode; }, 1},
      {"trigger_mode=x", [](const AppCalibration& c) -> int32_t { return c.trigger_mode; }, 0},
      {"trigger_mode=1\ntrigger_mode=x", [](const AppCalibration& c) -> int32_t { return c.trigger_mode; }, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.get(load_cal(c.text)), c.expected) << c.text;
}

// Every key whose value is clamped, one step past each end and at it.
TEST(AppCalibrationFile, EveryClampedKeyStopsAtBothEnds) {
  const struct {
    const char* key;
    int32_t (*get)(const AppCalibration&);
    int32_t lo, hi;
  } integers[] = {
      {"lt_min_raw", [](const AppCalibration& c) -> int32_t { return c.lt_min_raw; }, 0, 255},
      {"rt_min_raw", [](const AppCalibration& c) -> int32_t { return c.rt_min_raw; }, 0, 255},
      {"center_lx", [](const AppCalibration& c) -> int32_t { return c.center_lx; }, -32768, 32767},
      {"center_ly", [](const AppCalibration& c) -> int32_t { return c.center_ly; }, -32768, 32767},
      {"center_rx", [](const AppCalibration& c) -> int32_t { return c.center_rx; }, -32768, 32767},
      {"center_ry", [](const AppCalibration& c) -> int32_t { return c.center_ry; }, -32768, 32767},
  };
  for (const auto& k : integers) {
    for (const auto& [given, expected] : {std::pair{k.hi + 1, k.hi}, std::pair{k.hi, k.hi},
                                          std::pair{k.lo - 1, k.lo}, std::pair{k.lo, k.lo}}) {
      const std::string text = std::string(k.key) + "=" + std::to_string(given);
      EXPECT_EQ(k.get(load_cal(text)), expected) << text;
    }
  }
  using P = double AppCalibration::*;
  const struct {
    const char* key;
    P field;
    double lo, hi;
  } percentages[] = {
      {"inner_deadzone_l_pct", &AppCalibration::inner_deadzone_l_pct, 0, 100},
      {"inner_deadzone_r_pct", &AppCalibration::inner_deadzone_r_pct, 0, 100},
      {"outer_deadzone_l_pct", &AppCalibration::outer_deadzone_l_pct, 1, 100},
      {"outer_deadzone_r_pct", &AppCalibration::outer_deadzone_r_pct, 1, 100},
      {"lt_min_pct", &AppCalibration::lt_min_pct, 0, 100},
      {"lt_max_pct", &AppCalibration::lt_max_pct, 1, 100},
      {"rt_min_pct", &AppCalibration::rt_min_pct, 0, 100},
      {"rt_max_pct", &AppCalibration::rt_max_pct, 1, 100},
      {"radial_overshoot_l_pct", &AppCalibration::radial_overshoot_l_pct, 0, 30},
      {"radial_overshoot_r_pct", &AppCalibration::radial_overshoot_r_pct, 0, 30},
  };
  for (const auto& k : percentages) {
    // The half steps show the clamp acts on the double itself. to_string writes them with six
    // decimals, such as 100.500000, and the stod-like reader takes that whole.
    for (const auto& [given, expected] : {std::pair{k.hi + 0.5, k.hi}, std::pair{k.lo - 0.5, k.lo}}) {
      const std::string text = std::string(k.key) + "=" + std::to_string(given);
      EXPECT_EQ(load_cal(text).*k.field, expected) << text;
    }
  }
}

// Each parse resets the loaded values to their defaults before reading, so a key absent from the
// second text falls back. path, last_poll_ms and have_time hold the reload's bookkeeping and
// survive the parse.
TEST(AppCalibrationFile, LoadReplacesEveryValueButKeepsWatchFields) {
  AppCalibration cal;
  cal.path = u"some/file";
  cal.last_poll_ms = 1234;
  cal.have_time = true;
  parse_app_calibration("use_app=1\ninvert_lx=1\ncenter_rx=9\n", cal);
  parse_app_calibration("use_fw=1\n", cal);
  EXPECT_FALSE(cal.use_app) << "a key removed from the file returns to its default";
  EXPECT_FALSE(cal.invert_lx);
  EXPECT_EQ(cal.center_rx, 0);
  EXPECT_TRUE(cal.use_fw);
  EXPECT_EQ(cal.path, u"some/file");
  EXPECT_EQ(cal.last_poll_ms, 1234u);
  EXPECT_TRUE(cal.have_time);
}

TEST(AppCalibrationFile, WindowsSavedFileStopsAtCtrlZ) {
  // The file is read raw in binary mode, so its CRLF endings and Ctrl+Z byte reach the same filter
  // the reload uses.
  std::ifstream in(std::string(PADFEED_TEST_DATA) + "/calibration/windows_saved.cfg", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Without this check an unreadable data file would parse as all defaults, and the test would
  // report wrong values instead of a missing file.
  ASSERT_FALSE(bytes.empty());
  const AppCalibration cal = load_cal(bytes);
  EXPECT_TRUE(cal.use_app);
  EXPECT_EQ(cal.center_lx, 120);
  EXPECT_EQ(cal.center_ly, -80);
  EXPECT_TRUE(cal.force_radial_clamp_l);
  EXPECT_TRUE(cal.force_radial_clamp_r);
  EXPECT_EQ(cal.inner_deadzone_r_pct, 6.0);
  EXPECT_EQ(cal.radial_overshoot_l_pct, 12.0);
  EXPECT_EQ(cal.lt_min_pct, 4.0);
  EXPECT_FALSE(cal.invert_lx) << "text after Ctrl+Z is not part of the file";
  EXPECT_EQ(cal.trigger_mode, kTriggerAnalog);
}

// ---- trigger-range file ----

TEST(TriggerRangeFile, Rules) {
  // Keys here match only in lower case, unlike the app file. min and max set both triggers, and a
  // pair with min above max is swapped. So rt_min=300 clamps to 255, meets rt_max=10, and the pair
  // becomes 10/255. Unreadable numbers read as 0, and a value past int range clamps to 255 instead
  // of failing. lt_max=-1 after max=300 leaves lt_max at 255.
  const struct {
    const char* text;
    int lt_min, lt_max, rt_min, rt_max;
  } cases[] = {
      {"", 0, 255, 0, 255},
      {"min=200\nmax=100", 100, 200, 100, 200},
      {"lt_min=50", 50, 255, 0, 255},
      {"lt_min=-3", 0, 255, 0, 255},
      {"rt_min=300\nrt_max=10", 0, 255, 10, 255},
      {"LT_MIN=10", 0, 255, 0, 255},
      {"min=10\nmax=300\nlt_max=-1", 10, 255, 10, 255},
      {"min=x\nmax=abc", 0, 0, 0, 0},
      {"lt_min=99999999999", 255, 255, 0, 255},
      {"lt_min =5", 0, 255, 0, 255},
      {"rt_max= 77", 0, 255, 0, 77},
      {"#min=50\nmin=20", 20, 255, 20, 255},
  };
  for (const auto& c : cases) {
    const TriggerRange r = load_range(c.text);
    EXPECT_EQ(r.lt_min, c.lt_min) << c.text;
    EXPECT_EQ(r.lt_max, c.lt_max) << c.text;
    EXPECT_EQ(r.rt_min, c.rt_min) << c.text;
    EXPECT_EQ(r.rt_max, c.rt_max) << c.text;
  }
}

TEST(TriggerRangeFile, WindowsSavedFileStopsAtCtrlZ) {
  std::ifstream in(std::string(PADFEED_TEST_DATA) + "/calibration/trigger_windows_saved.cfg", std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const TriggerRange r = load_range(bytes);
  EXPECT_EQ(r.lt_min, 12);
  EXPECT_EQ(r.lt_max, 240);
  EXPECT_EQ(r.rt_min, 0) << "text after Ctrl+Z is not part of the file";
  EXPECT_EQ(r.rt_max, 250);
}

// ---- reload through real files ----

class CalibrationReload : public TempFileTest {
 protected:
  CalibrationReload() : TempFileTest("app.cfg", 10000) {}
  // Writes the bytes unchanged and sets the modification time to a chosen offset from base_. This
  // lets each test control exactly which times the reload sees as changed.
  void write(const char* text, int seconds_offset) {
    std::ofstream(file_, std::ios::binary) << text;
    fs::last_write_time(file_, base_ + std::chrono::seconds(seconds_offset));
  }
  fs::file_time_type base_ = fs::file_time_type::clock::now();
};

// Without set_config_path the reloads do nothing, not even record the poll time.
TEST_F(CalibrationReload, EmptyPathNeverLoads) {
  AppCalibration cal;
  TriggerRange range;
  reload_app_calibration(cal, 5000);
  reload_trigger_range(range, 5000);
  EXPECT_EQ(cal.last_poll_ms, 0u);
  EXPECT_EQ(range.last_poll_ms, 0u);
}

// The first load reads a CRLF file. Later steps check the 200 ms gap between polls, and that a
// vanished file keeps the values while the poll time is still recorded. They also check that
// reparsing follows a change of modification time, not of content.
TEST_F(CalibrationReload, MissingFileKeepsLastValuesAndSameTimeIsNotReparsed) {
  AppCalibration cal;
  set_config_path(cal, path());
  write("use_app=1\r\ninner_deadzone_l_pct=20\r\n", 0);
  reload_app_calibration(cal, 1000);
  EXPECT_TRUE(cal.use_app);
  EXPECT_EQ(cal.inner_deadzone_l_pct, 20.0);

  // The new write is seen at 1200 but not at 1150, which is only 150 ms after the poll at 1000.
  write("use_app=0\n", 5);
  reload_app_calibration(cal, 1150);
  EXPECT_TRUE(cal.use_app) << "examined under 200 ms ago";
  reload_app_calibration(cal, 1200);
  EXPECT_FALSE(cal.use_app);

  fs::remove(file_);
  reload_app_calibration(cal, 1400);
  EXPECT_TRUE(cal.have_time) << "a missing calibration file changes nothing";
  EXPECT_EQ(cal.last_poll_ms, 1400u);

  // The restored file carries the same time, offset 5, as the one last parsed, so its new content
  // is ignored until the time moves to 6.
  write("use_app=1\n", 5);  // back with the time it had: not parsed again
  reload_app_calibration(cal, 1600);
  EXPECT_FALSE(cal.use_app);
  write("use_app=1\n", 6);
  reload_app_calibration(cal, 1800);
  EXPECT_TRUE(cal.use_app);
}

// The reload passes the file through the text filter: CRLF endings go, and the max=10 after Ctrl+Z
// never counts, so rt_max stays 220.
TEST_F(CalibrationReload, TriggerRangeFileIsReadAsTextStream) {
  TriggerRange range;
  set_config_path(range, path());
  write("min=20\r\nmax=220\r\n\x1a" "max=10\r\n", 0);
  reload_trigger_range(range, 500);
  EXPECT_EQ(range.lt_min, 20);
  EXPECT_EQ(range.rt_max, 220);
  fs::remove(file_);
  reload_trigger_range(range, 800);
  EXPECT_EQ(range.lt_min, 20) << "a missing file keeps the last range";
}

// set_config_path leaves loaded values and the poll time alone, and a second call simply replaces
// the path.
TEST_F(CalibrationReload, SetConfigPathChangesOnlyThePath) {
  AppCalibration cal;
  cal.use_app = true;
  cal.last_poll_ms = 77;
  set_config_path(cal, u"a");
  set_config_path(cal, u"b");
  EXPECT_EQ(cal.path, u"b");
  EXPECT_TRUE(cal.use_app);
  EXPECT_EQ(cal.last_poll_ms, 77u);
}

}  // namespace
