// The paced output loop on its own thread while the main thread publishes
// samples and takes the report count, as in the feeder (run under TSan too).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "bulkpad_feeder/output_pacer.h"
#include "bulkpad_feeder/stream_stats.h"

namespace {

// A global counter, because the captureless update lambda cannot capture a local one.
std::atomic<uint64_t> updates{0};

TEST(OutputThread, LoopRunsBesideThePublisherAndStopsOnTheFlag) {
  // Static so the addresses stored in the pad stay valid while the output thread runs.
  static int client, target;
  VigemApi pad;
  pad.client = &client;
  pad.target = &target;
  pad.entry.vigem_target_x360_update = [](void*, void*, X360Report) -> uint32_t {
    updates.fetch_add(1, std::memory_order_relaxed);
    return kVigemSuccess;
  };
  pad.ready = true;
  double target_hz = 4000.0;
  SharedPadSample sample;
  KbmSettings kbm;
  bool gamepad = true;
  BulkOutputClosure closure = make_bulk_output_closure(target_hz, sample, kbm, gamepad, pad);
  const PacingClock clock = performance_counter_clock();  // the host's monotonic clock
  std::atomic<bool> running{true};
  // out_count is process-wide, so it is zeroed before the loop starts counting.
  out_count.store(0);
  std::thread output([&] {
    // The thread state is built on the output thread itself, as the feeder does.
    OutputThreadState s = start_output_thread_state(target_hz, clock, 0);
    run_output_loop(closure, s, clock, running);
  });
  uint64_t counted = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
  // Publishes about every 125 µs for 100 ms, while the loop reports at 4000 Hz. Every 64 samples
  // it takes and zeroes the report count with exchange, so no report is counted twice.
  for (uint32_t seq = 1; std::chrono::steady_clock::now() < end; ++seq) {
    const auto v = static_cast<int16_t>(seq * 37);
    publish_sample(sample, seq, seq * 125, v, static_cast<int16_t>(-v), v, v, static_cast<uint16_t>(seq), 0,
                   seq & 0xFF, 0, 0);
    if (seq % 64 == 0) counted += out_count.exchange(0);
    std::this_thread::sleep_for(std::chrono::microseconds(125));
  }
  running.store(false);
  output.join();
  // The last exchange after join takes whatever was counted since the last take, so counted should
  // equal updates.
  counted += out_count.exchange(0);
  EXPECT_EQ(counted, updates.load()) << "every report counted once";
  // 4000 Hz for 0.1 s gives 400 reports. The bound of 40 leaves room for slow or instrumented
  // runs.
  EXPECT_GT(counted, 40u) << "about 400 expected in 100 ms";
}

}  // namespace
