// Builds pad packets for the tests, the fuzz seeds and the benchmark.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>


struct PacketFields {
  uint32_t seq = 0;
  uint32_t device_time_us = 0;
  int16_t lx = 0, ly = 0, rx = 0, ry = 0;
  uint16_t lt = 0, rt = 0;
  uint32_t buttons = 0;
  uint16_t dpad = 0;
};

// The CRC the pad computes, written as the plain bit loop so the tests do
// not check the decoder against itself.
inline uint16_t reference_crc(const uint8_t* bytes, size_t n) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < n; ++i) {
    crc = static_cast<uint16_t>(crc ^ (bytes[i] << 8));
    for (int k = 0; k < 8; ++k)
      crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

inline uint16_t reference_crc(const std::vector<uint8_t>& bytes) {
  return reference_crc(bytes.data(), bytes.size());
}

inline void put_le(std::vector<uint8_t>& out, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// 28 bytes with a correct CRC (or the CRC spoiled when `good` is false).
inline std::vector<uint8_t> make_packet(const PacketFields& f, bool good = true) {
  std::vector<uint8_t> p;
  put_le(p, f.seq, 4);
  put_le(p, f.device_time_us, 4);
  for (int16_t v : {f.lx, f.ly, f.rx, f.ry}) put_le(p, static_cast<uint16_t>(v), 2);
  put_le(p, f.lt, 2);
  put_le(p, f.rt, 2);
  put_le(p, f.buttons, 4);
  put_le(p, f.dpad, 2);
  uint16_t crc = reference_crc(p);
  if (!good) crc = static_cast<uint16_t>(crc ^ 0x5A5A);
  put_le(p, crc, 2);
  return p;
}

inline std::vector<uint8_t> make_packet_seq(uint32_t seq, uint32_t time_us, bool good = true) {
  PacketFields f;
  f.seq = seq;
  f.device_time_us = time_us;
  f.lx = static_cast<int16_t>(seq * 7);
  f.buttons = seq & 0xFF;
  return make_packet(f, good);
}

inline void append(std::vector<uint8_t>& out, const std::vector<uint8_t>& more) {
  out.insert(out.end(), more.begin(), more.end());
}

// Writes the CRC of the packet at `at` of `stream` into its last two bytes.
inline void seal_packet(std::vector<uint8_t>& stream, size_t at) {
  const uint16_t crc = reference_crc(stream.data() + at, 26);
  stream[at + 26] = static_cast<uint8_t>(crc);
  stream[at + 27] = static_cast<uint8_t>(crc >> 8);
}

constexpr size_t kNoReseal = static_cast<size_t>(-1);

// Sets the bytes at `a` and `b` of `stream` so that the 28 bytes at
// `window_at` pass the packet CRC check: a window that a damaged stream
// shows by chance once in 65536, made on purpose. When `reseal_at` names a
// packet (one that holds `a` or `b`), its CRC is rewritten with the new
// bytes, so it stays good. The mismatch between a window's CRC and its CRC
// field is affine over GF(2) in the 16 bits set, so 17 trials and an
// elimination find the values. False when no values do it (the stream is
// then left with some of the trials' bytes).
inline bool solve_window_crc(std::vector<uint8_t>& stream, size_t window_at, size_t a, size_t b,
                             size_t reseal_at = kNoReseal) {
  auto mismatch = [&](uint16_t bits) -> uint16_t {
    stream[a] = static_cast<uint8_t>(bits);
    stream[b] = static_cast<uint8_t>(bits >> 8);
    if (reseal_at != kNoReseal) seal_packet(stream, reseal_at);
    const uint8_t* w = stream.data() + window_at;
    return static_cast<uint16_t>(reference_crc(w, 26) ^ (w[26] | (w[27] << 8)));
  };
  const uint16_t base = mismatch(0);
  // Pivot rows by leading bit: each a mismatch change and the bits that make it.
  uint16_t row[16] = {}, made_by[16] = {};
  for (int i = 0; i < 16; ++i) {
    uint16_t v = static_cast<uint16_t>(mismatch(static_cast<uint16_t>(1u << i)) ^ base);
    uint16_t by = static_cast<uint16_t>(1u << i);
    for (int bit = 15; bit >= 0 && v != 0; --bit) {
      if (!((v >> bit) & 1)) continue;
      if (row[bit] == 0) {
        row[bit] = v;
        made_by[bit] = by;
        break;
      }
      v = static_cast<uint16_t>(v ^ row[bit]);
      by = static_cast<uint16_t>(by ^ made_by[bit]);
    }
  }
  uint16_t left = base, bits = 0;
  for (int bit = 15; bit >= 0; --bit) {
    if (!((left >> bit) & 1)) continue;
    if (row[bit] == 0) return false;
    left = static_cast<uint16_t>(left ^ row[bit]);
    bits = static_cast<uint16_t>(bits ^ made_by[bit]);
  }
  return mismatch(bits) == 0;
}
