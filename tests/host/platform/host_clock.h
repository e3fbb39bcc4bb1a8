// Test control of the host's GetTickCount64 stand-in.
#pragma once

#include <cstdint>

void host_set_tick_ms(uint64_t now);      // from now on the tick stands still at `now`
void host_advance_tick_ms(uint64_t delta);
void host_use_real_tick();                // back to a steady real clock
