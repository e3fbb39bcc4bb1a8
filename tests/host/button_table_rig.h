// One button alone through a feeder's whole chain, for the per-button
// tables of reportpad_feeder and syspad_feeder: wmain's objects around the
// output thread with the configuration records at their start values, a
// key-state file, and what the virtual pad got.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "config_temp_dir.h"
#include "reportpad_rigs.h"

// The button word of the pad's last report and the key-state line.
struct ButtonOutcome {
  uint16_t pad = 0;
  std::string keys;
};

template <typename State, typename ThreadState>
struct ButtonTableRig : OutputRig<State, ThreadState> {
  explicit ButtonTableRig(const ConfigTempDir& dir) : dir_(dir) {
    reset_chain_records(1000);
    set_config_path(key_state_writer, dir.wpath("keys.txt"));
    EXPECT_TRUE(reportpad::vigem_link_open(this->pad, u""));
    this->s.tick.last_ms = 1000;
  }
  ~ButtonTableRig() {
    reportpad::vigem_link_close(this->pad);
    key_state_writer = KeyStateWriter{};
  }

  // The state published, one pass run and its report submitted.
  template <typename Pass>
  ButtonOutcome run(const State& state, Pass pass) {
    reportpad::publish_then_signal(this->h.mutex, this->h.latest, this->h.has_state, this->h.new_data,
                                   this->h.in_count, state);
    ButtonOutcome out;
    if (!pass(this->c, this->s, uint64_t{1000})) return out;
    reportpad::submit_dithered(this->s.report, this->gamepad_enabled, this->pad, this->h.out_count, this->rates);
    out.pad = host_vigem().reports.back().buttons;
    std::ifstream in(dir_.path("keys.txt"));
    std::getline(in, out.keys);
    return out;
  }

 private:
  const ConfigTempDir& dir_;
};
