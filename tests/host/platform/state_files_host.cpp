// Host stand-in of state_files_win32.cpp: the same steps with stdio and
// POSIX rename, which replaces the target atomically as MoveFileExW does.
#include <cstdio>

#include "core/state_files.h"

bool replace_state_file(const WideString& path, std::string_view content) {
  const std::string target = utf16_to_utf8(path);
  const std::string tmp = target + ".tmp";
  FILE* file = std::fopen(tmp.c_str(), "wb");
  if (!file) return false;
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  const bool closed = std::fclose(file) == 0;
  if (written && closed && std::rename(tmp.c_str(), target.c_str()) == 0) return true;
  std::remove(tmp.c_str());
  return false;
}
