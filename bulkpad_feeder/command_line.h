// The option pass of bulkpad_feeder: the wide argument vector to a plain
// options record, the two value parsers it uses, and the usage text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/wide_text.h"

struct FeederOptions {
  WideString guid_text;  // first bare argument; parsed only when it is used
  uint16_t vid = 0;
  bool vid_given = false;
  uint16_t pid = 0;
  bool pid_given = false;
  int32_t mi = -1;  // -1: any interface
  WideString instance_id;
  WideString device_path;
  bool list_pipes = false;
  bool list_usb = false;
  bool any_in = false;
  bool gamepad_enabled = true;
  uint8_t pipe_override = 0;
  bool pipe_given = false;
  WideString vigem_dll;
  WideString keybinds;
  WideString remaps;
  WideString shift_remaps;
  WideString shift_button;
  WideString kbm;
  WideString keystate;
  WideString axisstate;
  WideString fwcmd;
  WideString app_cal;
  WideString trigger_range;
  double target_hz = 0.0;
  double trigger_deadzone_pct = 0.0;
  bool trigger_8bit = false;
  bool trigger_active_low = false;
  bool auto_center = false;
  double center_max_pct = 4.0;
  double center_stationary_pct = 0.5;
  uint32_t center_hold_ms = 750;
};

// Fills `out` from args[1..]; on the first bad option returns false with the
// whole message (line break included) for the wide standard error.
bool parse_command_line(const std::vector<WideString>& args, FeederOptions& out, WideString& error);

// Decimal, or hexadecimal after a leading "0x"/"0X"; the whole text must be
// a number of at most 65535. `out` changes only on success.
bool parse_u16_value(WideView text, uint16_t& out);

// The text after the first "=" of the whole argument, 0 to 255; text after
// the number is ignored.
bool parse_pipe_option(WideView argument, uint8_t& out);

// A number read as the Windows wcstod reads it, except that NaN reads as 0
// like any other text that is not a number.
double read_option_number(WideView text);

// Unless both --vid and --pid were given, a GUID, --instance-id or
// --device-path must name the device.
bool options_name_a_device(const FeederOptions& options);

const char* usage_text();
