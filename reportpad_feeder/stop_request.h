// How reportpad_feeder and syspad_feeder are told to stop: Ctrl+C held in
// any window (the global key state), or Ctrl+C, Ctrl+Break or a console
// close in the program's own console.
#pragma once

#include <cstdint>

namespace reportpad {

// From the GetAsyncKeyState results of Ctrl and C: both held down now. The
// low bit (pressed at some time since the last query) does not count: a C
// typed earlier and a later Ctrl shortcut are no Ctrl+C.
bool ctrl_c_held(uint16_t ctrl_state, uint16_t c_state);

// Windows layer. Installs the console handler, which only signals
// wait_for_stop; a console close waits for signal_shutdown_finished
// (core/console_control_win32.h).
void install_stop_handler();
// Returns once a console event asked to stop or Ctrl and C are held down
// together, whichever window has the focus.
void wait_for_stop();

}  // namespace reportpad
