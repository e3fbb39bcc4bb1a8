/*
 * Turns the command file's lines into firmware commands and, when the file's last-write time
 * changes, reads the file's head and hands each command to the caller's write function in file
 * order.
 */
#include "bulkpad_feeder/firmware_commands.h"

#include <algorithm>
#include <string>

#include "core/win_conv.h"

namespace {

std::string_view trim_line(std::string_view line) {
  const size_t end = line.find_last_not_of("\r\n \t");
  // The line held only blanks, tabs, CR and LF, so it becomes an empty view, which matches no
  // command.
  if (end == std::string_view::npos) return {};
  line = line.substr(0, end + 1);
  return line.substr(line.find_first_not_of(" \t"));
}

}  // namespace

bool firmware_command_from_line(std::string_view line, FirmwareCommand& out) {
  line = trim_line(line);
  if (line == "RECENTER" || line == "CENTER") {
    out = FirmwareCommand{{0x01, 0, 0}, 1};
    return true;
  }
  constexpr std::string_view kStep = "STEP=";
  if (line.substr(0, kStep.size()) == kStep) {
    // strtoul base 10: no digits read as 0; only the low 16 bits go out.
    const uint32_t step = win_strtoul(line.substr(kStep.size()), 10);
    // For example STEP=300 (0x12C) gives 02, 2C, 01.
    out = FirmwareCommand{{0x02, static_cast<uint8_t>(step & 0xFF), static_cast<uint8_t>((step >> 8) & 0xFF)}, 3};
    return true;
  }
  return false;
}

std::vector<FirmwareCommand> parse_firmware_commands(std::string_view file_bytes) {
  // The cut comes before the split, so a line crossing byte 255 is parsed as its truncated head.
  file_bytes = file_bytes.substr(0, kFirmwareFileMaxBytes);
  std::vector<FirmwareCommand> commands;
  while (!file_bytes.empty()) {
    const size_t lf = file_bytes.find('\n');
    FirmwareCommand command;
    if (firmware_command_from_line(file_bytes.substr(0, lf), command)) commands.push_back(command);
    // A last line without an LF is still parsed before the loop ends.
    if (lf == std::string_view::npos) break;
    file_bytes.remove_prefix(lf + 1);
  }
  return commands;
}

void poll_firmware_command_file(FirmwareCommandFile& file, FirmwareWrite write, void* context) {
  if (file.path.empty()) return;
  const uint64_t now = platform_tick_ms();
  if (now - file.last_poll_ms < kFirmwarePollIntervalMs) return;
  file.last_poll_ms = now;
  FileTime last_write = 0;
  if (!platform_query_last_write(file.path, last_write) || last_write == file.last_write) return;
  // Kept before the read: a file that cannot be read now waits for its next change.
  file.last_write = last_write;
  std::string bytes;
  if (!read_file_head(file.path, kFirmwareFileMaxBytes, bytes)) return;
  for (const FirmwareCommand& command : parse_firmware_commands(bytes)) {
    // A failed write returns with the new last-write time already kept, so the dropped commands
    // are sent only after the file changes again.
    if (!write(context, command.bytes.data(), command.size)) return;
  }
}
