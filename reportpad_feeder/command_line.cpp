/*
 * Parses the reportpad_feeder command line, along with the options it shares with syspad_feeder,
 * into option structs, and copies shared options into process-wide records.
 * parse_reportpad_command_line walks args from index 1, trying device_option first and then
 * match_shared_option. Each matcher returns none, taken or failed. A taken spaced form advances
 * the caller's index past its value. The first failure or unmatched argument ends the pass with a
 * message in error. apply_shared_paths and apply_shared_settings push a parsed SharedOptions into
 * the config, shift and auto-center records.
 */
#include "reportpad_feeder/command_line.h"

#include <algorithm>

#include "core/auto_center.h"
#include "core/axis_shaping.h"
#include "core/button_mapping.h"
#include "core/state_files.h"
#include "core/win_conv.h"

namespace reportpad {

namespace {

// "name=..." with the text after "=" in `value`.
bool equals_form(WideView arg, const char* name, WideView& value) {
  // The prefix includes '=', so a bare --remaps or --remapsX=... never matches here. An empty
  // value after '=' does match.
  const WideString prefix = widen_bytes(name) + u"=";
  if (arg.substr(0, prefix.size()) != prefix) return false;
  value = arg.substr(prefix.size());
  return true;
}

// "=" form first, then the spaced form; `value` gets the text.
bool value_form(const std::vector<WideString>& args, size_t& i, const char* name, WideView& value) {
  if (equals_form(args[i], name, value)) return true;
  // The spaced form needs a following argument, so a trailing name with no value stays unmatched
  // here.
  if (!is_spaced(args, i, name)) return false;
  // The pre-increment moves the caller's index onto the value, so the main loop skips it.
  value = args[++i];
  return true;
}

double percentage(WideView text) {
  const double v = win_wcstod(text);
  // v != v holds only for NaN, which becomes 0. Other values clamp to 0..100: 150 gives 100, -5
  // gives 0, and text with no number reads as 0.
  return v != v ? 0.0 : std::clamp(v, 0.0, 100.0);
}

// Pairs an option name with the SharedOptions string member it sets, so both tables below go
// through plain_text.
struct TextOption {
  const char* name;
  WideString SharedOptions::*field;
};

constexpr TextOption kPlainTexts[] = {
    {"--keybinds", &SharedOptions::keybinds}, {"--remaps", &SharedOptions::remaps},
};
// match_shared_option tries these only after the shift options, not together with kPlainTexts.
constexpr TextOption kStateTexts[] = {
    {"--kbm", &SharedOptions::kbm}, {"--keystate", &SharedOptions::keystate},
    {"--axisstate", &SharedOptions::axisstate},
};

Match plain_text(const std::vector<WideString>& args, size_t& i, const TextOption& t, SharedOptions& o) {
  WideView value;
  if (!value_form(args, i, t.name, value)) return Match::none;
  // Copied because value is a view into args.
  o.*t.field = WideString(value);
  return Match::taken;
}

Match shift_remaps_option(const std::vector<WideString>& args, size_t& i, SharedOptions& o, WideString& error) {
  WideView value;
  // Unlike the plain texts, an empty '=' value and a missing spaced value are reported as errors
  // here instead of falling through.
  if (equals_form(args[i], "--shift-remaps", value)) {
    if (value.empty()) {
      error = u"Invalid --shift-remaps value: " + args[i] + u"\n";
      return Match::failed;
    }
    o.shift_remaps = WideString(value);
    return Match::taken;
  }
  if (args[i] != u"--shift-remaps") return Match::none;
  if (i + 1 >= args.size()) {
    error = u"--shift-remaps requires a path\n";
    return Match::failed;
  }
  o.shift_remaps = args[++i];
  return Match::taken;
}

Match shift_button_option(const std::vector<WideString>& args, size_t& i, SharedOptions& o, WideString& error) {
  WideView value;
  if (equals_form(args[i], "--shift-button", value)) {
    // An empty '=' value is taken, which leaves shift_button empty, so apply_shared_paths skips
    // it.
    o.shift_button = WideString(value);
    return Match::taken;
  }
  if (args[i] != u"--shift-button") return Match::none;
  if (i + 1 >= args.size()) {
    error = u"--shift-button requires a button id\n";
    return Match::failed;
  }
  o.shift_button = args[++i];
  return Match::taken;
}

Match app_cal_option(const std::vector<WideString>& args, size_t& i, SharedOptions& o) {
  WideView value;
  if (equals_form(args[i], "--app-cal", value)) {
    // --app-cal= with nothing after it is taken but sets nothing, so it does not set
    // app_cal_given.
    if (!value.empty()) {
      o.app_cal = WideString(value);
      o.app_cal_given = true;
    }
    return Match::taken;
  }
  // A trailing --app-cal with no value falls through as unmatched.
  if (!is_spaced(args, i, "--app-cal")) return Match::none;
  o.app_cal = args[++i];
  o.app_cal_given = true;
  return Match::taken;
}

Match trigger_range_option(const std::vector<WideString>& args, size_t& i, SharedOptions& o, WideString& error) {
  WideView value;
  // Caught first, because value_form would otherwise accept the empty '=' value.
  if (equals_form(args[i], "--trigger-range", value) && value.empty()) {
    error = u"Invalid --trigger-range value: " + args[i] + u"\n";
    return Match::failed;
  }
  if (!value_form(args, i, "--trigger-range", value)) return Match::none;
  o.trigger_range = WideString(value);
  o.trigger_range_given = true;
  return Match::taken;
}

Match number_option(const std::vector<WideString>& args, size_t& i, SharedOptions& o) {
  WideView value;
  // The branches are tried in order and only a matching value_form advances i, so at most one
  // option is consumed per call.
  if (value_form(args, i, "--trigger-deadzone", value)) {
    o.trigger_deadzone_pct = percentage(value);
  } else if (is_flag(args[i], "--auto-center")) {
    o.auto_center = true;
  } else if (value_form(args, i, "--center-max-pct", value)) {
    o.center_max_pct = percentage(value);
  } else if (value_form(args, i, "--center-stationary-pct", value)) {
    o.center_stationary_pct = percentage(value);
  } else if (value_form(args, i, "--center-hold-ms", value)) {
    // Negative values clamp to 0 before the unsigned cast, and text with no number gives 0.
    o.center_hold_ms = static_cast<uint32_t>(std::max(0, win_wtoi(value)));
  } else {
    return Match::none;
  }
  return Match::taken;
}

}  // namespace

// An exact, case-sensitive comparison; name must be ASCII, since widen_bytes maps each byte to one
// unit.
bool is_flag(WideView arg, const char* name) { return arg == widen_bytes(name); }

bool is_spaced(const std::vector<WideString>& args, size_t i, const char* name) {
  // i + 1 < size guarantees args[i + 1] exists before a caller reads it.
  return i + 1 < args.size() && is_flag(args[i], name);
}

WideString unknown_arg_error(WideView arg) { return u"Unknown arg: " + WideString(arg) + u"\n"; }

Match match_shared_option(const std::vector<WideString>& args, size_t& i, SharedOptions& o, WideString& error) {
  if (is_flag(args[i], "--no-gamepad")) {
    o.gamepad_enabled = false;
    return Match::taken;
  }
  if (is_spaced(args, i, "--vigem-dll")) {
    o.vigem_dll = args[++i];
    return Match::taken;
  }
  // plain_text never fails, so only a taken result ends the loop early.
  for (const TextOption& t : kPlainTexts)
    if (plain_text(args, i, t, o) == Match::taken) return Match::taken;
  // A failed shift option returns at once, with its message already in error.
  Match m = shift_remaps_option(args, i, o, error);
  if (m == Match::none) m = shift_button_option(args, i, o, error);
  if (m != Match::none) return m;
  for (const TextOption& t : kStateTexts)
    if (plain_text(args, i, t, o) == Match::taken) return Match::taken;
  // app_cal_option never fails. trigger_range_option can fail, so any result other than none is
  // returned as it is.
  if (app_cal_option(args, i, o) == Match::taken) return Match::taken;
  m = trigger_range_option(args, i, o, error);
  if (m != Match::none) return m;
  // number_option's none or taken is the final answer for the shared options.
  return number_option(args, i, o);
}

namespace {

bool u16_filter(const std::vector<WideString>& args, size_t& i, const char* name, uint16_t& out) {
  if (!is_spaced(args, i, name)) return false;
  // Base 0 reads 0x hex, leading-0 octal or decimal. The result is cut to 16 bits, so 0x1054C
  // becomes 0x054C, and text with no number gives 0, which the device filter treats as "any".
  out = static_cast<uint16_t>(win_wcstoul(args[++i], 0));
  return true;
}

Match device_option(const std::vector<WideString>& args, size_t& i, ReportpadOptions& o) {
  if (is_flag(args[i], "--list-hid")) {
    o.list_hid = true;
  } else if (u16_filter(args, i, "--vid", o.vid) || u16_filter(args, i, "--pid", o.pid) ||
             u16_filter(args, i, "--usage-page", o.usage_page) || u16_filter(args, i, "--usage", o.usage)) {
  } else if (is_spaced(args, i, "--path")) {
    o.path = args[++i];
  } else if (is_spaced(args, i, "--upsample-hz")) {
    // No range check is made here, and text with no number gives 0.
    o.upsample_hz = win_wcstod(args[++i]);
  } else {
    return Match::none;
  }
  return Match::taken;
}

}  // namespace

ParseResult parse_reportpad_command_line(const std::vector<WideString>& args, ReportpadOptions& o,
                                         WideString& error) {
  // Index 0 is the program name and is skipped.
  for (size_t i = 1; i < args.size(); ++i) {
    // Help takes effect when it is reached, even if a later argument is bad. An error in an
    // earlier argument still ends the pass first.
    if (is_flag(args[i], "--help") || is_flag(args[i], "-h")) return ParseResult::help;
    // Device options are tried before the shared ones and never fail.
    if (device_option(args, i, o) == Match::taken) continue;
    const Match m = match_shared_option(args, i, o.shared, error);
    if (m == Match::failed) return ParseResult::error;
    if (m == Match::taken) continue;
    error = unknown_arg_error(args[i]);
    return ParseResult::error;
  }
  return ParseResult::ok;
}

std::string shared_usage_lines(size_t indent) {
  static const char* const kLines[] = {
      "[--no-gamepad] [--vigem-dll PATH] [--keybinds PATH] [--remaps PATH]",
      "[--shift-remaps PATH] [--shift-button ID] [--kbm PATH]",
      "[--keystate PATH] [--axisstate PATH] [--app-cal PATH] [--trigger-range PATH] [--trigger-deadzone PCT]",
      "[--auto-center] [--center-max-pct P]",
      "[--center-stationary-pct P] [--center-hold-ms MS]",
  };
  std::string out;
  // Each line is prefixed with indent spaces; reportpad_usage_text passes 22, the width of its own
  // continuation indent.
  for (const char* line : kLines) out += std::string(indent, ' ') + line + "\n";
  return out;
}

std::string reportpad_usage_text() {
  return "reportpad_feeder.exe [--vid 0x054C] [--pid 0x0CE6] [--usage-page 0x01] [--usage 0x05]\n" +
         std::string(22, ' ') + "[--list-hid] [--path DEVICE_PATH] [--upsample-hz 6500]\n" + shared_usage_lines(22);
}

void apply_shared_paths(const SharedOptions& o) {
  // A path is stored only when non-empty, so an option that was not given leaves its record
  // untouched.
  if (!o.keybinds.empty()) set_config_path(key_binds, o.keybinds);
  if (!o.remaps.empty()) set_config_path(remaps, o.remaps);
  if (!o.shift_remaps.empty()) {
    set_config_path(shift_remaps, o.shift_remaps);
    // A shift-remaps path also switches the shift layer on for that record.
    set_shift_layer(shift_remaps, true);
  }
  if (!o.shift_button.empty()) shift_button = resolve_shift_button(o.shift_button);
  if (!o.keystate.empty()) set_config_path(key_state_writer, o.keystate);
  if (!o.axisstate.empty()) set_config_path(axis_state_writer, o.axisstate);
}

void apply_shared_settings(const SharedOptions& o) {
  // These two go by the given flags rather than by emptiness, so a spaced --app-cal "" still
  // stores an empty path.
  if (o.app_cal_given) set_config_path(app_calibration, o.app_cal);
  if (o.trigger_range_given) set_config_path(trigger_range, o.trigger_range);
  // The numeric settings are always copied, so SharedOptions defaults overwrite whatever these
  // records held.
  trigger_deadzone_pct = o.trigger_deadzone_pct;
  auto_center_params.enabled = o.auto_center;
  auto_center_params.max_pct = o.center_max_pct;
  auto_center_params.stationary_pct = o.center_stationary_pct;
  auto_center_params.hold_ms = o.center_hold_ms;
}

}  // namespace reportpad
