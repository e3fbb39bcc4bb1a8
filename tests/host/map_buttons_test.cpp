// The pass order on the process-wide tables, with files edited meanwhile.
#include <gtest/gtest.h>

#include "config_temp_dir.h"
#include "core/button_mapping.h"
#include "core/virtual_pad.h"
#include "platform/host_clock.h"
#include "platform/input_recorder.h"

namespace {

// Only the listed ids' slots become 1 and every other slot stays 0, so pressed({kButtonB}) is a
// state with B alone held.
ButtonStates pressed(std::initializer_list<ButtonId> ids) {
  ButtonStates s{};
  for (ButtonId id : ids) s[static_cast<size_t>(id)] = 1;
  return s;
}

// Counts the events of every batch recorded since the last call, then clears the recorder, so each
// call reports only what the pass just before it sent.
size_t key_events() {
  size_t n = 0;
  for (const auto& b : host_input_batches()) n += b.size();
  host_clear_input();
  return n;
}

TEST(MapButtons, ShiftLayerRemapsAndBindsFromTheirFiles) {
  ConfigTempDir dir("map_buttons");
  // The tick is frozen at 5000 ms for the whole test and only moves when the test moves it.
  host_set_tick_ms(5000);
  dir.write("remaps.txt", "A=button:B\nX=key:32\n", 0);
  dir.write("shift.txt", "A=button:Y\nX=key:33\n", 0);
  dir.write("binds.txt", "B=66\n", 0);
  set_config_path(remaps, dir.wpath("remaps.txt"));
  set_config_path(shift_remaps, dir.wpath("shift.txt"));
  set_shift_layer(shift_remaps, true);
  set_config_path(key_binds, dir.wpath("binds.txt"));
  // With LB as the shift button, the second pass holds LB and so reads the shift file's entries
  // instead of the normal ones.
  shift_button = resolve_shift_button(u"lb");

  // The same dst is reused by every pass below.
  ButtonStates dst{};
  map_buttons(pressed({kButtonA}), dst);
  EXPECT_EQ(dst, pressed({kButtonB}));
  EXPECT_EQ(x360_buttons(dst, key_binds), 0) << "B is bound: off the pad";
  EXPECT_EQ(key_events(), 1u) << "B's bind went down";

  map_buttons(pressed({kButtonLB, kButtonA, kButtonX}), dst);
  EXPECT_EQ(dst, pressed({kButtonLB, kButtonY, kButtonX})) << "shift layer: its key entry passes X";
  EXPECT_EQ(key_events(), 1u) << "B's bind went up, nothing else";

  // Switching the kbm mode off also switches the key binds off, as has_key_binds then shows, and
  // X's key entry no longer swallows X.
  set_kbm_mode(key_binds, remaps, false);
  EXPECT_FALSE(has_key_binds(key_binds));
  map_buttons(pressed({kButtonX}), dst);
  EXPECT_EQ(dst, pressed({kButtonX})) << "mode off: the key entry passes its button";
  EXPECT_EQ(key_events(), 0u);

  // The binds file now binds X instead of B; it is rewritten with a later time argument and the
  // frozen tick moves on 200 ms before the mode is switched back on.
  dir.write("binds.txt", "X=88\n", 5);
  host_advance_tick_ms(200);
  set_kbm_mode(key_binds, remaps, true);
  map_buttons(pressed({kButtonX}), dst);
  EXPECT_EQ(dst, pressed({})) << "mode on: X is a key entry again";
  EXPECT_EQ(key_events(), 0u) << "X was already held: no key press, and X no longer reaches the binds";
  // Returns to the real clock so tests that run afterwards do not inherit the frozen tick.
  host_use_real_tick();
}

}  // namespace
