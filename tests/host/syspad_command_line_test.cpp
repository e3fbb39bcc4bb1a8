/*
 * Tests the syspad_feeder command line. Each argument list goes through the parser as wide strings
 * behind a program name, and the result, options and error text come back in UTF-8. The tests
 * cover the slot and rate defaults, options shared with the other feeders, the errors for unknown
 * or incomplete options, and the slot listing, streaming and usage texts.
 */
#include <gtest/gtest.h>

#include "syspad_feeder/command_line.h"

using namespace syspad;
using reportpad::ParseResult;

namespace {

struct Parsed {
  ParseResult result;
  SyspadOptions o;
  std::string error;
};

// argv[0] is the program name, as on a real command line. The wide error text is turned back into
// UTF-8 for comparison.
Parsed parse(std::initializer_list<const char*> args) {
  std::vector<WideString> argv{u"syspad_feeder.exe"};
  for (const char* a : args) argv.push_back(utf8_to_utf16(a));
  Parsed p;
  WideString error;
  p.result = parse_syspad_command_line(argv, p.o, error);
  p.error = utf16_to_utf8(error);
  return p;
}

// The defaults are index -1 and 6500 Hz. A non-numeric value still parses as ok but gives 0. "1e3"
// gives 1000, so the rate is read as a floating-point number. --list may come before other
// options.
TEST(SyspadCommandLine, SlotAndRate) {
  const struct {
    std::initializer_list<const char*> args;
    int32_t index;
    double hz;
    bool list;
  } cases[] = {
      {{}, -1, 6500, false},
      {{"--index", "2"}, 2, 6500, false},
      {{"--index", "7"}, 7, 6500, false},
      {{"--index", "-3"}, -3, 6500, false},
      {{"--index", "abc"}, 0, 6500, false},
      {{"--upsample-hz", "abc"}, -1, 0, false},
      {{"--upsample-hz", "1e3"}, -1, 1000, false},
      {{"--list", "--index", "1"}, 1, 6500, true},
  };
  for (const auto& c : cases) {
    const Parsed p = parse(c.args);
    ASSERT_EQ(p.result, ParseResult::ok) << p.error;
    EXPECT_EQ(p.o.index, c.index);
    EXPECT_EQ(p.o.upsample_hz, c.hz);
    EXPECT_EQ(p.o.list, c.list);
  }
}

// Shared options also take the "--name=value" form.
TEST(SyspadCommandLine, SharedOptionsAndErrors) {
  Parsed p = parse({"--trigger-deadzone=15", "--center-max-pct=4", "--no-gamepad", "--kbm", "k.txt"});
  ASSERT_EQ(p.result, ParseResult::ok);
  EXPECT_EQ(p.o.shared.trigger_deadzone_pct, 15.0);
  EXPECT_EQ(p.o.shared.center_max_pct, 4.0);
  EXPECT_FALSE(p.o.shared.gamepad_enabled);
  EXPECT_EQ(p.o.shared.kbm, u"k.txt");
  // Options of other tools are rejected as unknown. A bare "--index" is reported as an unknown arg
  // rather than a missing value. Every error text ends with a line feed.
  const struct {
    std::initializer_list<const char*> args;
    const char* error;
  } errors[] = {
      {{"--vid", "0x045E"}, "Unknown arg: --vid\n"}, {{"--list-hid"}, "Unknown arg: --list-hid\n"},
      {{"--path", "x"}, "Unknown arg: --path\n"},    {{"--index"}, "Unknown arg: --index\n"},
      {{"--shift-button"}, "--shift-button requires a button id\n"},
      {{"--shift-remaps="}, "Invalid --shift-remaps value: --shift-remaps=\n"},
  };
  for (const auto& c : errors) {
    p = parse(c.args);
    EXPECT_EQ(p.result, ParseResult::error);
    EXPECT_EQ(p.error, c.error);
  }
  // "-h" ahead of an unknown option still yields help.
  EXPECT_EQ(parse({"-h", "--vid"}).result, ParseResult::help);
}

// The listing prints one line per slot from 0 to 3, with connected as 0 or 1. The usage text has
// six lines, and its continuation lines are indented by 25 spaces.
TEST(SyspadCommandLine, Texts) {
  const bool connected[4] = {false, false, true, false};
  EXPECT_EQ(slot_listing(connected),
            "XINPUT index=0 connected=0\nXINPUT index=1 connected=0\nXINPUT index=2 connected=1\n"
            "XINPUT index=3 connected=0\n");
  EXPECT_EQ(streaming_line(7), "Streaming XInput index 7. Press Ctrl+C to stop.\n");
  const std::string usage = syspad_usage_text();
  EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 6);
  EXPECT_NE(usage.find("\n" + std::string(25, ' ') + "[--no-gamepad]"), std::string::npos);
}

}  // namespace
