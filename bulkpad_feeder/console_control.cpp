/*
 * Every operation on a DeviceCancelSlot holds its mutex, so a cancel never runs while the
 * published device is being replaced or withdrawn.
 */
#include "bulkpad_feeder/console_control.h"

void publish_device(DeviceCancelSlot& slot, void* device) {
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.device = device;
}

void withdraw_device(DeviceCancelSlot& slot) { publish_device(slot, nullptr); }

bool cancel_published_device(DeviceCancelSlot& slot, void (*cancel)(void* device)) {
  std::lock_guard<std::mutex> lock(slot.mutex);
  if (!slot.device) return false;
  cancel(slot.device);
  return true;
}
