// wmain's objects around one output thread of reportpad_feeder or
// syspad_feeder, for tests and benchmarks that drive it pass by pass.
#pragma once

#include "reportpad_feeder/output_pacer.h"
#include "reportpad_feeder/sample_handoff.h"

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
