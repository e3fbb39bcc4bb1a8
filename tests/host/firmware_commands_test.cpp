/*
 * Checks how lines of a firmware command file become byte commands and how the poller sends them
 * through a write callback. An exact upper-case CENTER or RECENTER gives one byte. STEP= gives
 * three bytes, carrying the number's low 16 bits low byte first. Whole files split at LF, and only
 * their first 255 bytes are read. FirmwarePoll saves the file with chosen times, moves the fake
 * tick and records each write in a PipeLog, which can refuse writes to act as a pipe that times
 * out.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bulkpad_feeder/firmware_commands.h"
#include "platform/host_clock.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// Only the first size bytes of the fixed buffer belong to the command.
Bytes bytes_of(const FirmwareCommand& c) { return Bytes(c.bytes.begin(), c.bytes.begin() + c.size); }

std::vector<Bytes> bytes_of(const std::vector<FirmwareCommand>& commands) {
  std::vector<Bytes> out;
  for (const FirmwareCommand& c : commands) out.push_back(bytes_of(c));
  return out;
}

struct LineCase {
  const char* line;
  Bytes bytes;  // empty: no command
};

// STEP=300 gives 2C 01 because 300 is 0x012C. 70000 is 0x11170, whose low 16 bits give 70 11.
// Blanks, tabs and CR around a line are allowed, but the keyword must match in full and in upper
// case.
const LineCase kLineCases[] = {
    {"CENTER", {0x01}},
    {"RECENTER", {0x01}},
    {"CENTER\r\n", {0x01}},
    {" \tRECENTER \t\r", {0x01}},
    {"center", {}},
    {"RE CENTER", {}},
    {"CENTERX", {}},
    {"CENTER=1", {}},
    {"\rCENTER", {}},
    {"STEP=300", {0x02, 0x2C, 0x01}},
    {"STEP=70000", {0x02, 0x70, 0x11}},
    {"STEP=", {0x02, 0x00, 0x00}},
    {"STEP=abc", {0x02, 0x00, 0x00}},
    {"STEP= 7", {0x02, 0x07, 0x00}},
    {"STEP=12x", {0x02, 0x0C, 0x00}},
    {"  STEP=5\t", {0x02, 0x05, 0x00}},
    {"STEP=65535", {0x02, 0xFF, 0xFF}},
    {"STEP=65536", {0x02, 0x00, 0x00}},
    {"STEP=99999999999", {0x02, 0xFF, 0xFF}},  // strtoul's overflow value
    {"STEP=-1", {0x02, 0xFF, 0xFF}},           // strtoul negates modulo 2^32
    {"STEP=0x10", {0x02, 0x00, 0x00}},         // base 10: reading stops at x
    {"STEP=300 CENTER", {0x02, 0x2C, 0x01}},
    {"step=300", {}},
    {"STEP =300", {}},
    {"XSTEP=300", {}},
    {"", {}},
    {" \t\r\n", {}},
};

TEST(FirmwareCommands, LinesToBytes) {
  for (const LineCase& c : kLineCases) {
    FirmwareCommand command;
    const bool is_command = firmware_command_from_line(c.line, command);
    EXPECT_EQ(is_command, !c.bytes.empty()) << '"' << c.line << '"';
    if (is_command) {
      EXPECT_EQ(bytes_of(command), c.bytes) << c.line;
    }
  }
}

TEST(FirmwareCommands, FileToCommandsInOrder) {
  struct Case {
    std::string file;
    std::vector<Bytes> commands;
  };
  // 247 bytes plus LF put STEP=1234 at offset 248, so a 255-byte read ends after STEP=12 and drops
  // CENTER. 249 spaces plus CENTER is exactly 255 bytes and survives.
  const std::string long_line(247, 'x');
  const std::vector<Case> cases = {
      {"CENTER\r\n", {{0x01}}},
      {"RECENTER\n\nSTEP=2", {{0x01}, {0x02, 0x02, 0x00}}},
      {"STEP=2\nRECENTER\n", {{0x02, 0x02, 0x00}, {0x01}}},
      {"CENTER\rSTEP=2\n", {}},  // lines end only at LF
      {"\n\n\n", {}},
      {"", {}},
      // Byte 255 cuts the second line to STEP=12.
      {long_line + "\nSTEP=1234\nCENTER\n", {{0x02, 0x0C, 0x00}}},
      {std::string(255, ' ') + "CENTER", {}},
      {std::string(249, ' ') + "CENTER", {{0x01}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(bytes_of(parse_firmware_commands(c.file)), c.commands) << c.file.substr(0, 40);
  }
}

// The fixture mixes CRLF endings with noise lines; six commands survive, in file order.
TEST(FirmwareCommands, FixtureWithCrLfAndNoise) {
  std::ifstream in(std::string(PADFEED_TEST_DATA) + "/discovery/fwcmd_mixed_crlf.txt", std::ios::binary);
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(file.empty());
  const std::vector<Bytes> expected = {{0x01},       {0x02, 0x07, 0x00}, {0x02, 0x70, 0x11},
                                       {0x01},       {0x02, 0x00, 0x00}, {0x02, 0x2C, 0x01}};
  EXPECT_EQ(bytes_of(parse_firmware_commands(file)), expected);
}

// Records what the poll writes; can play a pipe that times out.
struct PipeLog {
  std::vector<Bytes> writes;
  size_t time_out_after = SIZE_MAX;  // writes accepted before the pipe stops draining
};

// Every write is logged, the failing one too. The callback reports failure once more than
// time_out_after writes have been made.
bool record_write(void* context, const uint8_t* bytes, uint32_t size) {
  auto& log = *static_cast<PipeLog*>(context);
  log.writes.emplace_back(bytes, bytes + size);
  return log.writes.size() <= log.time_out_after;
}

class FirmwarePoll : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder name includes the test name, so each test gets its own file.
    dir_ = fs::temp_directory_path() / ("fwcmd_test_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    path_ = dir_ / "fwcmd.txt";
    file_.path = widen_bytes(path_.string());
    // A fixed tick makes the 50 ms poll gate exact.
    host_set_tick_ms(100000);
  }
  void TearDown() override {
    host_use_real_tick();
    fs::remove_all(dir_);
  }

  // Writes the file with a last-write time `seconds` after a fixed base, so
  // every save is a distinct time regardless of the file system's clock.
  void save(const std::string& text, int seconds) {
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << text;
    fs::last_write_time(path_, fs::file_time_type(std::chrono::seconds(1700000000 + seconds)));
  }

  // The log is cleared before the poll, so the result holds only what this one poll sent.
  std::vector<Bytes> poll_after(uint64_t ms) {
    host_advance_tick_ms(ms);
    log_.writes.clear();
    poll_firmware_command_file(file_, record_write, &log_);
    return log_.writes;
  }

  fs::path dir_, path_;
  FirmwareCommandFile file_;
  PipeLog log_;
};

TEST_F(FirmwarePoll, SendsOnEveryChangeOfTheLastWriteTime) {
  save("RECENTER\n\nSTEP=2\n", 1);
  const std::vector<Bytes> both = {{0x01}, {0x02, 0x02, 0x00}};
  EXPECT_EQ(poll_after(0), both);  // an existing file is sent on the first call
  EXPECT_EQ(poll_after(50), std::vector<Bytes>{});
  save("RECENTER\n\nSTEP=2\n", 2);  // saved again unchanged: sent again
  EXPECT_EQ(poll_after(49), std::vector<Bytes>{});  // under 50 ms since the last look
  // The 49 ms wait plus this 1 ms make 50 ms since the last look, so the unchanged text is sent
  // again for its new time.
  EXPECT_EQ(poll_after(1), both);
  save("STEP=300", 3);
  EXPECT_EQ(poll_after(50), (std::vector<Bytes>{{0x02, 0x2C, 0x01}}));
}

TEST_F(FirmwarePoll, MissingFileAndEmptyPathSendNothing) {
  EXPECT_EQ(poll_after(0), std::vector<Bytes>{});
  save("CENTER", 1);
  EXPECT_EQ(poll_after(10), std::vector<Bytes>{});  // the missing-file look counted as a poll
  EXPECT_EQ(poll_after(40), std::vector<Bytes>{{0x01}});
  fs::remove(path_);
  EXPECT_EQ(poll_after(50), std::vector<Bytes>{});
  save("CENTER", 1);  // back with the time last seen: unchanged
  EXPECT_EQ(poll_after(50), std::vector<Bytes>{});

  // A default FirmwareCommandFile has no path, so it is never examined and its last_poll_ms stays
  // 0.
  FirmwareCommandFile off;
  save("CENTER", 5);
  host_advance_tick_ms(1000);
  log_.writes.clear();
  poll_firmware_command_file(off, record_write, &log_);
  EXPECT_TRUE(log_.writes.empty());
  EXPECT_EQ(off.last_poll_ms, 0u);
}

TEST_F(FirmwarePoll, EmptyFileIsSeenButSendsNothing) {
  save("", 1);
  EXPECT_EQ(poll_after(0), std::vector<Bytes>{});
  // The time stamp is stored even though no command results.
  EXPECT_NE(file_.last_write, 0u);
}

TEST_F(FirmwarePoll, PipeTimeOutDropsTheRestOfThatFileOnly) {
  save("CENTER\nSTEP=1\nSTEP=2\nCENTER\n", 1);
  log_.time_out_after = 1;  // the second write times out
  EXPECT_EQ(poll_after(0), (std::vector<Bytes>{{0x01}, {0x02, 0x01, 0x00}}));
  log_.time_out_after = SIZE_MAX;
  EXPECT_EQ(poll_after(50), std::vector<Bytes>{});  // nothing retried until the file changes
  save("CENTER\nSTEP=1\nSTEP=2\nCENTER\n", 2);
  // A new time sends all four commands, including those cut off before.
  EXPECT_EQ(poll_after(50).size(), 4u);
}

}  // namespace
