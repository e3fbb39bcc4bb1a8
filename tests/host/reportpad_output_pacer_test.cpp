#include <gtest/gtest.h>

#include <cstring>

#include "alloc_counter.h"
#include "config_temp_dir.h"
#include "core/auto_center.h"
#include "core/axis_shaping.h"
#include "core/button_mapping.h"
#include "platform/host_clock.h"
#include "platform/input_recorder.h"
#include "platform/vigem_host.h"
#include "reportpad_feeder/output_pacer.h"
#include "reportpad_feeder/sample_handoff.h"
#include "reportpad_rigs.h"

using namespace reportpad;

namespace {

// wmain's objects around one output thread, driven pass by pass.
struct Rig : OutputRig<ControllerState, ReportOutputState> {
  uint64_t now = 1000;

  Rig() {
    reset_chain_records(now);
    EXPECT_TRUE(vigem_link_open(pad, u""));
    s.tick.last_ms = now;
    host_clear_input();
  }
  void publish(const ControllerState& st) {
    publish_under_lock(h.mutex, h.latest, h.has_state, h.new_data, h.in_count, st);
  }
  // One pass at `now` + ms; the submitted report, when there was one.
  bool pass(uint64_t advance_ms = 0) {
    now += advance_ms;
    host_set_tick_ms(now);
    if (!output_pass(c, s, now)) return false;
    submit_report(c, s);
    return true;
  }
  const X360Report& last_sent() const { return host_vigem().reports.back(); }
};

ControllerState still_state() {
  ControllerState st;
  st.lx = 1000;
  st.ly = -2000;
  st.rx = 3;
  st.ry = 4;
  st.lt = 1;
  return st;
}

TEST(ReportpadOutputPass, NothingBeforeTheFirstState) {
  Rig r;
  EXPECT_FALSE(r.pass());
  EXPECT_FALSE(r.pass(300));  // the tick runs, still no report
  EXPECT_TRUE(host_vigem().reports.empty());
  EXPECT_EQ(r.h.out_count.load(), 0u);
}

TEST(ReportpadOutputPass, FirstStateDefinesTheCentresAndDitherAlternates) {
  Rig r;
  ControllerState st = still_state();
  st.a = 1;
  st.lt = 31;  // above the press level: enters the trigger chain
  r.publish(st);
  ASSERT_TRUE(r.pass());
  ASSERT_TRUE(r.pass());
  ASSERT_TRUE(r.pass());
  ASSERT_EQ(host_vigem().reports.size(), 3u);
  const X360Report first = host_vigem().reports[0], second = host_vigem().reports[1];
  // The stored report is (0,0,0,0); the first submitted one is flipped.
  EXPECT_EQ(first.lx, 1);
  EXPECT_EQ(first.ly, 1);
  EXPECT_EQ(first.rx, 1);
  EXPECT_EQ(first.ry, 1);
  EXPECT_EQ(first.lt, 30);
  EXPECT_EQ(second.lx, 0);
  EXPECT_EQ(second.lt, 31);
  EXPECT_EQ(first.buttons, 0x1000);
  EXPECT_EQ(first.rt, 0);  // a trigger at 0 stays 0
  EXPECT_EQ(std::memcmp(&host_vigem().reports[2], &first, sizeof first), 0);
  EXPECT_EQ(r.h.out_count.load(), 3u);
}

TEST(ReportpadOutputPass, TriggerPressLevelAndRemapOntoATrigger) {
  Rig r;
  ControllerState st;
  st.lt = 30;
  st.rt = 0;
  st.b = 1;
  remaps.entries[kButtonB] = RemapEntry{kRemapButton, kButtonRT, {}, {}};
  r.publish(st);
  ASSERT_TRUE(r.pass());
  r.pass();
  EXPECT_EQ(r.last_sent().lt, 0);
  EXPECT_EQ(r.last_sent().rt, 255);  // a button moved onto RT at value 0 enters at full scale
  EXPECT_EQ(r.last_sent().buttons & 0x2000, 0);  // B moved away
}

TEST(ReportpadOutputPass, BoundButtonsLeaveThePadAndTouchpadNeverReachesIt) {
  Rig r;
  ControllerState st;
  st.a = 1;
  st.y = 1;
  st.touchpad = 1;
  st.ex1 = 1;
  st.dpad_left = 1;
  key_binds.keys[kButtonA] = {0x41};
  r.publish(st);
  ASSERT_TRUE(r.pass());
  EXPECT_EQ(r.last_sent().buttons, 0x8000 | 0x0004);
  ASSERT_FALSE(host_input_batches().empty());  // the bound A went out as its key
}

TEST(ReportpadOutputPass, KbmModeZeroesTheRightStickAndMovesThePointer) {
  ConfigTempDir dir("reportpad_kbm");
  dir.write("kbm.txt", "ENABLED=1\nSENSITIVITY=20\n", 1);
  Rig r;
  set_config_path(r.kbm, dir.wpath("kbm.txt"));
  ControllerState st;
  st.rx = 32767;
  st.ry = 0;
  r.publish(st);
  ASSERT_TRUE(r.pass());  // the first state is the centre: publish a deflection after it
  EXPECT_EQ(r.last_sent().rx ^ 1, 0);  // before the first tick the stick still reaches the pad
  ControllerState moved;
  moved.rx = -32767;
  r.publish(moved);
  ASSERT_TRUE(r.pass(200));  // tick: kbm on
  EXPECT_TRUE(r.s.tick.kbm_on);
  EXPECT_EQ(r.last_sent().rx & ~1, 0);
  EXPECT_EQ(r.last_sent().ry & ~1, 0);
  EXPECT_NE(r.s.mouse_rx, 0);
  host_clear_input();
  r.pass(1);
  r.pass(1);
  EXPECT_FALSE(host_input_batches().empty());  // a held stick keeps moving the pointer
}

TEST(ReportpadOutputPass, NoGamepadSubmitsNothing) {
  Rig r;
  r.gamepad_enabled = false;
  r.publish(still_state());
  ASSERT_TRUE(r.pass());
  ASSERT_TRUE(r.pass());
  EXPECT_TRUE(host_vigem().reports.empty());
  EXPECT_EQ(r.h.out_count.load(), 0u);
}

TEST(ReportpadOutputPass, UnchangedPassesAllocateNothing) {
  Rig r;
  r.publish(still_state());
  ASSERT_TRUE(r.pass());
  const uint64_t before = alloc_count();
  for (int i = 0; i < 100; ++i) {
    output_pass(r.c, r.s, r.now);
    dither_report(r.s.report, dither_toggle);
  }
  EXPECT_EQ(alloc_count(), before);
}

}  // namespace
