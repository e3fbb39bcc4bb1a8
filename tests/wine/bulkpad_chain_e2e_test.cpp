// The whole processing chain end to end: a scripted pad, real configuration
// files (calibration, trigger range, remaps with a shift layer, key binds,
// kbm) and the stand-in ViGEmClient.dll. The reports in its log and the
// key-state and axis-state files are checked, on the per-packet path and
// on the paced output thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "bulkpad_bench.h"

namespace {

using namespace bulkpad_bench;

struct ChainBench {
  Bench b;
  std::vector<std::string> args;

  explicit ChainBench(const std::string& name) : b(name) {
    b.add_vigem();
    write_text_file(b.path("app.cal"), "invert_lx=1\ninvert_ry=1\n");
    write_text_file(b.path("trigger_range.txt"), "lt_min=0\nlt_max=128\n");
    write_text_file(b.path("remaps.txt"), "A=button:B\nX=key:0x7C\n");
    write_text_file(b.path("shift.txt"), "A=button:Y\n");
    write_text_file(b.path("binds.txt"), "DPAD_UP=0x7D\n");
    write_text_file(b.path("kbm.txt"), "ENABLED=1\nSENSITIVITY=8\n");
    args = {"--app-cal",     b.win_path("app.cal"),   "--trigger-range", b.win_path("trigger_range.txt"),
            "--remaps",      b.win_path("remaps.txt"), "--shift-remaps", b.win_path("shift.txt"),
            "--shift-button", "LB",                    "--keybinds",     b.win_path("binds.txt"),
            "--kbm",         b.win_path("kbm.txt"),   "--keystate",     b.win_path("keystate.txt"),
            "--axisstate",   b.win_path("axisstate.txt")};
  }
};

// At rest; A with the left stick, the right stick down and LT half way; LB
// held too (the shift layer); X (a key remap) with the d-pad up (bound)
// and right, the sticks elsewhere. Each packet is its own transfer, and the
// pad holds back the next one until the test has seen the feeder's report
// of this one (the file go_N), then waits 60 ms more, so the axis-state
// file (at most every 20 ms) and the paced thread see every state however
// busy the machine is.
std::string chain_script(const Bench& b) {
  std::vector<PacketFields> packets(4);
  packets[1].buttons = 0x1;
  packets[1].lx = 10000;
  packets[1].ly = 2000;
  packets[1].ry = 3000;
  packets[1].lt = 0x4000;
  packets[2] = packets[1];
  packets[2].buttons = 0x11;
  packets[3].buttons = 0x4;
  packets[3].dpad = 0x9;
  packets[3].lx = -5000;
  packets[3].rx = 1000;
  std::string script = "sleep 400\n";
  for (size_t i = 0; i < packets.size(); ++i) {
    packets[i].seq = static_cast<uint32_t>(i + 1);
    packets[i].device_time_us = static_cast<uint32_t>(i * 60000);
    script += "data " + hex(make_packet(packets[i])) + "\n";
    if (i + 1 < packets.size()) script += "await " + b.win_path("go_" + std::to_string(i)) + "\nsleep 60\n";
  }
  return script;
}

// Waits for the report of each packet in turn (any one of its lines) and
// then lets the pad send the next packet; false when a report does not
// come within a minute.
bool show_each_state(const Bench& b, const std::vector<std::vector<std::string>>& reports) {
  for (size_t i = 0; i < reports.size(); ++i) {
    const auto shown = [&] {
      const std::string log = read_text_file(b.vigem_log);
      for (const std::string& report : reports[i]) {
        if (log.find("vigem_target_x360_update " + report + "\n") != std::string::npos) return true;
      }
      return false;
    };
    if (!wait_until(60.0, shown)) return false;
    if (i + 1 < reports.size()) write_text_file(b.path("go_" + std::to_string(i)), "");
  }
  return true;
}

const std::string kFinalAxisLine =
    "LX=5000,LY=0,RX=1000,RY=0,LXRAW=-5000,LYRAW=0,RXRAW=1000,RYRAW=0,LT=0,RT=0,LTRAW=0,RTRAW=0,FLAGS=8\n";

std::vector<std::string> report_lines(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("vigem_target_x360_update ", 0) == 0) out.push_back(line.substr(25));
  }
  return out;
}

TEST(BulkpadChain, PerPacketPathDrivesEveryOutput) {
  ChainBench c("bulkpad_chain_per_packet");
  // The first packet sets the sticks' centre; A becomes B, and Y while LB
  // (the shift button) is held; X sends its key and leaves the report, and
  // so does the bound d-pad up. LT: 0x40 on the 0..128 range is 127.
  const std::vector<std::string> expected = {
      "ok=1 buttons=0000 lt=0 rt=0 lx=0 ly=0 rx=0 ry=0",
      "ok=1 buttons=2000 lt=127 rt=0 lx=-10000 ly=2000 rx=0 ry=-3000",
      "ok=1 buttons=8100 lt=127 rt=0 lx=-10000 ly=2000 rx=0 ry=-3000",
      "ok=1 buttons=0008 lt=0 rt=0 lx=5000 ly=0 rx=1000 ry=0",
  };
  StreamingFeeder s(c.b, pipe_name("chain-packet"), chain_script(c.b), c.args);
  ASSERT_TRUE(s.started) << wine_read_err(s.feeder);
  std::vector<std::vector<std::string>> each;
  for (const std::string& report : expected) each.push_back({report});
  ASSERT_TRUE(show_each_state(c.b, each)) << read_text_file(c.b.vigem_log);
  ASSERT_TRUE(wine_wait_for_text(s.pad, 60.0, "played"));
  ASSERT_TRUE(wait_for_more_stats(s.feeder, 1, 60.0));
  const WineResult r = s.stop();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(report_lines(read_text_file(c.b.vigem_log)), expected);
  EXPECT_EQ(read_text_file(c.b.path("keystate.txt")), "X,DPAD_UP,DPAD_RIGHT\n");
  EXPECT_EQ(read_text_file(c.b.path("axisstate.txt")), kFinalAxisLine);
}

TEST(BulkpadChain, PacedThreadAtTwoThousandHertz) {
  ChainBench c("bulkpad_chain_paced");
  c.args.insert(c.args.end(), {"--target-hz", "2000"});
  StreamingFeeder s(c.b, pipe_name("chain-paced"), chain_script(c.b), c.args);
  ASSERT_TRUE(s.started) << wine_read_err(s.feeder);
  // An unchanged state alternates with its dithered twin, so each state
  // shows in one twin or the other; in kbm mode the right stick moves the
  // pointer and reaches the pad as 0. The first state, at rest, is the one
  // the thread sends before any packet.
  const std::string last_state = "ok=1 buttons=0008 lt=0 rt=0 lx=5000 ly=0 rx=0 ry=0";
  const std::string last_twin = "ok=1 buttons=0008 lt=0 rt=0 lx=5001 ly=1 rx=1 ry=1";
  ASSERT_TRUE(show_each_state(
      c.b, {{"ok=1 buttons=0000 lt=0 rt=0 lx=0 ly=0 rx=0 ry=0", "ok=1 buttons=0000 lt=0 rt=0 lx=1 ly=1 rx=1 ry=1"},
            {"ok=1 buttons=2000 lt=127 rt=0 lx=-10000 ly=2000 rx=0 ry=0",
             "ok=1 buttons=2000 lt=126 rt=0 lx=-9999 ly=2001 rx=1 ry=1"},
            {"ok=1 buttons=8100 lt=127 rt=0 lx=-10000 ly=2000 rx=0 ry=0",
             "ok=1 buttons=8100 lt=126 rt=0 lx=-9999 ly=2001 rx=1 ry=1"},
            {last_state, last_twin}}))
      << read_text_file(c.b.vigem_log);
  ASSERT_TRUE(wine_wait_for_text(s.pad, 60.0, "played"));
  // How fast the reports come depends on what else the machine runs: the
  // test waits for the count it needs, and the pacing precision is measured
  // by bench_output_pacing.
  ASSERT_TRUE(wait_until(120.0, [&] { return report_lines(read_text_file(c.b.vigem_log)).size() >= 1000; }));
  ASSERT_TRUE(wait_for_more_stats(s.feeder, 2, 60.0));
  const WineResult r = s.stop();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");

  // The statistics count the thread's reports. A stall is never followed by
  // a burst, so no second holds more than the target rate, however loaded
  // the machine.
  std::vector<StatsLine> lines = stats_lines(r.out);
  ASSERT_GE(lines.size(), 2u) << r.out;
  double best = 0.0;
  for (const StatsLine& l : lines) best = std::max(best, l.out_hz);
  EXPECT_GT(best, 0.0) << r.out;
  EXPECT_LT(best, 2200.0) << r.out;

  const std::vector<std::string> reports = report_lines(read_text_file(c.b.vigem_log));
  ASSERT_GE(reports.size(), 1000u);
  const std::string& final_report = reports.back();
  EXPECT_TRUE(final_report == last_state || final_report == last_twin) << final_report;
  for (size_t i = 1; i < reports.size(); ++i) ASSERT_NE(reports[i], reports[i - 1]) << "report " << i;
  // Neutral reports go out before the first packet.
  EXPECT_EQ(reports.front(), "ok=1 buttons=0000 lt=0 rt=0 lx=1 ly=1 rx=1 ry=1");
  EXPECT_EQ(read_text_file(c.b.path("keystate.txt")), "X,DPAD_UP,DPAD_RIGHT\n");
  EXPECT_EQ(read_text_file(c.b.path("axisstate.txt")), kFinalAxisLine);
}

}  // namespace
