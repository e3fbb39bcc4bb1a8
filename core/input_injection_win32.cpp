/*
 * Converts each InjectedEvent into an INPUT and hands the whole batch to SendInput in one call,
 * returning how many it inserted. Each INPUT starts zeroed, so scan code, time and extra info are
 * 0.
 */
#include <windows.h>

#include <vector>

#include "core/input_injection.h"

namespace {

INPUT to_input(const InjectedEvent& e) {
  INPUT in{};
  if (e.is_key) {
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = e.vk;
    in.ki.dwFlags = e.key_up ? KEYEVENTF_KEYUP : 0;
  } else {
    in.type = INPUT_MOUSE;
    in.mi.dx = e.dx;
    in.mi.dy = e.dy;
    in.mi.dwFlags = e.mouse_flags;
  }
  return in;
}

}  // namespace

uint32_t platform_send_input(const InjectedEvent* events, size_t count) {
  std::vector<INPUT> inputs;
  inputs.reserve(count);
  for (size_t i = 0; i < count; ++i) inputs.push_back(to_input(events[i]));
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}
