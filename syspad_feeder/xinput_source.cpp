/*
 * Reads XInput slots: a probe used by --list and by the automatic slot choice, and the poller
 * thread that reads the chosen slot about every millisecond and publishes each successful read for
 * the output thread.
 */
#include "syspad_feeder/xinput_source.h"

#include "core/output_pacing.h"
#include "reportpad_feeder/sample_handoff.h"

namespace syspad {

bool probe_xinput_slot(uint32_t slot) {
  XinputState state;
  return xinput_get_state(slot, state) == kXinputSuccess;
}

int32_t first_connected_slot() {
  for (uint32_t slot = 0; slot < 4; ++slot)
    if (probe_xinput_slot(slot)) return static_cast<int32_t>(slot);
  return -1;
}

PollClosure make_poll_closure(std::atomic<bool>& stop, int32_t& slot, std::mutex& mutex, XinputState& latest,
                              bool& has_state, std::atomic<bool>& new_data, std::atomic<uint64_t>& in_count) {
  return PollClosure{stop, slot, mutex, latest, has_state, new_data, in_count};
}

bool poll_once(PollClosure& c) {
  XinputState state;
  // A failed read, such as from an unplugged pad, publishes nothing, so the output side keeps the
  // last state.
  if (xinput_get_state(static_cast<uint32_t>(c.slot), state) != kXinputSuccess) return false;
  reportpad::publish_then_signal(c.mutex, c.latest, c.has_state, c.new_data, c.in_count, state);
  return true;
}

void xinput_poll_loop(PollClosure c) {
  // stop is checked once per loop, so the thread ends within one read and one sleep after it is
  // set.
  while (!c.stop.load()) {
    poll_once(c);
    platform_sleep_1ms();
  }
}

}  // namespace syspad
