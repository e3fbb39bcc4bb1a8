/*
 * Converts between the packet's button word and logical ButtonStates through a table of three bit
 * runs, and folds a mapped set back into packet bits without the bound buttons. It also builds the
 * report's button word and runs the stick and trigger shaping stages. The trigger conversions read
 * the two process-wide trigger flags.
 */
#include "bulkpad_feeder/output_chain.h"

#include "core/axis_shaping.h"
#include "core/button_mapping.h"
#include "core/button_masks.h"
#include "core/calibration_config.h"
#include "core/virtual_pad.h"

bool trigger_8bit = false;
bool trigger_active_low = false;

namespace {

// The packet's button word: A..R3 in bits 0..10, EX1..EX5 in 11..15, the
// trigger clicks in 16 and 17, EX6..EX9 in 18..21: three runs of
// consecutive buttons on consecutive bits.
struct PacketButtonRun {
  ButtonId first_id;
  unsigned first_bit;
  unsigned count;
};
constexpr PacketButtonRun kPacketButtonRuns[] = {
    {kButtonA, 0, 11},
    {kButtonEx1, 11, 5},
    {kButtonEx1 + 5, 18, 4},
};

// count must stay below 32; for example low_bits(5) is 0x1F.
uint32_t low_bits(unsigned count) { return (1u << count) - 1; }

}  // namespace

// For 0x1234 the default gives 0x12, the high byte, and --trigger-8bit gives 0x34.
uint8_t trigger_to_u8(uint16_t v) { return static_cast<uint8_t>(trigger_8bit ? (v & 0xFF) : (v >> 8)); }

uint16_t apply_trigger_polarity(uint16_t v) { return trigger_active_low ? static_cast<uint16_t>(0xFFFF - v) : v; }

bool trigger_pressed(uint32_t buttons, uint32_t click_bit, uint16_t value) {
  // The value must be strictly above the threshold: 8000 alone is not pressed, 8001 is.
  return (buttons & click_bit) != 0 || value > kTriggerPressThreshold;
}

ButtonStates physical_buttons(uint32_t buttons, uint16_t dpad, bool lt_pressed, bool rt_pressed) {
  uint32_t mask = 0;
  // Each run moves count bits from first_bit up to first_id; for example packet bit 19 lands on
  // kButtonEx1 + 6. Bits 16 and 17 are not read here, and the triggers come from lt_pressed and
  // rt_pressed.
  for (const PacketButtonRun& r : kPacketButtonRuns) mask |= ((buttons >> r.first_bit) & low_bits(r.count)) << r.first_id;
  if (lt_pressed) mask |= 1u << kButtonLT;
  if (rt_pressed) mask |= 1u << kButtonRT;
  mask |= (dpad & 0xFu) << kButtonDpadUp;  // up, down, left, right
  return states_from_mask(mask);
}

void PacketBitSetter::set_button_bit(ButtonId id, unsigned bit) const {
  if ((pressed >> id) & 1u) word |= 1u << bit;
}

void PacketBitSetter::set_button_bits(ButtonId first_id, unsigned first_bit, unsigned count) const {
  word |= ((pressed >> first_id) & low_bits(count)) << first_bit;
}

PacketBitSetter make_packet_bit_setter(const ButtonStates& states, uint32_t& word) {
  return {pressed_mask(states), word};
}

MappedButtons fold_mapped_buttons(const ButtonStates& mapped, const KeyBindTable& binds) {
  MappedButtons m;
  const PacketBitSetter setter = make_packet_bit_setter(mapped, m.word);
  for (const PacketButtonRun& r : kPacketButtonRuns) setter.set_button_bits(r.first_id, r.first_bit, r.count);
  uint32_t bound = 0;
  for (ButtonId id = kButtonA; id <= kButtonDpadRight; ++id) {
    if (is_button_bound(binds, id)) bound |= 1u << id;
  }
  m.word &= ~(bound & low_bits(kButtonR3 + 1));  // A..R3 sit on the bits of their ids
  // Bound d-pad directions are removed before the four d-pad ids shift down to bits 0..3.
  m.dpad = static_cast<uint16_t>(((setter.pressed & ~bound) >> kButtonDpadUp) & 0xFu);
  m.lt_on = trigger_reaches_pad(mapped, binds, kButtonLT);
  m.rt_on = trigger_reaches_pad(mapped, binds, kButtonRT);
  return m;
}

uint16_t report_buttons(uint32_t word, uint16_t dpad) {
  // One bit per ButtonId: A..R3 from the word, the d-pad from its own word.
  const uint32_t sources = (word & low_bits(kButtonR3 + 1)) | ((dpad & 0xFu) << kButtonDpadUp);
  uint16_t out = 0;
  for (const X360ButtonBit& b : kX360ButtonBits) {
    if ((sources >> b.id) & 1u) out |= b.bit;
  }
  return out;
}

void run_stick_stage(AutoCenterState& left, AutoCenterState& right, uint64_t now_ms, const StickValues& in,
                     StickValues& centred, StickValues& shaped) {
  // The file is reloaded first, so a changed calibration file's auto-centre switch already applies
  // to this call's centring.
  reload_app_calibration(app_calibration, now_ms);
  follow_calibration_auto_center(app_calibration, auto_center_params);
  auto_center_stick(in.lx, in.ly, left.center_x, left.center_y, left, now_ms, centred.lx, centred.ly);
  auto_center_stick(in.rx, in.ry, right.center_x, right.center_y, right, now_ms, centred.rx, centred.ry);
  // The copy is made before shaping in place, so centred keeps the auto-centred values without the
  // shaping.
  shaped = centred;
  shape_sticks(shaped.lx, shaped.ly, shaped.rx, shaped.ry);
}

TriggerValues shape_triggers(uint16_t lt16, uint16_t rt16, bool lt_on, bool rt_on) {
  TriggerValues t;
  // The raw values are taken after the gate and the 8-bit conversion, before the per-trigger
  // shaping.
  t.lt_raw = trigger_to_u8(gate_trigger<uint16_t>(lt_on, false, lt16));
  t.rt_raw = trigger_to_u8(gate_trigger<uint16_t>(rt_on, false, rt16));
  t.lt = shape_left_trigger(t.lt_raw);
  t.rt = shape_right_trigger(t.rt_raw);
  return t;
}
