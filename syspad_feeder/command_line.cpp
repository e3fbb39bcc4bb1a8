/*
 * Parses syspad_feeder's arguments and formats its console lines. Each argument after the program
 * name is tried as help, then as a slot option, then as a shared option, and anything left over
 * ends the pass with an error.
 */
#include "syspad_feeder/command_line.h"

#include <string>

#include "core/win_conv.h"

namespace syspad {

using reportpad::is_flag;
using reportpad::is_spaced;
using reportpad::Match;
using reportpad::ParseResult;

namespace {

bool slot_option(const std::vector<WideString>& args, size_t& i, SyspadOptions& o) {
  if (is_flag(args[i], "--list")) {
    o.list = true;
  } else if (is_spaced(args, i, "--index")) {
    // The pre-increment moves i onto the value, so the loop's own ++i steps past it and the value
    // is never parsed as an option.
    o.index = win_wtoi(args[++i]);
  } else if (is_spaced(args, i, "--upsample-hz")) {
    o.upsample_hz = win_wtof(args[++i]);
  } else {
    return false;
  }
  return true;
}

}  // namespace

ParseResult parse_syspad_command_line(const std::vector<WideString>& args, SyspadOptions& o, WideString& error) {
  // Index 0 is the program name. Help returns at once, even if options before it were already
  // stored in o.
  for (size_t i = 1; i < args.size(); ++i) {
    if (is_flag(args[i], "--help") || is_flag(args[i], "-h")) return ParseResult::help;
    if (slot_option(args, i, o)) continue;
    const Match m = reportpad::match_shared_option(args, i, o.shared, error);
    if (m == Match::failed) return ParseResult::error;
    if (m == Match::taken) continue;
    error = reportpad::unknown_arg_error(args[i]);
    return ParseResult::error;
  }
  return ParseResult::ok;
}

std::string syspad_usage_text() {
  return "syspad_feeder.exe [--index 0] [--list] [--upsample-hz 6500]\n" + reportpad::shared_usage_lines(25);
}

std::string slot_listing(const bool connected[4]) {
  std::string out;
  for (int slot = 0; slot < 4; ++slot)
    out += "XINPUT index=" + std::to_string(slot) + " connected=" + (connected[slot] ? "1" : "0") + "\n";
  return out;
}

std::string streaming_line(int32_t slot) {
  return "Streaming XInput index " + std::to_string(slot) + ". Press Ctrl+C to stop.\n";
}

}  // namespace syspad
