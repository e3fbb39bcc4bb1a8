/*
 * Windows timing for output pacing: a PacingClock built on the performance counter, its tick rate
 * read once at build time, with Sleep(0), YieldProcessor and Sleep(1) as its wait steps.
 */
#include <windows.h>

#include "core/output_pacing.h"

namespace {

// The void* argument is ignored.
int64_t performance_counter(void*) {
  LARGE_INTEGER v;
  QueryPerformanceCounter(&v);
  return v.QuadPart;
}

int64_t performance_frequency() {
  LARGE_INTEGER v;
  QueryPerformanceFrequency(&v);
  return v.QuadPart;
}

}  // namespace

PacingClock performance_counter_clock() {
  PacingClock c;
  c.frequency = performance_frequency();
  c.now = performance_counter;
  c.yield = [](void*) { Sleep(0); };
  c.spin = [](void*) { YieldProcessor(); };
  c.sleep_1ms = [](void*) { Sleep(1); };
  return c;
}

void raise_to_time_critical() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL); }

void platform_sleep_1ms() { Sleep(1); }
