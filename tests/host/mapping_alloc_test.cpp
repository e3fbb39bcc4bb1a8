// The passes of the output chain allocate nothing: a mapping pass without an
// edge, and bulkpad_feeder's whole per-packet and paced passes with every
// feature on. This program counts every operator new.
#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "bulkpad_chain_rig.h"
#include "core/button_mapping.h"
#include "core/virtual_pad.h"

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
  const uint64_t batches = chain_counts.injected_batches;
  const uint64_t before = alloc_count();
  uint16_t buttons = 0;
  for (int i = 0; i < 10; ++i) {
    apply_remaps(choose_remap_table(normal, shift, kButtonLB, src), src, dst);
    apply_key_binds(binds, dst);
    buttons = x360_buttons(dst, binds);
  }
  EXPECT_EQ(alloc_count(), before);
  EXPECT_EQ(buttons, 0x2000);
  EXPECT_EQ(chain_counts.injected_batches, batches) << "no edge, no key sent";
}

// Two simulated seconds of passes a millisecond apart: every pass submits a
// report, the pointer moves on at least every other pass, the axis-state
// file is written every 20 ms, and the 200 ms tick polls the kbm settings
// and rewrites the key state.
template <typename Rig>
void expect_passes_allocate_nothing() {
  Rig rig;
  constexpr uint64_t kPasses = 2000;
  const uint64_t before = alloc_count();
  for (uint64_t i = 0; i < kPasses; ++i) rig.pass();
  EXPECT_EQ(alloc_count(), before);
  EXPECT_EQ(chain_counts.submitted_reports, kPasses);
  EXPECT_GE(chain_counts.injected_batches, kPasses / 2);
  EXPECT_GE(chain_counts.state_file_writes, kPasses / 20);
}

TEST(MappingAlloc, WholePerPacketPassAllocatesNothing) { expect_passes_allocate_nothing<chain_rig::PerPacket>(); }

TEST(MappingAlloc, WholePacedPassAllocatesNothing) { expect_passes_allocate_nothing<chain_rig::Paced>(); }

}  // namespace
