// The key-state and axis-state files that other programs poll. Each file is
// rewritten whole: the line goes to "path.tmp", which is then moved over the
// path, so a reader sees either the old line or the new one, never a part.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/config_files.h"
#include "core/wide_text.h"

struct KeyStateWriter {
  WideString path;  // empty: no file
  ButtonStates last_states{};
  uint64_t last_write_ms = 0;
};

struct AxisStateWriter {
  WideString path;  // empty: no file
  int16_t lx = 0, ly = 0, rx = 0, ry = 0;                  // shaped sticks
  int16_t lx_raw = 0, ly_raw = 0, rx_raw = 0, ry_raw = 0;  // auto-centred sticks before shaping
  uint8_t lt = 0, rt = 0, lt_raw = 0, rt_raw = 0;          // shaped and gated triggers
  uint16_t flags = 0;
  bool force = true;  // the next call writes whatever the timing says
  uint64_t last_write_ms = 0;
};

extern KeyStateWriter key_state_writer;
extern AxisStateWriter axis_state_writer;

void set_config_path(KeyStateWriter& writer, WideString path);
void set_config_path(AxisStateWriter& writer, WideString path);

// The names of the pressed buttons joined by ","; written on a change and,
// while nothing changes, at most every 200 ms.
void write_key_state(KeyStateWriter& writer, const ButtonStates& states);

// At most one write every 20 ms; a call inside that time is dropped.
void write_axis_state(AxisStateWriter& writer, int16_t lx, int16_t ly, int16_t rx, int16_t ry, int16_t lx_raw,
                      int16_t ly_raw, int16_t rx_raw, int16_t ry_raw, uint8_t lt, uint8_t rt, uint8_t lt_raw,
                      uint8_t rt_raw, uint16_t flags);
// A write on every change of a compared value (all but the raw sticks) and
// at least every 50 ms.
void write_axis_state_if_changed(AxisStateWriter& writer, int16_t lx, int16_t ly, int16_t rx, int16_t ry,
                                 int16_t lx_raw, int16_t ly_raw, int16_t rx_raw, int16_t ry_raw, uint8_t lt,
                                 uint8_t rt, uint8_t lt_raw, uint8_t rt_raw, uint16_t flags);

// Platform layer (state_files_win32.cpp; host stand-in under tests/): writes
// `content` to path + ".tmp" and moves it over `path`. A failed open, a
// short write, a failed close or a failed move leaves the old file as it
// was and removes the ".tmp" file. False on any failure.
bool replace_state_file(const WideString& path, std::string_view content);
