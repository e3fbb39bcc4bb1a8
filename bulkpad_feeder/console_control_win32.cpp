#include "bulkpad_feeder/console_control_win32.h"

#include "bulkpad_feeder/console_control.h"
#include "core/console_control_win32.h"

std::atomic<bool> running{true};

namespace {

DeviceCancelSlot device_slot;

void cancel_all_io(void* device) { CancelIoEx(static_cast<HANDLE>(device), nullptr); }

// From the handler thread: the read loop ends once its pending reads are
// cancelled.
void stop_streaming() {
  running.store(false);
  cancel_published_device(device_slot, cancel_all_io);
}

}  // namespace

void publish_device_handle(HANDLE device) { publish_device(device_slot, device); }

void withdraw_device_handle() { withdraw_device(device_slot); }

void install_console_handler() { install_console_stop_handler(stop_streaming); }
