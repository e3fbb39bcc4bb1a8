#include "core/button_mapping.h"

#include "core/input_injection.h"

ButtonId shift_button = kNoButton;

namespace {

bool valid_button(ButtonId id) { return id >= 0 && static_cast<size_t>(id) < kButtonCount; }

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

uint8_t settle_slot(const RemapTable& table, const RemapEntry& e, uint8_t a, uint8_t b) {
  if (table.is_shift && e.kind != kRemapButton) return a;
  switch (e.kind) {
    case kRemapKeys:
    case kRemapMouse:
      if (!table.enabled) return a;
      if (a != b) send_entry_output(e, a == 1);
      return 0;
    case kRemapButton: return 0;
    default: return a;
  }
}

}  // namespace

void apply_remaps(RemapTable& table, const ButtonStates& src, ButtonStates& dst) {
  dst = src;
  for (size_t i = 0; i < kButtonCount; ++i) {
    const uint8_t a = src[i];
    dst[i] = settle_slot(table, table.entries[i], a, table.prev_src[i]);
    table.prev_src[i] = a;
  }
  // Moved presses land after every slot is settled, so they survive the
  // target's own entry and the entry order does not matter.
  for (size_t i = 0; i < kButtonCount; ++i) {
    const RemapEntry& e = table.entries[i];
    if (e.kind == kRemapButton && src[i] == 1 && valid_button(e.target)) dst[static_cast<size_t>(e.target)] = 1;
  }
}

void apply_key_binds(KeyBindTable& table, const ButtonStates& states) {
  if (!table.enabled) return;
  for (size_t i = 0; i < kButtonCount; ++i) {
    if (table.keys[i].empty() || states[i] == table.held[i]) continue;
    send_keys(table.keys[i], states[i] == 1);
    table.held[i] = states[i];
  }
}

bool is_button_bound(const KeyBindTable& table, ButtonId id) {
  return table.enabled && valid_button(id) && !table.keys[static_cast<size_t>(id)].empty();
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
