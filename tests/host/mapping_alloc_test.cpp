// A mapping pass without an edge allocates nothing; this program counts
// every operator new.
#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "core/button_mapping.h"
#include "core/virtual_pad.h"
#include "platform/input_recorder.h"

namespace {

TEST(MappingAlloc, PassWithoutEdgeAllocatesNothing) {
  RemapTable normal, shift;
  parse_remaps(normal, "A=button:B\nX=key:0x20\nY=mouse:LMB\n");
  parse_remaps(shift, "A=button:Y\n");
  set_shift_layer(shift, true);
  KeyBindTable binds;
  parse_key_binds(binds, "RB=0x11+0x43\n");
  ButtonStates src{};
  src[kButtonA] = src[kButtonX] = src[kButtonY] = src[kButtonRB] = 1;
  ButtonStates dst{};
  apply_remaps(normal, src, dst);
  apply_key_binds(binds, dst);
  host_clear_input();
  const uint64_t before = alloc_count();
  uint16_t buttons = 0;
  for (int i = 0; i < 10; ++i) {
    apply_remaps(choose_remap_table(normal, shift, kButtonLB, src), src, dst);
    apply_key_binds(binds, dst);
    buttons = x360_buttons(dst, binds);
  }
  EXPECT_EQ(alloc_count(), before);
  EXPECT_EQ(buttons, 0x2000);
  EXPECT_TRUE(host_input_batches().empty());
}

}  // namespace
