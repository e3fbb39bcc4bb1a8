/*
 * Checks the once-per-second rates line: how counts over an elapsed time print as rates, and that
 * taking a line before a full second has passed returns an empty string and touches nothing. Once
 * a second has passed, taking a line zeroes both counters and moves the last time to the given
 * moment.
 */
#include <gtest/gtest.h>

#include "reportpad_feeder/rate_meter.h"

using namespace reportpad;
using Clock = std::chrono::steady_clock;

namespace {

// Converts fractional seconds to the steady clock's own tick type, so the test can offset t0 by
// amounts such as 0.999 s.
Clock::duration seconds(double s) { return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s)); }

TEST(ReportpadRateMeter, LineText) {
  // Each rate is the count divided by dt; for example, 6500 over 1.3 s prints as 5000.
  const struct {
    uint64_t in, out;
    double dt;
    const char* line;
  } cases[] = {
      {250, 6500, 1.0, "Rates: input=250 Hz output=6500 Hz\n"},
      {0, 6500, 1.3, "Rates: input=0 Hz output=5000 Hz\n"},
      {501, 12999742, 2.0, "Rates: input=250.5 Hz output=6.49987e+06 Hz\n"},
      {6499871, 1200000, 1000.0, "Rates: input=6499.87 Hz output=1200 Hz\n"},
      {1200000, 0, 1.0, "Rates: input=1.2e+06 Hz output=0 Hz\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(format_rates_line(c.in, c.out, c.dt), c.line);
}

TEST(ReportpadRateMeter, OneLinePerSecondMeasured) {
  Clock::time_point last = Clock::now();
  const Clock::time_point t0 = last;
  std::atomic<uint64_t> in{10}, out{20};
  RatesClosure rates = make_rates_closure(last, in, out);
  // At 0.999 s no second has passed yet, so the counters and `last` stay as they were.
  EXPECT_EQ(take_rates_line(rates, t0 + seconds(0.999)), "");
  EXPECT_EQ(in.load(), 10u);
  EXPECT_EQ(out.load(), 20u);
  EXPECT_EQ(last, t0);
  in += 3;
  // 13 inputs over 1.3 s give 10 Hz, and 20 outputs give 15.3846 Hz.
  EXPECT_EQ(take_rates_line(rates, t0 + seconds(1.3)), "Rates: input=10 Hz output=15.3846 Hz\n");
  EXPECT_EQ(in.load(), 0u);
  EXPECT_EQ(out.load(), 0u);
  EXPECT_EQ(last, t0 + seconds(1.3));
  // A second after the reset, with nothing counted, the line reports zero for both rates.
  EXPECT_EQ(take_rates_line(rates, t0 + seconds(2.3)), "Rates: input=0 Hz output=0 Hz\n");
}

}  // namespace
