/*
 * Tests only the high (down now) bit of each GetAsyncKeyState result.
 */
#include "reportpad_feeder/stop_request.h"

namespace reportpad {

namespace {
constexpr uint16_t kKeyDown = 0x8000;
}

bool ctrl_c_held(uint16_t ctrl_state, uint16_t c_state) {
  return (ctrl_state & kKeyDown) != 0 && (c_state & kKeyDown) != 0;
}

}  // namespace reportpad
