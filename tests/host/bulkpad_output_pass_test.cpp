// The paced output thread's pass and loop on a stand-in counter: dither,
// change detection, the 200 ms tick, kbm mode, the neutral start and the
// pacing after a stall.
#include "bulkpad_output_fixture.h"

namespace {

class OutputPass : public OutputPathTest {
 protected:
  void SetUp() override {
    OutputPathTest::SetUp();
    state_ = OutputThreadState{};
    state_.tick.last_ms = kStartTick;
  }

  void publish(int16_t lx, int16_t ly, int16_t rx, int16_t ry, uint16_t lt = 0, uint16_t rt = 0,
               uint32_t buttons = 0, uint16_t dpad = 0) {
    publish_sample(sample_, 1, 0, lx, ly, rx, ry, lt, rt, buttons, dpad, 0);
  }

  // One pass; the report it submitted.
  X360Report pass() {
    const size_t before = recorded_reports().size();
    output_pass(closure_, state_);
    EXPECT_EQ(recorded_reports().size(), before + 1);
    return recorded_reports().back();
  }

  double target_hz_ = 1000.0;
  SharedPadSample sample_;
  KbmSettings kbm_;
  bool gamepad_enabled_ = true;
  BulkOutputClosure closure_ = make_bulk_output_closure(target_hz_, sample_, kbm_, gamepad_enabled_, pad_);
  OutputThreadState state_;
};

TEST_F(OutputPass, UnchangedSampleAlternatesWithItsDitheredTwin) {
  publish(0, 0, 0, 0);  // sets the sticks' centres
  pass();
  publish(1000, -1000, 32767, -32768, 1 << 8, 0, 0x10000 | 0x1);
  const X360Report stored = report_of(0x1000, 1, 0, 1000, -1000, 32767, -32768);
  const X360Report twin = report_of(0x1000, 0, 0, 1001, -999, 32766, -32767);
  EXPECT_EQ(dither_toggle, 1);
  EXPECT_TRUE(same_report(pass(), stored)) << describe(recorded_reports().back());
  EXPECT_TRUE(same_report(pass(), twin)) << describe(recorded_reports().back());
  EXPECT_TRUE(same_report(pass(), stored)) << describe(recorded_reports().back());
  EXPECT_EQ(out_count.load(), 4u);
}

TEST_F(OutputPass, FirstReportIsTheFlippedOne) {
  EXPECT_TRUE(same_report(pass(), report_of(0, 0, 0, 1, 1, 1, 1))) << describe(recorded_reports().back());
}

TEST_F(OutputPass, ButtonPartRunsOnAChangeOrTheTick) {
  KbmSettings on;
  on.enabled = true;
  set_kbm_mode(key_binds, remaps, true);
  publish(0, 0, 0, 0, 0, 0, 0x1);
  EXPECT_EQ(pass().buttons, 0x1000);
  // A bind added meanwhile: the unchanged buttons are not mapped again...
  parse_key_binds(key_binds, "A=0x41\n");
  host_advance_tick_ms(10);
  EXPECT_EQ(pass().buttons & 0x1000, 0x1000);
  EXPECT_TRUE(host_input_batches().empty());
  // ...until the buttons change,
  publish(0, 0, 0, 0, 0, 0, 0x1 | 0x2);
  EXPECT_EQ(pass().buttons & 0x3000, 0x2000);
  ASSERT_EQ(host_input_batches().size(), 1u);
  // or the 200 ms tick comes: the trigger range changed meanwhile reaches
  // the report at the tick, not before.
  publish(0, 0, 0, 0, 0xC000, 0, 0x1 | 0x2);
  const uint8_t lt_before = pass().lt;
  trigger_range.lt_max = 0x80;
  host_advance_tick_ms(50);
  EXPECT_EQ(pass().lt & 0xFE, lt_before & 0xFE);
  host_advance_tick_ms(200);
  EXPECT_EQ(pass().lt & 0xFE, 254);
}

TEST_F(OutputPass, KbmModeSendsZeroRightStickWhileTheFileGetsIt) {
  use_state_files();
  kbm_.enabled = true;
  kbm_.sensitivity = 4.0;
  publish(0, 0, 0, 0);
  pass();
  publish(0, 0, 16000, -8000);
  // During the thread's first 200 ms the right stick still reaches the pad.
  host_advance_tick_ms(1);
  EXPECT_EQ(pass().rx, 16000);
  host_advance_tick_ms(200);
  host_clear_input();
  const X360Report r = pass();
  EXPECT_EQ(r.rx & ~1, 0);
  EXPECT_EQ(r.ry & ~1, 0);
  EXPECT_TRUE(key_binds.enabled);
  const auto batches = host_input_batches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_FALSE(batches[0][0].is_key);
  EXPECT_EQ(batches[0][0].dx, 2);  // 16000 * 4 / 32767 = 1.95
  // The pointer keeps moving on passes without a change.
  host_advance_tick_ms(1);
  pass();
  EXPECT_EQ(host_input_batches().size(), 2u);
  EXPECT_EQ(read_state("axisstate.txt"),
            "LX=0,LY=0,RX=16000,RY=-8000,LXRAW=0,LYRAW=0,RXRAW=16000,RYRAW=-8000,LT=0,RT=0,LTRAW=0,RTRAW=0,"
            "FLAGS=0\n");
}

TEST_F(OutputPass, ActiveLowStartsNeutralUntilTheFirstPacket) {
  trigger_active_low = true;
  set_kbm_mode(key_binds, remaps, true);
  parse_key_binds(key_binds, "LT=0x10\n");
  parse_remaps(remaps, "RT=key:0x11\n");
  // Nothing published yet: the all-zero sample is a pad at rest, also while
  // a first packet is half stored.
  sample_.rt.store(0xFFFF);
  sample_.buttons.store(0x1);
  const X360Report first = pass();
  EXPECT_EQ(first.lt, 0);
  EXPECT_EQ(first.rt, 0);
  EXPECT_EQ(first.buttons, 0);
  EXPECT_TRUE(host_input_batches().empty()) << "neither the bind nor the remap fires";
  // A first packet with both triggers at rest (0xFFFF active low).
  publish(0, 0, 0, 0, 0xFFFF, 0xFFFF);
  const X360Report rest = pass();
  EXPECT_EQ(rest.lt & 0xFE, 0);
  EXPECT_EQ(rest.rt & 0xFE, 0);
  EXPECT_TRUE(host_input_batches().empty());
  // Pressed: 0 reads as 65535.
  publish(0, 0, 0, 0, 0xFFFF, 0);
  pass();
  EXPECT_EQ(host_input_batches().size(), 1u);
}

TEST_F(OutputPass, NothingIsSubmittedWithoutTheGamepad) {
  gamepad_enabled_ = false;
  output_pass(closure_, state_);
  EXPECT_TRUE(recorded_reports().empty());
  EXPECT_EQ(out_count.load(), 0u);
}

// The loop on a 10 MHz stand-in counter at 1000 Hz; the pad's update call
// notes the counter at each report, and one report stalls for 35 ms.
struct LoopCounter {
  static int64_t ticks;
  static std::vector<int64_t> report_ticks;
  static std::atomic<bool>* running;
  static size_t stall_at;
  static size_t stop_after;
};
int64_t LoopCounter::ticks = 0;
std::vector<int64_t> LoopCounter::report_ticks;
std::atomic<bool>* LoopCounter::running = nullptr;
size_t LoopCounter::stall_at = 0;
size_t LoopCounter::stop_after = 0;

TEST_F(OutputPass, LoopPacesAndDoesNotCatchUpAfterAStall) {
  std::atomic<bool> running{true};
  LoopCounter::ticks = 5'000'000;
  LoopCounter::report_ticks.clear();
  LoopCounter::running = &running;
  LoopCounter::stall_at = 3;
  LoopCounter::stop_after = 8;
  pad_.entry.vigem_target_x360_update = [](void*, void*, X360Report) -> uint32_t {
    LoopCounter::report_ticks.push_back(LoopCounter::ticks);
    if (LoopCounter::report_ticks.size() == LoopCounter::stall_at) LoopCounter::ticks += 350'000;
    if (LoopCounter::report_ticks.size() == LoopCounter::stop_after) LoopCounter::running->store(false);
    return kVigemSuccess;
  };
  PacingClock clock;
  clock.frequency = 10'000'000;
  clock.now = [](void*) { return LoopCounter::ticks; };
  clock.yield = [](void*) { LoopCounter::ticks += 1000; };
  clock.spin = [](void*) { LoopCounter::ticks += 1; };
  clock.sleep_1ms = [](void*) { LoopCounter::ticks += 10'000; };
  OutputThreadState s = start_output_thread_state(1000.0, clock, kStartTick);
  run_output_loop(closure_, s, clock, running);
  const std::vector<int64_t>& t = LoopCounter::report_ticks;
  ASSERT_EQ(t.size(), 8u);
  std::vector<int64_t> gaps;
  for (size_t i = 1; i < t.size(); ++i) gaps.push_back(t[i] - t[i - 1]);
  // One period each; the pass after the stall starts as soon as it ends,
  // and every later one a whole period after the one before: no burst of
  // the 34 passes that the stall skipped.
  EXPECT_EQ(gaps, (std::vector<int64_t>{10'000, 10'000, 350'000, 10'000, 10'000, 10'000, 10'000}));
}

}  // namespace
