// The pieces of the processing chain that the per-packet path and the paced
// output thread share: the packet's buttons as logical buttons and back, the
// report's button word and the 8-bit trigger value.
#pragma once

#include <cstdint>

#include "core/auto_center.h"
#include "core/config_files.h"

// --trigger-8bit: the 8-bit trigger is the low byte of the 16-bit value.
extern bool trigger_8bit;
// --trigger-active-low: a trigger at rest reads 0xFFFF; both output paths
// invert the raw value before anything looks at it.
extern bool trigger_active_low;

uint8_t trigger_to_u8(uint16_t v);
uint16_t apply_trigger_polarity(uint16_t v);

// A trigger counts as pressed by its click bit or past 8000 of travel.
constexpr uint32_t kLtClickBit = 1u << 16;
constexpr uint32_t kRtClickBit = 1u << 17;
constexpr uint16_t kTriggerPressThreshold = 8000;
bool trigger_pressed(uint32_t buttons, uint32_t click_bit, uint16_t value);

// The physical set of one sample by the packet button table (TOUCHPAD is
// never pressed).
ButtonStates physical_buttons(uint32_t buttons, uint16_t dpad, bool lt_pressed, bool rt_pressed);

// Sets `bit` of `word` when button `id` is pressed in `states`; never clears.
// The run form does that for `count` consecutive buttons on consecutive bits.
struct PacketBitSetter {
  uint32_t pressed;  // bit i for ButtonId i, read from the states once
  uint32_t& word;
  void set_button_bit(ButtonId id, unsigned bit) const;
  void set_button_bits(ButtonId first_id, unsigned first_bit, unsigned count) const;
};
PacketBitSetter make_packet_bit_setter(const ButtonStates& states, uint32_t& word);

// A mapped set folded back into the packet layout, minus the buttons that
// key binds take: the button word (LT, RT and the d-pad travel apart), the
// 4-bit d-pad word, and whether each trigger reaches the pad.
struct MappedButtons {
  uint32_t word = 0;
  uint16_t dpad = 0;
  bool lt_on = false;
  bool rt_on = false;
};
MappedButtons fold_mapped_buttons(const ButtonStates& mapped, const KeyBindTable& binds);

// The report's button word from a packet-layout word and a d-pad word.
uint16_t report_buttons(uint32_t word, uint16_t dpad);

// ---- sticks ----

struct StickValues {
  int16_t lx = 0, ly = 0, rx = 0, ry = 0;
  friend bool operator==(const StickValues&, const StickValues&) = default;
};

// The calibration file's reload (and its auto-centre switch), auto-centre
// on each stick with its own state, then the shaping chain. `centred` are
// the axis-state file's raw values.
void run_stick_stage(AutoCenterState& left, AutoCenterState& right, uint64_t now_ms, const StickValues& in,
                     StickValues& centred, StickValues& shaped);

// ---- triggers ----

// `lt_raw`/`rt_raw`: the gated 8-bit values before range and dead zone (the
// axis-state file's raw triggers); `lt`/`rt`: after the whole chain.
struct TriggerValues {
  uint8_t lt_raw = 0, rt_raw = 0, lt = 0, rt = 0;
};

// The analog travel counts only while the mapped trigger is on (pressed and
// not bound); on at rest it is full scale.
TriggerValues shape_triggers(uint16_t lt16, uint16_t rt16, bool lt_on, bool rt_on);
