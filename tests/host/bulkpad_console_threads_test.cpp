/*
 * Runs a device withdrawal as at shutdown against a second thread that calls
 * cancel_published_device fifty times, over two hundred rounds. The device is marked closed only
 * after withdraw_device returns, so any cancel that sees it closed ran after the withdrawal. The
 * test expects none of those, and expects a later cancel to return false.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "bulkpad_feeder/console_control.h"

namespace {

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
      // Busy-waits so the cancels start as close as possible to the withdrawal, which keeps the
      // race tight.
      while (!go.load()) {
      }
      for (int i = 0; i < 50; ++i) cancel_published_device(slot, cancel_fake);
    });
    go.store(true);
    // Once this returns, no cancel may still be running on the device, because the next line marks
    // it closed.
    withdraw_device(slot);  // the shutdown, racing the repeated Ctrl+C
    device.closed.store(true);
    ctrl_c.join();
    EXPECT_EQ(device.cancels_after_close.load(), 0);
    EXPECT_FALSE(cancel_published_device(slot, cancel_fake));
  }
}

}  // namespace
