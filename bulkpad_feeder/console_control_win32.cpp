#include "bulkpad_feeder/console_control_win32.h"

#include "bulkpad_feeder/console_control.h"

std::atomic<bool> running{true};

namespace {

DeviceCancelSlot device_slot;
ShutdownLatch shutdown_latch;

// Below the five seconds Windows grants a handler on console close.
constexpr std::chrono::milliseconds kCloseWait{4000};

void cancel_all_io(void* device) { CancelIoEx(static_cast<HANDLE>(device), nullptr); }

}  // namespace

void publish_device_handle(HANDLE device) { publish_device(device_slot, device); }

void withdraw_device_handle() { withdraw_device(device_slot); }

BOOL WINAPI console_ctrl_handler(DWORD event) {
  if (!console_event_stops(event)) return FALSE;
  running.store(false);
  cancel_published_device(device_slot, cancel_all_io);
  if (console_event_waits_for_shutdown(event)) wait_for_latch(shutdown_latch, kCloseWait);
  return TRUE;
}

void install_console_handler() { SetConsoleCtrlHandler(console_ctrl_handler, TRUE); }

void signal_shutdown_finished() { release_latch(shutdown_latch); }
