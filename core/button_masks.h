// A button set as a 27-bit mask, bit i for ButtonId i, and back. The output
// passes build, compare and walk whole sets on every pass; eight slots at a
// time beat a byte at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "core/config_files.h"

static_assert(std::endian::native == std::endian::little, "slots are read eight at a time, lowest first");
static_assert(kButtonCount == 27, "the set is read as the words of slots 0-7, 8-15, 16-23 and 19-26");

namespace button_mask_detail {

constexpr uint64_t kLowBitOfEachByte = 0x0101010101010101ull;

// Bit 0 of each of the eight bytes, gathered into bits 0..7.
constexpr uint32_t gather_low_bits(uint64_t bytes) {
  return static_cast<uint32_t>(((bytes & kLowBitOfEachByte) * 0x0102040810204080ull) >> 56);
}

// Bits 0..7 of `bits` spread to eight bytes of 0 or 1.
constexpr uint64_t spread_low_bits(uint32_t bits) {
  const uint64_t picked = ((bits & 0xFFu) * kLowBitOfEachByte) & 0x8040201008040201ull;
  return ((picked + 0x7F7F7F7F7F7F7F7Full) >> 7) & kLowBitOfEachByte;
}

// 1 in bit 0 of every byte that is not 0 (the shifts stay within a byte
// as far as bit 0 is concerned).
constexpr uint64_t nonzero_bytes(uint64_t bytes) {
  bytes |= bytes >> 4;
  bytes |= bytes >> 2;
  bytes |= bytes >> 1;
  return bytes & kLowBitOfEachByte;
}

inline uint64_t load_slots(const ButtonStates& s, size_t first) {
  uint64_t v;
  std::memcpy(&v, s.data() + first, sizeof v);
  return v;
}

// Bit i set when `f` of the two sets' slot bytes is not 0.
template <typename Combine>
uint32_t slot_mask(const ButtonStates& a, const ButtonStates& b, Combine f) {
  auto part = [&](size_t first) { return gather_low_bits(nonzero_bytes(f(load_slots(a, first), load_slots(b, first)))); };
  // Slots 24..26 are the top three bytes of the word that starts at 19.
  return part(0) | (part(8) << 8) | (part(16) << 16) | ((part(19) >> 5) << 24);
}

}  // namespace button_mask_detail

// Bit i set when slot i is not 0.
inline uint32_t pressed_mask(const ButtonStates& s) {
  return button_mask_detail::slot_mask(s, s, [](uint64_t a, uint64_t) { return a; });
}

// Bit i set when slot i of `a` and of `b` differ.
inline uint32_t differing_mask(const ButtonStates& a, const ButtonStates& b) {
  return button_mask_detail::slot_mask(a, b, [](uint64_t x, uint64_t y) { return x ^ y; });
}

// Slot i 1 when bit i is set, else 0; bits 27 and up are ignored.
inline ButtonStates states_from_mask(uint32_t mask) {
  using button_mask_detail::spread_low_bits;
  ButtonStates s;
  // Straight into the set, eight slots a store (the last two overlap):
  // gathering the words elsewhere first would make the processor wait for
  // narrow stores to reach a wide load.
  const uint64_t words[4] = {spread_low_bits(mask), spread_low_bits(mask >> 8), spread_low_bits(mask >> 16),
                             spread_low_bits(mask >> 19)};
  std::memcpy(s.data(), &words[0], 8);
  std::memcpy(s.data() + 8, &words[1], 8);
  std::memcpy(s.data() + 16, &words[2], 8);
  std::memcpy(s.data() + 19, &words[3], 8);
  return s;
}
