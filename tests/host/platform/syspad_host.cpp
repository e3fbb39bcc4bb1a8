// Host stand-in for XInputGetState: four scripted slots.
#include <mutex>

#include "platform/syspad_host.h"

namespace {
std::mutex g_mutex;
bool g_connected[4] = {};
syspad::XinputState g_states[4];
uint64_t g_calls = 0;
// The status returned for an absent or out-of-range slot.
constexpr uint32_t kNotConnected = 1167;
}  // namespace

// Marks the slot connected and stores the state that later reads of it return.
void host_set_xinput_slot(uint32_t slot, const syspad::XinputState& state) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_connected[slot] = true;
  g_states[slot] = state;
}

void host_disconnect_xinput_slot(uint32_t slot) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // The stored state is kept, but reads fail until host_set_xinput_slot connects the slot again.
  g_connected[slot] = false;
}

uint64_t host_xinput_calls() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_calls;
}

namespace syspad {

uint32_t xinput_get_state(uint32_t slot, XinputState& state) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Every call is counted, including those for disconnected or out-of-range slots.
  ++g_calls;
  // A slot of 4 or more is reported as not connected instead of indexing past the four slots.
  if (slot >= 4 || !g_connected[slot]) return kNotConnected;
  state = g_states[slot];
  return kXinputSuccess;
}

}  // namespace syspad
