#include "bulkpad_feeder/packet_decoder.h"

#include <algorithm>
#include <cstring>

#include "bulkpad_feeder/packet_output.h"

std::atomic<bool> output_thread_enabled{false};

uint16_t read_le_u16(const uint8_t* b) { return static_cast<uint16_t>(b[0] | (b[1] << 8)); }

uint32_t read_le_u32(const uint8_t* b) {
  return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
         (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

int16_t read_le_i16(const uint8_t* b) { return static_cast<int16_t>(read_le_u16(b)); }

bool packet_is_good(const uint8_t* packet) {
  uint16_t crc;
  packet_crcs(packet, 1, &crc);
  return crc == read_le_u16(packet + 26);
}

PadPacket decode_packet(const uint8_t* b) {
  PadPacket p;
  p.seq = read_le_u32(b);
  p.device_time_us = read_le_u32(b + 4);
  p.lx = read_le_i16(b + 8);
  p.ly = read_le_i16(b + 10);
  p.rx = read_le_i16(b + 12);
  p.ry = read_le_i16(b + 14);
  p.lt = read_le_u16(b + 16);
  p.rt = read_le_u16(b + 18);
  p.buttons = read_le_u32(b + 20);
  p.dpad = read_le_u16(b + 24);
  p.crc = read_le_u16(b + 26);
  return p;
}

void drop_carry(PacketCarry& carry) { carry = PacketCarry{}; }

void publish_sample(SharedPadSample& s, uint32_t seq, uint32_t device_time_us, int16_t lx, int16_t ly,
                    int16_t rx, int16_t ry, uint16_t lt, uint16_t rt, uint32_t buttons, uint16_t dpad,
                    int64_t host_ticks) {
  constexpr auto r = std::memory_order_relaxed;
  s.seq.store(seq, r);
  s.device_time_us.store(device_time_us, r);
  s.lx.store(lx, r);
  s.ly.store(ly, r);
  s.rx.store(rx, r);
  s.ry.store(ry, r);
  s.lt.store(lt, r);
  s.rt.store(rt, r);
  s.buttons.store(buttons, r);
  s.dpad.store(dpad, r);
  s.host_ticks.store(host_ticks, r);
  s.has_packet.store(true, std::memory_order_release);
}

namespace {

void account_sequence(uint32_t seq, DecoderState& st, StreamStats& stats) {
  if (st.have_seq) {
    const auto d = static_cast<int32_t>(seq - st.last_seq);
    if (d <= 0)
      ++stats.non_mono;
    else if (d > 1)
      stats.drops += static_cast<uint64_t>(d - 1);
  }
  st.last_seq = seq;
  st.have_seq = true;
}

// The device clock extended past its 32-bit wrap; a backward step of half
// the range or less is jitter or a reset, not a wrap.
double extend_device_time(uint32_t t, DecoderState& st) {
  if (st.have_device_time && t < st.last_device_time && st.last_device_time - t > 0x80000000u)
    ++st.device_time_wraps;
  st.last_device_time = t;
  st.have_device_time = true;
  return static_cast<double>((st.device_time_wraps << 32) + t);
}

void account_timing(double extended, double host_us, DecoderState& st, StreamStats& stats) {
  if (!st.have_offset) {
    st.offset_us = host_us - extended;
    st.have_offset = true;
  }
  const double age = std::max(0.0, host_us - (extended + st.offset_us));
  stats.age_sum += age;
  stats.age_max = std::max(stats.age_max, age);
  if (st.have_host_time) {
    const double inter = host_us - st.last_host_us;
    stats.inter_sum += inter;
    stats.inter_min = std::min(stats.inter_min, inter);
    stats.inter_max = std::max(stats.inter_max, inter);
    ++stats.inter_count;
  }
  st.last_host_us = host_us;
  st.have_host_time = true;
}

// A resynchronisation counts its failures by how far it has come from the
// bad window that started it, rounded to whole packets and at least one: a
// lost or extra byte inside one packet counts once, and in an aligned stream
// every bad packet counts once, as without resynchronisation.
uint64_t failures_after(size_t slid) {
  return std::max<uint64_t>(1, (slid + kPacketSize / 2 - 1) / kPacketSize);
}

}  // namespace

void handle_good_packet(const uint8_t* packet, int64_t host_ticks, double host_us,
                        SharedPadSample& sample, DecoderState& state, StreamStats& stats, VigemApi* pad) {
  const PadPacket p = decode_packet(packet);
  account_sequence(p.seq, state, stats);
  account_timing(extend_device_time(p.device_time_us, state), host_us, state, stats);
  ++stats.packets;
  if (!output_thread_enabled.load()) run_packet_output(p, state, pad);
  publish_sample(sample, p.seq, p.device_time_us, p.lx, p.ly, p.rx, p.ry, p.lt, p.rt, p.buttons,
                 p.dpad, host_ticks);
}

void handle_packet(const uint8_t* packet, int64_t host_ticks, double host_us,
                   SharedPadSample& sample, DecoderState& state, StreamStats& stats, VigemApi* pad) {
  if (!packet_is_good(packet)) {
    ++stats.crc_fail;
    return;
  }
  handle_good_packet(packet, host_ticks, host_us, sample, state, stats, pad);
}

namespace {

// The bytes of one call as one stream: what the carry kept, then the read.
// A window that lies wholly in either is used in place; one across the two
// is gathered into a scratch copy.
class StreamBytes {
 public:
  StreamBytes(const PacketCarry& carry, const uint8_t* data, size_t len)
      : carry_(carry), data_(data), len_(len) {}

  bool has(size_t at, size_t n) const { return at + n <= carry_.fill + len_; }
  bool in_read(size_t at) const { return at >= carry_.fill; }
  const uint8_t* read_at(size_t at) const { return data_ + (at - carry_.fill); }
  size_t left(size_t at) const { return carry_.fill + len_ - at; }

  const uint8_t* window(size_t at, uint8_t* scratch) const {
    if (in_read(at)) return read_at(at);
    if (at + kPacketSize <= carry_.fill) return carry_.bytes + at;
    const size_t carried = carry_.fill - at;
    std::memcpy(scratch, carry_.bytes + at, carried);
    std::memcpy(scratch + carried, data_, kPacketSize - carried);
    return scratch;
  }

  // Keeps the bytes from `at` on for the next read (never more than the
  // carry holds: the decoder stops as soon as a step lacks bytes).
  void keep_from(size_t at, PacketCarry& carry) const {
    const size_t total = carry.fill + len_;
    if (at < carry.fill) {
      const size_t carried = carry.fill - at;
      std::memmove(carry.bytes, carry.bytes + at, carried);
      std::memcpy(carry.bytes + carried, data_, len_);
    } else {
      std::memcpy(carry.bytes, read_at(at), total - at);
    }
    carry.fill = total - at;
  }

 private:
  const PacketCarry& carry_;
  const uint8_t* data_;
  size_t len_;
};

// Walks one call's bytes. Each step either moves `at` on or, lacking bytes,
// returns false: what is left waits in the carry for the next read.
struct StreamWalk {
  PacketCarry& carry;
  const StreamBytes& stream;
  int64_t host_ticks;
  double host_us;
  SharedPadSample& sample;
  DecoderState& state;
  StreamStats& stats;
  VigemApi* pad;
  size_t at = 0;

  bool good(size_t window_at) const {
    uint8_t scratch[kPacketSize];
    return packet_is_good(stream.window(window_at, scratch));
  }

  void take(size_t window_at) {
    uint8_t scratch[kPacketSize];
    handle_good_packet(stream.window(window_at, scratch), host_ticks, host_us, sample, state, stats, pad);
    at = window_at + kPacketSize;
  }

  // Whole packets, checked in place a batch at a time so that their CRCs are
  // computed side by side.
  bool aligned_step() {
    if (!stream.has(at, kPacketSize)) return false;
    if (!stream.in_read(at)) {
      if (good(at))
        take(at);
      else
        start_resync();
      return true;
    }
    constexpr size_t kBatch = 4;
    const uint8_t* first = stream.read_at(at);
    const size_t windows = std::min(kBatch, stream.left(at) / kPacketSize);
    uint16_t crcs[kBatch];
    packet_crcs(first, windows, crcs);
    for (size_t i = 0; i < windows; ++i) {
      const uint8_t* window = first + i * kPacketSize;
      if (crcs[i] != read_le_u16(window + 26)) {
        start_resync();
        return true;
      }
      handle_good_packet(window, host_ticks, host_us, sample, state, stats, pad);
      at += kPacketSize;
    }
    return true;
  }

  // After a bad window the window 28 bytes on comes first: where the stream
  // kept its packet boundaries, the next packet starts there, and a match of
  // its CRC is all it needs, as for any packet. So in an aligned stream each
  // damaged packet counts once and the next one is taken where it is. Only
  // when that window fails too do the windows in between get looked at, one
  // byte at a time. Those lie across two packets and one in 65536 passes the
  // CRC check by chance, so one is taken only when the window 28 bytes after
  // it passes as well. A slide that comes to the window it tried first
  // passes over it and tries the one 28 bytes further on first again.
  bool resync_step() {
    if (carry.slid % kPacketSize == 1) {
      const size_t next_packet = at + kPacketSize - 1;
      if (!stream.has(next_packet, kPacketSize)) return false;
      if (good(next_packet)) {
        end_resync(next_packet);
        return true;
      }
    }
    if (!stream.has(at, kPacketSize)) return false;
    if (good(at)) {
      if (!stream.has(at + kPacketSize, kPacketSize)) return false;
      if (good(at + kPacketSize)) {
        end_resync(at);
        return true;
      }
    }
    slide();
    return true;
  }

  void start_resync() {
    ++stats.crc_fail;
    carry.resyncing = true;
    carry.slid = 1;
    ++at;
  }

  // One byte on, over a window that was tried already as the next packet.
  void slide() {
    do {
      stats.crc_fail += failures_after(carry.slid + 1) - failures_after(carry.slid);
      ++carry.slid;
      ++at;
    } while (carry.slid % kPacketSize == 0);
  }

  void end_resync(size_t window_at) {
    const size_t slid = carry.slid + (window_at - at);
    stats.crc_fail += failures_after(slid) - failures_after(carry.slid);
    carry.resyncing = false;
    take(window_at);
  }
};

}  // namespace

void feed_stream(PacketCarry& carry, const uint8_t* data, size_t len, int64_t host_ticks,
                 double host_us, SharedPadSample& sample, DecoderState& state, StreamStats& stats,
                 VigemApi* pad) {
  if (len == 0) return;
  const StreamBytes stream(carry, data, len);
  StreamWalk walk{carry, stream, host_ticks, host_us, sample, state, stats, pad};
  while (carry.resyncing ? walk.resync_step() : walk.aligned_step()) {
  }
  stream.keep_from(walk.at, carry);
}
