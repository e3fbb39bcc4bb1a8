#include <windows.h>

#include <atomic>

#include "core/console_control.h"
#include "core/console_control_win32.h"

namespace {

std::atomic<void (*)()> stop_action{nullptr};

// Never destroyed: on console close wmain returns and the statics are torn
// down while the handler's thread may still be waking from this latch.
ShutdownLatch& shutdown_latch() {
  static ShutdownLatch& latch = *new ShutdownLatch;
  return latch;
}

// Below the five seconds Windows grants a handler on console close.
constexpr std::chrono::milliseconds kCloseWait{4000};

BOOL WINAPI console_ctrl_handler(DWORD event) {
  if (!console_event_stops(event)) return FALSE;
  if (void (*on_stop)() = stop_action.load()) on_stop();
  if (console_event_waits_for_shutdown(event)) wait_for_latch(shutdown_latch(), kCloseWait);
  return TRUE;
}

}  // namespace

void install_console_stop_handler(void (*on_stop)()) {
  stop_action.store(on_stop);
  SetConsoleCtrlHandler(console_ctrl_handler, TRUE);
}

void signal_shutdown_finished() { release_latch(shutdown_latch()); }
