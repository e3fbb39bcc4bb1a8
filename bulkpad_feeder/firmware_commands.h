// Firmware commands from a small text file (--fwcmd), sent on the pad's OUT
// pipe whenever the file's last-write time changes. Lines:
//   RECENTER or CENTER  -> 01
//   STEP=n              -> 02, n & 0xFF, (n >> 8) & 0xFF
// The file handling is portable; the pipe write is in firmware_commands_win32.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform_files.h"
#include "core/wide_text.h"

constexpr size_t kFirmwareFileMaxBytes = 255;    // the rest of a longer file is never read
constexpr uint64_t kFirmwarePollIntervalMs = 50;
// A pad that does not drain its OUT endpoint must not hold the read loop:
// each write gives up after this long.
constexpr uint32_t kFirmwareOutTimeoutMs = 300;

struct FirmwareCommand {
  std::array<uint8_t, 3> bytes{};
  uint8_t size = 0;  // 1 or 3
};

// One line of the file, as read (trailing CR, LF, blanks and tabs and leading
// blanks and tabs are trimmed here). False for an empty line or no command.
bool firmware_command_from_line(std::string_view line, FirmwareCommand& out);

// The commands of the file's bytes in file order, lines split at LF. Only
// the first kFirmwareFileMaxBytes bytes count.
std::vector<FirmwareCommand> parse_firmware_commands(std::string_view file_bytes);

// The watch over the command file: its path (empty: feature off), the tick
// of its last examination and the last-write time last seen, both 0 at start.
struct FirmwareCommandFile {
  WideString path;
  uint64_t last_poll_ms = 0;
  FileTime last_write = 0;
  // The OUT pipe whose transfer time-out is set (set once per interface and pipe).
  const void* timed_interface = nullptr;
  uint8_t timed_pipe = 0;
};

// Opens the file for reading without text translation and reads at most
// `max_bytes` in one read. False when it cannot be opened.
// Windows: _wfopen "rb" (firmware_commands_win32.cpp); host: tests/host/platform/.
bool read_file_head(const WideString& path, size_t max_bytes, std::string& bytes);

// Writes one command on the OUT pipe; false when the pipe timed out, which
// drops the file's remaining commands (they would only time out too).
using FirmwareWrite = bool (*)(void* context, const uint8_t* bytes, uint32_t size);

// Examines the file at most every kFirmwarePollIntervalMs; when its
// last-write time changed (the new time is kept even if the read then
// fails), reads it and hands each command to `write` in file order.
void poll_firmware_command_file(FirmwareCommandFile& file, FirmwareWrite write, void* context);

// The read loop's call, once per pass: nothing when the interface handle is
// null, `out_pipe` is 0 or the path is empty; else the poll above with
// WinUsb_WritePipe on `out_pipe`, whose transfer time-out it sets first.
void poll_firmware_commands(FirmwareCommandFile& file, void* usb_interface, uint8_t out_pipe);
