// The firmware command file through the streaming feeder: the read loop
// polls it, the OUT pipe gets each command, and a pad that never drains
// its OUT endpoint does not stop the loop.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "bulkpad_bench.h"

namespace {

using namespace bulkpad_bench;

// Each save gets its own last-write time and appears at once.
void save(const std::string& path, const std::string& text, int generation) {
  const std::string next = path + ".next";
  write_text_file(next, text);
  std::filesystem::last_write_time(next, std::filesystem::file_time_type::clock::now() +
                                             std::chrono::seconds(generation));
  std::filesystem::rename(next, path);
}

bool wait_for_count(const std::string& file, const std::string& needle, size_t count, double seconds) {
  return wait_until(seconds,
                    [&] { return std::filesystem::exists(file) && count_of(read_text_file(file), needle) >= count; });
}

TEST(BulkpadFwcmd, FileEditedWhileStreamingReachesTheOutPipe) {
  Bench b("bulkpad_fwcmd_edit");
  const std::string fwcmd = b.path("fwcmd.txt");
  save(fwcmd, "RECENTER\r\nSTEP=300\n", 1);
  StreamingFeeder s(b, pipe_name("fwcmd-edit"), "data " + hex(run_of(1, 3)) + "\n",
                    {"--no-gamepad", "--fwcmd", to_windows_path(fwcmd)});
  ASSERT_TRUE(s.started);
  // The file that exists at the start is sent within the first passes.
  ASSERT_TRUE(wait_for_count(b.log, "write pipe=0x01 bytes=022c01\n", 1, 20.0)) << read_text_file(b.log);
  save(fwcmd, "STEP=70000\ncenter\nCENTER\n", 2);
  ASSERT_TRUE(wait_for_count(b.log, "write pipe=0x01 bytes=01\n", 2, 10.0)) << read_text_file(b.log);
  const WineResult r = s.stop();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string log = read_text_file(b.log);
  EXPECT_NE(log.find("policy pipe=0x01 type=3 length=4 value=300\n"
                     "write pipe=0x01 bytes=01\n"
                     "write pipe=0x01 bytes=022c01\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("write pipe=0x01 bytes=027011\nwrite pipe=0x01 bytes=01\n"), std::string::npos) << log;
  EXPECT_EQ(count_of(log, "write pipe="), 4u) << log;
}

TEST(BulkpadFwcmd, AnOutPipeThatNeverDrainsDoesNotStopTheStatistics) {
  Bench b("bulkpad_fwcmd_stall");
  b.env.push_back({"PADFEED_WINUSB_OUT_STALL", "1"});
  const std::string fwcmd = b.path("fwcmd.txt");
  save(fwcmd, "RECENTER\nSTEP=1\nSTEP=2\n", 1);
  StreamingFeeder s(b, pipe_name("fwcmd-stall"), "data " + hex(run_of(1, 3)) + "\n",
                    {"--no-gamepad", "--fwcmd", to_windows_path(fwcmd)});
  ASSERT_TRUE(s.started);
  ASSERT_TRUE(wait_for_count(b.log, "timed out", 1, 20.0)) << read_text_file(b.log);
  // Each save costs one timed-out write; the statistics go on meanwhile.
  for (int generation = 2; generation <= 4; ++generation) {
    save(fwcmd, "RECENTER\nSTEP=1\n", generation);
    EXPECT_TRUE(wait_for_count(b.log, "timed out", static_cast<size_t>(generation), 10.0));
  }
  EXPECT_TRUE(wait_for_more_stats(s.feeder, 3, 10.0)) << wine_read_out(s.feeder);
  const WineResult r = s.stop();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const std::string log = read_text_file(b.log);
  // A timed-out command drops the rest of its file: they would time out too.
  EXPECT_GE(count_of(log, "write pipe="), 4u) << log;
  EXPECT_EQ(count_of(log, "write pipe="), count_of(log, "write pipe=0x01 bytes=01 timed out\n")) << log;
}

}  // namespace
