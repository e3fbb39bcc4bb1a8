// The bench of Setup's window tests under Wine: a private X server, a
// prefix with the fake device tree and the stand-in hub driver, Setup.exe
// and its test programs, and a fixture that starts the window and drives
// it from another process as a user would.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "setup_e2e_hub.h"

namespace setup_e2e {

// One more USB device with the USB device interface, below `parent`, as
// devices.txt writes it.
inline std::string UsbDeviceText(const std::string& id, const std::string& description, const std::string& parent) {
  return "device " + id + "\nClassGUID {36fc9e60-c465-11cf-8056-444553540000}\nDeviceDesc " + description +
         "\nParent " + parent + "\niface {a5dcbf10-6530-11d2-901f-00c04fb951ed}\n";
}
inline std::string UsbDeviceReg(const std::string& id, const std::string& description, const std::string& parent) {
  return DeviceTreeReg(UsbDeviceText(id, description, parent));
}

class TSetupWindowTest : public ::testing::Test {
 protected:
  inline static TXvfb* xvfb = nullptr;
  inline static TSetupBench* bench = nullptr;

  // A private X server and a prefix named `name` with the fake device tree,
  // the stand-in hub driver, Setup and its test programs.
  static void SetUpBench(const std::string& name) {
    xvfb = new TXvfb();
    ASSERT_FALSE(xvfb->display().empty()) << "Xvfb did not start";
    bench = new TSetupBench(name, {{"DISPLAY", xvfb->display()}});
    // Windows 10 in the shared user data page: the INF for 8.1 and later.
    bench->Shell("wine64 winecfg /v win10");
    ASSERT_TRUE(bench->Reg("add 'HKCU\\Software\\Wine\\X11 Driver' /v Managed /d N /f"));
    // Freed heap blocks are filled and checked: a block used after it was
    // freed reads as garbage.
    for (const char* exe : {"Setup.exe", "setup_window_probe.exe"})
      ASSERT_TRUE(bench->Reg(std::string("add 'HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Image File "
                                         "Execution Options\\") + exe + "' /v GlobalFlag /t REG_DWORD /d 0x30 /f"));
    bench->Shell("wineserver -k");
    bench->StartServer();
    ASSERT_EQ(SetUpDeviceTree(*bench), "");
    bench->CopyIn(win64_dir() + "/setup/Setup.exe");
    for (const char* f : {"setup_gui_driver.exe", "setup_window_hook.dll", "setup_window_probe.exe", "KIVA64.exe"})
      bench->CopyIn(win64_dir() + "/tests/standins/setup_window/" + f);
    for (const char* inf : {"pollflt_as.inf", "pollfltU.inf"})
      bench->CopyIn(source_dir() + "/tests/data/setup/" + inf);
    // The current folder of the tests that start Setup elsewhere: a helper
    // program that must not run, and no INF files.
    fs::create_directories(DecoyDir());
    bench->CopyIn(win64_dir() + "/tests/standins/setup_window/KIVA64.exe", "decoy/KIVA64.exe");
  }
  static void TearDownBench() {
    delete bench;
    bench = nullptr;
    delete xvfb;
    xvfb = nullptr;
  }

  void TearDown() override {
    if (setup_.pid > 0) wine_kill(setup_);
  }

  static std::string DecoyDir() { return bench->dir() + "/decoy"; }

  // The screen's resolution that programs started from now on see.
  static void SetPixelsPerInch(int dpi) {
    EXPECT_TRUE(bench->Reg("add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d " +
                           std::to_string(dpi) + " /f"));
    EXPECT_TRUE(bench->Reg("add 'HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\"
                           "Fonts' /v LogPixels /t REG_DWORD /d " + std::to_string(dpi) + " /f"));
  }
  // Back at 96 pixels per inch when it ends, also when the test fails.
  struct TPixelsPerInchRestore {
    ~TPixelsPerInchRestore() { SetPixelsPerInch(96); }
  };

  // Setup.exe (or the window under WOW64) with its arguments, until its
  // window is there; its current folder is its own unless `cwd` is given.
  void Start(const std::vector<std::string>& args, const std::string& exe = "Setup.exe",
             const std::vector<std::pair<std::string, std::string>>& env = {}, const std::string& cwd = "") {
    Launch(args, exe, env, cwd);
    ASSERT_EQ(Drive({"form", "60"})["form"], "1") << wine_read_err(setup_);
  }
  void Launch(const std::vector<std::string>& args, const std::string& exe = "Setup.exe",
              const std::vector<std::pair<std::string, std::string>>& env = {}, const std::string& cwd = "") {
    WineCommand cmd;
    cmd.exe = bench->dir() + "/" + exe;
    cmd.cwd = cwd;
    cmd.args = args;
    cmd.env = bench->Env();
    cmd.env.insert(cmd.env.end(), env.begin(), env.end());
    cmd.timeout_s = 120;
    setup_ = wine_start(cmd);
  }

  // The texts of the error report boxes, each answered, until none comes
  // for `quiet` seconds (`first` for the first one).
  static std::vector<std::string> ErrorBoxes(const std::string& first, const std::string& quiet) {
    std::vector<std::string> texts;
    for (;;) {
      const TProbeOutput box = Drive({"answer", "POLLFLT Setup", "IDOK", texts.empty() ? first : quiet});
      if (box["box"] != "1") return texts;
      texts.push_back(box["text"]);
    }
  }

  // Closes the window; the program's exit code.
  int Close() {
    Drive({"close", "+", "gone", "20"});
    const WineResult r = wine_wait(setup_);
    setup_.pid = -1;
    return r.exit_code;
  }

  static TProbeOutput Drive(const std::vector<std::string>& args) { return bench->Run("setup_gui_driver.exe", args); }
  static std::string Field(const std::string& id, const std::string& field) {
    return bench->Probe({"show", "5", id, field})[field];
  }

  // The instance IDs of the grid's rows, read through "Copy IDs" while the
  // cursor walks down.
  static std::vector<std::string> Rows(size_t most) {
    std::vector<std::string> ids;
    for (size_t i = 0; i < most; ++i) {
      const std::string id = Drive({"copyid", "30"})["id"];
      if (!ids.empty() && ids.back() == id) break;
      ids.push_back(id);
      Drive({"key", "down"});
    }
    return ids;
  }

  WineProcess setup_;
};

}  // namespace setup_e2e
