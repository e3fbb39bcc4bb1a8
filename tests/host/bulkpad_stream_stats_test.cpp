/*
 * Checks how one interval's stream statistics become two text lines, and that a reset returns the
 * counters to their start values.
 */
#include <gtest/gtest.h>

#include "bulkpad_feeder/stream_stats.h"

namespace {

TEST(StreamStats, QuietSecondPrintsZeros) {
  StreamStats s;
  // With no inter-arrival samples the minimum prints as 0.00, not the huge start value that
  // reset_stats stores.
  EXPECT_EQ(format_stats_lines(s, 1.0, 0),
            "pps=0.0 out_hz=0.0 crc_fail=0 drops=0 non_mono=0\n"
            "age_us max=0.00 avg=0.00 | inter_us min/avg/max=0.00/0.00/0.00\n");
}

TEST(StreamStats, FiguresOfABusySecond) {
  StreamStats s;
  s.packets = 3000;
  s.crc_fail = 2;
  s.drops = 17;
  s.non_mono = 1;
  s.age_sum = 3000 * 12.5;
  s.age_max = 80.126;
  s.inter_sum = 2999 * 333.0;
  s.inter_count = 2999;
  s.inter_min = 0.0;
  s.inter_max = 1999.996;
  // Rates divide by the elapsed 1.5 s: 3000 packets give pps=2000.0, and 9751 outputs give
  // 6500.67, printed 6500.7. The age average is 37500/3000 = 12.50. Figures round to two decimals,
  // so 80.126 prints 80.13 and 1999.996 prints 2000.00.
  EXPECT_EQ(format_stats_lines(s, 1.5, 9751),
            "pps=2000.0 out_hz=6500.7 crc_fail=2 drops=17 non_mono=1\n"
            "age_us max=80.13 avg=12.50 | inter_us min/avg/max=0.00/333.00/2000.00\n");
}

TEST(StreamStats, ResetRestoresStartValues) {
  StreamStats s;
  s.packets = 5;
  s.inter_min = 3.0;
  s.inter_count = 1;
  reset_stats(s);
  EXPECT_EQ(s.packets, 0u);
  EXPECT_EQ(s.inter_count, 0u);
  // The minimum restarts at the largest double, so the first new sample always replaces it.
  EXPECT_EQ(s.inter_min, 1.7976931348623157e308);
}

}  // namespace
