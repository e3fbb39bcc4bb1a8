/*
 * Windows file helpers: the boot tick count, a file's last-write time taken from its attributes,
 * and a whole-file read in 16 KiB chunks until ReadFile reports zero bytes.
 */
#include <windows.h>

#include "core/platform_files.h"
#include "core/win_text.h"

uint64_t platform_tick_ms() { return GetTickCount64(); }

bool platform_query_last_write(const WideString& path, FileTime& last_write) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(as_wchar(path), GetFileExInfoStandard, &data)) return false;
  // The two 32-bit halves join into one FileTime, with the high half shifted up.
  last_write = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
               data.ftLastWriteTime.dwLowDateTime;
  return true;
}

bool platform_read_file(const WideString& path, std::string& bytes) {
  bytes.clear();
  HANDLE file = CreateFileW(as_wchar(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  char chunk[16384];
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, chunk, sizeof chunk, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    // Only the bytes actually read count: a file that shrinks meanwhile is
    // simply shorter.
    bytes.append(chunk, got);
  }
  CloseHandle(file);
  // A read error part way through discards the bytes already read, so a caller never gets half a
  // file.
  if (!ok) bytes.clear();
  return ok;
}
