// What a console event does to a running feeder, and the hand-off through
// which the console's handler thread waits for the main thread's shutdown.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

// Ctrl+C (0), Ctrl+Break (1) and console close (2) stop the feeder; every
// other event is left to the system.
bool console_event_stops(uint32_t event);

// Windows ends the process as soon as the handler returns from a console
// close, so only then does the handler wait for the shutdown.
bool console_event_waits_for_shutdown(uint32_t event);

// Released once by the main thread when its shutdown has finished.
struct ShutdownLatch {
  std::mutex mutex;
  std::condition_variable released_cv;
  bool released = false;
};

void release_latch(ShutdownLatch& latch);
// True when released within `timeout`.
bool wait_for_latch(ShutdownLatch& latch, std::chrono::milliseconds timeout);
