/*
 * Drives parse_command_line with argument lists laid out as a process receives them, and checks
 * what it writes into a default FeederOptions and the exact error text it returns; it also checks
 * parse_u16_value, options_name_a_device and usage_text on their own. The tables pin the parsing
 * rules: device numbers must parse in full, percentages and the hold time are clamped rather than
 * rejected, and a later option replaces an earlier one. Unknown arguments are skipped, and the
 * first failing option decides the message whatever follows it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "bulkpad_feeder/command_line.h"

namespace {

// Puts the program name in front as argument 0 and widens each byte string into the parser's
// WideString.
std::vector<WideString> argv_of(std::initializer_list<const char*> args) {
  std::vector<WideString> out{u"bulkpad_feeder.exe"};
  for (const char* a : args) out.push_back(widen_bytes(a));
  return out;
}

struct ErrorCase {
  std::initializer_list<const char*> args;
  const char* message;
};

// An =value error repeats the whole argument in its message, while a value given as the next
// argument is not echoed; a missing value names what was wanted. '--vid --pid 2' shows the next
// argument is taken as the value even when it looks like an option, and '--pipe' accepts only the
// = form.
TEST(CommandLine, OptionErrorsAndTheirMessages) {
  const ErrorCase cases[] = {
      {{"--vid=0xZZ"}, "Invalid --vid value: --vid=0xZZ\n"},
      {{"--vid=0x10000"}, "Invalid --vid value: --vid=0x10000\n"},
      {{"--vid=-1"}, "Invalid --vid value: --vid=-1\n"},
      {{"--vid=12ab"}, "Invalid --vid value: --vid=12ab\n"},
      {{"--vid=0x"}, "Invalid --vid value: --vid=0x\n"},
      {{"--vid="}, "Invalid --vid value: --vid=\n"},
      {{"--pid", "65536"}, "Invalid --pid value\n"},
      {{"--mi=256"}, "Invalid --mi value: --mi=256\n"},
      {{"--mi", "0x100"}, "Invalid --mi value\n"},
      {{"--vid", "--pid", "2"}, "Invalid --vid value\n"},
      {{"--vid"}, "--vid requires a value\n"},
      {{"--pid"}, "--pid requires a value\n"},
      {{"--mi"}, "--mi requires a value\n"},
      {{"--instance-id="}, "Invalid --instance-id value: --instance-id=\n"},
      {{"--instance-id", ""}, "Invalid --instance-id value\n"},
      {{"--device-path", ""}, "Invalid --device-path value\n"},
      {{"--device-path"}, "--device-path requires a value\n"},
      {{"--instance-id"}, "--instance-id requires a value\n"},
      {{"--keybinds="}, "Invalid --keybinds value: --keybinds=\n"},
      {{"--vigem-dll="}, "Invalid --vigem-dll value: --vigem-dll=\n"},
      {{"--trigger-range="}, "Invalid --trigger-range value: --trigger-range=\n"},
      {{"--app-cal="}, "Invalid --app-cal value: --app-cal=\n"},
      {{"--fwcmd="}, "Invalid --fwcmd value: --fwcmd=\n"},
      {{"--keybinds"}, "--keybinds requires a path\n"},
      {{"--kbm"}, "--kbm requires a path\n"},
      {{"--axisstate"}, "--axisstate requires a path\n"},
      {{"--shift-button"}, "--shift-button requires a button id\n"},
      {{"--trigger-deadzone"}, "--trigger-deadzone requires a percentage\n"},
      {{"--center-max-pct"}, "--center-max-pct requires a percentage\n"},
      {{"--center-stationary-pct"}, "--center-stationary-pct requires a percentage\n"},
      {{"--center-hold-ms"}, "--center-hold-ms requires a value\n"},
      {{"--target-hz"}, "--target-hz requires a value\n"},
      {{"--pipe=256"}, "Invalid --pipe value: --pipe=256\n"},
      {{"--pipe=-1"}, "Invalid --pipe value: --pipe=-1\n"},
      {{"--pipe="}, "Invalid --pipe value: --pipe=\n"},
      {{"--pipe", "0x81"}, "Invalid --pipe value: --pipe\n"},
      {{"--pipe=abc"}, "Invalid --pipe value: --pipe=abc\n"},
      {{"--pipe=0x0x"}, "Invalid --pipe value: --pipe=0x0x\n"},  // base 16, and "0x" again has no digit
      {{"--pipe=0X0xg"}, "Invalid --pipe value: --pipe=0X0xg\n"},
      {{"--list-usb", "--vid=zz"}, "Invalid --vid value: --vid=zz\n"},
      {{"--vid=zz", "--list-usb"}, "Invalid --vid value: --vid=zz\n"},
      {{"{guid}", "--mi=1", "--mi=300", "--vid=zz"}, "Invalid --mi value: --mi=300\n"},
  };
  for (const ErrorCase& c : cases) {
    FeederOptions o;
    WideString error;
    EXPECT_FALSE(parse_command_line(argv_of(c.args), o, error)) << c.message;
    EXPECT_EQ(narrow_low_byte(error), c.message);
  }
}

struct ValueCase {
  std::initializer_list<const char*> args;
  std::function<bool(const FeederOptions&)> holds;
  const char* what;
};

// vid and pid take 0x or 0X hex or decimal, and '-0' passes as 0, but pipe stops at the first
// non-digit (129xyz is 129), and --pipes sets the same field. Percentages clamp to 0..100, with
// junk, empty and NaN read as 0; the hold time truncates and clamps to 0..10000; target_hz keeps
// negatives and infinity and reads only junk or NaN as 0.
TEST(CommandLine, AcceptedValues) {
  const ValueCase cases[] = {
      {{"--vid=0xCAFE"}, [](auto& o) { return o.vid == 0xCAFE && o.vid_given; }, "vid hex"},
      {{"--vid", "51966"}, [](auto& o) { return o.vid == 0xCAFE && o.vid_given; }, "vid dec"},
      {{"--pid=0X4030"}, [](auto& o) { return o.pid == 0x4030 && o.pid_given && !o.vid_given; }, "pid"},
      {{"--vid=-0"}, [](auto& o) { return o.vid == 0 && o.vid_given; }, "minus zero"},
      {{"--mi=255"}, [](auto& o) { return o.mi == 255; }, "mi 255"},
      {{}, [](auto& o) { return o.mi == -1 && o.gamepad_enabled && !o.pipe_given; }, "defaults"},
      {{"--pipe=0x81"}, [](auto& o) { return o.pipe_override == 0x81 && o.pipe_given; }, "pipe hex"},
      {{"--pipe=129"}, [](auto& o) { return o.pipe_override == 129; }, "pipe dec"},
      {{"--pipe=129xyz"}, [](auto& o) { return o.pipe_override == 129; }, "pipe trailing"},
      {{"--pipes=5"}, [](auto& o) { return o.pipe_override == 5 && o.pipe_given; }, "pipes"},
      {{"--trigger-deadzone=5"}, [](auto& o) { return o.trigger_deadzone_pct == 5.0; }, "dz 5"},
      {{"--trigger-deadzone=150"}, [](auto& o) { return o.trigger_deadzone_pct == 100.0; }, "dz 150"},
      {{"--trigger-deadzone=-3"}, [](auto& o) { return o.trigger_deadzone_pct == 0.0; }, "dz -3"},
      {{"--trigger-deadzone=abc"}, [](auto& o) { return o.trigger_deadzone_pct == 0.0; }, "dz abc"},
      {{"--trigger-deadzone="}, [](auto& o) { return o.trigger_deadzone_pct == 0.0; }, "dz empty"},
      {{"--trigger-deadzone", "nan"}, [](auto& o) { return o.trigger_deadzone_pct == 0.0; }, "dz nan"},
      {{"--trigger-deadzone", "inf"}, [](auto& o) { return o.trigger_deadzone_pct == 100.0; }, "dz inf"},
      {{"--center-stationary-pct=150"}, [](auto& o) { return o.center_stationary_pct == 100.0; }, "st"},
      {{"--center-stationary-pct=x"}, [](auto& o) { return o.center_stationary_pct == 0.0; }, "st x"},
      {{"--center-max-pct", " 2.5xyz"}, [](auto& o) { return o.center_max_pct == 2.5; }, "max"},
      {{"--center-hold-ms", "750.9"}, [](auto& o) { return o.center_hold_ms == 750; }, "hold"},
      {{"--center-hold-ms", "-5"}, [](auto& o) { return o.center_hold_ms == 0; }, "hold -5"},
      {{"--center-hold-ms", "1e9"}, [](auto& o) { return o.center_hold_ms == 10000; }, "hold 1e9"},
      {{"--center-hold-ms=NaN"}, [](auto& o) { return o.center_hold_ms == 0; }, "hold nan"},
      {{"--target-hz=6500"}, [](auto& o) { return o.target_hz == 6500.0; }, "hz"},
      {{"--target-hz=-5"}, [](auto& o) { return o.target_hz == -5.0; }, "hz -5"},
      {{"--target-hz=abc"}, [](auto& o) { return o.target_hz == 0.0; }, "hz abc"},
      {{"--target-hz=nan(1)"}, [](auto& o) { return o.target_hz == 0.0; }, "hz nan"},
      {{"--target-hz", "infinity"}, [](auto& o) { return std::isinf(o.target_hz); }, "hz inf"},
      {{"--kbm="}, [](auto& o) { return o.kbm.empty(); }, "kbm empty"},
      {{"--shift-button="}, [](auto& o) { return o.shift_button.empty(); }, "shift empty"},
      {{"--keybinds", ""}, [](auto& o) { return o.keybinds.empty(); }, "keybinds spaced empty"},
      {{"--keybinds", "--vid"}, [](auto& o) { return o.keybinds == u"--vid" && !o.vid_given; }, "path"},
      {{"--keybinds=a", "--keybinds=b"}, [](auto& o) { return o.keybinds == u"b"; }, "later wins"},
      {{"--shift-button", "EX1"}, [](auto& o) { return o.shift_button == u"EX1"; }, "shift"},
      {{"--fwcmd=c.txt", "--app-cal", "a.txt", "--trigger-range=t.txt"},
       [](auto& o) { return o.fwcmd == u"c.txt" && o.app_cal == u"a.txt" && o.trigger_range == u"t.txt"; },
       "process-wide paths"},
      {{"--vigem-dll", "v.dll", "--remaps=r", "--shift-remaps=s", "--keystate=k", "--axisstate=x"},
       [](auto& o) {
         return o.vigem_dll == u"v.dll" && o.remaps == u"r" && o.shift_remaps == u"s" &&
                o.keystate == u"k" && o.axisstate == u"x";
       },
       "paths"},
      {{"{A}", "{B}"}, [](auto& o) { return o.guid_text == u"{A}"; }, "second bare ignored"},
      {{"--keybinds", "{A}", "{B}"}, [](auto& o) { return o.guid_text == u"{B}"; }, "consumed value"},
      {{"", "--bogus", "-x", "{A}"}, [](auto& o) { return o.guid_text == u"{A}"; }, "ignored"},
      {{"--list-pipes", "--list-usb", "--any-in", "--no-gamepad"},
       [](auto& o) { return o.list_pipes && o.list_usb && o.any_in && !o.gamepad_enabled; }, "switches"},
      {{"--trigger-8bit", "--trigger-active-low", "--auto-center"},
       [](auto& o) { return o.trigger_8bit && o.trigger_active_low && o.auto_center; }, "flags"},
      {{"--instance-id=USB\\VID_1&PID_2\\3", "--device-path", "\\\\.\\pipe\\p"},
       [](auto& o) { return o.instance_id == u"USB\\VID_1&PID_2\\3" && o.device_path == u"\\\\.\\pipe\\p"; },
       "device texts"},
  };
  // Only the first bare argument becomes the GUID, and a value consumed by an option does not
  // count as one; empty or unknown arguments are skipped. --keybinds rejects an empty =value yet
  // accepts an empty next argument, and --kbm and --shift-button accept an empty =value.
  for (const ValueCase& c : cases) {
    FeederOptions o;
    WideString error;
    ASSERT_TRUE(parse_command_line(argv_of(c.args), o, error)) << c.what << ": " << narrow_low_byte(error);
    EXPECT_TRUE(c.holds(o)) << c.what;
  }
}

// A rejected text, including one with a leading space or a value past 65535, leaves the target
// untouched, so parsing is all or nothing.
TEST(CommandLine, RejectedU16LeavesTheValue) {
  uint16_t v = 42;
  for (const char16_t* text : {u"", u"0x", u"12ab", u"65536", u"-1", u" 5x", u"0x10000"}) {
    EXPECT_FALSE(parse_u16_value(text, v));
    EXPECT_EQ(v, 42);
  }
  EXPECT_TRUE(parse_u16_value(u"65535", v));
  EXPECT_EQ(v, 65535);
  EXPECT_TRUE(parse_u16_value(u"0xffff", v));
}

// Only a full vid and pid pair, a GUID, an instance id or a device path names a device; vid alone,
// vid with mi, and a bare list switch do not.
TEST(CommandLine, WhoNamesADevice) {
  struct Case {
    std::initializer_list<const char*> args;
    bool names;
  };
  const Case cases[] = {
      {{}, false},
      {{"--vid", "0x1234"}, false},
      {{"--vid", "1", "--mi", "2"}, false},
      {{"--vid", "1", "--pid", "2"}, true},
      {{"{guid}"}, true},
      {{"--instance-id", "x"}, true},
      {{"--device-path=x"}, true},
      {{"--list-usb"}, false},
  };
  for (const Case& c : cases) {
    FeederOptions o;
    WideString error;
    ASSERT_TRUE(parse_command_line(argv_of(c.args), o, error));
    EXPECT_EQ(options_name_a_device(o), c.names);
  }
}

// The usage text starts with the GUID form, contains the instance-id and device-path forms with
// their backslashes doubled, has exactly nine lines, and ends with the centre options.
TEST(CommandLine, UsageText) {
  const std::string usage = usage_text();
  EXPECT_EQ(usage.rfind("Usage: bulkpad_feeder.exe {DEVICE_INTERFACE_GUID} [options]\n", 0), 0u);
  EXPECT_NE(usage.find("--instance-id \"USB\\\\VID_xxxx&PID_xxxx&MI_yy\\\\...\" [options]\n"),
            std::string::npos);
  EXPECT_NE(usage.find("--device-path \"\\\\\\\\?\\\\usb#vid_xxxx&pid_xxxx...\" [options]\n"),
            std::string::npos);
  EXPECT_EQ(std::count(usage.begin(), usage.end(), '\n'), 9);
  EXPECT_TRUE(usage.ends_with("         [--center-stationary-pct P] [--center-hold-ms MS]\n"));
}

}  // namespace
