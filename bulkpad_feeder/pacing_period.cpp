/*
 * Turns the target rate into a pass period in counter ticks; the negated comparisons send NaN to 0
 * as well.
 */
#include "bulkpad_feeder/pacing_period.h"

#include <cmath>

namespace {
constexpr double kLongestPeriod = 9007199254740992.0;  // 2^53
}

double output_period_ticks(double target_hz, int64_t frequency) {
  if (!(target_hz > 0.0)) return 0.0;
  return static_cast<double>(frequency) / target_hz;
}

int64_t whole_period_ticks(double period_ticks) {
  if (!(period_ticks > 0.0)) return 0;
  // Saturating at 2^53 keeps the cast to int64_t in range.
  if (period_ticks >= kLongestPeriod) return static_cast<int64_t>(kLongestPeriod);
  return static_cast<int64_t>(period_ticks);
}
