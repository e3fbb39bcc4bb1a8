// reportpad_feeder end to end under Wine: HID interfaces registered in the
// prefix's registry, each standing for a named pipe that hid_pipe_server.exe
// serves (its interface path is made to open that pipe), our hid.dll
// describing them, the stand-in ViGEmClient.dll logging what the pad gets,
// and Ctrl+C pressed on a desktop of the test's own.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "reportpad_e2e_support.h"

namespace fs = std::filesystem;

// Commands name only the fields that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

using ReportpadE2e = HidFeederTest;

// A line "Rates: input=N Hz output=N Hz" with two numbers.
bool has_rates_line(const std::string& out) {
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    double a = 0, b = 0;
    char tail[8] = {};
    if (std::sscanf(line.c_str(), "Rates: input=%lf Hz output=%lf H%7s", &a, &b, tail) == 3 &&
        std::string(tail) == "z")
      return true;
  }
  return false;
}

const std::string kUsage =
    "reportpad_feeder.exe [--vid 0x054C] [--pid 0x0CE6] [--usage-page 0x01] [--usage 0x05]\n";

TEST_F(ReportpadE2e, OptionErrorsAndHelp) {
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
    bool usage;
  } cases[] = {
      {{"--bogus"}, 1, "Unknown arg: --bogus\n", true},
      {{"--vid"}, 1, "Unknown arg: --vid\n", true},
      {{"--shift-remaps"}, 1, "--shift-remaps requires a path\n", false},
      {{"--trigger-range="}, 1, "Invalid --trigger-range value: --trigger-range=\n", false},
      {{"--help", "--bogus"}, 0, "", true},
      {{"--list-hid", "--bogus"}, 1, "Unknown arg: --bogus\n", true},
  };
  for (const Case& c : cases) {
    const WineResult r = feeder(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    EXPECT_EQ(r.out.rfind(kUsage, 0) == 0, c.usage) << c.args[0] << ": " << r.out;
  }
}

TEST_F(ReportpadE2e, StartFailuresEndWithTheirExitCodes) {
  const FakeHid short_len{"", "reportpad_e2e_len0", "vid 1234\npid 1\npage 1\nusage 5\nlength 0\n"};
  ASSERT_NO_FATAL_FAILURE(serve(short_len, "", false));
  const FakeHid pad{"", "reportpad_e2e_nopad", kDualSense};
  ASSERT_NO_FATAL_FAILURE(serve(pad, "", false));
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  } cases[] = {
      {{"--vid", "0xD15F"}, 2, "No HID device found.\n"},
      {{"--path", "\\\\.\\pipe\\reportpad_e2e_absent"}, 3, "CreateFile failed.\n"},
      {{"--path", "\\\\.\\pipe\\reportpad_e2e_len0"}, 4, "Invalid report length.\n"},
      {{"--path", "\\\\.\\pipe\\reportpad_e2e_nopad", "--vigem-dll", "C:\\nowhere\\ViGEmClient.dll"}, 5,
       "Failed to load ViGEmClient.dll.\n"},
  };
  for (const Case& c : cases) {
    const WineResult r = feeder(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[1];
    EXPECT_EQ(r.err, c.err) << c.args[1];
    EXPECT_EQ(r.out.rfind("Upsample Hz: 6500\n", 0), 0u) << r.out;
  }
  const WineResult len0 = feeder({"--path", "\\\\.\\pipe\\reportpad_e2e_len0"});
  EXPECT_NE(len0.out.find("Opening HID VID=0x1234 PID=0x1 UP=0x1 U=0x5 len=0 path=\\\\.\\pipe\\reportpad_e2e_len0\n"),
            std::string::npos)
      << len0.out;
}

TEST_F(ReportpadE2e, ListsEveryOpenableInterface) {
  const FakeHid usb{"HID\\VID_D15C&PID_3001\\S3LIST_USB", "reportpad_e2e_list_usb",
                    "vid D15C\npid 3001\npage 1\nusage 4\nlength 20\n"};
  const FakeHid bt{"HID\\VID_D15C&PID_3002\\S3LIST_BTHENUM", "reportpad_e2e_list_bt",
                   "vid D15C\npid 3002\npage 1\nusage 5\nlength 78\n"};
  const FakeHid closed{"HID\\VID_D15C&PID_3003\\S3LIST_CLOSED", "reportpad_e2e_list_closed", kDualSense};
  ASSERT_NO_FATAL_FAILURE(register_devices({usb, bt, closed}));
  ASSERT_NO_FATAL_FAILURE(serve(usb, ""));
  ASSERT_NO_FATAL_FAILURE(serve(bt, ""));
  const WineResult r = feeder({"--vid", "0x1234", "--list-hid"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("HID: VID=0xd15c PID=0x3001 UP=0x1 U=0x4 len=20 USB " + usb.path() + "\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("HID: VID=0xd15c PID=0x3002 UP=0x1 U=0x5 len=78 BT " + bt.path() + "\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find(closed.path()), std::string::npos) << r.out;  // nobody serves it: left out
}

TEST_F(ReportpadE2e, DualSenseReportsReachThePadUntilCtrlC) {
  const FakeHid pad{"HID\\VID_054C&PID_0CE6\\S3STREAM", "reportpad_e2e_stream", kDualSense};
  ASSERT_NO_FATAL_FAILURE(register_devices({pad}));
  // Centred first (that defines the centres), then A held and the left
  // stick fully left, the right trigger half pressed.
  ASSERT_NO_FATAL_FAILURE(serve(pad,
                                "sleep 500\n"
                                "repeat 100 4 01808080800000000800000000000000\n"
                                "repeat 2000 4 01008080800080002800000000000000\n"));
  WineProcess p = start_feeder({"--upsample-hz", "500", "--vid", "0x054C", "--pid", "0x0CE6"});
  WineProcessGuard guard{p};
  ASSERT_TRUE(wait_for_log("buttons=1000 lt=0 rt=128 lx=-32768", 60)) << log_tail();
  ASSERT_TRUE(wine_wait_for_text(p, 30, "Rates: input=")) << wine_read_out(p);
  const WineResult r = stop(p);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("Upsample Hz: 500\nOpening HID VID=0x54c PID=0xce6 UP=0x1 U=0x5 len=16 path=" + pad.path() +
                            "\nStreaming... Press Ctrl+C to stop.\n",
                        0),
            0u)
      << r.out;
  EXPECT_TRUE(has_rates_line(r.out)) << r.out;
  const std::string pad_log = read_text_file(log());
  EXPECT_EQ(pad_log.rfind("attach\nvigem_alloc\nvigem_connect ok=1\nvigem_target_x360_alloc\nvigem_target_add ok=1\n"
                          "vigem_target_x360_update ok=1 buttons=0000 lt=0 rt=0 lx=1 ly=1 rx=1 ry=1\n",
                          0),
            0u)
      << pad_log.substr(0, 400);
  // The dither: the next report of an unchanged state differs in the low bits.
  EXPECT_NE(pad_log.find("buttons=1000 lt=0 rt=129 lx=-32767 ly=1 rx=1 ry=1\n"), std::string::npos);
  EXPECT_TRUE(ends_with(pad_log, kPadRemovedLog)) << file_tail(log());
}

TEST_F(ReportpadE2e, UsageDescribedPadThroughItsPath) {
  const FakeHid pad{"", "reportpad_e2e_generic",
                    "vid 1234\npid 5678\npage 1\nusage 5\nlength 8\n"
                    "value 1 30 8 8 0 255\nvalue 1 31 16 8 0 255\nbuttons 9 1 10 24\n"};
  ASSERT_NO_FATAL_FAILURE(serve(pad,
                                "sleep 500\n"
                                "repeat 100 4 0180800000000000\n"
                                "repeat 2000 4 01ff000200000000\n",
                                false));
  WineProcess p = start_feeder({"--path", "\\\\.\\pipe\\reportpad_e2e_generic", "--upsample-hz", "200"});
  WineProcessGuard guard{p};
  // X 255 and Y 0 against the centre 128: right and up; button 2 is B.
  ASSERT_TRUE(wait_for_log("buttons=2000 lt=0 rt=0 lx=32510 ly=32767", 60)) << log_tail();
  const WineResult r = stop(p);
  EXPECT_EQ(r.exit_code, 0);
}

// Every 100 ms the pending read is cancelled and collected before the next:
// nothing is published, nothing is sent, and Ctrl+C still ends the run.
TEST_F(ReportpadE2e, SilentPadSendsNothingAndStillStops) {
  const FakeHid pad{"", "reportpad_e2e_silent", kDualSense};
  ASSERT_NO_FATAL_FAILURE(serve(pad, "", false));
  WineProcess p = start_feeder({"--path", "\\\\.\\pipe\\reportpad_e2e_silent"});
  WineProcessGuard guard{p};
  ASSERT_TRUE(wine_wait_for_text(p, 30, "Streaming...")) << wine_read_err(p);
  usleep(1500000);
  const WineResult r = stop(p);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out.find("Rates:"), std::string::npos) << r.out;
  EXPECT_EQ(read_text_file(log()), "attach\nvigem_alloc\nvigem_connect ok=1\nvigem_target_x360_alloc\n"
                                   "vigem_target_add ok=1\n" + kPadRemovedLog);
}

TEST_F(ReportpadE2e, NoGamepadNeedsNoLibraryAndSubmitsNothing) {
  fs::remove(dir_ + "/ViGEmClient.dll");
  const FakeHid pad{"", "reportpad_e2e_nogamepad", kDualSense};
  ASSERT_NO_FATAL_FAILURE(serve(pad, "sleep 300\nrepeat 1000 2 01808080800000000800000000000000\n", false));
  WineProcess p = start_feeder({"--path", "\\\\.\\pipe\\reportpad_e2e_nogamepad", "--no-gamepad"});
  WineProcessGuard guard{p};
  ASSERT_TRUE(wine_wait_for_text(p, 30, "Rates: input=")) << wine_read_out(p) << wine_read_err(p);
  const WineResult r = stop(p);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find(" Hz output=0 Hz\n"), std::string::npos) << r.out;
  EXPECT_FALSE(fs::exists(log()));
}

// Without --vigem-dll the library is looked for beside the program and in
// the system folder, never in the current folder.
TEST_F(ReportpadE2e, ViGEmClientOnlyFromBesideTheProgram) {
  const FakeHid pad{"", "reportpad_e2e_vigem_place", kDualSense};
  ASSERT_NO_FATAL_FAILURE(serve(pad, "", false));
  const std::string elsewhere = dir_ + "/elsewhere";
  fs::create_directory(elsewhere);
  fs::rename(dir_ + "/ViGEmClient.dll", elsewhere + "/ViGEmClient.dll");
  const WineResult refused = feeder({"--path", pad.pipe_path()}, elsewhere);
  EXPECT_EQ(refused.exit_code, 5) << refused.out;
  EXPECT_EQ(refused.err, "Failed to load ViGEmClient.dll.\n");
  EXPECT_FALSE(fs::exists(log()));

  fs::rename(elsewhere + "/ViGEmClient.dll", dir_ + "/ViGEmClient.dll");
  WineProcess p = start_in_console({"--path", pad.pipe_path(), "--upsample-hz", "0"}, elsewhere);
  WineProcessGuard guard{p};
  ASSERT_TRUE(wine_wait_for_text(p, 30, "Streaming...")) << wine_read_err(p);
  wine_interrupt(p);
  const WineResult loaded = wine_wait(p);
  EXPECT_EQ(loaded.exit_code, 0) << loaded.err;
  EXPECT_EQ(read_text_file(log()), "attach\nvigem_alloc\nvigem_connect ok=1\nvigem_target_x360_alloc\n"
                                   "vigem_target_add ok=1\n" + kPadRemovedLog);
}

TEST_F(ReportpadE2e, BareLibraryNameIsTheFileOfTheWorkingFolder) {
  const FakeHid pad{"", "reportpad_e2e_vigem_bare", kDualSense};
  ASSERT_NO_FATAL_FAILURE(serve(pad, "", false));
  expect_bare_library_name_from_working_folder({"--path", pad.pipe_path(), "--upsample-hz", "0"});
}

// Ctrl+C in the program's own console takes the same way out as the key
// poll: threads joined, a key bind still held released, the pad removed.
TEST_F(ReportpadE2e, ConsoleCtrlCStopsCleanlyAndReleasesAHeldKeyBind) {
  write_text_file(dir_ + "/binds.txt", "A=0x82\n");
  WineProcess watch = start_key_watch(dir_, {"0x82"});
  WineProcessGuard watch_guard{watch};
  ASSERT_TRUE(wine_wait_for_text(watch, 30, "watching"));
  const FakeHid pad{"", "reportpad_e2e_console_stop", kDualSense};
  ASSERT_NO_FATAL_FAILURE(serve(pad, "sleep 300\nrepeat 5000 4 01808080800000002800000000000000\n", false));
  WineProcess p = start_in_console(
      {"--path", pad.pipe_path(), "--keybinds", to_windows_path(dir_ + "/binds.txt"), "--upsample-hz", "0"});
  WineProcessGuard guard{p};
  ASSERT_TRUE(wine_wait_for_text(watch, 60, "0x82 down")) << wine_read_out(watch) << wine_read_err(p);
  ASSERT_TRUE(wait_for_log("vigem_target_x360_update", 30)) << log_tail();
  expect_clean_console_stop(p, watch, "0x82");
}

// The key poll counts keys held down now: a C typed earlier followed by
// Ctrl alone (a Ctrl shortcut in another window) is no Ctrl+C.
TEST_F(ReportpadE2e, CTappedThenCtrlAloneLaterKeepsItRunning) {
  const FakeHid pad{"", "reportpad_e2e_c_then_ctrl", kDualSense};
  ASSERT_NO_FATAL_FAILURE(serve(pad, "", false));
  WineProcess p = start_feeder({"--path", pad.pipe_path(), "--upsample-hz", "0"});
  WineProcessGuard guard{p};
  ASSERT_TRUE(wine_wait_for_text(p, 30, "Streaming...")) << wine_read_err(p);
  ASSERT_TRUE(desk().keys({"0x43+", "0x43-", "w400", "0x11+", "w600", "0x11-", "w1000"}));
  EXPECT_EQ(read_text_file(log()).find("vigem_target_remove"), std::string::npos) << log_tail();
  const WineResult r = stop(p);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(ends_with(read_text_file(log()), kPadRemovedLog)) << log_tail();
}

}  // namespace
