// The rate line: once a second, the input states published and the reports
// submitted since the last line, as rates over the measured interval.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace reportpad {

struct RatesClosure {
  std::chrono::steady_clock::time_point& last_rates_time;
  std::atomic<uint64_t>& in_count;
  std::atomic<uint64_t>& out_count;
};

RatesClosure make_rates_closure(std::chrono::steady_clock::time_point& last_rates_time,
                                std::atomic<uint64_t>& in_count, std::atomic<uint64_t>& out_count);

// "Rates: input=<in/dt> Hz output=<out/dt> Hz\n" in the stream's default
// floating-point format.
std::string format_rates_line(uint64_t in, uint64_t out, double dt_seconds);

// At or after one second since the last line: exchanges both counters with
// 0 and returns the line; otherwise an empty string and nothing changes.
std::string take_rates_line(RatesClosure& rates, std::chrono::steady_clock::time_point now);

// take_rates_line at the current time, written (and flushed) to std::cout.
void print_rates(RatesClosure& rates);

}  // namespace reportpad
