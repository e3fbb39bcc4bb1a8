// The feeder and the virtual pad end to end: the stand-in ViGEmClient.dll
// logs every call, so the tests see the pad plugged in before streaming,
// the reports, and the pad removed at the normal stop.
#include <gtest/gtest.h>

#include "bulkpad_bench.h"

namespace {

using namespace bulkpad_bench;

const std::string kStartLog =
    "attach\nvigem_alloc\nvigem_connect ok=1\nvigem_target_x360_alloc\nvigem_target_add ok=1\n";
const std::string kStopLog =
    "vigem_target_remove ok=1\nvigem_target_free ok=1\nvigem_disconnect ok=1\nvigem_free ok=1\n";

std::string read_if_any(const std::string& path) {
  return std::filesystem::exists(path) ? read_text_file(path) : std::string();
}

TEST(BulkpadVigem, PadPluggedInReportsArriveAndRemovedAtStop) {
  Bench b("bulkpad_vigem_stream");
  b.add_vigem();
  PacketFields f;
  f.seq = 1;
  f.lx = 1200;
  f.ry = -800;
  f.buttons = 0x1;  // A
  f.dpad = 0x8;     // right
  std::vector<uint8_t> packets = make_packet(f);
  f.seq = 2;
  f.buttons = 0x2;  // B
  f.lx = 4200;
  f.ry = -5800;
  f.rt = 0xC000;  // past the press threshold
  append(packets, make_packet(f));
  StreamingFeeder s(b, pipe_name("vigem-stream"), "sleep 300\ndata " + hex(packets) + "\n", {});
  ASSERT_TRUE(s.started);
  // The pad is plugged in before streaming starts.
  EXPECT_EQ(read_if_any(b.vigem_log).rfind(kStartLog, 0), 0u) << read_if_any(b.vigem_log);
  ASSERT_TRUE(wine_wait_for_text(s.pad, 10.0, "played"));
  ASSERT_TRUE(wait_for_more_stats(s.feeder, 1, 10.0));
  const WineResult r = s.stop();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string log = read_if_any(b.vigem_log);
  // One report per packet on the per-packet path. The sticks are reported
  // from the centre that the first packet set.
  EXPECT_EQ(log, kStartLog +
                     "vigem_target_x360_update ok=1 buttons=1008 lt=0 rt=0 lx=0 ly=0 rx=0 ry=0\n"
                     "vigem_target_x360_update ok=1 buttons=2008 lt=0 rt=192 lx=3000 ly=0 rx=0 ry=-5000\n" +
                     kStopLog + "detach\n");
}

// One damaged packet whose bytes, with the next packet's, hold a window that
// passes the CRC check, with a sequence number and a device time far from
// the real ones (made on purpose here; a damaged packet shows one by chance
// about once in 2,400). On the per-packet path every real packet becomes
// one report and nothing else does, and the statistics count what any bad
// packet counts: one failure, one drop.
TEST(BulkpadVigem, DamagedPacketBecomesNoReport) {
  Bench b("bulkpad_vigem_damaged");
  b.add_vigem();
  constexpr uint32_t kCount = 40, kDamaged = 20;
  constexpr size_t kSize = 28;
  std::vector<uint8_t> stream;
  std::string reports;
  for (uint32_t seq = 1; seq <= kCount; ++seq) {
    PacketFields f;
    f.seq = seq;
    f.device_time_us = seq * 250;
    f.buttons = 1u << (seq % 4);                             // A, B, X or Y
    f.dpad = static_cast<uint16_t>(1u << ((seq / 4) % 4));  // up, down, left or right
    append(stream, make_packet(f, seq != kDamaged));
    if (seq == kDamaged) continue;
    char line[96];
    std::snprintf(line, sizeof line, "vigem_target_x360_update ok=1 buttons=%04x lt=0 rt=0 lx=0 ly=0 rx=0 ry=0\n",
                  (0x1000u << (seq % 4)) | f.dpad);
    reports += line;
  }
  const size_t damaged_at = (kDamaged - 1) * kSize, window = damaged_at + 9;
  const std::vector<uint8_t> far{0x00, 0x00, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0xA0};  // seq, device time
  std::copy(far.begin(), far.end(), stream.begin() + static_cast<long>(window));
  ASSERT_TRUE(solve_window_crc(stream, window, window + 8, window + 9));  // the window's lx
  ASSERT_NE(reference_crc(stream.data() + damaged_at, 26),
            stream[damaged_at + 26] | (stream[damaged_at + 27] << 8));

  StreamingFeeder s(b, pipe_name("vigem-damaged"), "sleep 300\ndata " + hex(stream) + "\n", {});
  ASSERT_TRUE(s.started);
  ASSERT_TRUE(wine_wait_for_text(s.pad, 10.0, "played"));
  ASSERT_TRUE(wait_for_more_stats(s.feeder, 2, 30.0));  // every count printed
  const WineResult r = s.stop();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  const Counts c = sum_stats(r.out);
  EXPECT_TRUE(c.saw_packets) << r.out;
  EXPECT_EQ(c.crc_fail, 1u) << r.out;
  EXPECT_EQ(c.drops, 1u) << r.out;
  EXPECT_EQ(c.non_mono, 0u) << r.out;
  EXPECT_EQ(read_if_any(b.vigem_log), kStartLog + reports + kStopLog + "detach\n");
}

TEST(BulkpadVigem, EachStartFailurePrintsItsLineAndEndsWithExitOne) {
  struct Case {
    std::string name;
    std::string build;  // stand-in build; empty: no library anywhere
    std::string fail;
    std::string err;
  } cases[] = {
      {"alloc", "full", "alloc", "vigem_alloc failed.\n"},
      {"connect", "full", "connect=ABC", "vigem_connect failed: 0xabc\n"},
      {"target_alloc", "full", "target_alloc", "vigem_target_x360_alloc failed.\n"},
      {"add", "full", "add=E0000001", "vigem_target_add failed: 0xe0000001\n"},
      {"missing_export", "missing_export", "", "Failed to load ViGEmClient.dll.\n"},
      {"not_found", "", "", "ViGEmClient.dll not found. Provide --vigem-dll=PATH or place it next to the exe.\n"},
  };
  for (const Case& c : cases) {
    Bench b("bulkpad_vigem_fail_" + c.name);
    std::vector<std::string> args{"--device-path", b.plain_device()};
    if (!c.build.empty()) {
      std::filesystem::create_directories(b.path("lib"));
      std::filesystem::copy_file(vigem_standin(c.build), b.path("lib/ViGEmClient.dll"));
      args.push_back("--vigem-dll");
      args.push_back(b.win_path("lib/ViGEmClient.dll"));
    }
    b.env.push_back({"VIGEM_STANDIN_FAIL", c.fail});
    const WineResult r = wine_run(b.feeder(args));
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.err, crlf(c.err)) << c.name;
    // The interface was listed before; nothing streams after.
    EXPECT_NE(r.out.find("Interface: class=0xff"), std::string::npos) << c.name;
    EXPECT_EQ(r.out.find("Streaming"), std::string::npos) << c.name;
    EXPECT_EQ(read_text_file(b.log), "initialize\nfree\n") << c.name;
    EXPECT_EQ(read_if_any(b.vigem_log).find("vigem_target_x360_update"), std::string::npos) << c.name;
  }
}

// A bare file name given to --vigem-dll names the file of the working folder
// (the folder of the file test) and that file is loaded, not one that the
// library search would find beside the program.
TEST(BulkpadVigem, BareOptionNameLoadsTheFileOfTheWorkingFolder) {
  struct Case {
    std::string name;
    std::string beside_program;  // stand-in build placed as mypad.dll beside the feeder; empty: none
  } cases[] = {
      {"only_in_working_folder", ""},
      {"other_file_beside_program", "missing_export"},
  };
  for (const Case& c : cases) {
    Bench b("bulkpad_vigem_bare_" + c.name);
    b.cwd = b.path("work");
    std::filesystem::create_directories(b.cwd);
    std::filesystem::copy_file(vigem_standin(), b.cwd + "/mypad.dll");
    if (!c.beside_program.empty()) std::filesystem::copy_file(vigem_standin(c.beside_program), b.path("mypad.dll"));
    StreamingFeeder s(b, pipe_name("vigem-bare-" + c.name), "data " + hex(run_of(1, 2)) + "\n",
                      {"--vigem-dll=mypad.dll"});
    EXPECT_TRUE(s.started) << c.name << ": " << wine_describe(s.feeder);
    if (!s.started) continue;
    const WineResult r = s.stop();
    EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    EXPECT_EQ(r.err, "") << c.name;
    const std::string log = read_if_any(b.vigem_log);
    EXPECT_EQ(log.rfind(kStartLog, 0), 0u) << c.name << ": " << log;
    EXPECT_NE(log.find(kStopLog + "detach\n"), std::string::npos) << c.name << ": " << log;
  }
}

TEST(BulkpadVigem, FailedReportUpdateIsPrintedOnceAndStreamingGoesOn) {
  Bench b("bulkpad_vigem_update_fails");
  b.add_vigem();
  b.env.push_back({"VIGEM_STANDIN_FAIL", "update=ABC"});
  StreamingFeeder s(b, pipe_name("vigem-update"), "data " + hex(run_of(1, 6)) + "\n", {});
  ASSERT_TRUE(s.started);
  ASSERT_TRUE(wine_wait_for_text(s.pad, 10.0, "played"));
  ASSERT_TRUE(wait_for_more_stats(s.feeder, 1, 10.0));
  const WineResult r = s.stop();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, crlf("vigem_target_x360_update failed: 0xabc\n"));
  EXPECT_EQ(count_of(read_if_any(b.vigem_log), "vigem_target_x360_update ok=1"), 6u);
  EXPECT_NE(read_if_any(b.vigem_log).find(kStopLog), std::string::npos);
}

TEST(BulkpadVigem, NoGamepadNeverLoadsTheLibrary) {
  Bench b("bulkpad_vigem_no_gamepad");
  b.add_vigem();
  StreamingFeeder s(b, pipe_name("vigem-none"), "data " + hex(run_of(1, 4)) + "\n",
                    {"--no-gamepad", "--vigem-dll", b.win_path("ViGEmClient.dll")});
  ASSERT_TRUE(s.started);
  ASSERT_TRUE(wine_wait_for_text(s.pad, 10.0, "played"));
  const WineResult r = s.stop();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(read_if_any(b.vigem_log), "") << "not even attached";
}

}  // namespace
