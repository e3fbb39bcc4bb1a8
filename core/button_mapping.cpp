#include "core/button_mapping.h"

#include <bit>

#include "core/button_masks.h"
#include "core/input_injection.h"

ButtonId shift_button = kNoButton;

namespace {

// Sends the output of a key or mouse entry; false for other kinds.
bool send_entry_output(const RemapEntry& e, bool down) {
  if (e.kind == kRemapKeys) {
    send_keys(e.keys, down);
    return true;
  }
  if (e.kind == kRemapMouse) {
    send_mouse_button(e.mouse, down);
    return true;
  }
  return false;
}

// Settles the slot of a key or mouse entry: it sends on the edges of its
// source and takes the button out, unless the table passes it through (the
// shift layer, or the kbm mode off).
uint8_t settle_output_slot(const RemapTable& table, const RemapEntry& e, uint8_t a, uint8_t b) {
  if (table.is_shift || !table.enabled) return a;
  if (a != b) send_entry_output(e, a == 1);
  return 0;
}

}  // namespace

void apply_remaps(RemapTable& table, const ButtonStates& src, ButtonStates& dst) {
  dst = src;
  // Moved presses land after every slot is settled, so they survive the
  // target's own entry and the entry order does not matter.
  uint32_t moved = 0;
  for (size_t i = 0; i < kButtonCount; ++i) {
    const RemapEntry& e = table.entries[i];
    if (e.kind == kRemapNone) continue;  // most slots: dst keeps the source state
    const uint8_t a = src[i];
    switch (e.kind) {
      case kRemapButton:
        dst[i] = 0;
        if (a == 1 && valid_button(e.target)) moved |= 1u << e.target;
        break;
      case kRemapKeys:
      case kRemapMouse: dst[i] = settle_output_slot(table, e, a, table.prev_src[i]); break;
      default: break;
    }
  }
  table.prev_src = src;
  for (; moved != 0; moved &= moved - 1) dst[static_cast<size_t>(std::countr_zero(moved))] = 1;
}

void apply_key_binds(KeyBindTable& table, const ButtonStates& states) {
  if (!table.enabled) return;
  for (uint32_t changed = differing_mask(states, table.held); changed != 0; changed &= changed - 1) {
    const auto i = static_cast<size_t>(std::countr_zero(changed));
    if (table.keys[i].empty()) continue;
    send_keys(table.keys[i], states[i] == 1);
    table.held[i] = states[i];
  }
}

bool has_key_binds(const KeyBindTable& table) {
  for (const auto& list : table.keys) {
    if (!list.empty()) return true;
  }
  return false;
}

bool has_remaps(const RemapTable& table) {
  for (const auto& e : table.entries) {
    if (e.kind != kRemapNone) return true;
  }
  return false;
}

void clear_key_binds(KeyBindTable& table) {
  for (size_t i = 0; i < kButtonCount; ++i) {
    if (table.held[i] == 1 && !table.keys[i].empty()) send_keys(table.keys[i], false);
    table.keys[i].clear();
    table.held[i] = 0;
  }
}

void set_key_binds_enabled(KeyBindTable& table, bool on) {
  if (on == table.enabled) return;
  table.enabled = on;
  if (!on) clear_key_binds(table);
}

void set_remaps_enabled(RemapTable& table, bool on) {
  if (on == table.enabled) return;
  table.enabled = on;
  if (on) return;
  for (size_t i = 0; i < kButtonCount; ++i) {
    if (table.prev_src[i] != 1) continue;
    send_entry_output(table.entries[i], false);
    table.prev_src[i] = 0;
  }
}

void set_shift_layer(RemapTable& table, bool on) { table.is_shift = on; }

RemapTable& choose_remap_table(RemapTable& normal, RemapTable& shift, ButtonId shift_id, const ButtonStates& src) {
  if (valid_button(shift_id) && src[static_cast<size_t>(shift_id)] == 1 && has_remaps(shift)) return shift;
  return normal;
}

void set_kbm_mode(KeyBindTable& binds, RemapTable& normal, bool on) {
  set_key_binds_enabled(binds, on);
  set_remaps_enabled(normal, on);
}

void release_held_inputs() { set_kbm_mode(key_binds, remaps, false); }

void map_buttons(const ButtonStates& src, ButtonStates& dst) {
  reload_remaps(remaps);
  reload_remaps(shift_remaps);
  apply_remaps(choose_remap_table(remaps, shift_remaps, shift_button, src), src, dst);
  reload_key_binds(key_binds);
  apply_key_binds(key_binds, dst);
}
