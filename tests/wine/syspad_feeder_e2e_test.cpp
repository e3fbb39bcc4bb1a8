// syspad_feeder end to end under Wine: our xinput9_1_0.dll plays scripted
// slot states, the stand-in ViGEmClient.dll logs what the pad gets, and
// Ctrl+C is pressed on a desktop of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "reportpad_e2e_support.h"

namespace fs = std::filesystem;

// Commands name only the fields that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// syspad_feeder with our xinput9_1_0.dll playing the slots of slots.txt.
class SyspadE2e : public FeederTest {
 protected:
  void SetUp() override {
    make_bench("syspad", "/syspad_feeder/syspad_feeder.exe", {"/tests/standins/xinput/xinput9_1_0.dll"});
    env_.push_back({"WINEDLLOVERRIDES", "xinput9_1_0=n"});
    env_.push_back({"PADFEED_XINPUT_SCRIPT", to_windows_path(dir_ + "/slots.txt")});
  }

  void slots(const std::string& script) { write_text_file(dir_ + "/slots.txt", script); }
};

const std::string kUsage = "syspad_feeder.exe [--index 0] [--list] [--upsample-hz ";

TEST_F(SyspadE2e, OptionErrorsListingAndStartFailures) {
  slots("2 0 1000 0 0 0 0 0 0\n");
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out_start;
    std::string err;
  } cases[] = {
      {{"--vid", "0x045E"}, 1, kUsage, "Unknown arg: --vid\n"},
      {{"--index"}, 1, kUsage, "Unknown arg: --index\n"},
      {{"-h"}, 0, kUsage, ""},
      {{"--list", "--index", "0"}, 0,
       "XINPUT index=0 connected=0\nXINPUT index=1 connected=0\nXINPUT index=2 connected=1\n"
       "XINPUT index=3 connected=0\n",
       ""},
      {{"--vigem-dll", "C:\\nowhere\\ViGEmClient.dll"}, 5, "", "Failed to load ViGEmClient.dll.\n"},
  };
  for (const Case& c : cases) {
    const WineResult r = feeder(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(r.out.rfind(c.out_start, 0), 0u) << c.args[0] << ": " << r.out;
  }
  slots("");
  const WineResult none = feeder({});
  EXPECT_EQ(none.exit_code, 2);
  EXPECT_EQ(none.err, "No XInput device found.\n");
  const WineResult list = feeder({"--list"});
  EXPECT_EQ(list.exit_code, 0);
  EXPECT_EQ(list.out,
            "XINPUT index=0 connected=0\nXINPUT index=1 connected=0\nXINPUT index=2 connected=0\n"
            "XINPUT index=3 connected=0\n");
}

TEST_F(SyspadE2e, SlotStatesReachThePadUntilCtrlC) {
  // Slot 2 only: at rest with A held, then the left stick pushed right and
  // the right trigger pressed.
  slots("2 0 1000 0 0 2000 0 0 0\n2 1500 1000 0 200 12000 0 0 0\n");
  WineProcess p = start_feeder({"--upsample-hz", "400"});
  WineProcessGuard guard{p};
  ASSERT_TRUE(wait_for_log("buttons=1000 lt=0 rt=200 lx=10000 ly=0 rx=0 ry=0", 60)) << log_tail();
  ASSERT_TRUE(wine_wait_for_text(p, 30, "Rates: input=")) << wine_read_out(p);
  const WineResult r = stop(p);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("Streaming XInput index 2. Press Ctrl+C to stop.\nRates: input=", 0), 0u) << r.out;
  const std::string pad_log = read_text_file(log());
  // The first state is the stick centre; the first report goes out dithered.
  EXPECT_NE(pad_log.find("vigem_target_add ok=1\nvigem_target_x360_update ok=1 buttons=1000 lt=0 rt=0 lx=1 ly=1 "
                         "rx=1 ry=1\n"),
            std::string::npos)
      << pad_log.substr(0, 400);
  EXPECT_TRUE(ends_with(pad_log, kPadRemovedLog)) << file_tail(log());
}

TEST_F(SyspadE2e, AnEmptySlotStreamsNothingAndStillStops) {
  slots("0 0 1000 0 0 0 0 0 0\n");
  WineProcess p = start_feeder({"--index", "7", "--no-gamepad"});
  WineProcessGuard guard{p};
  ASSERT_TRUE(wine_wait_for_text(p, 30, "Streaming XInput index 7. Press Ctrl+C to stop.")) << wine_read_err(p);
  usleep(1500000);
  const WineResult r = stop(p);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "Streaming XInput index 7. Press Ctrl+C to stop.\n");  // no state: no rate line
  EXPECT_FALSE(fs::exists(log()));
}

TEST_F(SyspadE2e, BareLibraryNameIsTheFileOfTheWorkingFolder) {
  slots("0 0 1000 0 0 0 0 0 0\n");
  expect_bare_library_name_from_working_folder({"--upsample-hz", "0"});
}

// Ctrl+C in the program's own console takes the same way out as the key
// poll: threads joined, a key bind still held released, the pad removed.
TEST_F(SyspadE2e, ConsoleCtrlCStopsCleanlyAndReleasesAHeldKeyBind) {
  write_text_file(dir_ + "/binds.txt", "A=0x83\n");
  WineProcess watch = start_key_watch(dir_, {"0x83"});
  WineProcessGuard watch_guard{watch};
  ASSERT_TRUE(wine_wait_for_text(watch, 30, "watching"));
  slots("0 0 1000 0 0 0 0 0 0\n");
  WineProcess p = start_in_console({"--keybinds", to_windows_path(dir_ + "/binds.txt"), "--upsample-hz", "0"});
  WineProcessGuard guard{p};
  ASSERT_TRUE(wine_wait_for_text(watch, 60, "0x83 down")) << wine_read_out(watch) << wine_read_err(p);
  ASSERT_TRUE(wait_for_log("vigem_target_x360_update", 30)) << log_tail();
  expect_clean_console_stop(p, watch, "0x83");
}

}  // namespace
