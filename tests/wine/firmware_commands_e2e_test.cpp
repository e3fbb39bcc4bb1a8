// The firmware-command poll under Wine: the probe runs it once a millisecond
// as the feeder's read loop does; its own winusb.dll logs each OUT-pipe write
// and can play a pad that never drains the pipe.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "wine_runner.h"

namespace fs = std::filesystem;

namespace {

size_t count_of(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

class FirmwareCommandsE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = make_test_dir("firmware_commands_" + name);
    const fs::path from = fs::path(win64_dir()) / "tests/standins/firmware_commands_probe";
    for (const char* file : {"firmware_commands_probe.exe", "winusb.dll"}) {
      ASSERT_TRUE(fs::exists(from / file)) << from / file;
      fs::copy_file(from / file, fs::path(dir_) / file);
    }
    fwcmd_ = dir_ + "/fwcmd.txt";
    out_log_ = dir_ + "/out.log";
  }

  WineCommand probe(int seconds, bool stall) const {
    WineCommand cmd{dir_ + "/firmware_commands_probe.exe",
                    {to_windows_path(fwcmd_), std::to_string(seconds)},
                    {{"WINEDLLOVERRIDES", "winusb=n"}, {"FWPROBE_OUT_LOG", to_windows_path(out_log_)}},
                    dir_,
                    20.0};
    if (stall) cmd.env.push_back({"FWPROBE_STALL", "1"});
    return cmd;
  }

  // Each save gets its own last-write time, however fast the edits follow,
  // and appears at once (renamed into place) so no poll sees it half done.
  void save(const std::string& text) {
    const std::string next = fwcmd_ + ".next";
    write_text_file(next, text);
    fs::last_write_time(next, fs::file_time_type::clock::now() + std::chrono::seconds(++saves_));
    fs::rename(next, fwcmd_);
  }

  bool wait_for_log(const std::string& needle, size_t count, double seconds) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      if (count_of(read_text_file(out_log_), needle) >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return count_of(read_text_file(out_log_), needle) >= count;
  }

  std::string dir_, fwcmd_, out_log_;
  int saves_ = 0;
};

TEST_F(FirmwareCommandsE2e, FileEditedWhileRunningReachesTheOutPipe) {
  save("CENTER\r\n");  // present at start: sent on the first pass
  WineProcess p = wine_start(probe(6, false));
  // EXPECT, not ASSERT, while the probe runs: wine_wait must always reap it.
  EXPECT_TRUE(wait_for_log("write 01\n", 1, 10.0)) << read_text_file(out_log_);
  save("STEP=300\n\nRECENTER\n");
  EXPECT_TRUE(wait_for_log("write 02 2c 01\nwrite 01\n", 1, 3.0)) << read_text_file(out_log_);
  save("STEP=300\n\nRECENTER\n");  // saved again unchanged: sent again
  EXPECT_TRUE(wait_for_log("write 02 2c 01\nwrite 01\n", 2, 3.0)) << read_text_file(out_log_);
  save("STEP=70000\nrecenter\n");
  EXPECT_TRUE(wait_for_log("write 02 70 11\n", 1, 3.0)) << read_text_file(out_log_);
  // 300 bytes: the read stops at byte 255, which cuts STEP=1234 to STEP=12.
  save(std::string(247, '#') + "\nSTEP=1234\nCENTER\n" + std::string(37, '#'));
  EXPECT_TRUE(wait_for_log("write 02 0c 00\n", 1, 3.0)) << read_text_file(out_log_);

  const WineResult r = wine_wait(p);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string log = read_text_file(out_log_);
  // The time-out is set once, before the first write, on the OUT pipe only.
  EXPECT_EQ(log.rfind("policy pipe=02 type=3 value=300\n", 0), 0u) << log;
  EXPECT_EQ(count_of(log, "policy"), 1u) << log;
  EXPECT_EQ(count_of(log, "write "), 7u) << log;
}

TEST_F(FirmwareCommandsE2e, PadThatNeverDrainsDoesNotStopTheLoop) {
  save("CENTER\nSTEP=1\nSTEP=2\n");
  WineProcess p = wine_start(probe(3, true));
  EXPECT_TRUE(wait_for_log("write timed out\n", 1, 10.0)) << read_text_file(out_log_);
  EXPECT_TRUE(wine_wait_for_text(p, 5.0, "pass ")) << wine_read_out(p);
  save("CENTER\n");  // a later change still gets its one bounded try
  EXPECT_TRUE(wait_for_log("write timed out\n", 2, 5.0)) << read_text_file(out_log_);

  const WineResult r = wine_wait(p);
  EXPECT_FALSE(r.timed_out);
  EXPECT_EQ(r.exit_code, 0);
  // A report every 100 ms for 3 s, less the two 300 ms stalls.
  EXPECT_GE(count_of(r.out, "pass "), 12u) << r.out;
  EXPECT_NE(r.out.find("done"), std::string::npos) << r.out;
  // The rest of a file is dropped once the pipe has timed out.
  EXPECT_EQ(count_of(read_text_file(out_log_), "write timed out\n"), 2u);
}

}  // namespace
