/*
 * Checks the input-sending helpers against the host input recorder under a fixed tick: key chords,
 * named mouse buttons, relative moves, and move_mouse_from_stick, which turns a stick value into
 * pointer motion. Each stick step adds value times sensitivity over 32767 to MouseAccumulator,
 * sends the rounded whole part and keeps the rest. A step runs at most once per tick, so run_steps
 * advances the tick 1 ms before each call. Rounding goes half away from zero and saturates at the
 * int32 range, dropping what a saturated step could not send.
 */
#include "core/input_injection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/axis_shaping.h"
#include "platform/host_clock.h"
#include "platform/input_recorder.h"

namespace {

class InjectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_clear_input();
    host_set_tick_ms(1000);
  }
  void TearDown() override { host_use_real_tick(); }
};

TEST_F(InjectionTest, EmptyListCallsNothing) {
  send_keys({}, true);
  send_keys({}, false);
  EXPECT_TRUE(host_input_batches().empty());
}

TEST_F(InjectionTest, ChordGoesDownInOrderAndUpInReverse) {
  // Duplicates are sent twice, and the release order is the press order reversed.
  const KeyList chord = {0x11, 0x10, 0x58, 0x58};
  send_keys(chord, true);
  send_keys(chord, false);
  const auto b = host_input_batches();
  ASSERT_EQ(b.size(), 2u);
  const uint16_t down[] = {0x11, 0x10, 0x58, 0x58};
  const uint16_t up[] = {0x58, 0x58, 0x10, 0x11};
  ASSERT_EQ(b[0].size(), 4u);
  ASSERT_EQ(b[1].size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(b[0][i].is_key);
    EXPECT_EQ(b[0][i].vk, down[i]);
    EXPECT_FALSE(b[0][i].key_up);
    EXPECT_EQ(b[1][i].vk, up[i]);
    EXPECT_TRUE(b[1][i].key_up);
  }
}

// Only the exact upper-case names are accepted, each with distinct down and up flags. A rejected
// name sends nothing and returns false.
TEST_F(InjectionTest, MouseButtonNames) {
  struct Case {
    std::u16string name;
    bool down;
    uint32_t flags;  // 0: rejected
  } cases[] = {
      {u"LMB", true, 0x2},    {u"LEFT", false, 0x4}, {u"RMB", true, 0x8},   {u"RIGHT", false, 0x10},
      {u"MMB", true, 0x20},   {u"MIDDLE", false, 0x40}, {u"lmb", true, 0}, {u"Left", true, 0},
      {u"LMB ", true, 0},     {u"", true, 0},
  };
  for (const auto& c : cases) {
    host_clear_input();
    const bool ok = send_mouse_button(c.name, c.down);
    const auto b = host_input_batches();
    EXPECT_EQ(ok, c.flags != 0) << utf16_to_utf8(c.name);
    if (c.flags == 0) {
      EXPECT_TRUE(b.empty());
      continue;
    }
    ASSERT_EQ(b.size(), 1u);
    ASSERT_EQ(b[0].size(), 1u);
    EXPECT_FALSE(b[0][0].is_key);
    EXPECT_EQ(b[0][0].mouse_flags, c.flags);
    EXPECT_EQ(b[0][0].dx, 0);
  }
}

TEST_F(InjectionTest, MouseButtonResultFollowsSendInput) {
  // send_mouse_button returns whether the recorded SendInput call reported success, here set to
  // fail with 0.
  host_set_send_input_result(0);
  EXPECT_FALSE(send_mouse_button(u"LMB", true));
}

TEST_F(InjectionTest, MouseMove) {
  send_mouse_move(0, 0);
  EXPECT_TRUE(host_input_batches().empty());
  send_mouse_move(0, -3);
  const auto b = host_input_batches();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(b[0][0].mouse_flags, kMouseMove);
  EXPECT_EQ(b[0][0].dy, -3);
}

using Moved = std::pair<int64_t, int64_t>;
const Moved kNoMove{0, 0};

// Every move sent by `steps` ticks of the same stick value, summed.
std::pair<int64_t, int64_t> run_steps(MouseAccumulator& acc, int16_t x, int16_t y, double sens, int steps) {
  host_clear_input();
  for (int i = 0; i < steps; ++i) {
    host_advance_tick_ms(1);
    move_mouse_from_stick(acc, x, y, sens);
  }
  int64_t dx = 0, dy = 0;
  for (const auto& b : host_input_batches()) {
    dx += b[0].dx;
    dy += b[0].dy;
  }
  return {dx, dy};
}

TEST_F(InjectionTest, AccumulatorCarriesFractions) {
  MouseAccumulator acc;
  // 1000 * 8 / 32767 is about 0.244 per step. Two steps reach 0.488 and round to 0; the third
  // reaches 0.732, sends 1 and keeps 0.732 - 1.
  EXPECT_EQ(run_steps(acc, 1000, 0, 8.0, 2), kNoMove);
  EXPECT_EQ(run_steps(acc, 1000, 0, 8.0, 1), Moved(1, 0));
  EXPECT_NEAR(acc.acc_x, 3 * 1000 * 8.0 / 32767.0 - 1, 1e-12);
}

TEST_F(InjectionTest, OneStepPerTickValue) {
  MouseAccumulator acc;
  run_steps(acc, 32767, 0, 8.0, 1);
  host_clear_input();
  // Full deflection at sensitivity 8 gives exactly 8, leaving 0. This call shares the tick of the
  // previous step, so it adds nothing.
  move_mouse_from_stick(acc, -32768, 32767, 8.0);  // same tick
  EXPECT_TRUE(host_input_batches().empty());
  EXPECT_EQ(acc.acc_x, 0.0);
}

TEST_F(InjectionTest, HalfwayRoundsAwayFromZero) {
  struct Case {
    double acc;
    int32_t sent;
    double kept;
  } cases[] = {{0.5, 1, -0.5}, {-0.5, -1, 0.5}, {0.49, 0, 0.49}, {-1.5, -2, 0.5}};
  // A stick at rest adds nothing, so each case shows only how the preset remainder is rounded and
  // what is kept: -1.5 sends -2 and keeps 0.5.
  for (const auto& c : cases) {
    MouseAccumulator acc;
    acc.acc_x = c.acc;
    const auto moved = run_steps(acc, 0, 0, 8.0, 1);
    EXPECT_EQ(moved.first, c.sent) << c.acc;
    EXPECT_EQ(acc.acc_x, c.kept) << c.acc;
  }
}

TEST_F(InjectionTest, FullDeflection) {
  MouseAccumulator acc;
  EXPECT_EQ(run_steps(acc, 0, 32767, 8.0, 5).second, -40) << "stick up moves the pointer up";
  MouseAccumulator left;
  // -32768 * 8 / 32767 is -8.000244, which sends -8 and keeps the extra.
  run_steps(left, -32768, 0, 8.0, 1);
  EXPECT_NEAR(left.acc_x, -0.000244148, 1e-9) << "slightly more than -8 per step";
  MouseAccumulator reversed;
  // A negative sensitivity reverses direction: -2 per step over three steps is -6.
  EXPECT_EQ(run_steps(reversed, 32767, 0, -2.0, 3).first, -6);
  MouseAccumulator stopped;
  EXPECT_EQ(run_steps(stopped, 32767, 32767, 0.0, 3), kNoMove);
}

TEST_F(InjectionTest, HugeDeltasSaturate) {
  MouseAccumulator acc;
  const auto moved = run_steps(acc, 32767, -32768, 1e300, 1);
  EXPECT_EQ(moved.first, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(moved.second, std::numeric_limits<int32_t>::max()) << "-INT32_MIN saturates";
  EXPECT_EQ(round_to_i32_saturating(std::nan("")), 0);
  EXPECT_EQ(round_to_i32_saturating(-1e20), std::numeric_limits<int32_t>::min());
  // 2147483646.6 rounds to 2147483647, the maximum. -2147483647.5 rounds away from zero to the
  // minimum.
  EXPECT_EQ(round_to_i32_saturating(2147483646.6), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(round_to_i32_saturating(-2147483647.5), std::numeric_limits<int32_t>::min());
}

// What one step cannot send is dropped: after a saturated step only the part
// below one count stays, so the stick at rest moves nothing.
TEST_F(InjectionTest, SaturatedStepKeepsNoRest) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max(), kMin = std::numeric_limits<int32_t>::min();
  struct Case {
    double sensitivity;
    int16_t x, y;
    Moved sent;  // screen y grows downwards
  } cases[] = {
      {1e20, 32767, -32768, {kMax, kMax}},
      {-1e20, 32767, 32767, {kMin, kMax}},
      {std::numeric_limits<double>::infinity(), -32768, 32767, {kMin, -kMax}},
  };
  for (const auto& c : cases) {
    MouseAccumulator acc;
    EXPECT_EQ(run_steps(acc, c.x, c.y, c.sensitivity, 1), c.sent) << c.sensitivity;
    EXPECT_LT(std::abs(acc.acc_x), 1.0) << c.sensitivity;
    EXPECT_LT(std::abs(acc.acc_y), 1.0) << c.sensitivity;
    EXPECT_EQ(run_steps(acc, 0, 0, c.sensitivity, 3), kNoMove) << c.sensitivity;
  }
}

}  // namespace
