// Keyboard and mouse events that the feeders inject, all through SendInput.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/config_files.h"
#include "core/wide_text.h"

// Mouse flags as SendInput takes them.
constexpr uint32_t kMouseMove = 0x0001;
constexpr uint32_t kMouseLeftDown = 0x0002, kMouseLeftUp = 0x0004;
constexpr uint32_t kMouseRightDown = 0x0008, kMouseRightUp = 0x0010;
constexpr uint32_t kMouseMiddleDown = 0x0020, kMouseMiddleUp = 0x0040;

// One injected event: a virtual key (vk, key_up) or a mouse event
// (dx, dy, mouse_flags).
struct InjectedEvent {
  bool is_key = true;
  uint16_t vk = 0;
  bool key_up = false;
  int32_t dx = 0;
  int32_t dy = 0;
  uint32_t mouse_flags = 0;
};

// The Windows layer: one SendInput call with the whole batch; the number of
// events inserted.
uint32_t platform_send_input(const InjectedEvent* events, size_t count);

// Pointer movement not yet sent; owned by one output path.
struct MouseAccumulator {
  double acc_x = 0.0;
  double acc_y = 0.0;  // stick sense: positive is up
  uint64_t last_tick_ms = 0;
};

// One batch: keys down in list order, or up in reverse order. An empty list
// sends nothing.
void send_keys(const KeyList& keys, bool down);

// "LMB"/"LEFT", "RMB"/"RIGHT", "MMB"/"MIDDLE", exact case. False for any
// other name (nothing sent); otherwise whether the event was inserted.
bool send_mouse_button(WideView name, bool down);

// One relative movement; 0, 0 sends nothing.
void send_mouse_move(int32_t dx, int32_t dy);

// At most one step per tick value: adds the deflection times
// sensitivity / 32767 and sends the whole units, keeping the remainder. A
// step saturates at the 32-bit range; what it cannot send is dropped, and
// only the part below one count is kept.
void move_mouse_from_stick(MouseAccumulator& acc, int16_t x, int16_t y, double sensitivity);
