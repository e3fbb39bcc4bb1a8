/*
 * Prepares the calling thread for paced output on Windows, then runs it: time-critical priority,
 * the multimedia scheduler's "Pro Audio" class at high priority and the last logical processor,
 * after which run_output_loop drives the passes on the performance-counter clock until `running`
 * clears; the multimedia registration is reverted only when it succeeded.
 */
#include <windows.h>
// windows.h first: avrt.h needs its types.
#include <avrt.h>

#include "bulkpad_feeder/console_control_win32.h"
#include "bulkpad_feeder/output_pacer.h"
#include "core/platform_files.h"

namespace {

void pin_to_last_cpu() {
  DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  // A count of 0 means the call failed, so the system info count stands in.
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
  raise_to_time_critical();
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
