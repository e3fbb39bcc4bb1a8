// The XInput slot of syspad_feeder: the probe that --list and the automatic
// choice use, and the poller thread that publishes every state it reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

namespace syspad {

// The platform's XINPUT_STATE: a packet number and the gamepad record.
// Natural alignment leaves no padding: the size is pinned below.
struct XinputState {
  uint32_t packet_number = 0;
  uint16_t buttons = 0;
  uint8_t left_trigger = 0;
  uint8_t right_trigger = 0;
  int16_t thumb_lx = 0, thumb_ly = 0, thumb_rx = 0, thumb_ry = 0;  // positive up
};
static_assert(sizeof(XinputState) == 16, "XinputState has the layout of XINPUT_STATE");

constexpr uint32_t kXinputSuccess = 0;

// Windows layer: XInputGetState of XInput 9.1.0.
uint32_t xinput_get_state(uint32_t slot, XinputState& state);

// True exactly when the slot answers with success; the state is dropped.
bool probe_xinput_slot(uint32_t slot);
// The first of slots 0 to 3 that answers, or -1.
int32_t first_connected_slot();

struct PollClosure {
  std::atomic<bool>& stop;
  int32_t& slot;
  std::mutex& mutex;
  XinputState& latest;
  bool& has_state;
  std::atomic<bool>& new_data;
  std::atomic<uint64_t>& in_count;
};

PollClosure make_poll_closure(std::atomic<bool>& stop, int32_t& slot, std::mutex& mutex, XinputState& latest,
                              bool& has_state, std::atomic<bool>& new_data, std::atomic<uint64_t>& in_count);
// One read; a success is published (changed or not). True when published.
bool poll_once(PollClosure& c);
// The thread body: a read, then a 1 ms sleep, until `stop`.
void xinput_poll_loop(PollClosure c);

}  // namespace syspad
