/*
 * Parses the key-bind, kbm-settings and remap files into the process-wide tables and keeps them
 * current. Each reload_* passes the record's watch fields and the current tick to poll_file_watch.
 * On a change, load_* reads the bytes and parse_* walks the key=value lines. Before contents are
 * replaced, outputs the old contents hold down are released.
 */
#include "core/config_files.h"

#include <cmath>

#include "core/button_mapping.h"
#include "core/file_watch.h"
#include "core/input_injection.h"
#include "core/text_util.h"
#include "core/win_conv.h"

// Each name sits at its enum value's index, because button_from_name returns the position of the
// match as the ButtonId.
const std::array<std::string_view, kButtonCount> ButtonNames = {
    "A",         "B",          "X",         "Y",          "LB",  "RB",  "BACK", "START", "XBOX",
    "L3",        "R3",         "LT",        "RT",         "DPAD_UP", "DPAD_DOWN", "DPAD_LEFT",
    "DPAD_RIGHT", "EX1",       "EX2",       "EX3",        "EX4", "EX5", "EX6",  "EX7",   "EX8",
    "EX9",       "TOUCHPAD",
};

KeyBindTable key_binds;
RemapTable remaps;
RemapTable shift_remaps;

ButtonId button_from_name(std::string_view name) {
  // The stored names are all upper case, so " dpad_up " becomes "DPAD_UP" and returns 13.
  const std::string n = to_upper(trim_view(name));
  for (size_t i = 0; i < kButtonCount; ++i) {
    if (n == ButtonNames[i]) return static_cast<ButtonId>(i);
  }
  return kNoButton;
}

ButtonId resolve_shift_button(WideView option_text) {
  if (option_text.empty()) return kNoButton;
  return button_from_name(narrow_low_byte(option_text));
}

void set_config_path(KeyBindTable& table, WideString path) { table.path = std::move(path); }
void set_config_path(RemapTable& table, WideString path) { table.path = std::move(path); }
void set_config_path(KbmSettings& settings, WideString path) { settings.path = std::move(path); }

namespace {

// Cuts the text at every separator and hands each trimmed piece to `visit`,
// which returns false to stop.
template <typename Visit>
void for_each_trimmed_piece(std::string_view text, std::string_view separators, Visit visit) {
  size_t start = 0;
  // Using <= gives a final empty piece after a trailing separator ("a," yields "a" then ""), and
  // empty text yields one empty piece.
  while (start <= text.size()) {
    size_t end = text.find_first_of(separators, start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view piece = trim_view(text.substr(start, end - start));
    start = end + 1;
    if (!visit(piece)) return;
  }
}

// Every CR and every LF ends a line; empty lines and "#" comments are
// skipped, the rest split at the first "=" (lines without one are skipped).
// `apply(key, value)` sees the untrimmed halves.
template <typename Apply>
void for_each_setting(std::string_view bytes, Apply apply) {
  // A CRLF ending leaves an empty piece between CR and LF, which is skipped. Pieces are trimmed
  // first, so an indented "#" is still a comment. A value may itself contain "=".
  for_each_trimmed_piece(bytes, "\r\n", [&](std::string_view line) {
    if (line.empty() || line.front() == '#') return true;
    const size_t eq = line.find('=');
    if (eq != std::string_view::npos) apply(line.substr(0, eq), line.substr(eq + 1));
    return true;
  });
}

bool starts_with_nocase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ascii_nocase(text.substr(0, prefix.size()), prefix);
}

bool is_true_word(std::string_view value) {
  if (value == "1") return true;
  const std::string up = to_upper(value);
  return up == "TRUE" || up == "YES" || up == "ON";
}

// Releases the keys of a held button whose binding changed or vanished.
void release_changed_binds(const std::array<KeyList, kButtonCount>& old_keys,
                           const std::array<uint8_t, kButtonCount>& old_held, const KeyBindTable& table) {
  for (size_t i = 0; i < kButtonCount; ++i) {
    // Released only when the old list was non-empty, held as last sent, and differs from the new
    // list.
    if (!old_keys[i].empty() && old_held[i] == 1 && old_keys[i] != table.keys[i]) send_keys(old_keys[i], false);
  }
}

// A reload replaces the entries wholesale: whatever a key or mouse entry
// holds down now would otherwise stay down with nothing left to release it.
void release_held_remap_outputs(RemapTable& table) {
  // Disabled and shift tables release nothing. Entries that target a button keep their prev_src.
  if (!table.enabled || table.is_shift) return;
  for (size_t i = 0; i < kButtonCount; ++i) {
    const RemapEntry& e = table.entries[i];
    if (table.prev_src[i] != 1) continue;
    if (e.kind == kRemapKeys) {
      send_keys(e.keys, false);
      table.prev_src[i] = 0;
    } else if (e.kind == kRemapMouse) {
      send_mouse_button(e.mouse, false);
      table.prev_src[i] = 0;
    }
  }
}

void apply_remap_value(RemapEntry& e, std::string_view value) {
  // Prefixes match case-insensitively, and the offsets are their lengths. A target that does not
  // parse, or an unknown prefix, leaves the entry unchanged. A mouse name is not checked here; an
  // unknown one sends nothing later.
  if (starts_with_nocase(value, "button:")) {
    const ButtonId t = button_from_name(value.substr(7));
    if (t < 0) return;
    e.kind = kRemapButton;
    e.target = t;
  } else if (starts_with_nocase(value, "key:")) {
    KeyList list = parse_key_list(value.substr(4));
    if (list.empty()) return;
    e.kind = kRemapKeys;
    e.keys = std::move(list);
  } else if (starts_with_nocase(value, "mouse:")) {
    const std::string_view name = trim_view(value.substr(6));
    if (name.empty()) return;
    e.kind = kRemapMouse;
    e.mouse = widen_bytes(name);
  }
}

}  // namespace

KeyList parse_key_list(std::string_view text) {
  KeyList list;
  bool valid = true;
  // Empty tokens are skipped, so "0x11++65" gives {0x11, 65}. Only consumed > 0 is checked, so a
  // token just needs a leading number. The first token without one clears the whole list. 0x10041
  // keeps 0x41.
  for_each_trimmed_piece(text, "+,", [&](std::string_view token) {
    if (token.empty()) return true;
    ConvInfo info;
    const uint32_t code = win_strtoul(token, 0, &info);
    valid = info.consumed > 0;
    if (valid) list.push_back(static_cast<uint16_t>(code & 0xFFFFu));
    return valid;
  });
  if (!valid) list.clear();
  return list;
}

void parse_key_binds(KeyBindTable& table, std::string_view bytes) {
  // Copies are taken before clearing so the old lists can be compared after the parse.
  const std::array<KeyList, kButtonCount> old_keys = table.keys;
  const std::array<uint8_t, kButtonCount> old_held = table.held;
  for (auto& list : table.keys) list.clear();
  table.held.fill(0);
  for_each_setting(bytes, [&](std::string_view key, std::string_view raw_value) {
    const ButtonId id = button_from_name(key);
    const std::string_view value = trim_view(raw_value);
    if (id < 0 || value.empty()) return;
    KeyList list = parse_key_list(value);
    // A later valid line for the same button replaces an earlier one; one that parses empty
    // changes nothing.
    if (!list.empty()) table.keys[static_cast<size_t>(id)] = std::move(list);
  });
  release_changed_binds(old_keys, old_held, table);
}

void parse_kbm_settings(KbmSettings& settings, std::string_view bytes) {
  // Keys the file leaves out keep the record's values; both are written back after the whole file
  // is read.
  bool enabled = settings.enabled;
  double sensitivity = settings.sensitivity;
  for_each_setting(bytes, [&](std::string_view raw_key, std::string_view raw_value) {
    const std::string key = to_upper(trim_view(raw_key));
    const std::string_view value = trim_view(raw_value);
    if (key == "ENABLED") {
      enabled = is_true_word(value);
    } else if (key == "SENSITIVITY") {
      ConvInfo info;
      const double v = win_strtod(value, &info);
      // inf and nan would poison the mouse accumulator for good.
      if (info.consumed > 0 && std::isfinite(v)) sensitivity = v;
    }
  });
  settings.enabled = enabled;
  settings.sensitivity = sensitivity;
}

void parse_remaps(RemapTable& table, std::string_view bytes) {
  for_each_setting(bytes, [&](std::string_view key, std::string_view raw_value) {
    const ButtonId id = button_from_name(key);
    const std::string_view value = trim_view(raw_value);
    if (id < 0 || value.empty()) return;
    apply_remap_value(table.entries[static_cast<size_t>(id)], value);
  });
}

void load_key_binds(KeyBindTable& table) {
  std::string bytes;
  // The watch already stored the new time, so an unreadable file is not retried until its time
  // changes again.
  if (!platform_read_file(table.path, bytes)) return;
  parse_key_binds(table, bytes);
}

void load_kbm_settings(KbmSettings& settings) {
  std::string bytes;
  if (!platform_read_file(settings.path, bytes)) return;
  parse_kbm_settings(settings, bytes);
}

void load_remaps(RemapTable& table) {
  // Held outputs are released while the old entries are still in place.
  release_held_remap_outputs(table);
  for (auto& e : table.entries) e = RemapEntry{};
  std::string bytes;
  if (!platform_read_file(table.path, bytes)) return;
  parse_remaps(table, bytes);
}

void reload_key_binds(KeyBindTable& table) {
  switch (poll_file_watch(table.path, table.last_write, table.have_time, table.last_poll_ms, platform_tick_ms())) {
    case WatchVerdict::idle: return;
    case WatchVerdict::missing:
      // Clearing have_time makes any time the file has when it returns count as a change.
      if (has_key_binds(table)) clear_key_binds(table);
      table.have_time = false;
      return;
    case WatchVerdict::changed: load_key_binds(table); return;
  }
}

void reload_kbm_settings(KbmSettings& settings) {
  switch (poll_file_watch(settings.path, settings.last_write, settings.have_time, settings.last_poll_ms,
                          platform_tick_ms())) {
    case WatchVerdict::idle: return;
    case WatchVerdict::missing:
      settings.have_time = false;
      // Only the switch turns off; the sensitivity keeps its value.
      settings.enabled = false;
      return;
    case WatchVerdict::changed: load_kbm_settings(settings); return;
  }
}

void reload_remaps(RemapTable& table) {
  switch (poll_file_watch(table.path, table.last_write, table.have_time, table.last_poll_ms, platform_tick_ms())) {
    case WatchVerdict::idle: return;
    // The remap entries stay in force while the file is gone.
    case WatchVerdict::missing: table.have_time = false; return;
    case WatchVerdict::changed: load_remaps(table); return;
  }
}
