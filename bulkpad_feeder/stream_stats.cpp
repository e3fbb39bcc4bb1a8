/*
 * Holds the output thread's report counter and turns one statistics period's counters into two
 * text lines.
 */
#include "bulkpad_feeder/stream_stats.h"

#include <cstdio>

std::atomic<uint64_t> out_count{0};

void reset_stats(StreamStats& stats) { stats = StreamStats{}; }

std::string format_stats_lines(const StreamStats& s, double dt_s, uint64_t reports) {
  // Rates are counts divided by the period, so 500 packets in 0.5 s print as 1000.0.
  const double pps = static_cast<double>(s.packets) / dt_s;
  const double out_hz = static_cast<double>(reports) / dt_s;
  // With no packets or no intervals the averages print 0. This also keeps inter_min's starting
  // value of the largest double out of the line.
  const double age_avg = s.packets ? s.age_sum / static_cast<double>(s.packets) : 0.0;
  const bool have_inter = s.inter_count != 0;
  const double inter_avg = have_inter ? s.inter_sum / static_cast<double>(s.inter_count) : 0.0;
  const double inter_min = have_inter ? s.inter_min : 0.0;
  const double inter_max = have_inter ? s.inter_max : 0.0;

  char one[512];
  // The 64-bit counts are appended with std::to_string after this prefix rather than formatted
  // here.
  std::snprintf(one, sizeof one, "pps=%.1f out_hz=%.1f crc_fail=", pps, out_hz);
  char two[2048];
  std::snprintf(two, sizeof two, "age_us max=%.2f avg=%.2f | inter_us min/avg/max=%.2f/%.2f/%.2f\n",
                s.age_max, age_avg, inter_min, inter_avg, inter_max);
  return one + std::to_string(s.crc_fail) + " drops=" + std::to_string(s.drops) +
         " non_mono=" + std::to_string(s.non_mono) + "\n" + two;
}
