// The XInput poller and the output thread of syspad_feeder on real
// threads, under TSan in the host-tsan build.
#include <gtest/gtest.h>

#include <thread>

#include "platform/host_clock.h"
#include "platform/syspad_host.h"
#include "platform/vigem_host.h"
#include "reportpad_feeder/sample_handoff.h"
#include "syspad_feeder/output_pacer.h"

using namespace syspad;

namespace {

// Each poll of a connected slot publishes and counts, even when the state is unchanged. Slot 3,
// which is disconnected, and slot 7, past the four slots, both return false and leave their
// handoff untouched.
TEST(SyspadPoller, PublishesEveryPollOfAConnectedSlotAndNothingOfAnEmptyOne) {
  reportpad::SampleHandoff<XinputState> h;
  XinputState st;
  st.buttons = 0x1000;
  host_set_xinput_slot(1, st);
  host_disconnect_xinput_slot(3);
  int32_t slot = 1;
  PollClosure c = make_poll_closure(h.stop, slot, h.mutex, h.latest, h.has_state, h.new_data, h.in_count);
  EXPECT_TRUE(poll_once(c));
  EXPECT_TRUE(poll_once(c));
  EXPECT_EQ(h.in_count.load(), 2u);  // unchanged states count too
  EXPECT_EQ(h.latest.buttons, 0x1000);
  reportpad::SampleHandoff<XinputState> empty;
  int32_t none = 3, beyond = 7;
  PollClosure e = make_poll_closure(empty.stop, none, empty.mutex, empty.latest, empty.has_state, empty.new_data,
                                    empty.in_count);
  PollClosure f = make_poll_closure(empty.stop, beyond, empty.mutex, empty.latest, empty.has_state, empty.new_data,
                                    empty.in_count);
  EXPECT_FALSE(poll_once(e));
  EXPECT_FALSE(poll_once(f));
  EXPECT_FALSE(empty.has_state);
  EXPECT_FALSE(empty.new_data.load());
  EXPECT_EQ(empty.in_count.load(), 0u);
}

// The real clock is used here because both loops run on threads. The loadable DLL list lets the
// link open. The poller and output loops share one handoff and both must exit on stop so that the
// joins return.
TEST(SyspadPoller, PollerAndOutputThreadUntilStop) {
  host_use_real_tick();
  host_vigem_reset();
  host_vigem().loadable = {u"ViGEmClient.dll"};
  XinputState st;
  st.buttons = 0x2000;
  host_set_xinput_slot(0, st);
  reportpad::SampleHandoff<XinputState> h;
  KbmSettings kbm;
  bool gamepad_enabled = true;
  double hz = 0.0;
  int32_t slot = 0;
  reportpad::VigemLink pad;
  ASSERT_TRUE(reportpad::vigem_link_open(pad, u""));
  reportpad::RatesClosure rates = reportpad::make_rates_closure(h.last_rates_time, h.in_count, h.out_count);
  std::thread poller(xinput_poll_loop,
                     make_poll_closure(h.stop, slot, h.mutex, h.latest, h.has_state, h.new_data, h.in_count));
  std::thread output(output_loop, make_xinput_output_closure(hz, h.stop, h.new_data, h.mutex, h.has_state, h.latest,
                                                             kbm, gamepad_enabled, pad, h.out_count, rates));
  // 60 ms leaves time for several polls and at least one report.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  h.stop.store(true);
  poller.join();
  output.join();
  EXPECT_GT(h.in_count.load(), 5u);
  ASSERT_FALSE(host_vigem().reports.empty());
  EXPECT_EQ(host_vigem().reports.back().buttons, 0x2000);
  // The link is closed and the slot disconnected, since both are global host state shared with
  // other tests.
  reportpad::vigem_link_close(pad);
  host_disconnect_xinput_slot(0);
}

}  // namespace
