// Logical buttons, the configuration records that the processing chain reads
// on every pass, their process-wide instances, and the reload rule that picks
// up an edited file within 200 ms.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/calibration_config.h"  // the calibration and trigger-range records
#include "core/platform_files.h"
#include "core/wide_text.h"

// Index of a logical button, 0..26; -1 for none.
using ButtonId = int32_t;
constexpr ButtonId kNoButton = -1;
constexpr size_t kButtonCount = 27;

enum : ButtonId {
  kButtonA, kButtonB, kButtonX, kButtonY, kButtonLB, kButtonRB, kButtonBack, kButtonStart,
  kButtonXbox, kButtonL3, kButtonR3, kButtonLT, kButtonRT, kButtonDpadUp, kButtonDpadDown,
  kButtonDpadLeft, kButtonDpadRight, kButtonEx1, kButtonEx9 = kButtonEx1 + 8, kButtonTouchpad,
};

// The only spelling of the button names (files, --shift-button, key state).
extern const std::array<std::string_view, kButtonCount> ButtonNames;

// One byte per button: 0 released, 1 pressed.
using ButtonStates = std::array<uint8_t, kButtonCount>;

// Windows virtual-key codes, pressed in order and released in reverse.
using KeyList = std::vector<uint16_t>;

// Case-insensitive, blanks around the name ignored; -1 when none matches.
ButtonId button_from_name(std::string_view name);

// --shift-button: the option text narrowed to its low bytes, then looked up.
// Empty text gives -1, as does a name that matches no button.
ButtonId resolve_shift_button(WideView option_text);

struct KeyBindTable {
  WideString path;
  std::array<KeyList, kButtonCount> keys{};
  std::array<uint8_t, kButtonCount> held{};  // 1 while the list is down as last sent
  FileTime last_write = 0;
  bool have_time = false;
  uint64_t last_poll_ms = 0;
  bool enabled = true;
};

enum RemapKind : int32_t { kRemapNone = 0, kRemapButton = 1, kRemapKeys = 2, kRemapMouse = 3 };

struct RemapEntry {
  int32_t kind = kRemapNone;
  ButtonId target = kNoButton;
  KeyList keys;
  WideString mouse;
};

struct RemapTable {
  WideString path;
  std::array<RemapEntry, kButtonCount> entries{};
  std::array<uint8_t, kButtonCount> prev_src{};  // source states of the last evaluation
  FileTime last_write = 0;
  bool have_time = false;
  uint64_t last_poll_ms = 0;
  bool enabled = true;
  bool is_shift = false;
};

struct KbmSettings {
  WideString path;
  bool enabled = false;
  double sensitivity = 8.0;
  FileTime last_write = 0;
  bool have_time = false;
  uint64_t last_poll_ms = 0;
};

extern KeyBindTable key_binds;
extern RemapTable remaps;
extern RemapTable shift_remaps;

// Replaces the record's path and nothing else; an empty path is never loaded.
void set_config_path(KeyBindTable& table, WideString path);
void set_config_path(RemapTable& table, WideString path);
void set_config_path(KbmSettings& settings, WideString path);

// The reload rule with the current tick: at most one examination per 200 ms,
// a parse only when the last-write time changed, and each record's own
// action when the file is gone.
void reload_key_binds(KeyBindTable& table);
void reload_kbm_settings(KbmSettings& settings);
void reload_remaps(RemapTable& table);

// The parsers, reading the file at the record's path. A file that cannot be
// opened leaves the record as it was (remaps: all entries reset).
void load_key_binds(KeyBindTable& table);
void load_kbm_settings(KbmSettings& settings);
void load_remaps(RemapTable& table);

// The same parsers on file bytes already read (exactly the bytes given).
void parse_key_binds(KeyBindTable& table, std::string_view bytes);
void parse_kbm_settings(KbmSettings& settings, std::string_view bytes);
void parse_remaps(RemapTable& table, std::string_view bytes);

// Key-list grammar: tokens cut at "+" and ",", each read like strtoul with
// base 0, low 16 bits kept. A token without a digit ("0x" with no hex digit
// after it included) empties the list.
KeyList parse_key_list(std::string_view text);
