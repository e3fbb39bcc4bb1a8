// Host stand-in of the file read in firmware_commands_win32.cpp.
#include <cstdio>

#include "bulkpad_feeder/firmware_commands.h"

bool read_file_head(const WideString& path, size_t max_bytes, std::string& bytes) {
  bytes.clear();
  FILE* f = std::fopen(utf16_to_utf8(path).c_str(), "rb");
  if (!f) return false;
  bytes.resize(max_bytes);
  bytes.resize(std::fread(bytes.data(), 1, max_bytes, f));
  std::fclose(f);
  return true;
}
