// wmain's objects around one output thread of reportpad_feeder or
// syspad_feeder, for tests and benchmarks that drive it pass by pass.
#pragma once

#include "chain_records.h"
#include "platform/host_clock.h"
#include "platform/vigem_host.h"
#include "reportpad_feeder/output_pacer.h"
#include "reportpad_feeder/sample_handoff.h"

// The process-wide records the output chain uses, at their start values;
// the stand-in pad library reset and loadable by its bare name; the tick
// at `now_ms`.
inline void reset_chain_records(uint64_t now_ms) {
  host_vigem_reset();
  host_vigem().loadable = {u"ViGEmClient.dll"};
  host_set_tick_ms(now_ms);
  reset_core_chain_records();
}

template <typename State, typename ThreadState>
struct OutputRig {
  double hz = 6500.0;
  reportpad::SampleHandoff<State> h;
  KbmSettings kbm;
  bool gamepad_enabled = true;
  reportpad::VigemLink pad;
  reportpad::RatesClosure rates = reportpad::make_rates_closure(h.last_rates_time, h.in_count, h.out_count);
  reportpad::PacedClosure<State> c{hz,  h.stop,          h.new_data, h.mutex,     h.has_state, h.latest,
                                   kbm, gamepad_enabled, pad,        h.out_count, rates};
  ThreadState s;
};
