/*
 * Checks which console control events end the program and which make the handler wait, and that a
 * shutdown latch wakes a waiter once another thread releases it. Events 0 to 2 stop and only event
 * 2 waits. A wait on a latch nobody releases returns false after at least its timeout.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/console_control.h"

namespace {

TEST(ConsoleControl, WhichEventsStopAndWhichWait) {
  for (uint32_t event = 0; event < 8; ++event) {
    EXPECT_EQ(console_event_stops(event), event <= 2) << event;
    EXPECT_EQ(console_event_waits_for_shutdown(event), event == 2) << event;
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
