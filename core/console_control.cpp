/*
 * Maps console event codes to stop decisions and implements the shutdown latch. release_latch sets
 * the flag under the mutex before waking all waiters. wait_for_latch tests the flag through a
 * predicate, so a release made before the wait still counts.
 */
#include "core/console_control.h"

namespace {
constexpr uint32_t kCtrlC = 0;
constexpr uint32_t kCtrlBreak = 1;
constexpr uint32_t kConsoleClose = 2;
}  // namespace

bool console_event_stops(uint32_t event) {
  return event == kCtrlC || event == kCtrlBreak || event == kConsoleClose;
}

bool console_event_waits_for_shutdown(uint32_t event) { return event == kConsoleClose; }

void release_latch(ShutdownLatch& latch) {
  {
    std::lock_guard<std::mutex> lock(latch.mutex);
    latch.released = true;
  }
  latch.released_cv.notify_all();
}

bool wait_for_latch(ShutdownLatch& latch, std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(latch.mutex);
  return latch.released_cv.wait_for(lock, timeout, [&] { return latch.released; });
}
