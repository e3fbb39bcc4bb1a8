// The pacing every paced output thread uses: the period from the rate, the
// wait on a stand-in counter, the dither and the 200 ms configuration tick.
#include "core/output_pacing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "config_temp_dir.h"
#include "core/button_mapping.h"
#include "core/calibration_config.h"
#include "platform/host_clock.h"

namespace {

constexpr int64_t kFrequency = 10'000'000;  // 10 MHz, a common performance-counter rate
constexpr int64_t kStart = 1'000'000;
constexpr double kInf = std::numeric_limits<double>::infinity();

// A counter that moves only when the wait reads, yields or spins (or the
// test moves it), recording which it did.
struct FakeCounter {
  int64_t ticks = kStart;
  int64_t read_cost = 0;
  int64_t yield_cost = 17'000;  // 1.7 ms: a yield gives the slice away
  int64_t spin_cost = 1;
  std::string calls;  // 'y' per yield, 's' per spin (runs folded), 'S' per 1 ms sleep
  std::atomic<bool>* flag_after_yield = nullptr;
  bool flag_value_after_yield = false;

  PacingClock clock() {
    PacingClock c;
    c.frequency = kFrequency;
    c.context = this;
    c.now = [](void* self) {
      auto& f = *static_cast<FakeCounter*>(self);
      const int64_t v = f.ticks;
      f.ticks += f.read_cost;
      return v;
    };
    c.yield = [](void* self) {
      auto& f = *static_cast<FakeCounter*>(self);
      f.ticks += f.yield_cost;
      f.calls += 'y';
      if (f.flag_after_yield) f.flag_after_yield->store(f.flag_value_after_yield);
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
const PacingStop kWhileRunning{keep_running, false};

TEST(OutputPacing, PeriodFromTheRate) {
  const struct {
    double hz;
    int64_t ticks;
    bool sleeps;
  } cases[] = {
      {6500, 1538, false},  // 1538.46 truncated: about 6502 Hz
      {1000, 10'000, false},
      {0, 0, true},
      {-5, 0, true},
      {NAN, 0, true},
      {kInf, 0, true},
      {1e12, 0, false},  // the period truncates to 0 ticks: back to back
      {1e300, 0, false},
      {1e-300, int64_t{1} << 53, false},  // saturates instead of overflowing
      {4.9e-324, int64_t{1} << 53, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(whole_period_ticks(c.hz, kFrequency), c.ticks) << c.hz;
    EXPECT_EQ(sleeps_between_passes(c.hz, kFrequency), c.sleeps) << c.hz;
  }
}

TEST(OutputPacing, WaitStepYieldsAboveOneAndAHalfMilliseconds) {
  const struct {
    int64_t remaining;
    int64_t frequency;
    WaitStep step;
  } cases[] = {
      {0, kFrequency, WaitStep::done},
      {-5, kFrequency, WaitStep::done},
      {1, kFrequency, WaitStep::spin},
      {15'000, kFrequency, WaitStep::spin},  // exactly 1.5 ms
      {15'001, kFrequency, WaitStep::yield},
      {1'500'000, 1'000'000'000, WaitStep::spin},  // a 1 GHz counter: 1.5 ms
      {1'500'001, 1'000'000'000, WaitStep::yield},
  };
  for (const auto& c : cases) EXPECT_EQ(wait_step(c.remaining, c.frequency), c.step) << c.remaining;
}

// One wait after a pass that moved the counter by `pass_ticks`.
TEST(OutputPacing, OneWait) {
  const struct {
    const char* name;
    double hz;
    int64_t pass_ticks;
    int64_t read_cost;
    int64_t spin_cost;
    int64_t deadline;   // after the wait
    const char* calls;  // what the wait did
  } cases[] = {
      {"6500 Hz: below 1.5 ms, never yields", 6500, 0, 0, 1, kStart + 1538, "s"},
      {"100 Hz: yields until 1.5 ms remain", 100, 0, 0, 1, kStart + 100'000, "yyyyys"},
      {"a counter moving by itself meets the deadline", 6500, 0, 2, 0, kStart + 1538, "s"},
      {"a pass ending on its deadline keeps it", 1000, 10'000, 0, 1, kStart + 10'000, ""},
      {"a late spin moves the deadline to now", 1000, 9'990, 0, 7, kStart + 10'004, "s"},
      {"a stall moves the deadline to its end", 1000, 1'000'000, 0, 1, kStart + 1'000'000, ""},
      {"a period of 0 ticks: no wait", 1e12, 0, 0, 1, kStart, ""},
      {"an infinite rate: a 1 ms sleep", kInf, 0, 0, 1, kStart, "S"},
      {"no rate: a 1 ms sleep", 0, 0, 0, 1, kStart, "S"},
  };
  for (const auto& c : cases) {
    FakeCounter f;
    f.read_cost = c.read_cost;
    f.spin_cost = c.spin_cost;
    const PacingClock clock = f.clock();
    PacingState p = start_pacing(c.hz, clock);
    EXPECT_EQ(p.deadline, kStart) << c.name;
    f.ticks = kStart + c.pass_ticks;
    wait_for_next_pass(p, clock, kWhileRunning);
    EXPECT_EQ(p.deadline, c.deadline) << c.name;
    EXPECT_EQ(f.calls, c.calls) << c.name;
    if (!p.sleeps_between && p.deadline > kStart + c.pass_ticks) {
      EXPECT_GE(f.ticks, p.deadline) << c.name << ": the wait ends no earlier than its deadline";
    }
  }
}

TEST(OutputPacing, DeadlinesAdvanceByThePeriodWithoutDrift) {
  FakeCounter f;
  const PacingClock c = f.clock();
  PacingState p = start_pacing(2000.0, c);
  for (int i = 1; i <= 100; ++i) {
    f.ticks += 1200;  // the pass's own work
    wait_for_next_pass(p, c, kWhileRunning);
    EXPECT_EQ(p.deadline, kStart + 5000 * i);
  }
}

TEST(OutputPacing, AfterAStallTheNextPassWaitsAWholePeriod) {
  FakeCounter f;
  const PacingClock c = f.clock();
  PacingState p = start_pacing(1000.0, c);  // 10000 ticks
  f.ticks += 1'000'000;                       // a 100 ms stall inside the pass
  wait_for_next_pass(p, c, kWhileRunning);
  EXPECT_EQ(p.deadline, 2'000'000);
  wait_for_next_pass(p, c, kWhileRunning);
  EXPECT_EQ(p.deadline, 2'010'000) << "no burst of catch-up passes";
  EXPECT_GE(f.ticks, 2'010'000);
}

// The flag ends the wait on its next turn, whichever value stops it: a run
// flag turning false or a stop flag turning true.
TEST(OutputPacing, TheFlagEndsTheWaitAtItsNextTurn) {
  for (const bool stop_value : {false, true}) {
    std::atomic<bool> flag{!stop_value};
    FakeCounter f;
    f.flag_after_yield = &flag;
    f.flag_value_after_yield = stop_value;
    const PacingClock c = f.clock();
    PacingState p = start_pacing(10.0, c);  // 100 ms
    wait_for_next_pass(p, c, {flag, stop_value});
    EXPECT_EQ(f.calls, "y") << stop_value;
    EXPECT_EQ(p.deadline, kStart + 1'000'000) << "an early end keeps the deadline";
    // Already at its stop value: the wait ends before yielding or spinning.
    f.calls.clear();
    wait_for_next_pass(p, c, {flag, stop_value});
    EXPECT_EQ(f.calls, "") << stop_value;
    EXPECT_EQ(p.deadline, kStart + 2'000'000);
  }
}

// An unchanged report alternates between its dithered copy (first) and
// itself; a trigger at 0 stays 0, one at 1 alternates with 0.
TEST(OutputPacing, DitherAlternatesAndLeavesZeroTriggers) {
  const struct {
    X360Report stored;
    X360Report first;
  } cases[] = {
      {{.buttons = 0x1000, .rt = 1, .lx = 100, .ly = -1, .rx = 32767, .ry = -32768},
       {.buttons = 0x1000, .lx = 101, .ly = -2, .rx = 32766, .ry = -32767}},
      {{.lt = 1, .lx = -32768, .ly = 32767}, {.lx = -32767, .ly = 32766, .rx = 1, .ry = 1}},
      {{.buttons = 0xF3FF, .lt = 255, .rt = 2},
       {.buttons = 0xF3FF, .lt = 254, .rt = 3, .lx = 1, .ly = 1, .rx = 1, .ry = 1}},
  };
  for (const auto& c : cases) {
    int16_t toggle = 0;
    const X360Report first = dither_report(c.stored, toggle);
    EXPECT_EQ(toggle, 1);
    EXPECT_EQ(std::memcmp(&first, &c.first, sizeof first), 0) << c.stored.lx;
    const X360Report second = dither_report(c.stored, toggle);
    EXPECT_EQ(toggle, 0);
    EXPECT_EQ(std::memcmp(&second, &c.stored, sizeof second), 0) << c.stored.lx;
  }
}

TEST(OutputPacing, ConfigTickEvery200Milliseconds) {
  const struct {
    uint64_t last, now;
    bool due;
  } cases[] = {
      {1000, 1000, false},
      {1000, 1199, false},
      {1000, 1200, true},
      {1000, 5000, true},
      {1000, 999, true},  // unsigned: a counter that went back counts as due
  };
  for (const auto& c : cases) {
    uint64_t last = c.last;
    EXPECT_EQ(config_tick_due(last, c.now), c.due) << c.now;
    EXPECT_EQ(last, c.due ? c.now : c.last) << c.now;
  }
}

// The kbm file's mode reaches the thread at its ticks; key binds and the
// key and mouse remaps stay on until the file has said on and then off.
TEST(OutputPacing, ConfigTickFollowsTheKbmFile) {
  ConfigTempDir dir("output_pacing_kbm");
  key_binds = KeyBindTable{};
  remaps = RemapTable{};
  trigger_range = TriggerRange{};
  KbmSettings kbm;
  set_config_path(kbm, dir.wpath("kbm.txt"));
  ConfigTick tick;
  tick.last_ms = 10'000;
  const struct {
    const char* file;  // written before the pass; null: unchanged
    uint64_t now;
    bool ticked, kbm_on;
    double sensitivity;
    bool binds_on;
  } steps[] = {
      {"ENABLED=0\nSENSITIVITY=3\n", 10'199, false, false, 8.0, true},
      {nullptr, 10'200, true, false, 3.0, true},
      {"ENABLED=1\nSENSITIVITY=5\n", 10'300, false, false, 3.0, true},
      {nullptr, 10'400, true, true, 5.0, true},
      {"ENABLED=0\nSENSITIVITY=2\n", 10'600, true, false, 2.0, false},
  };
  int seconds = 0;
  for (const auto& s : steps) {
    if (s.file) dir.write("kbm.txt", s.file, ++seconds);
    host_set_tick_ms(s.now);
    EXPECT_EQ(run_config_tick(tick, kbm, s.now), s.ticked) << s.now;
    EXPECT_EQ(tick.kbm_on, s.kbm_on) << s.now;
    EXPECT_EQ(tick.sensitivity, s.sensitivity) << s.now;
    EXPECT_EQ(key_binds.enabled, s.binds_on) << s.now;
    EXPECT_EQ(remaps.enabled, s.binds_on) << s.now;
  }
  host_use_real_tick();
  key_binds = KeyBindTable{};
  remaps = RemapTable{};
}

}  // namespace
