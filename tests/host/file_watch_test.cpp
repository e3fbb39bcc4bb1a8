/*
 * Drives poll_file_watch through Watch, which holds the four pieces of state the function updates
 * by reference. The file sits in a per-process temporary folder, and its last-write time is set
 * explicitly. The tests pin down the 200 ms gate and show that any change of time stamp, older or
 * newer, counts as changed. They also show that a missing file is reported and still stamps the
 * poll time, and that an empty path never polls.
 */
#include "core/file_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/host_clock.h"

namespace fs = std::filesystem;

namespace {

struct Watch {
  WideString path;
  FileTime last_write = 0;
  bool have_time = false;
  uint64_t last_poll_ms = 0;
  WatchVerdict poll(uint64_t now) { return poll_file_watch(path, last_write, have_time, last_poll_ms, now); }
};

class FileWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("file_watch_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    file_ = dir_ / "cfg.txt";
  }
  void TearDown() override { fs::remove_all(dir_); }
  void write(const char* text, int seconds_offset) {
    std::ofstream(file_) << text;
    fs::last_write_time(file_, base_ + std::chrono::seconds(seconds_offset));
  }
  fs::path dir_, file_;
  fs::file_time_type base_ = fs::file_time_type::clock::now();
};

TEST_F(FileWatchTest, EmptyPathNeverPolls) {
  Watch w;
  EXPECT_EQ(w.poll(1000), WatchVerdict::idle);
  EXPECT_EQ(w.last_poll_ms, 0u);
}

TEST_F(FileWatchTest, GateChangeAndMissing) {
  Watch w{utf8_to_utf16(file_.string())};
  write("a", 0);
  EXPECT_EQ(w.poll(200), WatchVerdict::changed);
  EXPECT_TRUE(w.have_time);
  write("b", 5);
  // 350 - 200 is 150, under the gate, so the new time waits and last_poll_ms keeps 200.
  EXPECT_EQ(w.poll(350), WatchVerdict::idle) << "under 200 ms since the last examination";
  EXPECT_EQ(w.last_poll_ms, 200u);
  EXPECT_EQ(w.poll(400), WatchVerdict::changed);
  EXPECT_EQ(w.poll(600), WatchVerdict::idle) << "same time stamp";
  write("c", -30);
  EXPECT_EQ(w.poll(800), WatchVerdict::changed) << "an older time is a change too";
  fs::remove(file_);
  EXPECT_EQ(w.poll(1000), WatchVerdict::missing);
  EXPECT_EQ(w.last_poll_ms, 1000u) << "a failed query still counts as an examination";
}

TEST_F(FileWatchTest, TickWrapUsesUnsignedDifference) {
  Watch w{utf8_to_utf16(file_.string())};
  write("a", 0);
  w.last_poll_ms = 500;  // a tick below the stored one is a huge unsigned difference
  // So a wrapped tick opens the gate at once.
  EXPECT_EQ(w.poll(100), WatchVerdict::changed);
}

}  // namespace
