// Every bit of XInput's button word alone through syspad_feeder's whole
// chain: the bit the virtual pad gets and the name in the key-state file.
#include <gtest/gtest.h>

#include "button_table_rig.h"
#include "syspad_feeder/output_pacer.h"

using namespace syspad;

namespace {

TEST(SyspadButtonTable, EachButtonBitAlone) {
  const struct {
    uint16_t bit;
    uint16_t pad;
    const char* keys;
  } cases[] = {
      {0x0001, 0x0001, "DPAD_UP"}, {0x0002, 0x0002, "DPAD_DOWN"}, {0x0004, 0x0004, "DPAD_LEFT"},
      {0x0008, 0x0008, "DPAD_RIGHT"}, {0x0010, 0x0010, "START"}, {0x0020, 0x0020, "BACK"},
      {0x0040, 0x0040, "L3"}, {0x0080, 0x0080, "R3"}, {0x0100, 0x0100, "LB"}, {0x0200, 0x0200, "RB"},
      {0x0400, 0x0400, "XBOX"}, {0x0800, 0x0000, ""}, {0x1000, 0x1000, "A"}, {0x2000, 0x2000, "B"},
      {0x4000, 0x4000, "X"}, {0x8000, 0x8000, "Y"},
  };
  ConfigTempDir dir("syspad_button_table");
  for (const auto& c : cases) {
    centre_state = CentreState{};
    ButtonTableRig<XinputState, XinputOutputState> rig(dir);
    XinputState state;
    state.buttons = c.bit;
    const ButtonOutcome out = rig.run(state, xinput_output_pass);
    EXPECT_EQ(out.pad, c.pad) << std::hex << c.bit;
    EXPECT_EQ(out.keys, c.keys) << std::hex << c.bit;
  }
}

}  // namespace
