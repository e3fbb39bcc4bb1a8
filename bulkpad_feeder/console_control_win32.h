// Ctrl+C, Ctrl+Break and console close: stop the read loop and cancel the
// device's pending reads (Windows only).
#pragma once

#include <windows.h>

#include <atomic>

extern std::atomic<bool> running;

// The device whose I/O the handler cancels. Withdrawn before the handle is
// closed, so a late Ctrl+C never cancels on a closed (or reused) handle.
void publish_device_handle(HANDLE device);
void withdraw_device_handle();

// Installs the handler; a console close then waits for
// signal_shutdown_finished (core/console_control_win32.h), since Windows
// ends the process as soon as the handler returns.
void install_console_handler();
