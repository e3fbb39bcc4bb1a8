#include <gtest/gtest.h>

#include "alloc_counter.h"
#include "core/auto_center.h"
#include "core/axis_shaping.h"
#include "core/button_mapping.h"
#include "platform/host_clock.h"
#include "platform/input_recorder.h"
#include "platform/syspad_host.h"
#include "platform/vigem_host.h"
#include "reportpad_feeder/sample_handoff.h"
#include "syspad_feeder/output_pacer.h"
#include "reportpad_rigs.h"

using namespace syspad;

namespace {

struct Rig : OutputRig<XinputState, XinputOutputState> {
  uint64_t now = 5000;

  // Records are reset at the rig's start time and the pad link is opened before any pass.
  // centre_state is global, so it is cleared to keep an earlier test's centre from leaking in.
  Rig() {
    reset_chain_records(now);
    EXPECT_TRUE(reportpad::vigem_link_open(pad, u""));
    s.tick.last_ms = now;
    centre_state = CentreState{};
  }
  void publish(const XinputState& st) {
    reportpad::publish_then_signal(h.mutex, h.latest, h.has_state, h.new_data, h.in_count, st);
  }
  // A report is submitted only when the pass produced one; otherwise pass returns false.
  bool pass(uint64_t advance_ms = 0) {
    now += advance_ms;
    host_set_tick_ms(now);
    if (!xinput_output_pass(c, s, now)) return false;
    reportpad::submit_dithered(s.report, gamepad_enabled, pad, h.out_count, rates);
    return true;
  }
  const X360Report& last_sent() const { return host_vigem().reports.back(); }
};

TEST(SyspadOutputPass, ButtonsTriggersAndCentres) {
  Rig r;
  // Nothing has been published yet, so there is nothing to send.
  EXPECT_FALSE(r.pass());
  XinputState st;
  st.buttons = 0xFFFF;  // 0x0800 reaches nothing
  st.left_trigger = 30;
  st.right_trigger = 31;
  st.thumb_lx = 2000;
  st.thumb_ly = 0;
  r.publish(st);
  ASSERT_TRUE(r.pass());
  // 0xFFFF without 0x0800 is 0xF7FF.
  EXPECT_EQ(r.last_sent().buttons, 0xF7FF);
  EXPECT_EQ(r.last_sent().lt, 0);   // 30 is not a press
  EXPECT_EQ(r.last_sent().rt, 30);  // 31, dithered
  EXPECT_EQ(r.last_sent().lx, 1);   // the first state is the centre
  st.thumb_lx = 12000;
  r.publish(st);
  ASSERT_TRUE(r.pass());
  // 12000 minus the 2000 centre gives 10000. RT now reads 31 where the first pass sent 30, so the
  // dither differs between the two passes.
  EXPECT_EQ(r.last_sent().lx, 10000);
  EXPECT_EQ(r.last_sent().rt, 31);
}

TEST(SyspadOutputPass, BoundButtonsAndTriggerRemaps) {
  Rig r;
  // key_binds and remaps are global tables. Binding X keeps it off the pad, and the remap moves A
  // onto LT.
  key_binds.keys[kButtonX] = {0x20};
  remaps.entries[kButtonA] = RemapEntry{kRemapButton, kButtonLT, {}, {}};
  XinputState st;
  st.buttons = 0x1000 | 0x4000;  // A and X
  r.publish(st);
  ASSERT_TRUE(r.pass());
  EXPECT_EQ(r.last_sent().buttons, 0);  // A moved onto LT, X bound
  EXPECT_EQ(r.last_sent().lt, 254);     // LT pressed at value 0: full scale, dithered
}

// The report is rebuilt only after a publish. A direct write to latest waits for one, and &~1
// masks the dither bit. 9000 minus the 500 centre is 8500.
TEST(SyspadOutputPass, RebuildsOnEveryPublishAndOnTheTickOnly) {
  Rig r;
  XinputState st;
  st.thumb_rx = 500;
  r.publish(st);
  ASSERT_TRUE(r.pass());
  st.thumb_rx = 9000;
  r.h.latest = st;  // changed without a publish: not seen until the next tick
  ASSERT_TRUE(r.pass(1));
  EXPECT_EQ(r.last_sent().rx & ~1, 0);
  r.publish(st);
  ASSERT_TRUE(r.pass(1));
  EXPECT_EQ(r.last_sent().rx & ~1, 8500);
}

// With the gamepad disabled nothing reaches the device and out_count stays 0. A hundred passes
// with no new publish, each followed by a dither, must leave the allocation count unchanged.
TEST(SyspadOutputPass, NoGamepadSubmitsNothingAndIdlePassesAllocateNothing) {
  Rig r;
  r.gamepad_enabled = false;
  XinputState st;
  st.buttons = 0x1000;
  r.publish(st);
  ASSERT_TRUE(r.pass());
  EXPECT_TRUE(host_vigem().reports.empty());
  EXPECT_EQ(r.h.out_count.load(), 0u);
  const uint64_t before = alloc_count();
  for (int i = 0; i < 100; ++i) {
    xinput_output_pass(r.c, r.s, r.now);
    dither_report(r.s.report, dither_toggle);
  }
  EXPECT_EQ(alloc_count(), before);
}

// Only A lands in the word: B is pressed but bound to a key, and Y is not pressed.
TEST(SyspadPadButtons, SetterHonoursKeyBinds) {
  key_binds = KeyBindTable{};
  key_binds.keys[kButtonB] = {0x41};
  ButtonStates states{};
  states[kButtonA] = 1;
  states[kButtonB] = 1;
  uint16_t word = 0;
  PadButtonSetter setter = make_pad_button_setter(states, word);
  set_pad_button(setter, kButtonA, 0x1000);
  set_pad_button(setter, kButtonB, 0x2000);
  set_pad_button(setter, kButtonY, 0x8000);
  EXPECT_EQ(word, 0x1000);
  key_binds = KeyBindTable{};
}

// Every slot is disconnected first, so -1 means none. Slot 2 is disconnected again afterwards so
// later tests start empty.
TEST(SyspadXinputSource, ProbeAndFirstSlot) {
  for (uint32_t s = 0; s < 4; ++s) host_disconnect_xinput_slot(s);
  EXPECT_EQ(first_connected_slot(), -1);
  host_set_xinput_slot(2, XinputState{});
  EXPECT_EQ(first_connected_slot(), 2);
  EXPECT_TRUE(probe_xinput_slot(2));
  EXPECT_FALSE(probe_xinput_slot(1));
  host_disconnect_xinput_slot(2);
}

}  // namespace
