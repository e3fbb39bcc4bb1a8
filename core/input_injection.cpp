#include "core/input_injection.h"

#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "core/axis_shaping.h"
#include "core/platform_files.h"

namespace {

struct MouseButtonFlags {
  std::u16string_view name;
  uint32_t down;
  uint32_t up;
};

constexpr std::array<MouseButtonFlags, 6> kMouseButtons = {{
    {u"LMB", kMouseLeftDown, kMouseLeftUp},
    {u"LEFT", kMouseLeftDown, kMouseLeftUp},
    {u"RMB", kMouseRightDown, kMouseRightUp},
    {u"RIGHT", kMouseRightDown, kMouseRightUp},
    {u"MMB", kMouseMiddleDown, kMouseMiddleUp},
    {u"MIDDLE", kMouseMiddleDown, kMouseMiddleUp},
}};

InjectedEvent key_event(uint16_t vk, bool up) {
  InjectedEvent e;
  e.vk = vk;
  e.key_up = up;
  return e;
}

InjectedEvent mouse_event(int32_t dx, int32_t dy, uint32_t flags) {
  InjectedEvent e;
  e.is_key = false;
  e.dx = dx;
  e.dy = dy;
  e.mouse_flags = flags;
  return e;
}

// What is left after a step sent `sent`: the usual rest of at most one half,
// or, when the step saturated at the 32-bit range, only its part below one
// count. What one step cannot send is dropped rather than carried, or a huge
// sensitivity would keep moving the pointer with the stick at rest.
double rest_after_step(double acc, int32_t sent) {
  const double rest = acc - sent;
  if (rest < 1.0 && rest > -1.0) return rest;
  const double fraction = std::fmod(rest, 1.0);
  return std::isnan(fraction) ? 0.0 : fraction;  // an infinite or NaN rest keeps nothing
}

}  // namespace

void send_keys(const KeyList& keys, bool down) {
  if (keys.empty()) return;
  std::vector<InjectedEvent> batch;
  batch.reserve(keys.size());
  if (down) {
    for (uint16_t vk : keys) batch.push_back(key_event(vk, false));
  } else {
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) batch.push_back(key_event(*it, true));
  }
  platform_send_input(batch.data(), batch.size());
}

bool send_mouse_button(WideView name, bool down) {
  for (const auto& b : kMouseButtons) {
    if (b.name != name) continue;
    const InjectedEvent e = mouse_event(0, 0, down ? b.down : b.up);
    return platform_send_input(&e, 1) != 0;
  }
  return false;
}

void send_mouse_move(int32_t dx, int32_t dy) {
  if (dx == 0 && dy == 0) return;
  const InjectedEvent e = mouse_event(dx, dy, kMouseMove);
  platform_send_input(&e, 1);
}

void move_mouse_from_stick(MouseAccumulator& acc, int16_t x, int16_t y, double sensitivity) {
  const uint64_t now = platform_tick_ms();
  if (now == acc.last_tick_ms) return;
  acc.last_tick_ms = now;
  const double k = sensitivity / 32767.0;
  acc.acc_x += static_cast<double>(x) * k;
  acc.acc_y += static_cast<double>(y) * k;
  const int32_t dx = round_to_i32_saturating(acc.acc_x);
  const int32_t dy = round_to_i32_saturating(acc.acc_y);
  if (dx == 0 && dy == 0) return;
  // Screen y grows downwards; -INT32_MIN does not exist, so it saturates.
  const int32_t screen_dy = dy == std::numeric_limits<int32_t>::min() ? std::numeric_limits<int32_t>::max() : -dy;
  send_mouse_move(dx, screen_dy);
  acc.acc_x = rest_after_step(acc.acc_x, dx);
  acc.acc_y = rest_after_step(acc.acc_y, dy);
}
