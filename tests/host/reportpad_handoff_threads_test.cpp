// The hand-off between an input thread and the output thread, under TSan
// in the host-tsan build.
#include <gtest/gtest.h>

#include <thread>

#include "platform/host_clock.h"
#include "platform/vigem_host.h"
#include "reportpad_feeder/output_pacer.h"
#include "reportpad_feeder/sample_handoff.h"

using namespace reportpad;

namespace {

// Every field is derived from k, so a torn copy, with fields from two different publishes, fails
// whole(); lt and rt keep only k's low byte, which whole() compares with lx's low byte.
ControllerState numbered(uint16_t k) {
  ControllerState s;
  s.lx = s.ly = s.rx = s.ry = static_cast<int16_t>(k);
  s.lt = s.rt = static_cast<uint8_t>(k);
  return s;
}

bool whole(const ControllerState& s) {
  return s.ly == s.lx && s.rx == s.lx && s.ry == s.lx && s.lt == static_cast<uint8_t>(s.lx) && s.rt == s.lt;
}

// The producer publishes 1 to 20000 in order while this thread spins on take_latest; the loop ends
// only once the last state is seen, so a lost final publish would leave it spinning. 20000 fits
// int16_t, so lx never goes negative.
template <typename Publish>
void run_handoff(Publish publish) {
  SampleHandoff<ControllerState> h;
  constexpr uint16_t kCount = 20000;
  std::thread producer([&] {
    for (uint16_t k = 1; k <= kCount; ++k) publish(h, numbered(k));
  });
  ControllerState seen;
  uint16_t last = 0;
  size_t taken = 0;
  while (last < kCount) {
    if (!take_latest(h.new_data, h.mutex, h.has_state, h.latest, seen)) continue;
    ASSERT_TRUE(whole(seen));
    ASSERT_GE(static_cast<uint16_t>(seen.lx), last);  // never an older state after a newer one
    last = static_cast<uint16_t>(seen.lx);
    ++taken;
  }
  producer.join();
  // in_count counts every publish, including states overwritten before any take.
  EXPECT_EQ(h.in_count.load(), kCount);
  EXPECT_GT(taken, 0u);
  // The hint may outlive the copy that already showed the last state; a
  // late take can only see that same state again.
  if (take_latest(h.new_data, h.mutex, h.has_state, h.latest, seen)) {
    EXPECT_EQ(seen.lx, static_cast<int16_t>(kCount));
  }
  // By now the hint is consumed, so a further take must find nothing new.
  EXPECT_FALSE(take_latest(h.new_data, h.mutex, h.has_state, h.latest, seen));
}

TEST(ReportpadHandoff, ReaderPublishesUnderTheLock) {
  run_handoff([](SampleHandoff<ControllerState>& h, const ControllerState& s) {
    publish_under_lock(h.mutex, h.latest, h.has_state, h.new_data, h.in_count, s);
  });
}

TEST(ReportpadHandoff, PollerSignalsAfterTheUnlock) {
  run_handoff([](SampleHandoff<ControllerState>& h, const ControllerState& s) {
    publish_then_signal(h.mutex, h.latest, h.has_state, h.new_data, h.in_count, s);
  });
}

// Runs the real output_loop on its own thread against the fake library. The reader publishes A
// pressed twenty times, 2 ms apart; the loop then keeps resending that state for 30 ms, and A
// appears as 0x1000 in each report.
TEST(ReportpadHandoff, OutputThreadResendsTheLatestStateUntilStopped) {
  host_use_real_tick();
  host_vigem_reset();
  host_vigem().loadable = {u"ViGEmClient.dll"};
  SampleHandoff<ControllerState> h;
  KbmSettings kbm;
  bool gamepad_enabled = true;
  double hz = 0.0;  // unpaced: one pass per millisecond
  VigemLink pad;
  // Only the bare name "ViGEmClient.dll" is loadable, so this open with an empty path succeeds
  // only if the link's search tries that name.
  ASSERT_TRUE(vigem_link_open(pad, u""));
  RatesClosure rates = make_rates_closure(h.last_rates_time, h.in_count, h.out_count);
  std::thread output(output_loop, make_output_closure(hz, h.stop, h.new_data, h.mutex, h.has_state, h.latest, kbm,
                                                      gamepad_enabled, pad, h.out_count, rates));
  std::thread reader([&] {
    ControllerState s;
    s.a = 1;
    for (int i = 0; i < 20; ++i) {
      publish_under_lock(h.mutex, h.latest, h.has_state, h.new_data, h.in_count, s);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  reader.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  // Stop is raised only after the reader has finished and the 30 ms have passed, so the last
  // stored report carries the final published state.
  h.stop.store(true);
  output.join();
  ASSERT_FALSE(host_vigem().reports.empty());
  EXPECT_EQ(host_vigem().reports.back().buttons, 0x1000);
  // Every submitted report is counted in out_count, so the two totals must match.
  EXPECT_EQ(host_vigem().reports.size(), h.out_count.load());
  vigem_link_close(pad);
}

}  // namespace
