// The paced output thread's wait on a stand-in counter, its dither and its
// processor choice.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "bulkpad_feeder/output_pacer.h"

namespace {

// A counter at 10 MHz that moves only when the wait yields or spins (or the
// test moves it), recording which it did.
struct FakeCounter {
  int64_t ticks = 1'000'000;
  int64_t yield_cost = 17'000;  // 1.7 ms: a yield gives the slice away
  int64_t spin_cost = 1;
  std::string calls;  // 'y' per yield, 's' per spin (runs folded), 'S' per Sleep(1)
  std::atomic<bool>* stop_after_yield = nullptr;

  PacingClock clock() {
    PacingClock c;
    c.frequency = 10'000'000;
    c.context = this;
    c.now = [](void* self) { return static_cast<FakeCounter*>(self)->ticks; };
    c.yield = [](void* self) {
      auto& f = *static_cast<FakeCounter*>(self);
      f.ticks += f.yield_cost;
      f.calls += 'y';
      if (f.stop_after_yield) f.stop_after_yield->store(false);
    };
    c.spin = [](void* self) {
      auto& f = *static_cast<FakeCounter*>(self);
      f.ticks += f.spin_cost;
      if (f.calls.empty() || f.calls.back() != 's') f.calls += 's';
    };
    c.sleep_1ms = [](void* self) {
      auto& f = *static_cast<FakeCounter*>(self);
      f.ticks += 10'000;
      f.calls += 'S';
    };
    return c;
  }
};

std::atomic<bool> keep_running{true};

TEST(OutputPacer, SpinsInTheLastMillisecondAndAHalfOnly) {
  FakeCounter f;
  const PacingClock c = f.clock();
  PacingState p = start_pacing(6500.0, c);  // 1538.46 ticks: below 1.5 ms, never yields
  EXPECT_EQ(p.deadline, 1'000'000);
  wait_for_next_pass(p, c, keep_running);
  EXPECT_EQ(p.deadline, 1'001'538);  // truncated to whole ticks
  EXPECT_EQ(f.calls, "s");
  EXPECT_EQ(f.ticks, p.deadline);

  // At 100 Hz (10 ms) the wait yields while more than 1.5 ms remain.
  FakeCounter slow;
  const PacingClock sc = slow.clock();
  PacingState q = start_pacing(100.0, sc);
  wait_for_next_pass(q, sc, keep_running);
  EXPECT_EQ(q.deadline, 1'100'000);
  EXPECT_EQ(slow.calls, "yyyyys");  // yields until exactly 1.5 ms remain, then the spin
}

TEST(OutputPacer, DeadlinesAdvanceByThePeriodWithoutDrift) {
  FakeCounter f;
  const PacingClock c = f.clock();
  PacingState p = start_pacing(2000.0, c);
  for (int i = 1; i <= 100; ++i) {
    f.ticks += 1200;  // the pass's own work
    wait_for_next_pass(p, c, keep_running);
    EXPECT_EQ(p.deadline, 1'000'000 + 5000 * i);
  }
}

TEST(OutputPacer, AStallIsNotCaughtUpInABurst) {
  FakeCounter f;
  const PacingClock c = f.clock();
  PacingState p = start_pacing(1000.0, c);  // 10000 ticks
  f.ticks += 1'000'000;                       // a 100 ms stall inside the pass
  wait_for_next_pass(p, c, keep_running);
  EXPECT_EQ(p.deadline, 2'000'000) << "the deadline moves to the stall's end";
  EXPECT_EQ(f.calls, "");
  // The next pass waits a whole period again instead of running at once.
  wait_for_next_pass(p, c, keep_running);
  EXPECT_EQ(p.deadline, 2'010'000);
  EXPECT_GE(f.ticks, 2'010'000);
}

TEST(OutputPacer, ALateSpinMovesTheDeadlineToNow) {
  FakeCounter f;
  f.spin_cost = 7;
  const PacingClock c = f.clock();
  PacingState p = start_pacing(1000.0, c);
  f.ticks += 9'990;
  wait_for_next_pass(p, c, keep_running);  // spins 1'009'990, '997, 1'010'004
  EXPECT_EQ(p.deadline, 1'010'004);
}

TEST(OutputPacer, ExactlyOnTimeKeepsTheDeadline) {
  FakeCounter f;
  const PacingClock c = f.clock();
  PacingState p = start_pacing(1000.0, c);
  f.ticks += 10'000;  // the pass ends on its deadline
  wait_for_next_pass(p, c, keep_running);
  EXPECT_EQ(p.deadline, 1'010'000);
}

TEST(OutputPacer, ExtremeRates) {
  // So high that the period truncates to 0 ticks: back to back, no wait.
  FakeCounter fast;
  const PacingClock fc = fast.clock();
  PacingState p = start_pacing(1e12, fc);
  wait_for_next_pass(p, fc, keep_running);
  EXPECT_EQ(fast.calls, "");
  EXPECT_EQ(fast.ticks, 1'000'000);
  // Infinite: each pass ends with a 1 ms sleep.
  FakeCounter inf;
  const PacingClock ic = inf.clock();
  PacingState q = start_pacing(std::numeric_limits<double>::infinity(), ic);
  EXPECT_EQ(q.period, 0.0);
  wait_for_next_pass(q, ic, keep_running);
  EXPECT_EQ(inf.calls, "S");
}

TEST(OutputPacer, StopEndsTheWaitAtItsNextTurn) {
  FakeCounter f;
  std::atomic<bool> running{true};
  f.stop_after_yield = &running;
  const PacingClock c = f.clock();
  PacingState p = start_pacing(10.0, c);  // 100 ms
  wait_for_next_pass(p, c, running);
  EXPECT_EQ(f.calls, "y");
}

TEST(OutputPacer, DitherAlternatesAndLeavesZeroTriggers) {
  X360Report stored;
  stored.buttons = 0x1000;
  stored.lt = 0;
  stored.rt = 1;
  stored.lx = 100;
  stored.ly = -1;
  stored.rx = 32767;
  stored.ry = -32768;
  int16_t toggle = 0;
  const X360Report first = dither_report(stored, toggle);
  EXPECT_EQ(toggle, 1);
  EXPECT_EQ(first.buttons, 0x1000);
  EXPECT_EQ(first.lt, 0);
  EXPECT_EQ(first.rt, 0);
  EXPECT_EQ(first.lx, 101);
  EXPECT_EQ(first.ly, -2);
  EXPECT_EQ(first.rx, 32766);
  EXPECT_EQ(first.ry, -32767);
  const X360Report second = dither_report(stored, toggle);
  EXPECT_EQ(toggle, 0);
  EXPECT_EQ(std::memcmp(&second, &stored, sizeof stored), 0);
  EXPECT_NE(std::memcmp(&first, &second, sizeof stored), 0);
}

TEST(OutputPacer, PinsToTheLastProcessorOfTwoToSixtyThree) {
  EXPECT_EQ(last_processor_mask(0), 0u);
  EXPECT_EQ(last_processor_mask(1), 0u);
  EXPECT_EQ(last_processor_mask(2), 0x2u);
  EXPECT_EQ(last_processor_mask(8), 0x80u);
  EXPECT_EQ(last_processor_mask(63), uint64_t{1} << 62);
  EXPECT_EQ(last_processor_mask(64), 0u);
  EXPECT_EQ(last_processor_mask(128), 0u);
}

}  // namespace
