#include "bulkpad_feeder/console_control_win32.h"

#include <mutex>

std::atomic<bool> running{true};

namespace {

std::mutex device_mutex;
HANDLE device_handle = INVALID_HANDLE_VALUE;
HANDLE shutdown_finished = nullptr;

// Below the five seconds Windows grants a handler on console close.
constexpr DWORD kCloseWaitMs = 4000;

}  // namespace

void publish_device_handle(HANDLE device) {
  std::lock_guard<std::mutex> lock(device_mutex);
  device_handle = device;
}

void withdraw_device_handle() {
  std::lock_guard<std::mutex> lock(device_mutex);
  device_handle = INVALID_HANDLE_VALUE;
}

BOOL WINAPI console_ctrl_handler(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  running.store(false);
  {
    std::lock_guard<std::mutex> lock(device_mutex);
    if (device_handle != INVALID_HANDLE_VALUE) CancelIoEx(device_handle, nullptr);
  }
  if (event == CTRL_CLOSE_EVENT && shutdown_finished) WaitForSingleObject(shutdown_finished, kCloseWaitMs);
  return TRUE;
}

void install_console_handler() {
  shutdown_finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(console_ctrl_handler, TRUE);
}

void signal_shutdown_finished() {
  if (shutdown_finished) SetEvent(shutdown_finished);
}
