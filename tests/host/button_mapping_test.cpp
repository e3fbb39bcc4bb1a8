/*
 * Exercises button remapping and key binds against a recording of the input events they send. A
 * remap table turns source button states into destination states. Its key and mouse entries send
 * events on press and release edges instead of setting a button. A key bind table then turns
 * destination buttons into key presses and keeps bound buttons out of the pad's button word.
 * choose_remap_table picks a normal or a shift-layer table per pass, and each table remembers its
 * own previous source states.
 */
#include "core/button_mapping.h"

#include <gtest/gtest.h>

#include <string>

#include "core/virtual_pad.h"
#include "platform/input_recorder.h"

namespace {

// Builds a state set in which only the named buttons are held, each at 1.
ButtonStates pressed(std::initializer_list<ButtonId> ids) {
  ButtonStates s{};
  for (ButtonId id : ids) s[static_cast<size_t>(id)] = 1;
  return s;
}

// The events sent since the last call, as text: "k32d" key 32 down,
// "k32u" up, "m2" mouse flags 2.
std::string sent() {
  std::string out;
  for (const auto& batch : host_input_batches()) {
    for (const auto& e : batch) {
      if (!out.empty()) out += ' ';
      out += e.is_key ? "k" + std::to_string(e.vk) + (e.key_up ? "u" : "d") : "m" + std::to_string(e.mouse_flags);
    }
  }
  // Clearing the recording makes each call report only what was sent since the previous call.
  host_clear_input();
  return out;
}

RemapTable table_of(const std::string& file) {
  RemapTable t;
  parse_remaps(t, file);
  return t;
}

class MappingTest : public ::testing::Test {
 protected:
  // Each test starts with an empty recording, so events left by an earlier test are not counted.
  void SetUp() override { host_clear_input(); }
};

TEST_F(MappingTest, RemapTable) {
  struct Case {
    std::string file;
    ButtonStates src, dst;
    std::string events;
  } cases[] = {
      {"A=button:B\nB=button:A", pressed({kButtonA}), pressed({kButtonB}), ""},
      {"A=button:B\nB=button:A", pressed({kButtonB}), pressed({kButtonA}), ""},
      {"A=button:B\nB=button:A", pressed({kButtonA, kButtonB}), pressed({kButtonA, kButtonB}), ""},
      {"A=button:B\nB=key:0x20", pressed({kButtonA}), pressed({kButtonB}), ""},
      {"A=button:B\nB=key:0x20", pressed({kButtonB}), pressed({}), "k32d"},
      {"A=button:B\nB=button:X", pressed({kButtonA, kButtonB}), pressed({kButtonB, kButtonX}), ""},  // no chains
      {"A=button:B\nX=button:B", pressed({kButtonX}), pressed({kButtonB}), ""},
      {"Y=mouse:lmb", pressed({kButtonY}), pressed({}), ""},  // no such mouse name: nothing sent
      {"Y=mouse:RIGHT", pressed({kButtonY}), pressed({}), "m8"},
      {"EX1=button:A", pressed({kButtonEx1}), pressed({kButtonA}), ""},
      {"", pressed({kButtonA, kButtonTouchpad}), pressed({kButtonA, kButtonTouchpad}), ""},
  };
  // Sources map by their own state, not by other entries' results: with A to B and B to X both
  // held, B comes from A and X comes from B. A key or mouse entry drops its source from the
  // destination. In every case prev_src ends equal to the source set passed in.
  for (const auto& c : cases) {
    RemapTable t = table_of(c.file);
    ButtonStates dst{};
    apply_remaps(t, c.src, dst);
    EXPECT_EQ(dst, c.dst) << c.file;
    EXPECT_EQ(sent(), c.events) << c.file;
    EXPECT_EQ(t.prev_src, c.src);
  }
}

// Two sources share target B, so releasing A while X is still held leaves B pressed.
TEST_F(MappingTest, SharedTargetStaysWhileAnySourceIsHeld) {
  RemapTable t = table_of("A=button:B\nX=button:B");
  ButtonStates dst{};
  apply_remaps(t, pressed({kButtonA, kButtonX}), dst);
  apply_remaps(t, pressed({kButtonX}), dst);
  EXPECT_EQ(dst, pressed({kButtonB}));
}

// An entry set by hand to target 27 drops its source and sets no destination slot.
TEST_F(MappingTest, OutOfRangeTargetMovesNothing) {
  RemapTable t;
  t.entries[kButtonA].kind = kRemapButton;
  t.entries[kButtonA].target = 27;
  ButtonStates dst{};
  apply_remaps(t, pressed({kButtonA}), dst);
  EXPECT_EQ(dst, pressed({}));
}

// A key list after key: presses in order, 0x11 then 0x20, and releases in reverse order. Holding A
// for a second pass sends nothing, since events go only on changes of the source.
TEST_F(MappingTest, KeyEntriesSendOnEdgesOnly) {
  RemapTable t = table_of("A=key:0x11+0x20");
  ButtonStates dst{};
  apply_remaps(t, pressed({kButtonA}), dst);
  apply_remaps(t, pressed({kButtonA}), dst);
  EXPECT_EQ(sent(), "k17d k32d");
  apply_remaps(t, pressed({}), dst);
  EXPECT_EQ(sent(), "k32u k17u");
}

// Turning remaps off releases held keys at once. While off, key entries let their source through
// but button entries still map. Turning remaps back on while A is held sends no new press, yet
// releasing A afterwards still sends the key up.
TEST_F(MappingTest, KbmModeOffAndOnWithKeyRemapHeld) {
  RemapTable t = table_of("A=key:32\nB=button:X");
  ButtonStates dst{};
  apply_remaps(t, pressed({kButtonA}), dst);
  EXPECT_EQ(sent(), "k32d");
  set_remaps_enabled(t, false);
  EXPECT_EQ(sent(), "k32u") << "switching off releases at once";
  apply_remaps(t, pressed({kButtonA, kButtonB}), dst);
  EXPECT_EQ(dst, pressed({kButtonA, kButtonX})) << "A passes through, button remaps still act";
  EXPECT_EQ(sent(), "");
  set_remaps_enabled(t, true);
  apply_remaps(t, pressed({kButtonA}), dst);
  EXPECT_EQ(sent(), "") << "no press for a button already held";
  apply_remaps(t, pressed({}), dst);
  EXPECT_EQ(sent(), "k32u");
}

// The shift table is chosen only when a shift button is named, that button is held, and the shift
// table has entries. An empty table marked as a shift layer gives the normal table.
TEST_F(MappingTest, ShiftLayerChoice) {
  RemapTable normal = table_of("A=button:B");
  RemapTable shift = table_of("A=button:Y\nX=key:32");
  set_shift_layer(shift, true);
  RemapTable empty_shift;
  set_shift_layer(empty_shift, true);
  const ButtonStates lb_a = pressed({kButtonLB, kButtonA});
  EXPECT_EQ(&choose_remap_table(normal, shift, kButtonLB, lb_a), &shift);
  EXPECT_EQ(&choose_remap_table(normal, shift, kButtonLB, pressed({kButtonA})), &normal);
  EXPECT_EQ(&choose_remap_table(normal, empty_shift, kButtonLB, lb_a), &normal);
  EXPECT_EQ(&choose_remap_table(normal, shift, kNoButton, lb_a), &normal);

  // In the shift layer, a key entry sends nothing and passes its source through, and LB itself
  // stays in the output.
  ButtonStates dst{};
  apply_remaps(shift, pressed({kButtonLB, kButtonA, kButtonX}), dst);
  EXPECT_EQ(dst, pressed({kButtonLB, kButtonY, kButtonX})) << "shift key entries pass through, the shift button too";
  EXPECT_EQ(sent(), "");
}

// Each table tracks its own held keys. The normal table's key 32 stays down while the shift layer
// is chosen, and is released only when the normal table next runs without A.
TEST_F(MappingTest, UnchosenTableKeepsItsHeldKeys) {
  RemapTable normal = table_of("A=key:32");
  RemapTable shift = table_of("B=button:X");
  set_shift_layer(shift, true);
  ButtonStates dst{};
  apply_remaps(choose_remap_table(normal, shift, kButtonLB, pressed({kButtonA})), pressed({kButtonA}), dst);
  const ButtonStates with_shift = pressed({kButtonLB});
  apply_remaps(choose_remap_table(normal, shift, kButtonLB, with_shift), with_shift, dst);
  EXPECT_EQ(sent(), "k32d") << "the shift layer sends no release for the normal table";
  apply_remaps(choose_remap_table(normal, shift, kButtonLB, pressed({})), pressed({}), dst);
  EXPECT_EQ(sent(), "k32u");
}

// Binds read the remapped states, so pressing A fires B's bind. A bound button is left out of the
// pad's button word.
TEST_F(MappingTest, KeyBindsOnMappedButtons) {
  KeyBindTable binds;
  parse_key_binds(binds, "B=66\nA=65");
  RemapTable t = table_of("A=button:B");
  ButtonStates dst{};
  apply_remaps(t, pressed({kButtonA}), dst);
  apply_key_binds(binds, dst);
  EXPECT_EQ(sent(), "k66d") << "A fires B's bind, not its own";
  EXPECT_EQ(x360_buttons(dst, binds), 0) << "a bound button stays off the pad";
  apply_remaps(t, pressed({}), dst);
  apply_key_binds(binds, dst);
  EXPECT_EQ(sent(), "k66u");
}

// Switching binds off releases held keys and empties the table. Switching them on again does not
// restore the bindings, so A reaches the pad as 0x1000.
TEST_F(MappingTest, KeyBindsSwitchedOffAndOn) {
  KeyBindTable binds;
  parse_key_binds(binds, "A=65");
  apply_key_binds(binds, pressed({kButtonA}));
  sent();
  set_key_binds_enabled(binds, false);
  EXPECT_EQ(sent(), "k65u");
  EXPECT_FALSE(has_key_binds(binds));
  set_key_binds_enabled(binds, true);
  apply_key_binds(binds, pressed({kButtonA}));
  EXPECT_EQ(sent(), "") << "no binding until the file is parsed again";
  EXPECT_EQ(x360_buttons(pressed({kButtonA}), binds), 0x1000);
}

// Clearing enabled directly, instead of calling set_key_binds_enabled, keeps the parsed table but
// makes every bind inert: nothing is sent, nothing is marked held, and A counts as unbound.
TEST_F(MappingTest, DisabledKeyBindsSendNothingAndReachThePad) {
  KeyBindTable binds;
  parse_key_binds(binds, "A=65");
  binds.enabled = false;
  apply_key_binds(binds, pressed({kButtonA}));
  EXPECT_EQ(sent(), "");
  EXPECT_EQ(binds.held[kButtonA], 0);
  EXPECT_FALSE(is_button_bound(binds, kButtonA));
  EXPECT_TRUE(has_key_binds(binds));
}

TEST_F(MappingTest, ReportRuleAndTriggers) {
  KeyBindTable binds;
  parse_key_binds(binds, "RT=32\nY=33");
  const ButtonStates s = pressed({kButtonDpadUp, kButtonA, kButtonY, kButtonLT, kButtonRT, kButtonEx1,
                                  kButtonEx9, kButtonTouchpad});
  // The word 0x1001 holds A's 0x1000 and one other bit. Bound Y adds nothing, and neither do the
  // other held buttons.
  EXPECT_EQ(x360_buttons(s, binds), 0x1001);
  // A trigger reaches the pad only while it is held and not bound: LT does, bound RT does not.
  EXPECT_TRUE(trigger_reaches_pad(s, binds, kButtonLT));
  EXPECT_FALSE(trigger_reaches_pad(s, binds, kButtonRT));
  EXPECT_FALSE(trigger_reaches_pad(pressed({}), binds, kButtonLT));
  ButtonStates all{};
  all.fill(1);
  EXPECT_EQ(x360_buttons(all, KeyBindTable{}), 0xF7FF) << "0x0800 never set";
}

}  // namespace
