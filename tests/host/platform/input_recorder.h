// Test view of the host's SendInput stand-in: every batch, in call order.
#pragma once

#include <cstdint>
#include <vector>

#include "core/input_injection.h"

using InputBatch = std::vector<InjectedEvent>;

std::vector<InputBatch> host_input_batches();
void host_clear_input();
// What the stand-in reports as inserted per call; -1 (default): all events.
void host_set_send_input_result(int64_t result);
