/*
 * Windows versions of the pacing primitives: the performance counter and its frequency, a Sleep(0)
 * yield, a processor pause hint, a 1 ms sleep and raising the calling thread to time-critical
 * priority.
 */
#include <windows.h>

#include "reportpad_feeder/output_pacer.h"

namespace reportpad {

int64_t pacer_counter() {
  LARGE_INTEGER v;
  QueryPerformanceCounter(&v);
  return v.QuadPart;
}

int64_t pacer_frequency() {
  LARGE_INTEGER v;
  QueryPerformanceFrequency(&v);
  return v.QuadPart;
}

void pacer_yield() { Sleep(0); }
void pacer_pause() { YieldProcessor(); }
void pacer_sleep_1ms() { Sleep(1); }
void raise_to_time_critical() { SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL); }

}  // namespace reportpad
