// The output paths' test bench: every process-wide record and setting back
// to its start, a tick that stands still, a virtual pad whose update call
// records each report, and a temporary folder for the state files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chain_records.h"
#include "bulkpad_feeder/output_chain.h"
#include "bulkpad_feeder/output_pacer.h"
#include "core/auto_center.h"
#include "core/axis_shaping.h"
#include "core/button_mapping.h"
#include "core/calibration_config.h"
#include "core/state_files.h"
#include "core/virtual_pad.h"
#include "platform/host_clock.h"
#include "platform/input_recorder.h"

// A function-local static list that the captureless update lambda can reach. It is shared by every
// test in the process, so SetUp clears it each time.
inline std::vector<X360Report>& recorded_reports() {
  static std::vector<X360Report> reports;
  return reports;
}

// A plugged-in pad without a library: the update entry point records.
inline void make_recording_pad(VigemApi& api) {
  // These are static so their addresses outlive this call. Only the addresses are stored, never
  // what they point to.
  static int client, target;
  api = VigemApi{};
  api.client = &client;
  api.target = &target;
  // The lambda must not capture anything so it converts to the entry's function pointer. That is
  // why it reaches the reports through recorded_reports() instead of a captured reference.
  api.entry.vigem_target_x360_update = [](void*, void*, X360Report r) -> uint32_t {
    recorded_reports().push_back(r);
    return kVigemSuccess;
  };
  api.ready = true;
}

// Compares the seven report fields one by one, so nothing else in X360Report affects the result.
inline bool same_report(const X360Report& a, const X360Report& b) {
  return a.buttons == b.buttons && a.lt == b.lt && a.rt == b.rt && a.lx == b.lx && a.ly == b.ly && a.rx == b.rx &&
         a.ry == b.ry;
}

// Builds the failure text streamed after same_report checks, listing the same seven fields.
inline std::string describe(const X360Report& r) {
  return "buttons=" + std::to_string(r.buttons) + " lt=" + std::to_string(r.lt) + " rt=" + std::to_string(r.rt) +
         " lx=" + std::to_string(r.lx) + " ly=" + std::to_string(r.ly) + " rx=" + std::to_string(r.rx) +
         " ry=" + std::to_string(r.ry);
}

inline X360Report report_of(uint16_t buttons, uint8_t lt, uint8_t rt, int16_t lx, int16_t ly, int16_t rx, int16_t ry) {
  X360Report r;
  r.buttons = buttons;
  r.lt = lt;
  r.rt = rt;
  r.lx = lx;
  r.ly = ly;
  r.rx = rx;
  r.ry = ry;
  return r;
}

class OutputPathTest : public ::testing::Test {
 protected:
  // The frozen tick that every test starts from, and that the pass tests copy into their starting
  // tick state.
  static constexpr uint64_t kStartTick = 1'000'000;

  // Puts the process-wide records, trigger settings, report count, tick, injected input and
  // recorded reports back to their start before each test. A fresh recording pad and a per-test
  // folder come after that.
  void SetUp() override {
    reset_core_chain_records();
    trigger_8bit = false;
    trigger_active_low = false;
    out_count.store(0);
    host_set_tick_ms(kStartTick);
    host_clear_input();
    recorded_reports().clear();
    make_recording_pad(pad_);
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The suite name, test name and process id keep folders apart between tests and between
    // processes running at once.
    dir_ = std::filesystem::temp_directory_path() /
           (std::string(info->test_suite_name()) + "_" + info->name() + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }

  void TearDown() override {
    // Restores the real tick so tests that run later are not left on the frozen one.
    host_use_real_tick();
    std::filesystem::remove_all(dir_);
  }

  // Both state files written into the test's folder.
  void use_state_files() {
    // Points both state writers into this test's folder. Without this call, a test writes no state
    // files there.
    set_config_path(key_state_writer, utf8_to_utf16((dir_ / "keystate.txt").string()));
    set_config_path(axis_state_writer, utf8_to_utf16((dir_ / "axisstate.txt").string()));
  }

  std::string read_state(const char* name) const {
    // Reads the whole file as raw bytes. A file that is missing gives an empty string.
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  VigemApi pad_;
  std::filesystem::path dir_;
};
