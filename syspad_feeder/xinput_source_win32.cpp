/*
 * Calls XInputGetState and copies its record field by field into XinputState, returning the
 * system's result code unchanged.
 */
#include <windows.h>
#include <xinput.h>

#include "syspad_feeder/xinput_source.h"

static_assert(sizeof(XINPUT_STATE) == sizeof(syspad::XinputState), "XINPUT_STATE layout");

namespace syspad {

uint32_t xinput_get_state(uint32_t slot, XinputState& state) {
  // Zero-initialised, so a failed call copies zeros; callers decide by the returned code.
  XINPUT_STATE s{};
  const DWORD result = XInputGetState(slot, &s);
  state.packet_number = s.dwPacketNumber;
  state.buttons = s.Gamepad.wButtons;
  state.left_trigger = s.Gamepad.bLeftTrigger;
  state.right_trigger = s.Gamepad.bRightTrigger;
  state.thumb_lx = s.Gamepad.sThumbLX;
  state.thumb_ly = s.Gamepad.sThumbLY;
  state.thumb_rx = s.Gamepad.sThumbRX;
  state.thumb_ry = s.Gamepad.sThumbRY;
  return result;
}

}  // namespace syspad
