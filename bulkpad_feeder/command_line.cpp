/*
 * Turns the feeder's wide-string argument list into a FeederOptions. parse_command_line walks the
 * arguments after the program name: the first bare argument becomes the GUID text, then exact
 * switch names are tried, then the value options in kValueOptions order, each as "name=value" or
 * "name value", and last any argument starting with "--pipe". How a value is stored depends on its
 * ValueKind: 16-bit numbers, text, or clamped numbers. Arguments that match nothing are skipped
 * without an error, and the first rejected value stops parsing with a message in `error`.
 */
#include "bulkpad_feeder/command_line.h"

#include <algorithm>
#include <cmath>

#include "core/win_conv.h"

namespace {

// How a value option reads its value and what it says when it is missing.
enum class ValueKind {
  u16_number,     // --vid, --pid, --mi
  required_text,  // must not be empty in either form
  path,           // "=" form must not be empty; spaced form takes anything
  any_text,       // anything, empty too
  percentage,     // clamped to 0..100
  hold_ms,        // clamped to 0..10000, whole milliseconds
  rate,           // no check, no clamp
};

struct ValueOption {
  const char* name;
  ValueKind kind;
  const char* missing;  // message when the spaced form is the last argument
};

// The order in which the value options are tried.
constexpr ValueOption kValueOptions[] = {
    {"--vid", ValueKind::u16_number, " requires a value\n"},
    {"--pid", ValueKind::u16_number, " requires a value\n"},
    {"--mi", ValueKind::u16_number, " requires a value\n"},
    {"--instance-id", ValueKind::required_text, " requires a value\n"},
    {"--device-path", ValueKind::required_text, " requires a value\n"},
    {"--vigem-dll", ValueKind::path, " requires a path\n"},
    {"--keybinds", ValueKind::path, " requires a path\n"},
    {"--remaps", ValueKind::path, " requires a path\n"},
    {"--shift-remaps", ValueKind::path, " requires a path\n"},
    {"--shift-button", ValueKind::any_text, " requires a button id\n"},
    {"--kbm", ValueKind::any_text, " requires a path\n"},
    {"--keystate", ValueKind::path, " requires a path\n"},
    {"--axisstate", ValueKind::path, " requires a path\n"},
    {"--fwcmd", ValueKind::path, " requires a path\n"},
    {"--app-cal", ValueKind::path, " requires a path\n"},
    {"--trigger-range", ValueKind::path, " requires a path\n"},
    {"--trigger-deadzone", ValueKind::percentage, " requires a percentage\n"},
    {"--center-max-pct", ValueKind::percentage, " requires a percentage\n"},
    {"--center-stationary-pct", ValueKind::percentage, " requires a percentage\n"},
    {"--center-hold-ms", ValueKind::hold_ms, " requires a value\n"},
    {"--target-hz", ValueKind::rate, " requires a value\n"},
};

// Exact, case-sensitive comparison against the widened ASCII name, so "--VID" or "--vid=1" do not
// match.
bool equals(WideView arg, const char* name) { return arg == widen_bytes(name); }

// True for "name=...", with the text after "=" in `value`.
bool equals_form(WideView arg, const char* name, WideView& value) {
  // For "--vid" the prefix is "--vid=", so "--vid=0x10" yields "0x10", while "--vidx" and "--vid"
  // alone return false.
  const WideString prefix = widen_bytes(name) + u"=";
  if (arg.substr(0, prefix.size()) != prefix) return false;
  value = arg.substr(prefix.size());
  return true;
}

// Switches match only exactly and need no value; each writes its fixed bool through a member
// pointer, which is how "--no-gamepad" stores false into gamepad_enabled.
bool set_switch(WideView arg, FeederOptions& o) {
  struct Switch {
    const char* name;
    bool FeederOptions::*field;
    bool value;
  };
  static constexpr Switch kSwitches[] = {
      {"--list-pipes", &FeederOptions::list_pipes, true},
      {"--list-usb", &FeederOptions::list_usb, true},
      {"--any-in", &FeederOptions::any_in, true},
      {"--no-gamepad", &FeederOptions::gamepad_enabled, false},
      {"--trigger-8bit", &FeederOptions::trigger_8bit, true},
      {"--trigger-active-low", &FeederOptions::trigger_active_low, true},
      {"--auto-center", &FeederOptions::auto_center, true},
  };
  for (const Switch& s : kSwitches) {
    if (equals(arg, s.name)) {
      o.*s.field = s.value;
      return true;
    }
  }
  return false;
}

// Returns nullptr for any name not in the table; apply_value writes through the result without a
// check, so every text-kind entry of kValueOptions needs a row here.
WideString* text_field(std::string_view name, FeederOptions& o) {
  struct Field {
    const char* name;
    WideString FeederOptions::*field;
  };
  static constexpr Field kFields[] = {
      {"--instance-id", &FeederOptions::instance_id}, {"--device-path", &FeederOptions::device_path},
      {"--vigem-dll", &FeederOptions::vigem_dll},     {"--keybinds", &FeederOptions::keybinds},
      {"--remaps", &FeederOptions::remaps},           {"--shift-remaps", &FeederOptions::shift_remaps},
      {"--shift-button", &FeederOptions::shift_button}, {"--kbm", &FeederOptions::kbm},
      {"--keystate", &FeederOptions::keystate},       {"--axisstate", &FeederOptions::axisstate},
      {"--fwcmd", &FeederOptions::fwcmd},             {"--app-cal", &FeederOptions::app_cal},
      {"--trigger-range", &FeederOptions::trigger_range},
  };
  for (const Field& f : kFields)
    if (name == f.name) return &(o.*f.field);
  return nullptr;
}

// Negative values become 0 and values above hi become hi, e.g. 150 with hi 100 gives 100.
double clamp_number(double v, double hi) { return std::clamp(v, 0.0, hi); }

// The checks are independent ifs, and each numeric option name matches exactly one of them. The
// hold time is clamped and then truncated, so 2500.9 becomes 2500 and 20000 becomes 10000;
// --target-hz is stored as it was read.
void store_number(std::string_view name, double v, FeederOptions& o) {
  if (name == "--trigger-deadzone") o.trigger_deadzone_pct = clamp_number(v, 100.0);
  if (name == "--center-max-pct") o.center_max_pct = clamp_number(v, 100.0);
  if (name == "--center-stationary-pct") o.center_stationary_pct = clamp_number(v, 100.0);
  if (name == "--center-hold-ms") o.center_hold_ms = static_cast<uint32_t>(clamp_number(v, 10000.0));
  if (name == "--target-hz") o.target_hz = v;
}

// A parse failure leaves every field untouched.
bool store_u16(std::string_view name, WideView value, FeederOptions& o) {
  uint16_t v = 0;
  if (!parse_u16_value(value, v)) return false;
  if (name == "--vid") {
    o.vid = v;
    o.vid_given = true;
  } else if (name == "--pid") {
    o.pid = v;
    o.pid_given = true;
  } else {
    // Only --mi gets this extra limit: "0x100" is rejected for it but accepted for --vid and
    // --pid. --mi also sets no given flag.
    if (v > 255) return false;
    o.mi = v;
  }
  return true;
}

// Applies one option's value; false when the value is rejected.
bool apply_value(const ValueOption& opt, WideView value, bool equals_form_used, FeederOptions& o) {
  // Empty-value rules: required_text rejects empty in both forms, path rejects it only after "=",
  // and any_text accepts it, so "--keybinds=" fails while "--keybinds" followed by an empty
  // argument stores an empty path. The numeric kinds never reject a value.
  switch (opt.kind) {
    case ValueKind::u16_number:
      return store_u16(opt.name, value, o);
    case ValueKind::required_text:
    case ValueKind::path:
    case ValueKind::any_text:
      if (value.empty() && (opt.kind == ValueKind::required_text ||
                            (opt.kind == ValueKind::path && equals_form_used)))
        return false;
      *text_field(opt.name, o) = WideString(value);
      return true;
    case ValueKind::percentage:
    case ValueKind::hold_ms:
    case ValueKind::rate:
      store_number(opt.name, read_option_number(value), o);
      return true;
  }
  // Reached only for a kind value outside the listed cases.
  return true;
}

// none lets the next option try the argument; failed ends the whole parse.
enum class Match { none, taken, failed };

// Tries the "=" form, then the spaced form (which consumes args[i + 1]).
Match try_value_option(const ValueOption& opt, const std::vector<WideString>& args, size_t& i,
                       FeederOptions& o, WideString& error) {
  const WideView arg = args[i];
  const WideString name = widen_bytes(opt.name);
  WideView value;
  // The "=" form is tested first, and its error echoes the whole argument; the spaced form's error
  // gives only the name.
  if (equals_form(arg, opt.name, value)) {
    if (apply_value(opt, value, true, o)) return Match::taken;
    error = u"Invalid " + name + u" value: " + WideString(arg) + u"\n";
    return Match::failed;
  }
  if (arg != name) return Match::none;
  // When the spaced form is the last argument, the option's own text is appended, e.g. "--remaps
  // requires a path\n".
  if (i + 1 >= args.size()) {
    error = name + widen_bytes(opt.missing);
    return Match::failed;
  }
  // Consumes the next argument as the value whatever it looks like, even one starting with "--",
  // so the outer loop resumes after it.
  ++i;
  if (apply_value(opt, args[i], false, o)) return Match::taken;
  error = u"Invalid " + name + u" value\n";
  return Match::failed;
}

// Chooses base 16 for a "0x"/"0X" prefix on a text longer than two characters.
int number_base(WideView& text) {
  // "0x1F" becomes "1F" in base 16, while "0x" alone is too short and stays in base 10.
  if (text.size() > 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X')) {
    text.remove_prefix(2);
    return 16;
  }
  return 10;
}

}  // namespace

// The whole text must be consumed and must stay within 65535, so "12a", "" and "70000" are all
// rejected.
bool parse_u16_value(WideView text, uint16_t& out) {
  if (text.empty()) return false;
  const int base = number_base(text);
  ConvInfo info;
  const uint32_t v = win_wcstoul(text, base, &info);
  if (info.consumed == 0 || info.consumed != text.size() || v > 65535) return false;
  out = static_cast<uint16_t>(v);
  return true;
}

// The value is whatever follows the first '='; "--pipe" without '=' or with nothing after it
// fails. Only 0..255 is accepted, and unlike parse_u16_value, some characters must be consumed but
// not all of them.
bool parse_pipe_option(WideView argument, uint8_t& out) {
  const size_t eq = argument.find(u'=');
  WideView value = eq == WideView::npos ? WideView() : argument.substr(eq + 1);
  if (value.empty()) return false;
  const int base = number_base(value);
  ConvInfo info;
  const int32_t v = win_wcstol(value, base, &info);
  if (info.consumed == 0 || v < 0 || v > 255) return false;
  out = static_cast<uint8_t>(v);
  return true;
}

// NaN is mapped to 0.0 so the later clamps and stores see a number.
double read_option_number(WideView text) {
  const double v = win_wcstod(text);
  return std::isnan(v) ? 0.0 : v;
}

// Index 0 is the program name and is skipped.
bool parse_command_line(const std::vector<WideString>& args, FeederOptions& o, WideString& error) {
  for (size_t i = 1; i < args.size(); ++i) {
    const WideView arg = args[i];
    // Only the first bare argument is taken as the GUID; a later one falls through, matches
    // nothing and is ignored.
    if (!arg.empty() && arg[0] != u'-' && o.guid_text.empty()) {
      o.guid_text = WideString(arg);
      continue;
    }
    if (set_switch(arg, o)) continue;
    Match m = Match::none;
    // The first option whose result is not none decides; the spaced form may advance i here.
    for (const ValueOption& opt : kValueOptions) {
      m = try_value_option(opt, args, i, o, error);
      if (m != Match::none) break;
    }
    if (m == Match::failed) return false;
    if (m == Match::taken) continue;
    // Reached only when no switch or value option matched; other unknown arguments fall through
    // silently.
    if (arg.substr(0, 6) == u"--pipe") {
      if (!parse_pipe_option(arg, o.pipe_override)) {
        error = u"Invalid --pipe value: " + WideString(arg) + u"\n";
        return false;
      }
      o.pipe_given = true;
    }
  }
  return true;
}

// vid and pid count only together; --mi or a lone --vid names no device.
bool options_name_a_device(const FeederOptions& o) {
  if (o.vid_given && o.pid_given) return true;
  return !o.guid_text.empty() || !o.instance_id.empty() || !o.device_path.empty();
}

const char* usage_text() {
  return "Usage: bulkpad_feeder.exe {DEVICE_INTERFACE_GUID} [options]\n"
         "   or: bulkpad_feeder.exe --vid 0xCAFE --pid 0x4030 [--mi 0x02] [options]\n"
         "   or: bulkpad_feeder.exe --instance-id \"USB\\\\VID_xxxx&PID_xxxx&MI_yy\\\\...\" [options]\n"
         "   or: bulkpad_feeder.exe --device-path \"\\\\\\\\?\\\\usb#vid_xxxx&pid_xxxx...\" [options]\n"
         "Options: [--pipe=0x81] [--list-pipes] [--list-usb] [--any-in] [--no-gamepad]\n"
         "         [--vigem-dll PATH] [--keybinds PATH] [--remaps PATH] [--shift-remaps PATH] "
         "[--shift-button ID]\n"
         "         [--kbm PATH] [--keystate PATH] [--axisstate PATH] [--fwcmd PATH] [--app-cal PATH] "
         "[--trigger-range PATH] [--target-hz N]\n"
         "         [--trigger-deadzone PCT] [--trigger-8bit] [--trigger-active-low] [--auto-center] "
         "[--center-max-pct P]\n"
         "         [--center-stationary-pct P] [--center-hold-ms MS]\n";
}
