// The counters of one statistics second and the two lines they print as.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <string>

struct StreamStats {
  uint64_t packets = 0;   // good packets
  uint64_t crc_fail = 0;  // packets (or resynchronised windows) dropped for a bad CRC
  uint64_t drops = 0;     // sequence numbers missing between good packets
  uint64_t non_mono = 0;  // good packets whose sequence number did not advance
  double age_sum = 0.0;   // microseconds
  double age_max = 0.0;
  double inter_sum = 0.0;
  double inter_min = std::numeric_limits<double>::max();
  double inter_max = 0.0;
  uint64_t inter_count = 0;
};

// Reports sent by the output thread since the last statistics line; the
// line takes the count and sets 0 in one exchange.
extern std::atomic<uint64_t> out_count;

void reset_stats(StreamStats& stats);

// The two lines (each ending in a line break) for a period of `dt_s`
// seconds in which the output thread sent `reports` reports to the virtual pad.
std::string format_stats_lines(const StreamStats& stats, double dt_s, uint64_t reports);
