#include "core/state_files.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <utility>

#include "core/button_masks.h"
#include "core/platform_files.h"

KeyStateWriter key_state_writer;
AxisStateWriter axis_state_writer;

namespace {

constexpr uint64_t kKeyStateRefreshMs = 200;
constexpr uint64_t kAxisStateMinGapMs = 20;
constexpr uint64_t kAxisStateRefreshMs = 50;

// A line built in place: the longest axis line is under 160 bytes, so the
// hot path allocates nothing to build it.
struct LineBuffer {
  char text[256];
  size_t size = 0;
  void append(std::string_view s) {
    std::copy(s.begin(), s.end(), text + size);
    size += s.size();
  }
  void append_number(int32_t v) { size = static_cast<size_t>(std::to_chars(text + size, text + sizeof text, v).ptr - text); }
  std::string_view view() const { return {text, size}; }
};

// Each button name with the comma that joins it to the one before, padded
// to a fixed width, so that every name lands in the key line with one
// fixed-size copy (the padding behind it is overwritten by what follows).
struct JoinedName {
  std::array<char, 16> text{};
  size_t size = 0;
};

const std::array<JoinedName, kButtonCount> kJoinedNames = [] {
  std::array<JoinedName, kButtonCount> names;
  for (size_t i = 0; i < kButtonCount; ++i) {
    names[i].text[0] = ',';
    std::copy(ButtonNames[i].begin(), ButtonNames[i].end(), names[i].text.begin() + 1);
    names[i].size = 1 + ButtonNames[i].size();
  }
  return names;
}();

void write_key_line(const WideString& path, const ButtonStates& states) {
  char text[kButtonCount * sizeof(JoinedName::text) + 1];
  size_t size = 0;
  for (uint32_t pressed = pressed_mask(states); pressed != 0; pressed &= pressed - 1) {
    const JoinedName& name = kJoinedNames[static_cast<size_t>(std::countr_zero(pressed))];
    std::memcpy(text + size, name.text.data(), sizeof name.text);
    size += name.size;
  }
  text[size++] = '\n';
  const size_t first = size > 1 ? 1 : 0;  // no comma before the first name
  replace_state_file(path, std::string_view(text + first, size - first));
}

void write_axis_line(const AxisStateWriter& w) {
  const std::pair<std::string_view, int32_t> fields[] = {
      {"LX=", w.lx},          {",LY=", w.ly},         {",RX=", w.rx},         {",RY=", w.ry},
      {",LXRAW=", w.lx_raw},  {",LYRAW=", w.ly_raw},  {",RXRAW=", w.rx_raw},  {",RYRAW=", w.ry_raw},
      {",LT=", w.lt},         {",RT=", w.rt},         {",LTRAW=", w.lt_raw},  {",RTRAW=", w.rt_raw},
      {",FLAGS=", w.flags}};
  LineBuffer line;
  for (const auto& [name, value] : fields) {
    line.append(name);
    line.append_number(value);
  }
  line.append("\n");
  replace_state_file(w.path, line.view());
}

void store_axis_values(AxisStateWriter& w, int16_t lx, int16_t ly, int16_t rx, int16_t ry, int16_t lx_raw,
                       int16_t ly_raw, int16_t rx_raw, int16_t ry_raw, uint8_t lt, uint8_t rt, uint8_t lt_raw,
                       uint8_t rt_raw, uint16_t flags) {
  w.lx = lx, w.ly = ly, w.rx = rx, w.ry = ry;
  w.lx_raw = lx_raw, w.ly_raw = ly_raw, w.rx_raw = rx_raw, w.ry_raw = ry_raw;
  w.lt = lt, w.rt = rt, w.lt_raw = lt_raw, w.rt_raw = rt_raw;
  w.flags = flags;
}

}  // namespace

void set_config_path(KeyStateWriter& writer, WideString path) { writer.path = std::move(path); }
void set_config_path(AxisStateWriter& writer, WideString path) { writer.path = std::move(path); }

void write_key_state(KeyStateWriter& w, const ButtonStates& states) {
  if (w.path.empty()) return;
  const uint64_t now = platform_tick_ms();
  if (states == w.last_states && now - w.last_write_ms < kKeyStateRefreshMs) return;
  // Stored before the file is opened: a failed write waits for the next
  // change or the next 200 ms like any other.
  w.last_states = states;
  w.last_write_ms = now;
  write_key_line(w.path, states);
}

void write_axis_state(AxisStateWriter& w, int16_t lx, int16_t ly, int16_t rx, int16_t ry, int16_t lx_raw,
                      int16_t ly_raw, int16_t rx_raw, int16_t ry_raw, uint8_t lt, uint8_t rt, uint8_t lt_raw,
                      uint8_t rt_raw, uint16_t flags) {
  if (w.path.empty()) return;
  const uint64_t now = platform_tick_ms();
  store_axis_values(w, lx, ly, rx, ry, lx_raw, ly_raw, rx_raw, ry_raw, lt, rt, lt_raw, rt_raw, flags);
  if (!w.force && now - w.last_write_ms < kAxisStateMinGapMs) return;
  w.force = false;
  w.last_write_ms = now;
  write_axis_line(w);
}

void write_axis_state_if_changed(AxisStateWriter& w, int16_t lx, int16_t ly, int16_t rx, int16_t ry,
                                 int16_t lx_raw, int16_t ly_raw, int16_t rx_raw, int16_t ry_raw, uint8_t lt,
                                 uint8_t rt, uint8_t lt_raw, uint8_t rt_raw, uint16_t flags) {
  if (w.path.empty()) return;
  const uint64_t now = platform_tick_ms();
  // The raw sticks alone do not count as a change.
  const bool same = lx == w.lx && ly == w.ly && rx == w.rx && ry == w.ry && lt == w.lt && rt == w.rt &&
                    lt_raw == w.lt_raw && rt_raw == w.rt_raw && flags == w.flags;
  if (!w.force && same && now - w.last_write_ms < kAxisStateRefreshMs) return;
  w.force = false;
  store_axis_values(w, lx, ly, rx, ry, lx_raw, ly_raw, rx_raw, ry_raw, lt, rt, lt_raw, rt_raw, flags);
  w.last_write_ms = now;
  write_axis_line(w);
}
