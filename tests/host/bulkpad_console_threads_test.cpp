#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bulkpad_feeder/console_control.h"

namespace {

TEST(ConsoleControl, WhichEventsStopAndWhichWait) {
  for (uint32_t event = 0; event < 8; ++event) {
    EXPECT_EQ(console_event_stops(event), event <= 2) << event;
    EXPECT_EQ(console_event_waits_for_shutdown(event), event == 2) << event;
  }
}

// Stands for a device handle: cancelling after it was closed is the fault.
struct FakeDevice {
  std::atomic<bool> closed{false};
  std::atomic<int> cancels{0};
  std::atomic<int> cancels_after_close{0};
};

void cancel_fake(void* device) {
  auto* d = static_cast<FakeDevice*>(device);
  if (d->closed.load()) d->cancels_after_close.fetch_add(1);
  d->cancels.fetch_add(1);
}

TEST(ConsoleControlThreads, NoCancelOnAClosedDevice) {
  for (int round = 0; round < 200; ++round) {
    DeviceCancelSlot slot;
    FakeDevice device;
    publish_device(slot, &device);
    std::atomic<bool> go{false};
    std::thread ctrl_c([&] {
      while (!go.load()) {
      }
      for (int i = 0; i < 50; ++i) cancel_published_device(slot, cancel_fake);
    });
    go.store(true);
    withdraw_device(slot);  // the shutdown, racing the repeated Ctrl+C
    device.closed.store(true);
    ctrl_c.join();
    EXPECT_EQ(device.cancels_after_close.load(), 0);
    EXPECT_FALSE(cancel_published_device(slot, cancel_fake));
  }
}

TEST(ConsoleControlThreads, CloseWaitsUntilTheShutdownHasFinished) {
  ShutdownLatch latch;
  std::atomic<bool> shutdown_done{false};
  std::thread main_thread([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    shutdown_done.store(true);
    release_latch(latch);
  });
  EXPECT_TRUE(wait_for_latch(latch, std::chrono::milliseconds(5000)));
  EXPECT_TRUE(shutdown_done.load());
  main_thread.join();

  ShutdownLatch never;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_FALSE(wait_for_latch(never, std::chrono::milliseconds(30)));  // bounded
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(30));
}

}  // namespace
