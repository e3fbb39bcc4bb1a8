// The pieces both output paths share: packet buttons to logical buttons and
// back, the report's button word, the 8-bit trigger, and the release of
// held keys at a normal stop.
#include <gtest/gtest.h>

#include "bulkpad_feeder/output_chain.h"
#include "core/button_mapping.h"
#include "platform/input_recorder.h"

namespace {

ButtonStates pressed(std::initializer_list<ButtonId> ids) {
  ButtonStates s{};
  for (ButtonId id : ids) s[static_cast<size_t>(id)] = 1;
  return s;
}

TEST(OutputChain, PhysicalButtonsFollowThePacketTable) {
  struct Case {
    uint32_t buttons;
    uint16_t dpad;
    ButtonStates want;
  } cases[] = {
      {0x1, 0, pressed({kButtonA})},
      {0x400, 0, pressed({kButtonR3})},
      {0x800, 0, pressed({kButtonEx1})},
      {0x8000, 0, pressed({kButtonEx1 + 4})},
      {0x40000, 0, pressed({kButtonEx1 + 5})},
      {0x200000, 0, pressed({kButtonEx9})},
      // The trigger clicks press nothing by themselves here, and bits 22..31
      // and d-pad bits above 3 are ignored.
      {0x30000 | 0xFFC00000u, 0xFFF0, pressed({})},
      {0, 0x1, pressed({kButtonDpadUp})},
      {0, 0x6, pressed({kButtonDpadDown, kButtonDpadLeft})},
      {0, 0x8, pressed({kButtonDpadRight})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(physical_buttons(c.buttons, c.dpad, false, false), c.want) << std::hex << c.buttons << " " << c.dpad;
  }
  EXPECT_EQ(physical_buttons(0, 0, true, false), pressed({kButtonLT}));
  EXPECT_EQ(physical_buttons(0, 0, false, true), pressed({kButtonRT}));
}

TEST(OutputChain, TriggerPressRule) {
  EXPECT_FALSE(trigger_pressed(0, kLtClickBit, 8000));
  EXPECT_TRUE(trigger_pressed(0, kLtClickBit, 8001));
  EXPECT_TRUE(trigger_pressed(kLtClickBit, kLtClickBit, 0));
  EXPECT_FALSE(trigger_pressed(kRtClickBit, kLtClickBit, 5000));
  EXPECT_TRUE(trigger_pressed(kRtClickBit, kRtClickBit, 0));
}

TEST(OutputChain, TriggerToU8AndPolarity) {
  trigger_8bit = false;
  EXPECT_EQ(trigger_to_u8(0x00C8), 0);
  EXPECT_EQ(trigger_to_u8(0xAB12), 0xAB);
  trigger_8bit = true;
  EXPECT_EQ(trigger_to_u8(0x00C8), 200);
  EXPECT_EQ(trigger_to_u8(0xAB12), 0x12);
  trigger_8bit = false;

  EXPECT_EQ(apply_trigger_polarity(0), 0);
  trigger_active_low = true;
  EXPECT_EQ(apply_trigger_polarity(0), 65535);
  EXPECT_EQ(apply_trigger_polarity(65535), 0);
  EXPECT_EQ(apply_trigger_polarity(1000), 64535);
  trigger_active_low = false;
}

TEST(OutputChain, BitSetterOnlySetsBits) {
  const ButtonStates s = pressed({kButtonB});
  uint32_t word = 0x80000000u;
  const PacketBitSetter setter = make_packet_bit_setter(s, word);
  setter.set_button_bit(kButtonB, 5);
  setter.set_button_bit(kButtonA, 31);  // released: the bit stays as it was
  EXPECT_EQ(word, 0x80000020u);
}

TEST(OutputChain, FoldRoundTripsThePacketLayout) {
  // Every button of the word layout, back to the same bits.
  const uint32_t all = 0x3CFFFF;  // bits 0..15 and 18..21 (not the clicks)
  const ButtonStates s = physical_buttons(all, 0xF, true, true);
  KeyBindTable no_binds;
  const MappedButtons m = fold_mapped_buttons(s, no_binds);
  EXPECT_EQ(m.word, all);
  EXPECT_EQ(m.dpad, 0xF);
  EXPECT_TRUE(m.lt_on);
  EXPECT_TRUE(m.rt_on);
}

TEST(OutputChain, BoundButtonsLeaveTheWordButEx) {
  KeyBindTable binds;
  parse_key_binds(binds, "A=0x41\nDPAD_LEFT=37\nLT=0x10\nEX1=0x20\n");
  const ButtonStates s = pressed({kButtonA, kButtonB, kButtonDpadLeft, kButtonDpadUp, kButtonLT, kButtonRT, kButtonEx1});
  MappedButtons m = fold_mapped_buttons(s, binds);
  EXPECT_EQ(m.word, 0x2u | 0x800u);  // B, and EX1 whose binding never matters to the report
  EXPECT_EQ(m.dpad, 0x1);
  EXPECT_FALSE(m.lt_on);
  EXPECT_TRUE(m.rt_on);
  // With the key binds switched off the buttons reach the pad again.
  set_key_binds_enabled(binds, false);
  m = fold_mapped_buttons(s, binds);
  EXPECT_EQ(m.word, 0x3u | 0x800u);
  EXPECT_EQ(m.dpad, 0x5);
  EXPECT_TRUE(m.lt_on);
}

TEST(OutputChain, ReportButtonTable) {
  struct Case {
    uint32_t word;
    uint16_t dpad;
    uint16_t want;
  } cases[] = {
      {0, 0x1, 0x0001}, {0, 0x2, 0x0002}, {0, 0x4, 0x0004}, {0, 0x8, 0x0008},
      {1u << 7, 0, 0x0010}, {1u << 6, 0, 0x0020}, {1u << 9, 0, 0x0040}, {1u << 10, 0, 0x0080},
      {1u << 4, 0, 0x0100}, {1u << 5, 0, 0x0200}, {1u << 8, 0, 0x0400}, {1u << 0, 0, 0x1000},
      {1u << 1, 0, 0x2000}, {1u << 2, 0, 0x4000}, {1u << 3, 0, 0x8000},
      // EX bits, the trigger clicks and d-pad bits above 3 reach nothing.
      {0xFFFFF800u, 0xFFF0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(report_buttons(c.word, c.dpad), c.want) << std::hex << c.word;
}

TEST(OutputChain, ReleaseHeldInputsLetsGoOfBindsAndRemaps) {
  host_clear_input();
  KeyBindTable saved_binds = key_binds;
  RemapTable saved_remaps = remaps;
  parse_key_binds(key_binds, "A=0x11+0x41\n");
  parse_remaps(remaps, "B=key:0x20\nX=mouse:LMB\n");
  set_kbm_mode(key_binds, remaps, true);
  const ButtonStates src = pressed({kButtonA, kButtonB, kButtonX});
  ButtonStates dst{};
  apply_remaps(remaps, src, dst);
  apply_key_binds(key_binds, dst);
  host_clear_input();

  release_held_inputs();
  const std::vector<InputBatch> batches = host_input_batches();
  ASSERT_EQ(batches.size(), 3u);
  std::vector<std::pair<uint16_t, uint32_t>> ups;  // vk or mouse flags
  for (const InputBatch& b : batches) {
    for (const InjectedEvent& e : b) {
      if (e.is_key) {
        EXPECT_TRUE(e.key_up);
        ups.push_back({e.vk, 0});
      } else {
        ups.push_back({0, e.mouse_flags});
      }
    }
  }
  EXPECT_EQ(ups, (std::vector<std::pair<uint16_t, uint32_t>>{{0x41, 0}, {0x11, 0}, {0x20, 0}, {0, kMouseLeftUp}}));
  // Nothing is released twice.
  host_clear_input();
  release_held_inputs();
  EXPECT_TRUE(host_input_batches().empty());
  key_binds = saved_binds;
  remaps = saved_remaps;
}

}  // namespace
