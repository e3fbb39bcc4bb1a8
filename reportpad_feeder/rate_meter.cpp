/*
 * Builds the once-a-second rate line from two shared counters. Taking a line swaps each counter
 * with 0, so increments made while the line is formatted count toward the next interval.
 */
#include "reportpad_feeder/rate_meter.h"

#include <iostream>
#include <sstream>

namespace reportpad {

RatesClosure make_rates_closure(std::chrono::steady_clock::time_point& last_rates_time,
                                std::atomic<uint64_t>& in_count, std::atomic<uint64_t>& out_count) {
  return RatesClosure{last_rates_time, in_count, out_count};
}

std::string format_rates_line(uint64_t in, uint64_t out, double dt_seconds) {
  std::ostringstream line;
  line << "Rates: input=" << static_cast<double>(in) / dt_seconds << " Hz output="
       << static_cast<double>(out) / dt_seconds << " Hz\n";
  return line.str();
}

std::string take_rates_line(RatesClosure& rates, std::chrono::steady_clock::time_point now) {
  // For example, in=1000 and out=2000 over 1.25 s give input=800 Hz and output=1600 Hz.
  const double dt = std::chrono::duration<double>(now - rates.last_rates_time).count();
  // Written as a negation so a NaN interval also returns nothing; after 0.4 s the result is empty
  // and the counters are left as they are.
  if (!(dt >= 1.0)) return {};
  const uint64_t in = rates.in_count.exchange(0);
  const uint64_t out = rates.out_count.exchange(0);
  rates.last_rates_time = now;
  return format_rates_line(in, out, dt);
}

void print_rates(RatesClosure& rates) {
  const std::string line = take_rates_line(rates, std::chrono::steady_clock::now());
  // A reader of a redirected stdout sees each line as it is written.
  if (!line.empty()) std::cout << line << std::flush;
}

}  // namespace reportpad
