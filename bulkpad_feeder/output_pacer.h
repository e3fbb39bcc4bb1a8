// The paced output thread: with the virtual pad on and --target-hz above 0
// it re-sends the latest sample at a steady rate, whatever the packet rate.
// This file holds its portable parts: the pass, the loop over the shared
// pacing (core/output_pacing.h) and the processor choice. The thread's
// Windows set-up is in output_pacer_win32.cpp.
#pragma once

#include <atomic>
#include <cstdint>

#include "bulkpad_feeder/output_chain.h"
#include "bulkpad_feeder/packet_decoder.h"
#include "core/auto_center.h"
#include "core/config_files.h"
#include "core/input_injection.h"
#include "core/output_pacing.h"
#include "core/virtual_pad.h"

// The single bit of the last logical processor when there are 2 to 63 of
// them; 0 (do not pin) otherwise.
uint64_t last_processor_mask(uint32_t processor_count);

// ---- the output pass ----

// What the thread reads of wmain's objects.
struct BulkOutputClosure {
  double& target_hz;
  SharedPadSample& sample;
  KbmSettings& kbm;
  bool& gamepad_enabled;
  VigemApi& pad;
};

BulkOutputClosure make_bulk_output_closure(double& target_hz, SharedPadSample& sample, KbmSettings& kbm,
                                           bool& gamepad_enabled, VigemApi& pad);

// One sample as the pass reads it (triggers after the polarity).
struct PassInputs {
  StickValues sticks;  // shaped
  uint16_t lt = 0, rt = 0;
  uint32_t buttons = 0;
  uint16_t dpad = 0;
  bool lt_pressed = false, rt_pressed = false;
  friend bool operator==(const PassInputs&, const PassInputs&) = default;
};

// The thread's own state, created when it starts.
struct OutputThreadState {
  PacingState pacing;
  ConfigTick tick;
  MouseAccumulator mouse;
  AutoCenterState center_left;
  AutoCenterState center_right;
  bool have_previous = false;
  PassInputs previous;
  MappedButtons mapped;
  X360Report report;  // the last report built
  bool have_report = false;
};

OutputThreadState start_output_thread_state(double target_hz, const PacingClock& clock, uint64_t now_ms);

// One pass: the latest sample through the chain (the button part only when
// the buttons changed or on the 200 ms tick, the report part only when
// anything changed or on the tick), the mouse step, and one submitted report.
void output_pass(BulkOutputClosure& closure, OutputThreadState& state);

// The passes until `running` turns false, each followed by the paced wait.
void run_output_loop(BulkOutputClosure& closure, OutputThreadState& state, const PacingClock& clock,
                     const std::atomic<bool>& running);

// The thread body (Windows): time-critical priority, the "Pro Audio"
// multimedia class, the last processor, then run_output_loop on the
// performance counter.
void output_loop(BulkOutputClosure closure);
