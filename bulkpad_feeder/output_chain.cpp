#include "bulkpad_feeder/output_chain.h"

#include <array>

#include "core/axis_shaping.h"
#include "core/button_mapping.h"
#include "core/calibration_config.h"
#include "core/virtual_pad.h"

bool trigger_8bit = false;
bool trigger_active_low = false;

namespace {

struct PacketButtonBit {
  ButtonId id;
  unsigned bit;
};

// The packet's button word: A..R3 in bits 0..10, EX1..EX5 in 11..15, the
// trigger clicks in 16 and 17, EX6..EX9 in 18..21.
constexpr std::array<PacketButtonBit, 20> kPacketButtonBits = {{
    {kButtonA, 0},           {kButtonB, 1},           {kButtonX, 2},           {kButtonY, 3},
    {kButtonLB, 4},          {kButtonRB, 5},          {kButtonBack, 6},        {kButtonStart, 7},
    {kButtonXbox, 8},        {kButtonL3, 9},          {kButtonR3, 10},         {kButtonEx1, 11},
    {kButtonEx1 + 1, 12},    {kButtonEx1 + 2, 13},    {kButtonEx1 + 3, 14},    {kButtonEx1 + 4, 15},
    {kButtonEx1 + 5, 18},    {kButtonEx1 + 6, 19},    {kButtonEx1 + 7, 20},    {kButtonEx9, 21},
}};

constexpr ButtonId kDpadIds[4] = {kButtonDpadUp, kButtonDpadDown, kButtonDpadLeft, kButtonDpadRight};

bool bit_set(uint32_t word, unsigned bit) { return ((word >> bit) & 1u) != 0; }

uint8_t& slot(ButtonStates& states, ButtonId id) { return states[static_cast<size_t>(id)]; }
uint8_t slot(const ButtonStates& states, ButtonId id) { return states[static_cast<size_t>(id)]; }

}  // namespace

uint8_t trigger_to_u8(uint16_t v) { return static_cast<uint8_t>(trigger_8bit ? (v & 0xFF) : (v >> 8)); }

uint16_t apply_trigger_polarity(uint16_t v) { return trigger_active_low ? static_cast<uint16_t>(0xFFFF - v) : v; }

bool trigger_pressed(uint32_t buttons, uint32_t click_bit, uint16_t value) {
  return (buttons & click_bit) != 0 || value > kTriggerPressThreshold;
}

ButtonStates physical_buttons(uint32_t buttons, uint16_t dpad, bool lt_pressed, bool rt_pressed) {
  ButtonStates s{};
  for (const PacketButtonBit& b : kPacketButtonBits) slot(s, b.id) = bit_set(buttons, b.bit) ? 1 : 0;
  slot(s, kButtonLT) = lt_pressed ? 1 : 0;
  slot(s, kButtonRT) = rt_pressed ? 1 : 0;
  for (unsigned i = 0; i < 4; ++i) slot(s, kDpadIds[i]) = bit_set(dpad, i) ? 1 : 0;
  return s;
}

void PacketBitSetter::set_button_bit(ButtonId id, unsigned bit) const {
  if (slot(states, id) != 0) word |= 1u << bit;
}

PacketBitSetter make_packet_bit_setter(const ButtonStates& states, uint32_t& word) { return {states, word}; }

MappedButtons fold_mapped_buttons(const ButtonStates& mapped, const KeyBindTable& binds) {
  MappedButtons m;
  const PacketBitSetter setter = make_packet_bit_setter(mapped, m.word);
  for (const PacketButtonBit& b : kPacketButtonBits) setter.set_button_bit(b.id, b.bit);
  for (ButtonId id = kButtonA; id <= kButtonR3; ++id) {
    if (is_button_bound(binds, id)) m.word &= ~(1u << id);
  }
  for (unsigned i = 0; i < 4; ++i) {
    if (slot(mapped, kDpadIds[i]) != 0 && !is_button_bound(binds, kDpadIds[i])) m.dpad |= static_cast<uint16_t>(1u << i);
  }
  m.lt_on = trigger_reaches_pad(mapped, binds, kButtonLT);
  m.rt_on = trigger_reaches_pad(mapped, binds, kButtonRT);
  return m;
}

uint16_t report_buttons(uint32_t word, uint16_t dpad) {
  uint16_t out = 0;
  for (const X360ButtonBit& b : kX360ButtonBits) {
    const bool on = b.id >= kButtonDpadUp ? bit_set(dpad, static_cast<unsigned>(b.id - kButtonDpadUp))
                                          : bit_set(word, static_cast<unsigned>(b.id));
    if (on) out |= b.bit;
  }
  return out;
}

void run_stick_stage(AutoCenterState& left, AutoCenterState& right, uint64_t now_ms, const StickValues& in,
                     StickValues& centred, StickValues& shaped) {
  reload_app_calibration(app_calibration, now_ms);
  follow_calibration_auto_center(app_calibration, auto_center_params);
  auto_center_stick(in.lx, in.ly, left.center_x, left.center_y, left, now_ms, centred.lx, centred.ly);
  auto_center_stick(in.rx, in.ry, right.center_x, right.center_y, right, now_ms, centred.rx, centred.ry);
  shaped = centred;
  shape_sticks(shaped.lx, shaped.ly, shaped.rx, shaped.ry);
}

TriggerValues shape_triggers(uint16_t lt16, uint16_t rt16, bool lt_on, bool rt_on) {
  TriggerValues t;
  t.lt_raw = trigger_to_u8(gate_trigger<uint16_t>(lt_on, false, lt16));
  t.rt_raw = trigger_to_u8(gate_trigger<uint16_t>(rt_on, false, rt16));
  t.lt = shape_left_trigger(t.lt_raw);
  t.rt = shape_right_trigger(t.rt_raw);
  return t;
}

bool config_tick_due(uint64_t& last_ms, uint64_t now_ms) {
  if (now_ms - last_ms < kConfigTickMs) return false;
  last_ms = now_ms;
  return true;
}

void follow_kbm_file(KbmSettings& kbm, bool& kbm_on, double& sensitivity, uint64_t now_ms) {
  reload_kbm_settings(kbm);
  reload_trigger_range(trigger_range, now_ms);
  if (kbm.enabled != kbm_on) set_kbm_mode(key_binds, remaps, kbm.enabled);
  kbm_on = kbm.enabled;
  sensitivity = kbm.sensitivity;
}
