#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "bulkpad_feeder/packet_decoder.h"
#include "tests/host/bulkpad_packet_builder.h"

namespace {

struct Stream {
  PacketCarry carry;
  SharedPadSample sample;
  DecoderState state;
  StreamStats stats;

  void feed(const std::vector<uint8_t>& bytes, double host_us = 0.0, int64_t ticks = 0) {
    feed_stream(carry, bytes.data(), bytes.size(), ticks, host_us, sample, state, stats, nullptr);
  }
  void feed_packet(uint32_t seq, uint32_t time_us, double host_us) {
    feed(make_packet_seq(seq, time_us), host_us);
  }
};

std::vector<uint8_t> packets(uint32_t first_seq, int count) {
  std::vector<uint8_t> out;
  for (int i = 0; i < count; ++i) {
    const uint32_t seq = first_seq + static_cast<uint32_t>(i);
    append(out, make_packet_seq(seq, seq * 125));
  }
  return out;
}

TEST(Crc16CcittFalse, CheckValueAndLittleEndianField) {
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(crc16_ccitt_false(digits, 9), 0x29B1);
  EXPECT_EQ(crc16_ccitt_false(digits, 0), 0xFFFF);

  std::vector<uint8_t> p = make_packet_seq(3, 4);
  EXPECT_TRUE(packet_is_good(p.data()));
  std::swap(p[26], p[27]);  // the same CRC, big-endian
  EXPECT_FALSE(packet_is_good(p.data()));
}

TEST(Crc16CcittFalse, MatchesTheBitLoopAtAnyLength) {
  uint8_t bytes[64];
  uint32_t x = 12345;
  for (int round = 0; round < 2000; ++round) {
    const size_t n = static_cast<size_t>(round) % (sizeof bytes + 1);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    ASSERT_EQ(crc16_ccitt_false(bytes, n), reference_crc(bytes, n)) << n;
  }
}

// The packet CRC as the bit loop computes it, as a decoder form, so that the
// decoder can be run over it and its results compared.
void bit_loop_crcs(const uint8_t* first, size_t count, uint16_t* crcs) {
  for (size_t i = 0; i < count; ++i) crcs[i] = reference_crc(first + i * kPacketSize, kPacketSize - 2);
}

// Runs the decoder over one CRC form for the life of the object.
class DecodeWith {
 public:
  explicit DecodeWith(PacketCrcKernel kernel) { packet_crcs = kernel; }
  ~DecodeWith() { packet_crcs = saved_; }
  DecodeWith(const DecodeWith&) = delete;
  DecodeWith& operator=(const DecodeWith&) = delete;

 private:
  PacketCrcKernel saved_ = packet_crcs;
};

struct CrcForm {
  const char* name;
  PacketCrcKernel kernel;
  bool available;
};

std::vector<CrcForm> crc_forms() {
  return {{"plain", packet_crcs_plain, true},
          {"carry-less", packet_crcs_carryless, carryless_crc_supported()}};
}

TEST(PacketCrc, EveryFormIsTheBitLoop) {
  // The CRC is affine in the message bits: agreeing on the zero message and
  // on each single-bit message means agreeing on every message. Random
  // windows, in batches of every size, cover the lanes and the tail.
  std::vector<std::vector<uint8_t>> messages(1, std::vector<uint8_t>(kPacketSize));
  for (size_t bit = 0; bit < (kPacketSize - 2) * 8; ++bit) {
    messages.emplace_back(kPacketSize);
    messages.back()[bit / 8] = static_cast<uint8_t>(0x80 >> (bit % 8));
  }
  uint32_t x = 777;
  for (int round = 0; round < 3000; ++round) {
    messages.emplace_back(kPacketSize * (1 + static_cast<size_t>(round) % 9));
    for (uint8_t& b : messages.back()) b = static_cast<uint8_t>((x = x * 1664525u + 1013904223u) >> 24);
  }
  for (const CrcForm& form : crc_forms()) {
    if (!form.available) {
      ADD_FAILURE() << "this processor lacks the " << form.name << " form: only the others are tested";
      continue;
    }
    for (const auto& m : messages) {
      const size_t count = m.size() / kPacketSize;
      uint16_t got[9], want[9];
      form.kernel(m.data(), count, got);
      bit_loop_crcs(m.data(), count, want);
      for (size_t i = 0; i < count; ++i) ASSERT_EQ(got[i], want[i]) << form.name << ", window " << i;
    }
  }
}

TEST(PacketDecoder, FieldsAreLittleEndianAndSticksSigned) {
  PacketFields f{0x01020304, 0xA0B0C0D0, -1, -32768, 32767, 5, 0xFFFF, 0x1234, 0x803FFFFF, 0xFFF5};
  const auto bytes = make_packet(f);
  const PadPacket p = decode_packet(bytes.data());
  EXPECT_EQ(p.seq, 0x01020304u);
  EXPECT_EQ(p.device_time_us, 0xA0B0C0D0u);
  EXPECT_EQ(p.lx, -1);
  EXPECT_EQ(p.ly, -32768);
  EXPECT_EQ(p.rx, 32767);
  EXPECT_EQ(p.lt, 0xFFFF);
  EXPECT_EQ(p.rt, 0x1234);
  EXPECT_EQ(p.buttons, 0x803FFFFFu);
  EXPECT_EQ(p.dpad, 0xFFF5);

  Stream s;
  s.feed(bytes, 10.0, 77);
  EXPECT_EQ(s.sample.seq.load(), 0x01020304u);
  EXPECT_EQ(s.sample.ly.load(), -32768);
  EXPECT_EQ(s.sample.buttons.load(), 0x803FFFFFu);  // raw: no bit is masked here
  EXPECT_EQ(s.sample.dpad.load(), 0xFFF5);
  EXPECT_EQ(s.sample.host_ticks.load(), 77);
}

// Cuts of one byte stream into reads, and the carry left after each read.
struct CarryCase {
  std::vector<size_t> reads;
  std::vector<size_t> fill_after;
  std::vector<uint64_t> packets_after;
};

TEST(PacketDecoder, CarriesPacketsAcrossReads) {
  const CarryCase cases[] = {
      {{56}, {0}, {2}},
      {{30, 26}, {2, 0}, {1, 2}},
      {{20, 5, 3}, {20, 25, 0}, {0, 0, 1}},
      {{20, 8}, {20, 0}, {0, 1}},
      {{1, 1, 26, 28}, {1, 2, 0, 0}, {0, 0, 1, 2}},
      {{27, 57}, {27, 0}, {0, 3}},
  };
  for (const CarryCase& c : cases) {
    const std::vector<uint8_t> all = packets(1, 3);
    Stream s;
    size_t at = 0;
    for (size_t i = 0; i < c.reads.size(); ++i) {
      s.feed(std::vector<uint8_t>(all.begin() + static_cast<long>(at),
                                  all.begin() + static_cast<long>(at + c.reads[i])));
      at += c.reads[i];
      EXPECT_EQ(s.carry.fill, c.fill_after[i]) << "read " << i;
      EXPECT_EQ(s.stats.packets, c.packets_after[i]) << "read " << i;
    }
    EXPECT_EQ(s.stats.crc_fail, 0u);
    EXPECT_EQ(s.stats.drops, 0u);
  }
}

struct SeqCase {
  std::vector<uint32_t> seqs;
  uint64_t drops;
  uint64_t non_mono;
};

TEST(PacketDecoder, SequenceAccounting) {
  const SeqCase cases[] = {
      {{10, 10}, 0, 1},
      {{10, 9}, 0, 1},
      {{10, 9, 10}, 0, 1},  // counting goes on from the backward step
      {{10, 15}, 4, 0},
      {{0xFFFFFFFF, 0}, 0, 0},
      {{0xFFFFFFFE, 1}, 2, 0},
      {{5, 0x80000005}, 0, 1},  // half the range ahead reads as the past
      {{5, 0x80000004}, 0x7FFFFFFE, 0},
      {{7}, 0, 0},
  };
  for (const SeqCase& c : cases) {
    Stream s;
    for (uint32_t seq : c.seqs) s.feed_packet(seq, 0, 0.0);
    EXPECT_EQ(s.stats.drops, c.drops) << c.seqs.front();
    EXPECT_EQ(s.stats.non_mono, c.non_mono) << c.seqs.front();
    EXPECT_EQ(s.stats.packets, c.seqs.size());
  }
}

TEST(PacketDecoder, BadCrcChangesOnlyCrcFail) {
  Stream s;
  s.feed_packet(1, 100, 1000.0);
  const StreamStats before = s.stats;
  s.feed(make_packet_seq(2, 200, false), 2000.0, 99);
  EXPECT_EQ(s.stats.crc_fail, 1u);
  EXPECT_EQ(s.stats.packets, before.packets);
  EXPECT_EQ(s.stats.inter_count, before.inter_count);
  EXPECT_EQ(s.sample.seq.load(), 1u);
  EXPECT_EQ(s.sample.host_ticks.load(), 0);
  s.feed_packet(3, 300, 3000.0);
  EXPECT_EQ(s.stats.drops, 1u);  // the dropped packet is one missing sequence number
  EXPECT_EQ(s.stats.crc_fail, 1u);
}

TEST(PacketDecoder, AgeAndInterArrival) {
  Stream s;
  s.feed_packet(1, 1000, 50000.0);  // first: age 0, no inter-arrival
  EXPECT_EQ(s.stats.age_sum, 0.0);
  EXPECT_EQ(s.stats.inter_count, 0u);
  EXPECT_EQ(s.stats.packets, 1u);

  s.feed_packet(2, 1100, 50130.0);  // 30 us later than the device clock says
  EXPECT_DOUBLE_EQ(s.stats.age_sum, 30.0);
  EXPECT_DOUBLE_EQ(s.stats.age_max, 30.0);
  EXPECT_DOUBLE_EQ(s.stats.inter_min, 130.0);

  s.feed_packet(3, 1300, 50250.0);  // device ran ahead: age 0
  EXPECT_DOUBLE_EQ(s.stats.age_sum, 30.0);

  std::vector<uint8_t> two = make_packet_seq(4, 1400);
  append(two, make_packet_seq(5, 1500));
  s.feed(two, 50400.0);
  EXPECT_EQ(s.stats.inter_min, 0.0);  // two packets of one read arrive together
  EXPECT_DOUBLE_EQ(s.stats.inter_max, 150.0);
  EXPECT_EQ(s.stats.inter_count, 4u);
  EXPECT_DOUBLE_EQ(s.stats.inter_sum, 400.0);
}

TEST(PacketDecoder, DeviceTimeWrap) {
  Stream s;
  s.feed_packet(1, 0xFFFFFF00u, 1000.0);
  s.feed_packet(2, 0x100u, 1000.0 + 0x200);  // one wrap: +0x200 us
  EXPECT_EQ(s.state.device_time_wraps, 1u);
  EXPECT_EQ(s.stats.age_sum, 0.0);

  Stream back;
  back.feed_packet(1, 0x200, 1000.0);
  back.feed_packet(2, 0x100, 1000.0);  // a step back, no wrap: 256 us older
  EXPECT_EQ(back.state.device_time_wraps, 0u);
  EXPECT_DOUBLE_EQ(back.stats.age_sum, 256.0);

  Stream half;
  half.feed_packet(1, 0x80000000u, 0.0);
  half.feed_packet(2, 0, 0.0);  // exactly half the range back: no wrap
  EXPECT_EQ(half.state.device_time_wraps, 0u);
}

TEST(PacketDecoder, ResynchronisesAfterALostByte) {
  std::vector<uint8_t> stream = packets(1, 3);
  stream.erase(stream.begin() + 5);  // packet 1 loses a byte
  append(stream, packets(4, 3));
  Stream s;
  s.feed(stream);
  EXPECT_EQ(s.stats.crc_fail, 1u);  // the broken window, counted once
  EXPECT_EQ(s.stats.packets, 5u);   // packets 2 to 6
  EXPECT_EQ(s.stats.drops, 0u);     // packet 1 was never good
  EXPECT_EQ(s.sample.seq.load(), 6u);
}

TEST(PacketDecoder, ResynchronisesAfterAnExtraByteAcrossReads) {
  std::vector<uint8_t> stream = packets(1, 2);
  stream.insert(stream.begin() + 30, 0xEE);  // inside packet 2
  append(stream, packets(3, 4));
  // Cut at every size so the slide crosses the carry.
  for (size_t cut = 1; cut < 90; ++cut) {
    Stream s;
    s.feed(std::vector<uint8_t>(stream.begin(), stream.begin() + static_cast<long>(cut)));
    s.feed(std::vector<uint8_t>(stream.begin() + static_cast<long>(cut), stream.end()));
    EXPECT_EQ(s.stats.crc_fail, 1u) << cut;
    EXPECT_EQ(s.stats.packets, 5u) << cut;
    EXPECT_EQ(s.stats.drops, 1u) << cut;
    EXPECT_EQ(s.carry.fill, 0u) << cut;
  }
}

// After a lost or an extra byte, the first packet found at its new place is
// taken only with the one after it: a read that ends between the two leaves
// both windows' bytes in the carry, and the next read takes them.
TEST(PacketDecoder, PacketFoundAfterASlideWaitsForTheOneAfterIt) {
  struct Case {
    const char* name;
    bool lost;              // else one extra byte
    size_t first_read;      // up to the end of packet 3
    size_t fill_after_first;
  };
  const Case cases[] = {{"lost", true, 83, 54}, {"extra", false, 85, 28}};
  for (const Case& c : cases) {
    std::vector<uint8_t> stream = packets(1, 5);
    if (c.lost)
      stream.erase(stream.begin() + 33);
    else
      stream.insert(stream.begin() + 33, 0xEE);  // packet 2
    Stream s;
    s.feed(std::vector<uint8_t>(stream.begin(), stream.begin() + static_cast<long>(c.first_read)), 100.0, 1);
    EXPECT_EQ(s.stats.packets, 1u) << c.name;
    EXPECT_EQ(s.sample.seq.load(), 1u) << c.name;
    EXPECT_EQ(s.carry.fill, c.fill_after_first) << c.name;
    s.feed(std::vector<uint8_t>(stream.begin() + static_cast<long>(c.first_read), stream.end()), 200.0, 2);
    EXPECT_EQ(s.stats.packets, 4u) << c.name;  // 1, 3, 4, 5
    EXPECT_EQ(s.stats.crc_fail, 1u) << c.name;
    EXPECT_EQ(s.stats.drops, 1u) << c.name;
    EXPECT_EQ(s.sample.seq.load(), 5u) << c.name;
    EXPECT_EQ(s.sample.host_ticks.load(), 2) << c.name;
    EXPECT_EQ(s.carry.fill, 0u) << c.name;
  }
}

TEST(PacketDecoder, AlignedBadPacketsCountOneEach) {
  std::vector<uint8_t> stream = packets(1, 1);
  append(stream, make_packet_seq(2, 0, false));
  append(stream, make_packet_seq(3, 0, false));
  append(stream, packets(4, 1));
  append(stream, make_packet_seq(5, 0, false));
  // Whole, and with the last bad packet split across reads.
  for (size_t cut : {stream.size(), stream.size() - 10}) {
    Stream s;
    s.feed(std::vector<uint8_t>(stream.begin(), stream.begin() + static_cast<long>(cut)));
    s.feed(std::vector<uint8_t>(stream.begin() + static_cast<long>(cut), stream.end()));
    s.feed(packets(6, 1));
    EXPECT_EQ(s.stats.crc_fail, 3u);
    EXPECT_EQ(s.stats.packets, 3u);
    EXPECT_EQ(s.stats.drops, 3u);
  }
}

// However a damaged stream is cut into reads, the decoder finds the same
// packets and counts the same failures.
TEST(PacketDecoder, CutsDoNotChangeTheResult) {
  uint32_t rng = 99;
  auto next = [&rng](uint32_t n) { return ((rng = rng * 1664525u + 1013904223u) >> 8) % n; };
  for (int round = 0; round < 200; ++round) {
    std::vector<uint8_t> stream = packets(1, 40);
    for (int damage = 0; damage < 3; ++damage) {
      const size_t at = next(static_cast<uint32_t>(stream.size()));
      switch (next(3)) {
        case 0: stream.erase(stream.begin() + static_cast<long>(at)); break;
        case 1: stream.insert(stream.begin() + static_cast<long>(at), 0xA5); break;
        default: stream[at] ^= 0x10; break;
      }
    }
    Stream whole;
    whole.feed(stream);
    Stream cut;
    for (size_t at = 0; at < stream.size();) {
      const size_t len = std::min<size_t>(1 + next(90), stream.size() - at);
      cut.feed(std::vector<uint8_t>(stream.begin() + static_cast<long>(at),
                                    stream.begin() + static_cast<long>(at + len)));
      at += len;
    }
    ASSERT_EQ(cut.stats.packets, whole.stats.packets) << round;
    ASSERT_EQ(cut.stats.crc_fail, whole.stats.crc_fail) << round;
    ASSERT_EQ(cut.stats.drops, whole.stats.drops) << round;
    ASSERT_EQ(cut.stats.non_mono, whole.stats.non_mono) << round;
    ASSERT_GE(whole.stats.packets, 34u) << round;  // at most two packets lost per damage
    ASSERT_LE(whole.stats.crc_fail, 6u) << round;
  }
}

// A stream of good packets with damage in it, and where its real packets
// start.
struct DamagedStream {
  std::vector<uint8_t> bytes;
  std::vector<size_t> real_at;
};

bool sample_is_packet(const SharedPadSample& s, const uint8_t* packet) {
  const PadPacket p = decode_packet(packet);
  return s.seq.load() == p.seq && s.device_time_us.load() == p.device_time_us && s.lx.load() == p.lx &&
         s.ly.load() == p.ly && s.rx.load() == p.rx && s.ry.load() == p.ry && s.lt.load() == p.lt &&
         s.rt.load() == p.rt && s.buttons.load() == p.buttons && s.dpad.load() == p.dpad;
}

// Feeds the stream in reads of the given sizes (the last one repeated) and
// checks after every read that the latest sample, once there is one, is one
// of the real packets. False when after some read it was not.
bool publishes_only_real_packets(Stream& s, const DamagedStream& d, const std::vector<size_t>& reads) {
  std::map<uint32_t, size_t> by_seq;
  for (size_t p : d.real_at) by_seq[read_le_u32(d.bytes.data() + p)] = p;
  bool only_real = true;
  size_t at = 0;
  for (size_t i = 0; at < d.bytes.size(); ++i) {
    const size_t len = std::min(reads[std::min(i, reads.size() - 1)], d.bytes.size() - at);
    s.feed(std::vector<uint8_t>(d.bytes.begin() + static_cast<long>(at),
                                d.bytes.begin() + static_cast<long>(at + len)));
    at += len;
    if (!s.sample.has_packet.load()) continue;
    const auto real = by_seq.find(s.sample.seq.load());
    only_real = only_real && real != by_seq.end() && sample_is_packet(s.sample, d.bytes.data() + real->second);
  }
  return only_real;
}

constexpr size_t kDamagedAt = 3 * kPacketSize;

// Packets 1 to 8 with packet 4 lost to damage, fed in the given reads: only
// real packets are published, and the counts are those of one bad packet.
void expect_one_bad_packet(const DamagedStream& d, const std::vector<size_t>& reads) {
  SCOPED_TRACE("first read " + std::to_string(reads[0]));
  Stream s;
  EXPECT_TRUE(publishes_only_real_packets(s, d, reads));
  EXPECT_EQ(s.stats.crc_fail, 1u);
  EXPECT_EQ(s.stats.drops, 1u);
  EXPECT_EQ(s.stats.non_mono, 0u);
  EXPECT_EQ(s.stats.packets, 7u);
  EXPECT_EQ(s.state.device_time_wraps, 0u);
  EXPECT_EQ(s.sample.seq.load(), 8u);
  EXPECT_EQ(s.carry.fill, 0u);
}

// Packets 1 to 3, packet 4 damaged so that the window `offset` bytes into it
// passes the CRC check, packets 5 to 8. With `far_time`, that window's
// device time lies more than half the clock's range from the real ones.
// False when the window cannot be made.
bool false_window_in_damaged_packet(size_t offset, bool far_time, DamagedStream& d) {
  d.bytes = packets(1, 3);
  append(d.bytes, make_packet_seq(4, 4 * 125, false));
  append(d.bytes, packets(5, 4));
  d.real_at = {0, 28, 56, 112, 140, 168, 196};
  const size_t window = kDamagedAt + offset;
  if (far_time) {
    const std::vector<uint8_t> far{0x00, 0x00, 0x00, 0x90};  // 0x90000000 us
    std::copy(far.begin(), far.end(), d.bytes.begin() + static_cast<long>(window + 4));
  }
  // Two bytes of the damaged packet inside the window, or, at offset 27
  // where only one is, its last byte and the next packet's top byte of
  // `buttons` (bits the pad leaves unused), which then gets its CRC anew.
  const bool solved = offset <= 26 ? solve_window_crc(d.bytes, window, window, window + 1)
                                   : solve_window_crc(d.bytes, window, window, kDamagedAt + 28 + 23,
                                                      kDamagedAt + 28);
  return solved && !packet_is_good(d.bytes.data() + kDamagedAt) && packet_is_good(d.bytes.data() + window);
}

// One damaged packet whose bytes, together with the next packet's, hold a
// window that passes the CRC check: the stream was aligned, so the next
// packet is taken where it is and the window never becomes a sample. The
// counts are those of any bad packet: one failure, one drop. A far device
// time in the window counts no clock wrap.
TEST(PacketDecoder, FalseWindowInsideADamagedPacketIsNeverTaken) {
  struct Case {
    size_t offset;
    bool far_time;
  };
  std::vector<Case> cases;
  for (size_t offset = 1; offset < kPacketSize; ++offset) cases.push_back({offset, false});
  for (size_t offset = 1; offset + 8 <= kPacketSize; ++offset) cases.push_back({offset, true});
  for (const Case& c : cases) {
    SCOPED_TRACE("offset " + std::to_string(c.offset) + (c.far_time ? ", far device time" : ""));
    DamagedStream d;
    ASSERT_TRUE(false_window_in_damaged_packet(c.offset, c.far_time, d));
    expect_one_bad_packet(d, {d.bytes.size()});
    expect_one_bad_packet(d, {1});
  }
}

// Packet 4 loses `lost` bytes, and what is left of it and the head of
// packet 5 hold a window `offset` bytes on that passes the CRC check, before
// packet 5's true start: the window is passed over (the one a packet after
// it fails), and packet 5 is found where it now starts.
TEST(PacketDecoder, FalseWindowBeforeTheTrueResynchronisationIsPassedOver) {
  struct Case {
    size_t lost, offset;
  };
  const Case cases[] = {{1, 1}, {1, 13}, {1, 25}, {3, 1}, {3, 23}, {10, 8}, {10, 16}};
  for (const Case& c : cases) {
    DamagedStream d;
    d.bytes = packets(1, 3);
    std::vector<uint8_t> damaged = make_packet_seq(4, 4 * 125);
    damaged.erase(damaged.begin() + 10, damaged.begin() + 10 + static_cast<long>(c.lost));
    append(d.bytes, damaged);
    append(d.bytes, packets(5, 4));
    const size_t next = kDamagedAt + kPacketSize - c.lost;
    d.real_at = {0, 28, 56, next, next + 28, next + 56, next + 84};
    const size_t window = kDamagedAt + c.offset;
    SCOPED_TRACE(std::to_string(c.lost) + " lost, offset " + std::to_string(c.offset));
    ASSERT_TRUE(solve_window_crc(d.bytes, window, window, window + 1));
    ASSERT_FALSE(packet_is_good(d.bytes.data() + kDamagedAt));
    expect_one_bad_packet(d, {d.bytes.size()});
    expect_one_bad_packet(d, {1});
    expect_one_bad_packet(d, {window + 28, 1});  // a read ends with the false window
  }
}

// Many single damaged packets, each 28 random bytes whose CRC fails, between
// runs of good ones, cut into reads of random sizes: every sample published
// is a real packet, and each damaged packet counts as one failure and one
// drop, nothing more.
TEST(PacketDecoder, SingleDamagedPacketsPublishOnlyRealPackets) {
  uint32_t rng = 20190;
  auto next = [&rng](uint32_t n) { return ((rng = rng * 1664525u + 1013904223u) >> 8) % n; };
  DamagedStream d;
  uint32_t seq = 1;
  size_t damaged = 0;
  auto add_good = [&](uint32_t count) {
    for (; count > 0; --count, ++seq) {
      d.real_at.push_back(d.bytes.size());
      append(d.bytes, make_packet_seq(seq, seq * 125));
    }
  };
  add_good(1);
  for (; damaged < 30000; ++damaged) {
    std::vector<uint8_t> noise(kPacketSize);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(next(256));
    if (packet_is_good(noise.data())) noise[26] ^= 1;
    append(d.bytes, noise);
    ++seq;  // the packet it stands for
    add_good(1 + next(3));
  }
  std::vector<size_t> reads;
  for (size_t at = 0; at < d.bytes.size(); at += reads.back()) reads.push_back(1 + next(next(2) ? 64 : 600));
  Stream s;
  EXPECT_TRUE(publishes_only_real_packets(s, d, reads));
  EXPECT_EQ(s.stats.crc_fail, damaged);
  EXPECT_EQ(s.stats.drops, damaged);
  EXPECT_EQ(s.stats.non_mono, 0u);
  EXPECT_EQ(s.stats.packets, d.real_at.size());
  EXPECT_EQ(s.state.device_time_wraps, 0u);
}

// What a decoder run leaves behind, compared field by field.
struct Outcome {
  uint64_t packets, crc_fail, drops, non_mono, inter_count;
  double age_sum, age_max, inter_sum;
  uint32_t seq, buttons;
  int16_t lx;
  uint16_t dpad;
  size_t fill;
  bool resyncing;
  bool operator==(const Outcome&) const = default;
};

Outcome decode(const std::vector<uint8_t>& stream, const std::vector<size_t>& reads) {
  Stream s;
  size_t at = 0;
  double host_us = 0.0;
  for (size_t len : reads) {
    s.feed(std::vector<uint8_t>(stream.begin() + static_cast<long>(at),
                                stream.begin() + static_cast<long>(at + len)),
           host_us += 90.0);
    at += len;
  }
  const StreamStats& t = s.stats;
  return {t.packets, t.crc_fail, t.drops, t.non_mono, t.inter_count, t.age_sum, t.age_max, t.inter_sum,
          s.sample.seq.load(), s.sample.buttons.load(), s.sample.lx.load(), s.sample.dpad.load(),
          s.carry.fill, s.carry.resyncing};
}

// Streams of good packets, packets with a spoiled CRC, lost and extra bytes
// and runs of noise, cut into reads of random sizes: every CRC form finds
// the same packets as the bit loop, noise windows that happen to pass
// included.
TEST(PacketDecoder, EveryCrcFormDecodesRandomStreamsAsTheBitLoop) {
  uint32_t rng = 4242;
  auto next = [&rng](uint32_t n) { return ((rng = rng * 1664525u + 1013904223u) >> 8) % n; };
  uint64_t packets = 0, failures = 0, drops = 0, non_mono = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> stream;
    for (uint32_t seq = 1; stream.size() < 4000; seq += next(8) == 0 ? next(5) - 2 : 1) {
      switch (next(12)) {
        case 0: append(stream, make_packet_seq(seq, seq * 125, false)); break;
        case 1: stream.push_back(static_cast<uint8_t>(next(256))); break;
        case 2:
          if (!stream.empty()) stream.pop_back();
          break;
        case 3:
          for (uint32_t n = next(200); n > 0; --n) stream.push_back(static_cast<uint8_t>(next(256)));
          break;
        default: append(stream, make_packet_seq(seq, seq * 125)); break;
      }
    }
    std::vector<size_t> reads;
    for (size_t at = 0; at < stream.size();) {
      reads.push_back(std::min<size_t>(1 + next(next(2) ? 64 : 600), stream.size() - at));
      at += reads.back();
    }
    Outcome want;
    {
      DecodeWith bit_loop(bit_loop_crcs);
      want = decode(stream, reads);
    }
    for (const CrcForm& form : crc_forms()) {
      if (!form.available) continue;  // reported by PacketCrc.EveryFormIsTheBitLoop
      DecodeWith with(form.kernel);
      ASSERT_TRUE(decode(stream, reads) == want) << form.name << ", round " << round;
    }
    packets += want.packets;
    failures += want.crc_fail;
    drops += want.drops;
    non_mono += want.non_mono;
  }
  EXPECT_GT(packets, 20000u);
  EXPECT_GT(failures, 3000u);
  EXPECT_GT(drops, 1000u);
  EXPECT_GT(non_mono, 1000u);
}

TEST(PacketDecoder, DroppedCarryStartsClean) {
  const auto all = packets(1, 2);
  Stream s;
  s.feed(std::vector<uint8_t>(all.begin(), all.begin() + 10));
  drop_carry(s.carry);  // the read after these bytes failed
  s.feed(std::vector<uint8_t>(all.begin() + 28, all.end()));
  EXPECT_EQ(s.stats.crc_fail, 0u);
  EXPECT_EQ(s.stats.packets, 1u);
  EXPECT_EQ(s.carry.fill, 0u);
}

}  // namespace
