// The decoder on arbitrary bytes cut into arbitrary reads: the first byte of
// each chunk gives the length of the read that follows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bulkpad_feeder/packet_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
  return 0;
}
