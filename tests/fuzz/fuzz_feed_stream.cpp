// The decoder on arbitrary bytes cut into arbitrary reads: the first byte of
// each chunk gives the length of the read that follows. The input is decoded
// once with each CRC form the processor has; they must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bulkpad_feeder/packet_decoder.h"

namespace {

StreamStats decode(const uint8_t* data, size_t size, PacketCrcKernel kernel) {
  packet_crcs = kernel;
  PacketCarry carry;
  DecoderState state;
  SharedPadSample sample;
  StreamStats stats;
  double host_us = 0.0;
  size_t pos = 0;
  while (pos < size) {
    const size_t want = static_cast<size_t>(data[pos++]) * 4;
    const size_t len = want < size - pos ? want : size - pos;
    feed_stream(carry, data + pos, len, static_cast<int64_t>(pos), host_us, sample, state, stats,
                nullptr);
    pos += len;
    host_us += 125.0;
    if (carry.fill >= kPacketSize) std::abort();
  }
  if (stats.packets > size / kPacketSize) std::abort();
  return stats;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const StreamStats plain = decode(data, size, packet_crcs_plain);
  if (!carryless_crc_supported()) return 0;
  const StreamStats carryless = decode(data, size, packet_crcs_carryless);
  if (plain.packets != carryless.packets || plain.crc_fail != carryless.crc_fail ||
      plain.drops != carryless.drops || plain.non_mono != carryless.non_mono)
    std::abort();
  return 0;
}
