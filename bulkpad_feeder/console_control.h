// The device whose pending I/O a console event cancels, handed between the
// main thread and the console's handler thread.
#pragma once

#include <mutex>

// The main thread withdraws the device before closing it, and the cancel
// runs under the same lock, so a late event never cancels on a closed (or
// reused) handle.
struct DeviceCancelSlot {
  std::mutex mutex;
  void* device = nullptr;
};

void publish_device(DeviceCancelSlot& slot, void* device);
void withdraw_device(DeviceCancelSlot& slot);
// Calls cancel(device) when one is published; false when none is.
bool cancel_published_device(DeviceCancelSlot& slot, void (*cancel)(void* device));
