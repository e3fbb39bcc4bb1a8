// The decoder on arbitrary bytes cut into arbitrary reads: the first byte of
// each chunk gives the length of the read that follows. The input is decoded
// once with each CRC form the processor has; they must agree. The same bytes
// handed over as one read must find the same packets and count the same
// failures: where the reads are cut changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bulkpad_feeder/packet_decoder.h"

namespace {

struct Decoded {
  StreamStats stats;
  std::vector<uint8_t> stream;  // the bytes of all reads, in order
};

// A carry holds less than a packet in an aligned stream, and less than a
// window and the one after it while resynchronising.
void check_carry(const PacketCarry& carry) {
  if (carry.fill >= (carry.resyncing ? 2 * kPacketSize : kPacketSize)) std::abort();
}

Decoded decode(const uint8_t* data, size_t size, PacketCrcKernel kernel) {
  packet_crcs = kernel;
  PacketCarry carry;
  DecoderState state;
  SharedPadSample sample;
  Decoded out;
  double host_us = 0.0;
  size_t pos = 0;
  while (pos < size) {
    const size_t want = static_cast<size_t>(data[pos++]) * 4;
    const size_t len = want < size - pos ? want : size - pos;
    feed_stream(carry, data + pos, len, static_cast<int64_t>(pos), host_us, sample, state, out.stats,
                nullptr);
    out.stream.insert(out.stream.end(), data + pos, data + pos + len);
    pos += len;
    host_us += 125.0;
    check_carry(carry);
  }
  if (out.stats.packets > size / kPacketSize) std::abort();
  return out;
}

StreamStats decode_in_one_read(const std::vector<uint8_t>& stream) {
  PacketCarry carry;
  DecoderState state;
  SharedPadSample sample;
  StreamStats stats;
  feed_stream(carry, stream.data(), stream.size(), 0, 0.0, sample, state, stats, nullptr);
  check_carry(carry);
  return stats;
}

bool same_counts(const StreamStats& a, const StreamStats& b) {
  return a.packets == b.packets && a.crc_fail == b.crc_fail && a.drops == b.drops && a.non_mono == b.non_mono;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Decoded plain = decode(data, size, packet_crcs_plain);
  if (!same_counts(plain.stats, decode_in_one_read(plain.stream))) std::abort();
  if (!carryless_crc_supported()) return 0;
  const Decoded carryless = decode(data, size, packet_crcs_carryless);
  if (!same_counts(plain.stats, carryless.stats)) std::abort();
  return 0;
}
