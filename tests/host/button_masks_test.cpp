// Button sets as masks, eight slots at a time, against the slot-by-slot
// reading on random sets, slot values other than 0 and 1 included.
#include "core/button_masks.h"

#include <gtest/gtest.h>

namespace {

struct Rng {
  uint64_t x = 0x9E3779B97F4A7C15ull;
  uint32_t next() {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    return static_cast<uint32_t>(x >> 16);
  }
};

// Mostly 0 and 1, now and then any other byte.
ButtonStates random_states(Rng& rng) {
  ButtonStates s;
  for (uint8_t& slot : s) {
    const uint32_t r = rng.next();
    slot = static_cast<uint8_t>(r % 8 == 0 ? (r >> 8) & 0xFF : (r >> 8) & 1);
  }
  return s;
}

TEST(ButtonMasks, MatchTheSlots) {
  Rng rng;
  for (int round = 0; round < 20000; ++round) {
    const ButtonStates a = random_states(rng);
    ButtonStates b = random_states(rng);
    if (round % 3 == 0) b = a;  // equal sets too
    if (round % 3 == 1) b[rng.next() % kButtonCount] ^= static_cast<uint8_t>(1u << (rng.next() % 8));
    uint32_t pressed = 0, differing = 0;
    for (size_t i = 0; i < kButtonCount; ++i) {
      if (a[i] != 0) pressed |= 1u << i;
      if (a[i] != b[i]) differing |= 1u << i;
    }
    ASSERT_EQ(pressed_mask(a), pressed) << round;
    ASSERT_EQ(differing_mask(a, b), differing) << round;
  }
}

TEST(ButtonMasks, StatesFromMaskRoundTrips) {
  Rng rng;
  for (uint32_t mask : {0u, 1u, 1u << 26, (1u << 27) - 1, 0xFFFFFFFFu, 0x0A5A5A5Au}) {
    const ButtonStates s = states_from_mask(mask);
    for (size_t i = 0; i < kButtonCount; ++i) ASSERT_EQ(s[i], (mask >> i) & 1u) << std::hex << mask << " slot " << i;
  }
  for (int round = 0; round < 20000; ++round) {
    const uint32_t mask = rng.next() & ((1u << 27) - 1);
    ASSERT_EQ(pressed_mask(states_from_mask(mask)), mask) << std::hex << mask;
  }
}

}  // namespace
