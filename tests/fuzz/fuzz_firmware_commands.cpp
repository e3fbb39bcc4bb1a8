// The firmware command file is written by other programs: any bytes must
// give well-formed commands only.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bulkpad_feeder/firmware_commands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<FirmwareCommand> commands = parse_firmware_commands(bytes);
  const std::string_view read = bytes.substr(0, kFirmwareFileMaxBytes);
  size_t lines = 1;
  for (char c : read) lines += c == '\n';
  if (commands.size() > lines) std::abort();
  for (const FirmwareCommand& c : commands) {
    const bool center = c.size == 1 && c.bytes[0] == 0x01;
    const bool step = c.size == 3 && c.bytes[0] == 0x02;
    if (!center && !step) std::abort();
  }
  return 0;
}
