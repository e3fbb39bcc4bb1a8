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

// One bad window: counted when it starts a resynchronisation, and again for
// every further packet's worth of bytes slid, rounded to the nearest packet:
// a lost or extra byte inside one packet counts once, and an aligned stream
// counts one failure per bad packet, as without resynchronisation.
void slide_past_bad_window(PacketCarry& carry, StreamStats& stats) {
  constexpr size_t kNextCount = kPacketSize + kPacketSize / 2;
  if (!carry.resyncing) {
    ++stats.crc_fail;
    carry.resyncing = true;
    carry.slid = 0;
  } else if (carry.slid == kNextCount) {
    ++stats.crc_fail;
    carry.slid = kPacketSize / 2;
  }
  ++carry.slid;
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

struct FeedContext {
  int64_t host_ticks;
  double host_us;
  SharedPadSample& sample;
  DecoderState& state;
  StreamStats& stats;
  VigemApi* pad;

  // True when the window was a good packet (and has been handled).
  bool try_window(const uint8_t* window, PacketCarry& carry) const {
    return take_checked(window, packet_is_good(window), carry);
  }

  bool take_checked(const uint8_t* window, bool good, PacketCarry& carry) const {
    if (!good) {
      slide_past_bad_window(carry, stats);
      return false;
    }
    carry.resyncing = false;
    handle_good_packet(window, host_ticks, host_us, sample, state, stats, pad);
    return true;
  }
};

// Completes the carried packet from the front of `data`. After a bad window
// it slides one byte at a time; once the window lies wholly in `data` it
// hands the position back (`pos` rewound) to the in-place loop. False when
// `data` ran out first.
bool complete_carry(PacketCarry& carry, const uint8_t* data, size_t len, size_t& pos,
                    const FeedContext& ctx) {
  size_t from_before = carry.fill;  // carried bytes that came with an earlier read
  for (;;) {
    const size_t take = std::min(kPacketSize - carry.fill, len - pos);
    std::memcpy(carry.bytes + carry.fill, data + pos, take);
    carry.fill += take;
    pos += take;
    if (carry.fill < kPacketSize) return false;
    if (ctx.try_window(carry.bytes, carry)) {
      carry.fill = 0;
      return true;
    }
    if (from_before == 1) {
      pos -= kPacketSize - 1;
      carry.fill = 0;
      return true;
    }
    std::memmove(carry.bytes, carry.bytes + 1, kPacketSize - 1);
    carry.fill = kPacketSize - 1;
    --from_before;
  }
}

}  // namespace

void feed_stream(PacketCarry& carry, const uint8_t* data, size_t len, int64_t host_ticks,
                 double host_us, SharedPadSample& sample, DecoderState& state, StreamStats& stats,
                 VigemApi* pad) {
  if (len == 0) return;
  const FeedContext ctx{host_ticks, host_us, sample, state, stats, pad};
  size_t pos = 0;
  if (carry.fill > 0 && !complete_carry(carry, data, len, pos, ctx)) return;
  // Whole packets are checked a batch at a time, so that their CRCs can be
  // computed side by side. A bad window makes the stream slide by one byte,
  // which spoils the CRCs behind it: while sliding, one window at a time.
  constexpr size_t kBatch = 4;
  while (len - pos >= kPacketSize) {
    const size_t windows = carry.resyncing ? 1 : std::min(kBatch, (len - pos) / kPacketSize);
    uint16_t crcs[kBatch];
    packet_crcs(data + pos, windows, crcs);
    for (size_t i = 0; i < windows; ++i) {
      const uint8_t* window = data + pos;
      if (!ctx.take_checked(window, crcs[i] == read_le_u16(window + 26), carry)) {
        pos += 1;
        break;
      }
      pos += kPacketSize;
    }
  }
  const size_t rest = len - pos;
  if (rest > 0) std::memcpy(carry.bytes, data + pos, rest);
  carry.fill = rest;
}
