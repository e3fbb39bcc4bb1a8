/*
 * The console handler only sets an atomic flag; wait_for_stop checks that flag and the global Ctrl
 * and C key state every 100 ms.
 */
#include <windows.h>

#include <atomic>

#include "core/console_control_win32.h"
#include "reportpad_feeder/stop_request.h"

namespace reportpad {

namespace {

std::atomic<bool> console_stop{false};

void request_stop() { console_stop.store(true); }

}  // namespace

void install_stop_handler() { install_console_stop_handler(request_stop); }

void wait_for_stop() {
  while (!console_stop.load()) {
    const auto ctrl = static_cast<uint16_t>(GetAsyncKeyState(VK_CONTROL));
    const auto c = static_cast<uint16_t>(GetAsyncKeyState('C'));
    if (ctrl_c_held(ctrl, c)) return;
    Sleep(100);
  }
}

}  // namespace reportpad
