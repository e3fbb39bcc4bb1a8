// Test control of the host stand-in of syspad_feeder's XInput call.
#pragma once

#include <cstdint>

#include "syspad_feeder/xinput_source.h"

// Slots 0 to 3: connected with `state`, or not connected (error 1167).
void host_set_xinput_slot(uint32_t slot, const syspad::XinputState& state);
void host_disconnect_xinput_slot(uint32_t slot);
uint64_t host_xinput_calls();
