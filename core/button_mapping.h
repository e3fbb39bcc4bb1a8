// From the physical button set of one pass to the mapped set: remaps (the
// normal table, or the shift layer while the shift button is held), the keys
// and mouse buttons of remap entries, and key binds on the mapped buttons.
#pragma once

#include "core/config_files.h"

// --shift-button as resolved at start-up; -1 when unset or no button name.
extern ButtonId shift_button;

// dst = src with the table's entries applied; keys and mouse buttons of
// enabled key/mouse entries are sent on the edges of their sources.
void apply_remaps(RemapTable& table, const ButtonStates& src, ButtonStates& dst);

// Presses or releases the lists of bound buttons whose state changed.
void apply_key_binds(KeyBindTable& table, const ButtonStates& states);

inline bool valid_button(ButtonId id) { return id >= 0 && static_cast<size_t>(id) < kButtonCount; }

// Asked for every report button on every pass, hence inline.
inline bool is_button_bound(const KeyBindTable& table, ButtonId id) {
  return table.enabled && valid_button(id) && !table.keys[static_cast<size_t>(id)].empty();
}

bool has_key_binds(const KeyBindTable& table);
bool has_remaps(const RemapTable& table);

// Releases held lists, then empties every list.
void clear_key_binds(KeyBindTable& table);
void set_key_binds_enabled(KeyBindTable& table, bool on);
// Switching off releases the key and mouse outputs of held sources.
void set_remaps_enabled(RemapTable& table, bool on);
void set_shift_layer(RemapTable& table, bool on);

// The kbm mode switches the key binds and the key and mouse entries of the
// normal remaps together.
void set_kbm_mode(KeyBindTable& binds, RemapTable& normal, bool on);

// A normal stop must not leave keys or mouse buttons down in the system:
// releases every held key bind and every held key or mouse remap.
void release_held_inputs();

// The part of an output pass between the physical and the mapped set, in its
// fixed order: both remap tables pass their reload rule, one is chosen and
// applied, then the key binds pass theirs and are applied. Works on the
// process-wide key_binds, remaps, shift_remaps and shift_button.
void map_buttons(const ButtonStates& src, ButtonStates& dst);

// The shift layer when the shift button is held in src and the layer has
// entries; the normal table otherwise.
RemapTable& choose_remap_table(RemapTable& normal, RemapTable& shift, ButtonId shift_id, const ButtonStates& src);
