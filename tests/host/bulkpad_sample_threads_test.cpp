#include <gtest/gtest.h>

#include <thread>

#include "bulkpad_feeder/packet_decoder.h"
#include "tests/host/bulkpad_packet_builder.h"

namespace {

// The output thread reads the sample while the main thread publishes: every
// field it sees comes from some published packet, and no field ever goes
// back to an older packet's value.
TEST(SharedPadSampleThreads, FieldsOnlyMoveForward) {
  SharedPadSample sample;
  constexpr uint32_t kPackets = 20000;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    uint32_t last_seq = 0;
    uint32_t last_buttons = 0;
    int64_t last_ticks = 0;
    while (!done.load()) {
      const uint32_t seq = sample.seq.load(std::memory_order_relaxed);
      const uint32_t buttons = sample.buttons.load(std::memory_order_relaxed);
      const int64_t ticks = sample.host_ticks.load(std::memory_order_relaxed);
      ASSERT_GE(seq, last_seq);
      ASSERT_GE(buttons, last_buttons);
      ASSERT_GE(ticks, last_ticks);
      ASSERT_LE(seq, kPackets);
      last_seq = seq;
      last_buttons = buttons;
      last_ticks = ticks;
    }
  });
  PacketCarry carry;
  DecoderState state;
  StreamStats stats;
  for (uint32_t seq = 1; seq <= kPackets; ++seq) {
    PacketFields f;
    f.seq = seq;
    f.buttons = seq;
    const auto p = make_packet(f);
    feed_stream(carry, p.data(), p.size(), seq, 0.0, sample, state, stats, nullptr);
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(stats.packets, kPackets);
  EXPECT_EQ(sample.seq.load(), kPackets);
}

}  // namespace
