// The output thread's pass period from --target-hz, safe for every double
// the option can hold (NaN, infinity, denormal rates).
#pragma once

#include <cstdint>

// frequency / rate counter ticks when the rate is above 0, else 0.0 (an
// infinite rate also gives 0.0).
double output_period_ticks(double target_hz, int64_t frequency);

// The period truncated to whole ticks. A period too long to add to a counter
// value saturates instead of overflowing: at 2^53 ticks, centuries at any
// counter frequency.
int64_t whole_period_ticks(double period_ticks);
