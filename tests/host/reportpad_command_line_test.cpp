/*
 * Tests parse_reportpad_command_line on wide argument vectors built from UTF-8 literals: the
 * defaults, the exact error texts, how device filters and numbers are read and clamped, and how
 * empty values treat path options. Most cases go through parse(), which puts a program name first
 * and converts the error text back to UTF-8 for comparison. One test then runs
 * apply_shared_settings and apply_shared_paths and reads the process-wide records they fill, and
 * the last pins the usage text's line count and layout.
 */
#include <gtest/gtest.h>

#include "core/auto_center.h"
#include "core/axis_shaping.h"
#include "core/button_mapping.h"
#include "core/state_files.h"
#include "reportpad_feeder/command_line.h"

using namespace reportpad;

namespace {

// A fixed program name sits at index 0, so the user's arguments start at index 1 as on a real
// command line.
std::vector<WideString> argv_of(std::initializer_list<const char*> args) {
  std::vector<WideString> out{u"reportpad_feeder.exe"};
  for (const char* a : args) out.push_back(utf8_to_utf16(a));
  return out;
}

struct Parsed {
  ParseResult result;
  ReportpadOptions o;
  std::string error;
};

// The error text is converted whatever the result, so a test can compare it after a success too.
Parsed parse(std::initializer_list<const char*> args) {
  Parsed p;
  WideString error;
  p.result = parse_reportpad_command_line(argv_of(args), p.o, error);
  p.error = utf16_to_utf8(error);
  return p;
}

TEST(ReportpadCommandLine, Defaults) {
  const Parsed p = parse({});
  ASSERT_EQ(p.result, ParseResult::ok);
  EXPECT_EQ(p.o.vid, 0x054C);
  EXPECT_EQ(p.o.pid, 0x0CE6);
  EXPECT_EQ(p.o.usage_page, 1);
  EXPECT_EQ(p.o.usage, 5);
  EXPECT_EQ(p.o.upsample_hz, 6500.0);
  EXPECT_TRUE(p.o.shared.gamepad_enabled);
  EXPECT_FALSE(p.o.list_hid);
}

// A filter option with no value ("--vid" alone) reads as unknown, while a spaced option that needs
// a path or a button id has its own message; names are case-sensitive ("--VID"), and an empty "="
// value is rejected for --shift-remaps and --trigger-range.
TEST(ReportpadCommandLine, Errors) {
  const struct {
    std::initializer_list<const char*> args;
    std::string error;
  } cases[] = {
      {{"--vid"}, "Unknown arg: --vid\n"},
      {{"--bogus", "--help"}, "Unknown arg: --bogus\n"},
      {{"--list-hid", "x"}, "Unknown arg: x\n"},
      {{"--shift-remaps"}, "--shift-remaps requires a path\n"},
      {{"--shift-button"}, "--shift-button requires a button id\n"},
      {{"--shift-remaps="}, "Invalid --shift-remaps value: --shift-remaps=\n"},
      {{"--trigger-range="}, "Invalid --trigger-range value: --trigger-range=\n"},
      {{"--vigem-dll=a.dll"}, "Unknown arg: --vigem-dll=a.dll\n"},
      {{"--path"}, "Unknown arg: --path\n"},
      {{"--keybinds"}, "Unknown arg: --keybinds\n"},
      {{"--center-hold-ms"}, "Unknown arg: --center-hold-ms\n"},
      {{"--VID", "1"}, "Unknown arg: --VID\n"},
      {{"--index", "1"}, "Unknown arg: --index\n"},
  };
  // Each message is compared whole, trailing newline included.
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    EXPECT_EQ(p.result, ParseResult::error) << c.error;
    EXPECT_EQ(p.error, c.error);
  }
  // The first decisive argument wins: "--help --bogus" is help, but "--bogus --help" fails on
  // --bogus.
  EXPECT_EQ(parse({"--help", "--bogus"}).result, ParseResult::help);
  EXPECT_EQ(parse({"-h"}).result, ParseResult::help);
}

// Values follow wcstoul with base 0 and keep the low 16 bits: "054C" has a leading 0, so it reads
// as octal 054 = 44 = 0x2C and stops at 'C'; "0x10000" is 65536, whose low 16 bits are 0; leading
// spaces are skipped and trailing junk ignored.
TEST(ReportpadCommandLine, DeviceFiltersReadLikeWcstoulBase0) {
  const struct {
    const char* text;
    uint16_t value;
  } cases[] = {{"0x10000", 0}, {"054C", 0x2C}, {"xyz", 0}, {"0X45e", 0x45E}, {"  1234junk", 1234}, {"-1", 0xFFFF},
               {"99999999999", 0xFFFF}};
  for (const auto& c : cases) {
    const Parsed p = parse({"--vid", c.text, "--pid", c.text, "--usage-page", c.text, "--usage", c.text});
    ASSERT_EQ(p.result, ParseResult::ok) << c.text;
    EXPECT_EQ(p.o.vid, c.value) << c.text;
    EXPECT_EQ(p.o.pid, c.value) << c.text;
    EXPECT_EQ(p.o.usage_page, c.value) << c.text;
    EXPECT_EQ(p.o.usage, c.value) << c.text;
  }
}

// Defaults are 0, 4, 0.5, 750 and 6500. Percentages clamp to 0..100 and "nan" gives 0; hold ms
// clamps negatives to 0 and reads "750.9" as 750 and "1e9" as 1, stopping at the first non-digit;
// a repeated option keeps its last value ("-3" then "250.5" gives 250.5).
TEST(ReportpadCommandLine, NumbersAndClamps) {
  const struct {
    std::initializer_list<const char*> args;
    double deadzone, max_pct, stationary_pct;
    uint32_t hold_ms;
    double hz;
  } cases[] = {
      {{"--trigger-deadzone=15"}, 15, 4, 0.5, 750, 6500},
      {{"--trigger-deadzone", "15"}, 15, 4, 0.5, 750, 6500},
      {{"--trigger-deadzone=150"}, 100, 4, 0.5, 750, 6500},
      {{"--trigger-deadzone=nan"}, 0, 4, 0.5, 750, 6500},
      {{"--center-max-pct=4", "--center-stationary-pct=-1"}, 0, 4, 0, 750, 6500},
      {{"--center-max-pct", "7.5", "--center-stationary-pct", "200"}, 0, 7.5, 100, 750, 6500},
      {{"--center-hold-ms", "-5"}, 0, 4, 0.5, 0, 6500},
      {{"--center-hold-ms=99999"}, 0, 4, 0.5, 99999, 6500},
      {{"--center-hold-ms", "750.9"}, 0, 4, 0.5, 750, 6500},
      {{"--center-hold-ms", "1e9"}, 0, 4, 0.5, 1, 6500},
      {{"--upsample-hz", "abc"}, 0, 4, 0.5, 750, 0},
      {{"--upsample-hz", "-3", "--upsample-hz", "250.5"}, 0, 4, 0.5, 750, 250.5},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    ASSERT_EQ(p.result, ParseResult::ok) << *c.args.begin();
    EXPECT_EQ(p.o.shared.trigger_deadzone_pct, c.deadzone) << *c.args.begin();
    EXPECT_EQ(p.o.shared.center_max_pct, c.max_pct) << *c.args.begin();
    EXPECT_EQ(p.o.shared.center_stationary_pct, c.stationary_pct) << *c.args.begin();
    EXPECT_EQ(p.o.shared.center_hold_ms, c.hold_ms) << *c.args.begin();
    EXPECT_EQ(p.o.upsample_hz, c.hz) << *c.args.begin();
  }
}

// For these options a later empty value, in "=" or spaced form, clears an earlier path:
// "--keybinds a.txt --keybinds=" ends with an empty keybinds.
TEST(ReportpadCommandLine, PathOptionsAndEmptyValues) {
  Parsed p = parse({"--keybinds", "a.txt", "--keybinds=", "--remaps=r.txt", "--kbm=", "--keystate", "",
                    "--axisstate=ax", "--shift-remaps", "", "--shift-button=", "--path", "\\\\?\\hid#x",
                    "--vigem-dll", "C:\\v.dll", "--no-gamepad", "--auto-center", "--list-hid"});
  ASSERT_EQ(p.result, ParseResult::ok) << p.error;
  EXPECT_EQ(p.o.shared.keybinds, u"");
  EXPECT_EQ(p.o.shared.remaps, u"r.txt");
  EXPECT_EQ(p.o.shared.axisstate, u"ax");
  EXPECT_EQ(p.o.shared.shift_remaps, u"");
  EXPECT_EQ(p.o.path, u"\\\\?\\hid#x");
  EXPECT_EQ(p.o.shared.vigem_dll, u"C:\\v.dll");
  EXPECT_FALSE(p.o.shared.gamepad_enabled);
  EXPECT_TRUE(p.o.shared.auto_center);
  EXPECT_TRUE(p.o.list_hid);

  // --app-cal differs: app_cal_given stays set, an empty "=" value leaves the earlier "a.cal" in
  // place, while an empty spaced value clears it.
  p = parse({"--app-cal", "a.cal", "--app-cal="});
  EXPECT_TRUE(p.o.shared.app_cal_given);
  EXPECT_EQ(p.o.shared.app_cal, u"a.cal");
  p = parse({"--app-cal", "a.cal", "--app-cal", ""});
  EXPECT_TRUE(p.o.shared.app_cal_given);
  EXPECT_EQ(p.o.shared.app_cal, u"");
  // The spaced empty form of --trigger-range is accepted here, although the empty "=" form alone
  // is an error, and the later "=t.txt" wins.
  p = parse({"--trigger-range", "", "--trigger-range=t.txt"});
  EXPECT_EQ(p.o.shared.trigger_range, u"t.txt");
  // A spaced form takes the next argument whatever it looks like.
  p = parse({"--keybinds", "--no-gamepad"});
  EXPECT_EQ(p.o.shared.keybinds, u"--no-gamepad");
  EXPECT_TRUE(p.o.shared.gamepad_enabled);
}

// These records are process-wide and keep their values after the test. The shift button name "
// dpad_up " still resolves, so surrounding spaces and letter case do not matter.
TEST(ReportpadCommandLine, SharedOptionsReachTheProcessWideRecords) {
  Parsed p = parse({"--keybinds=k.txt", "--shift-remaps=s.txt", "--shift-button", " dpad_up ", "--keystate=ks",
                    "--app-cal=c.cal", "--trigger-range=t.txt", "--trigger-deadzone=12", "--auto-center",
                    "--center-hold-ms=900"});
  ASSERT_EQ(p.result, ParseResult::ok);
  apply_shared_settings(p.o.shared);
  apply_shared_paths(p.o.shared);
  EXPECT_EQ(key_binds.path, u"k.txt");
  EXPECT_EQ(shift_remaps.path, u"s.txt");
  EXPECT_TRUE(shift_remaps.is_shift);
  EXPECT_EQ(shift_button, kButtonDpadUp);
  EXPECT_EQ(key_state_writer.path, u"ks");
  EXPECT_EQ(app_calibration.path, u"c.cal");
  EXPECT_EQ(trigger_range.path, u"t.txt");
  EXPECT_EQ(trigger_deadzone_pct, 12.0);
  EXPECT_TRUE(auto_center_params.enabled);
  EXPECT_EQ(auto_center_params.hold_ms, 900u);
  // The result is not checked; an unknown button name makes apply_shared_paths overwrite the
  // earlier kButtonDpadUp with kNoButton.
  p = parse({"--shift-button=NOPE"});
  apply_shared_paths(p.o.shared);
  EXPECT_EQ(shift_button, kNoButton);
}

// Seven newlines in all; the first line lists the four filters with their defaults, and
// continuation lines are indented by 22 spaces.
TEST(ReportpadCommandLine, UsageTextHasSevenLines) {
  const std::string text = reportpad_usage_text();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7);
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "reportpad_feeder.exe [--vid 0x054C] [--pid 0x0CE6] [--usage-page 0x01] [--usage 0x05]");
  EXPECT_NE(text.find("\n" + std::string(22, ' ') + "[--center-stationary-pct P] [--center-hold-ms MS]\n"),
            std::string::npos);
}

}  // namespace
