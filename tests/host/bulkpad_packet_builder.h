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
