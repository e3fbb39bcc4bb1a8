// The option pass of reportpad_feeder and the options it shares with
// syspad_feeder: matching rules, value readers, error texts, usage text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/wide_text.h"

namespace reportpad {

// The options of both programs that feed subsystem 1's records.
struct SharedOptions {
  bool gamepad_enabled = true;
  WideString vigem_dll;
  WideString keybinds, remaps, shift_remaps, shift_button, kbm, keystate, axisstate;
  bool app_cal_given = false;  // a path (possibly empty) went to the calibration record
  WideString app_cal;
  bool trigger_range_given = false;
  WideString trigger_range;
  double trigger_deadzone_pct = 0.0;
  bool auto_center = false;
  double center_max_pct = 4.0;
  double center_stationary_pct = 0.5;
  uint32_t center_hold_ms = 750;
};

struct ReportpadOptions {
  uint16_t vid = 0x054C, pid = 0x0CE6, usage_page = 0x01, usage = 0x05;
  WideString path;
  bool list_hid = false;
  double upsample_hz = 6500.0;
  SharedOptions shared;
};

enum class ParseResult { ok, help, error };

enum class Match { none, taken, failed };

// The option at args[i] among the shared ones; a spaced form consumes
// args[i + 1]. `failed` leaves the whole message in `error`.
Match match_shared_option(const std::vector<WideString>& args, size_t& i, SharedOptions& o, WideString& error);

// True for a flag or spaced form named `name` (spaced: a value follows).
bool is_flag(WideView arg, const char* name);
bool is_spaced(const std::vector<WideString>& args, size_t i, const char* name);

// The error for an argument that no rule matched, usage text not included.
WideString unknown_arg_error(WideView arg);

ParseResult parse_reportpad_command_line(const std::vector<WideString>& args, ReportpadOptions& o,
                                         WideString& error);
std::string reportpad_usage_text();
// The usage lines of the shared options, each after `indent` spaces.
std::string shared_usage_lines(size_t indent);

// Windows layer: the option pass's outcome on the consoles (the error on
// the wide standard error, the usage text after "Unknown arg" and for
// --help); the exit code, or -1 to go on.
int report_option_pass(ParseResult result, const WideString& error, const std::string& usage);

// Stores the shared options into subsystem 1's process-wide records, in
// the order start-up does it (calibration and trigger-range paths are
// applied by the pass itself as the options come).
void apply_shared_paths(const SharedOptions& o);
void apply_shared_settings(const SharedOptions& o);

}  // namespace reportpad
