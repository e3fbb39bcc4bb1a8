// Host stand-in of core/output_pacing_win32.cpp: the monotonic clock in
// nanoseconds, sched_yield for Sleep(0), the processor's pause hint, a real
// 1 ms sleep. The thread's priority is left as it is.
#include <sched.h>

#include <ctime>

#include "core/output_pacing.h"

namespace {

int64_t monotonic_ns(void*) {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void pause_hint(void*) {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

PacingClock performance_counter_clock() {
  PacingClock c;
  c.frequency = 1'000'000'000;
  c.now = monotonic_ns;
  c.yield = [](void*) { sched_yield(); };
  c.spin = pause_hint;
  c.sleep_1ms = [](void*) { platform_sleep_1ms(); };
  return c;
}

void raise_to_time_critical() {}

void platform_sleep_1ms() {
  const timespec ms{0, 1'000'000};
  nanosleep(&ms, nullptr);
}
