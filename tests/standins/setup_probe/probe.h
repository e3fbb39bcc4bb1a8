// Commands of the Setup probe. Each prints key=value lines on stdout.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

using TArgs = std::vector<std::string>;

inline void Emit(const std::string& key, const std::string& value) {
  std::printf("%s=%s\n", key.c_str(), value.c_str());
  std::fflush(stdout);
}
inline void Emit(const std::string& key, unsigned long value) { Emit(key, std::to_string(value)); }

// Both return false for an unknown command.
bool RunDeviceCommand(const std::string& command, const TArgs& args);
bool RunSystemCommand(const std::string& command, const TArgs& args);
