#include <windows.h>

#include <cstdio>

#include "core/state_files.h"
#include "core/win_text.h"

bool replace_state_file(const WideString& path, std::string_view content) {
  const WideString tmp = path + u".tmp";
  FILE* file = _wfopen(as_wchar(tmp), L"wb");
  if (!file) return false;
  const bool written = std::fwrite(content.data(), 1, content.size(), file) == content.size();
  // The close flushes the buffer: a full disk shows up here, not above.
  const bool closed = std::fclose(file) == 0;
  // Only a complete line may replace the old file.
  if (written && closed && MoveFileExW(as_wchar(tmp), as_wchar(path), MOVEFILE_REPLACE_EXISTING)) return true;
  DeleteFileW(as_wchar(tmp));
  return false;
}
