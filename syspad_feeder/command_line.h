// The option pass of syspad_feeder: its slot options and the options it
// shares with reportpad_feeder, under the same matching rules.
#pragma once

#include <cstdint>
#include <vector>

#include "reportpad_feeder/command_line.h"

namespace syspad {

struct SyspadOptions {
  int32_t index = -1;  // -1: the first connected slot
  bool list = false;
  double upsample_hz = 6500.0;
  reportpad::SharedOptions shared;
};

reportpad::ParseResult parse_syspad_command_line(const std::vector<WideString>& args, SyspadOptions& o,
                                                 WideString& error);
std::string syspad_usage_text();

// "XINPUT index=N connected=0|1\n" for slots 0 to 3.
std::string slot_listing(const bool connected[4]);
std::string streaming_line(int32_t slot);

}  // namespace syspad
