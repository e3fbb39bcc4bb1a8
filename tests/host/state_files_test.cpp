#include "core/state_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/temp_file_test_base.h"

namespace fs = std::filesystem;

namespace {

using Buttons = ButtonStates;

Buttons pressed(std::initializer_list<int> ids) {
  Buttons b{};
  for (int id : ids) b[static_cast<size_t>(id)] = 1;
  return b;
}

class StateFiles : public TempFileTest {
 protected:
  StateFiles() : TempFileTest("state.txt", 100000) {}
  // Reads and removes the file: an empty result afterwards means no write.
  std::string take() {
    std::string text = read();
    fs::remove(file_);
    return text;
  }
};

// ---- key state ----

TEST_F(StateFiles, KeyStateLines) {
  const struct {
    Buttons states;
    const char* line;
  } cases[] = {
      {pressed({}), "\n"},
      {pressed({0, 7}), "A,START\n"},
      {pressed({0, 13, 26}), "A,DPAD_UP,TOUCHPAD\n"},
      {pressed({26, 25, 17, 16, 15, 14, 11, 12, 8}), "XBOX,LT,RT,DPAD_DOWN,DPAD_LEFT,DPAD_RIGHT,EX1,EX9,TOUCHPAD\n"},
  };
  for (const auto& c : cases) {
    KeyStateWriter w;
    set_config_path(w, path());
    write_key_state(w, c.states);
    EXPECT_EQ(take(), c.line);
  }
  KeyStateWriter all;
  set_config_path(all, path());
  Buttons every{};
  every.fill(1);
  write_key_state(all, every);
  EXPECT_EQ(take(),
            "A,B,X,Y,LB,RB,BACK,START,XBOX,L3,R3,LT,RT,DPAD_UP,DPAD_DOWN,DPAD_LEFT,DPAD_RIGHT,"
            "EX1,EX2,EX3,EX4,EX5,EX6,EX7,EX8,EX9,TOUCHPAD\n");
}

TEST_F(StateFiles, KeyStateTiming) {
  KeyStateWriter w;
  set_config_path(w, path());
  const Buttons none = pressed({}), a = pressed({0});
  // step: advance the tick, call with a set, expect the file text ("" = not written)
  const struct {
    uint64_t advance;
    const Buttons* states;
    const char* written;
  } steps[] = {
      {0, &none, "\n"},  // equal to the constructed set, but 200 ms and more since tick 0
      {10, &none, ""},   {100, &a, "A\n"},  {50, &none, "\n"},  // a change and its return within 200 ms
      {199, &none, ""},  {1, &none, "\n"},  {150, &none, ""},   {50, &none, "\n"},
  };
  for (const auto& s : steps) {
    host_advance_tick_ms(s.advance);
    write_key_state(w, *s.states);
    EXPECT_EQ(take(), s.written) << "after +" << s.advance << " ms";
  }
}

TEST_F(StateFiles, KeyStateEmptyPathWritesNothing) {
  KeyStateWriter w;
  write_key_state(w, pressed({1}));
  EXPECT_EQ(w.last_write_ms, 0u);
  EXPECT_EQ(w.last_states[1], 0);
}

// ---- axis state ----

void axis(AxisStateWriter& w, bool if_changed, int16_t lx, int16_t lx_raw = 0, uint8_t lt = 0) {
  if (if_changed)
    write_axis_state_if_changed(w, lx, 0, 0, 0, lx_raw, 0, 0, 0, lt, 0, 0, 0, 0);
  else
    write_axis_state(w, lx, 0, 0, 0, lx_raw, 0, 0, 0, lt, 0, 0, 0, 0);
}

TEST_F(StateFiles, AxisLineFormat) {
  for (bool if_changed : {false, true}) {
    AxisStateWriter w;
    set_config_path(w, path());
    auto write = if_changed ? write_axis_state_if_changed : write_axis_state;
    write(w, -32768, 32767, 0, -1, 5, -5, 32767, -32768, 0, 255, 7, 128, 65535);
    EXPECT_EQ(take(),
              "LX=-32768,LY=32767,RX=0,RY=-1,LXRAW=5,LYRAW=-5,RXRAW=32767,RYRAW=-32768,"
              "LT=0,RT=255,LTRAW=7,RTRAW=128,FLAGS=65535\n");
  }
}

TEST_F(StateFiles, AxisPolicyAtMostEvery20Ms) {
  AxisStateWriter w;
  set_config_path(w, path());
  const struct {
    uint64_t advance;
    int16_t lx;
    const char* lx_written;  // "" = not written
  } steps[] = {
      {0, 1, "1"},    // the first call always writes
      {10, 2, ""},    // 10 ms after a write: dropped
      {10, 3, "3"},   // 20 ms after it: written with this call's values
      {0, 3, ""},     {19, 4, ""}, {5, 4, "4"},
  };
  for (const auto& s : steps) {
    host_advance_tick_ms(s.advance);
    axis(w, false, s.lx);
    const std::string text = take();
    if (*s.lx_written)
      EXPECT_EQ(text.substr(0, text.find(',')), std::string("LX=") + s.lx_written);
    else
      EXPECT_EQ(text, "");
  }
  EXPECT_EQ(w.lx, 4);
}

TEST_F(StateFiles, AxisPolicyOnChangeAndEvery50Ms) {
  AxisStateWriter w;
  set_config_path(w, path());
  const struct {
    uint64_t advance;
    int16_t lx, lx_raw;
    uint8_t lt;
    bool written;
  } steps[] = {
      {0, 0, 0, 0, true},    // first call: forced
      {10, 0, 9, 0, false},  // only LXRAW changed: not a change
      {1, 0, 9, 7, true},    // LT changed 1 ms after a write: at once
      {0, 5, 9, 7, true},    // same tick, another change: at once
      {49, 5, 9, 7, false},  {1, 5, 9, 7, true},  // 50 ms with nothing changed
      {50, 5, 3, 7, true},
  };
  for (const auto& s : steps) {
    host_advance_tick_ms(s.advance);
    axis(w, true, s.lx, s.lx_raw, s.lt);
    EXPECT_EQ(!take().empty(), s.written) << "after +" << s.advance << " ms";
  }
  EXPECT_EQ(w.lx_raw, 3);
}

TEST_F(StateFiles, IfChangedStoresRawSticksOnlyWhenItWrites) {
  AxisStateWriter w;
  set_config_path(w, path());
  axis(w, true, 0, 100);
  axis(w, true, 0, 200);
  EXPECT_EQ(w.lx_raw, 100);
  host_advance_tick_ms(50);
  axis(w, true, 0, 300);
  EXPECT_NE(read().find("LXRAW=300,"), std::string::npos);
}

TEST_F(StateFiles, EmptyPathAndMissingFolderWriteNothing) {
  AxisStateWriter w;
  axis(w, false, 1);
  EXPECT_TRUE(w.force) << "no path: the writer does nothing at all";
  set_config_path(w, utf8_to_utf16((dir_ / "no_such_dir" / "axis.txt").string()));
  axis(w, false, 1);
  EXPECT_FALSE(w.force);
  EXPECT_FALSE(fs::exists(dir_ / "no_such_dir"));
}

// ---- replacing the file ----

TEST_F(StateFiles, TmpSuffixGoesAfterTheWholePathAndIsMovedAway) {
  file_ = dir_ / "axis.state.txt";
  ASSERT_TRUE(replace_state_file(path(), "one\n"));
  EXPECT_EQ(read(), "one\n");
  EXPECT_FALSE(fs::exists(dir_ / "axis.state.txt.tmp"));
  ASSERT_TRUE(replace_state_file(path(), "two\n"));
  EXPECT_EQ(read(), "two\n");
}

TEST_F(StateFiles, FailedWriteKeepsTheOldFileAndRemovesTheTmp) {
  ASSERT_TRUE(replace_state_file(path(), "old\n"));
  // The ".tmp" name leads to a device that accepts the open and fails the
  // flush on close: a full disk, as far as the writer can tell.
  const fs::path tmp = dir_ / "state.txt.tmp";
  fs::create_symlink("/dev/full", tmp);
  EXPECT_FALSE(replace_state_file(path(), "new line that never fits\n"));
  ASSERT_FALSE(fs::is_symlink(file_)) << "the failed .tmp was moved over the file";
  EXPECT_EQ(read(), "old\n");
  EXPECT_FALSE(fs::exists(fs::symlink_status(tmp))) << "the .tmp is removed";
}

TEST_F(StateFiles, FailedMoveKeepsTheOldFileAndRemovesTheTmp) {
  // A directory in the file's place cannot be replaced by a file.
  fs::create_directories(file_ / "inner");
  EXPECT_FALSE(replace_state_file(path(), "line\n"));
  EXPECT_TRUE(fs::is_directory(file_));
  EXPECT_FALSE(fs::exists(dir_ / "state.txt.tmp"));
}

TEST_F(StateFiles, WritersThroughAFailingTmpKeepTheirTiming) {
  KeyStateWriter w;
  set_config_path(w, path());
  ASSERT_TRUE(replace_state_file(path(), "B\n"));
  fs::create_symlink("/dev/full", dir_ / "state.txt.tmp");
  write_key_state(w, pressed({0}));
  ASSERT_FALSE(fs::is_symlink(file_)) << "the failed .tmp was moved over the file";
  EXPECT_EQ(read(), "B\n");
  EXPECT_EQ(w.last_states[0], 1) << "the set counts as written: the next try follows the normal rules";
  EXPECT_EQ(w.last_write_ms, 100000u);
}

}  // namespace
