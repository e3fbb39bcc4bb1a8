#include <windows.h>
// windows.h first: avrt.h needs its types.
#include <avrt.h>

#include "bulkpad_feeder/console_control_win32.h"
#include "bulkpad_feeder/output_pacer.h"
#include "bulkpad_feeder/pipe_io_win32.h"
#include "core/platform_files.h"

namespace {

PacingClock performance_counter_clock() {
  PacingClock c;
  c.frequency = qpc_frequency();
  c.now = [](void*) { return qpc_now(); };
  c.yield = [](void*) { Sleep(0); };
  c.spin = [](void*) { YieldProcessor(); };
  c.sleep_1ms = [](void*) { Sleep(1); };
  return c;
}

void pin_to_last_cpu() {
  DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  if (n == 0) {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    n = info.dwNumberOfProcessors;
  }
  const uint64_t mask = last_processor_mask(n);
  if (mask != 0) SetThreadAffinityMask(GetCurrentThread(), static_cast<DWORD_PTR>(mask));
}

// Failures leave the thread as it is: time-critical without the class, or
// unpinned.
HANDLE raise_output_thread() {
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
  DWORD task_index = 0;
  HANDLE mm = AvSetMmThreadCharacteristicsW(L"Pro Audio", &task_index);
  if (mm) AvSetMmThreadPriority(mm, AVRT_PRIORITY_HIGH);
  pin_to_last_cpu();
  return mm;
}

}  // namespace

void output_loop(BulkOutputClosure closure) {
  HANDLE mm = raise_output_thread();
  const PacingClock clock = performance_counter_clock();
  OutputThreadState state = start_output_thread_state(closure.target_hz, clock, platform_tick_ms());
  run_output_loop(closure, state, clock, running);
  if (mm) AvRevertMmThreadCharacteristics(mm);
}
