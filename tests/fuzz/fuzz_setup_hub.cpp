// Hub I/O control buffers come from a driver: every record parser must
// respect the length it is given.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "setup/HubLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Exact-size heap copies so that any overread shows.
  const std::vector<uint8_t> copy(data, data + size);
  SummarizePipes(copy.data(), copy.size());
  DriverKeyFromRecord(copy.data(), copy.size());
  HubPortCount(copy.data(), copy.size());
  if (size >= 4) {
    uint32_t flags = 0;
    for (int i = 0; i < 4; ++i) flags |= static_cast<uint32_t>(data[i]) << (8 * i);
    SpeedFromV2Flags(data[size - 1], flags);
  }
  return 0;
}
