/*
 * Tests auto_center_stick, which reports a stick as an offset from a centre pair and, with
 * params.enabled, moves that centre to a filtered resting position once the stick has stayed still
 * for hold_ms near the first sample (within max_pct of full scale). It also tests limit_recentre,
 * follow_calibration_auto_center and the AutoCenterParams defaults. Each test feeds a fresh state
 * samples with millisecond timestamps and reads the output pair, the centre pair and the filter
 * and hold fields the call leaves behind.
 */
#include "core/auto_center.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One stick as bulkpad_feeder keeps it: the centre inside the record.
struct Stick {
  AutoCenterState state;
  AutoCenterParams params;
  int16_t out_x = 0, out_y = 0;
  void feed(int16_t x, int16_t y, uint64_t now) {
    // Passes the state's own centre fields as the centre pair, so the centre lives inside the
    // record; the separate-pair test shows the other way of calling.
    auto_center_stick(x, y, state.center_x, state.center_y, state, now, out_x, out_y, params);
  }
};

TEST(AutoCenter, FirstCallSetsEverythingToTheSample) {
  Stick s;
  s.params.enabled = true;
  // The first sample becomes centre, init and filter value at once, so its own offset is 0.
  s.feed(1200, -300, 5);
  EXPECT_EQ(s.out_x, 0);
  EXPECT_EQ(s.out_y, 0);
  EXPECT_EQ(s.state.center_x, 1200);
  EXPECT_EQ(s.state.center_y, -300);
  EXPECT_EQ(s.state.init_x, 1200);
  EXPECT_EQ(s.state.init_y, -300);
  EXPECT_EQ(s.state.filt_x, 1200.0);
  EXPECT_EQ(s.state.filt_y, -300.0);
  EXPECT_TRUE(s.state.initialised);
}

TEST(AutoCenter, DisabledReportsRelativeToTheFirstSampleForever) {
  Stick s;
  s.feed(500, 0, 1);
  // Disabled is the default: the centre stays at 500 and every sample is reported as x minus 500.
  for (uint64_t t = 2; t < 5000; t += 7) {
    s.feed(0, 0, t);
    ASSERT_EQ(s.out_x, -500);
    ASSERT_EQ(s.out_y, 0);
  }
  EXPECT_EQ(s.state.center_x, 500);
}

TEST(AutoCenter, OutputIsClampedToI16) {
  Stick s;
  s.feed(32767, -32768, 1);
  // Relative to the first sample the offsets are -65535 and 65535, which saturate to the int16
  // ends.
  s.feed(-32768, 32767, 2);
  EXPECT_EQ(s.out_x, -32768);
  EXPECT_EQ(s.out_y, 32767);
}

// limit_recentre pulls v to within limit of initial; 1310.68 is 4 % of 32767, and the rows show
// the bound taken as a whole step (1311, and 1 for 0.5), so 5000 around 1000 gives 1000 + 1311 =
// 2311 while 800 around 0 is already inside and stays.
TEST(LimitRecentre, Table) {
  const struct {
    int16_t v, initial;
    double limit;
    int16_t expected;
  } cases[] = {
      {5000, 0, 1310.68, 1311},   {-5000, 0, 1310.68, -1311},   {800, 0, 1310.68, 800},
      {5000, 1000, 1310.68, 2311}, {-5000, 1000, 1310.68, -311}, {900, 1000, 0.0, 1000},
      {32767, 32000, 1310.68, 32767}, {-32768, -32000, 1310.68, -32768}, {10, 0, 0.5, 1},
      {-10, 0, 0.5, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(limit_recentre(c.v, c.initial, c.limit), c.expected) << c.v << " around " << c.initial;
}

// A stick that comes to rest at `rest` after starting at 0: feeds samples
// 1 ms apart until `until`, returns the last output.
struct RestRun {
  int16_t rest;
  uint32_t hold_ms;
  double max_pct;
  uint64_t until;
  int16_t want_center;  // the centre after the run
  // True when some output in the run came back to 0, which marks a re-centre.
  bool recentred;
};

TEST(AutoCenter, HoldTable) {
  const RestRun runs[] = {
      {800, 750, 4.0, 400, 0, false},     // hold still running
      {800, 750, 4.0, 1000, 800, true},   // rests at 800: re-centred
      {2000, 750, 4.0, 3000, 0, false},   // beyond the near limit: never
      {800, 0, 4.0, 200, 800, true},      // hold 0: re-centres every other call, creeping up
      {-1300, 750, 4.0, 1500, -1300, true},
  };
  for (const RestRun& r : runs) {
    Stick s;
    s.params.enabled = true;
    s.params.hold_ms = r.hold_ms;
    s.params.max_pct = r.max_pct;
    // Sets centre and init to 0, so each rest value is measured from there.
    s.feed(0, 0, 1);
    bool saw_recentre = false;
    for (uint64_t t = 2; t <= r.until; ++t) {
      s.feed(r.rest, 0, t);
      // Until the first re-centre the output is the resting value itself.
      saw_recentre = saw_recentre || s.out_x == 0;
    }
    EXPECT_EQ(saw_recentre, r.recentred) << "rest " << r.rest << " hold " << r.hold_ms;
    // Within 1 because the new centre is a rounded filter value that may still be approaching the
    // rest point.
    EXPECT_NEAR(s.state.center_x, r.want_center, 1) << "rest " << r.rest << " hold " << r.hold_ms;
    if (!r.recentred) {
      // Never re-centred, the centre is still 0 and the output is the rest value itself.
      EXPECT_EQ(s.out_x, r.rest);
    }
  }
}

TEST(AutoCenter, RecentreCallDetails) {
  Stick s;
  s.params.enabled = true;
  s.feed(0, 0, 1000);
  // Settle the filter at 800 until the hold starts.
  uint64_t t = 1001;
  while (s.state.still_since_ms == 0) s.feed(800, 0, t++);
  // still_since_ms turns nonzero on the call where the stick first counts as still, and the hold
  // is measured from that time.
  const uint64_t start = s.state.still_since_ms;
  s.feed(800, 0, start + 749);
  EXPECT_EQ(s.state.center_x, 0) << "749 ms is not yet the hold";
  EXPECT_EQ(s.out_x, 800);
  // The re-centring call first moves the filter one alpha step (0.2 by default) toward the sample,
  // and that value, rounded, becomes the new centre.
  const double off_before = s.state.filt_x + (800 - s.state.filt_x) * 0.2;
  s.feed(800, 0, start + 750);
  EXPECT_EQ(s.out_x, 0);
  EXPECT_EQ(s.out_y, 0);
  EXPECT_EQ(s.state.center_x, static_cast<int16_t>(std::round(off_before)));
  EXPECT_EQ(s.state.filt_x, s.state.center_x) << "the filter restarts at the new centre";
  // The hold is cleared, so another re-centre needs a new still period.
  EXPECT_EQ(s.state.still_since_ms, 0u);
  EXPECT_DOUBLE_EQ(s.state.last_off_x, off_before) << "offsets from the old centre";
}

TEST(AutoCenter, HoldZeroRecentresOnTheCallAfterTheStart) {
  Stick s;
  s.params.enabled = true;
  s.params.hold_ms = 0;
  s.feed(0, 0, 1);
  EXPECT_EQ(s.state.still_since_ms, 1u) << "the first call already starts the hold: its offsets are 0";
  // A zero hold needs no elapsed time, so this call re-centres even at the same timestamp and then
  // reports 0 from the new centre.
  s.feed(50, 0, 1);
  EXPECT_EQ(s.state.center_x, 10) << "filter 0.2 of the way to 50";
  EXPECT_EQ(s.out_x, 0);
}

TEST(AutoCenter, MotionRestartsTheHold) {
  Stick s;
  s.params.enabled = true;
  s.feed(0, 0, 1);
  for (uint64_t t = 2; t < 3000; ++t) {
    // A slow zig-zag inside the near limit but too fast to count as still.
    s.feed(static_cast<int16_t>((t % 2) ? 1200 : -1200), 0, t);
    // Each step jumps 2400, so the hold never survives and the centre stays at the first sample.
    ASSERT_EQ(s.state.center_x, 0);
  }
}

TEST(AutoCenter, SeparateCentrePairAsTheOtherFeedersKeepIt) {
  AutoCenterState state;
  AutoCenterParams params;
  int16_t cx = 0, cy = 0, ox = 0, oy = 0;
  // Default params leave auto-centre off; the first call writes the centre into cx and cy, and the
  // second reports (10, -10) from them.
  auto_center_stick(300, 400, cx, cy, state, 1, ox, oy, params);
  auto_center_stick(310, 390, cx, cy, state, 2, ox, oy, params);
  EXPECT_EQ(cx, 300);
  EXPECT_EQ(cy, 400);
  EXPECT_EQ(ox, 10);
  EXPECT_EQ(oy, -10);
  EXPECT_EQ(state.center_x, 0) << "the record's own pair is not used";
}

TEST(AutoCenter, EnabledFollowsTheCalibrationWhileAPathIsSet) {
  AutoCenterParams params;
  params.enabled = true;  // --auto-center
  AppCalibration cal;
  // With no calibration path the value set from the command line stands; once a path is set, the
  // calibration's auto_center replaces it in both directions.
  follow_calibration_auto_center(cal, params);
  EXPECT_TRUE(params.enabled) << "no calibration path: the option stands";
  cal.path = u"cal.txt";
  follow_calibration_auto_center(cal, params);
  EXPECT_FALSE(params.enabled) << "a calibration without the key switches it off";
  cal.auto_center = true;
  follow_calibration_auto_center(cal, params);
  EXPECT_TRUE(params.enabled);
}

TEST(AutoCenter, DefaultsAndProcessWideInstance) {
  const AutoCenterParams p;
  EXPECT_FALSE(p.enabled);
  // 4 % of 32767 is the 1310.68 the limit_recentre rows use.
  EXPECT_EQ(p.max_pct, 4.0);
  EXPECT_EQ(p.stationary_pct, 0.5);
  EXPECT_EQ(p.alpha, 0.2);
  EXPECT_EQ(p.hold_ms, 750u);
  EXPECT_FALSE(auto_center_params.enabled);
}

}  // namespace
