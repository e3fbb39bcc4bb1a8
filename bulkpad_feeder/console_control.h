// What a console event does to the running feeder, and the two hand-offs
// between the console's handler thread and the main thread.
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

// The device whose pending I/O a console event cancels. The main thread
// withdraws it before closing it, and the cancel runs under the same lock,
// so a late event never cancels on a closed (or reused) handle.
struct DeviceCancelSlot {
  std::mutex mutex;
  void* device = nullptr;
};

void publish_device(DeviceCancelSlot& slot, void* device);
void withdraw_device(DeviceCancelSlot& slot);
// Calls cancel(device) when one is published; false when none is.
bool cancel_published_device(DeviceCancelSlot& slot, void (*cancel)(void* device));

// Released once by the main thread when its shutdown has finished.
struct ShutdownLatch {
  std::mutex mutex;
  std::condition_variable released_cv;
  bool released = false;
};

void release_latch(ShutdownLatch& latch);
// True when released within `timeout`.
bool wait_for_latch(ShutdownLatch& latch, std::chrono::milliseconds timeout);
