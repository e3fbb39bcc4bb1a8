// Setup's window under Wine on a private X server and the fake device tree:
// started with a filter argument, driven from another process as a user
// would (button clicks, message boxes answered, combo choices, grid keys),
// its effects read back from the registry, the service manager and the
// clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "setup_e2e_hub.h"

using namespace setup_e2e;

namespace {

const std::string ServiceDisabledText =
    "Filter driver service (pollflt) is disabled or not installed, continue Setup?\\r\\nHint: Don't forget to "
    "[Install Service] one time before anything else.";
const std::string OverclockStart = "Overclocking to higher USB Speed Class(*), change rate?\\r\\nNotes:";
const std::string RestartTimeoutStart = "Device doesn't restart after 10 seconds, you probably have some problem";

// One more USB device with the USB device interface, below `parent`.
std::string UsbDeviceReg(const std::string& id, const std::string& description, const std::string& parent) {
  return DeviceTreeReg("device " + id + "\nClassGUID {36fc9e60-c465-11cf-8056-444553540000}\nDeviceDesc " +
                       description + "\nParent " + parent + "\niface {a5dcbf10-6530-11d2-901f-00c04fb951ed}\n");
}
// A device whose parent is gone: its hub query and controller lookup raise.
std::string OrphanReg(const std::string& id) { return UsbDeviceReg(id, "Orphan", "USB\\GONE\\1"); }

TXvfb* xvfb = nullptr;
TSetupBench* bench = nullptr;

class SetupWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    xvfb = new TXvfb();
    ASSERT_FALSE(xvfb->display().empty()) << "Xvfb did not start";
    bench = new TSetupBench("setup-window", {{"DISPLAY", xvfb->display()}});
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
    const std::string tree = read_text_file(source_dir() + "/tests/data/setup/devices.txt");
    ASSERT_TRUE(bench->ImportReg("tree.reg", DeviceTreeReg(tree)));
    ASSERT_TRUE(bench->ImportReg("hub.reg", HubReg()));
    const TProbeOutput out = bench->Probe({"svc-install", "padhub", "\\??\\" + bench->WinPath("padhub.sys"), "3", "+",
                                           "svc-test", "padhub", "0"});
    ASSERT_EQ(out["running"], "1") << out.raw;
    bench->CopyIn(win64_dir() + "/setup/Setup.exe");
    for (const char* f : {"setup_gui_driver.exe", "setup_inspect.dll", "setup_window_probe.exe", "KIVA64.exe"})
      bench->CopyIn(win64_dir() + "/tests/standins/setup_window/" + f);
    for (const char* inf : {"pollflt_as.inf", "pollfltU.inf"})
      bench->CopyIn(source_dir() + "/tests/data/setup/" + inf);
    // The current folder of the tests that start Setup elsewhere: a helper
    // program that must not run, and no INF files.
    fs::create_directories(DecoyDir());
    bench->CopyIn(win64_dir() + "/tests/standins/setup_window/KIVA64.exe", "decoy/KIVA64.exe");
  }
  static void TearDownTestSuite() {
    delete bench;
    bench = nullptr;
    delete xvfb;
    xvfb = nullptr;
  }

  void TearDown() override {
    if (setup_.pid > 0) wine_kill(setup_);
  }

  static std::string DecoyDir() { return bench->dir() + "/decoy"; }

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
    for (TProbeOutput box; (box = Drive({"answer", "POLLFLT Setup", "IDOK", texts.empty() ? first : quiet}))["box"] == "1";)
      texts.push_back(box["text"]);
    return texts;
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

TEST_F(SetupWindow, ListsTheDevicesOfTheFilterArgumentAndClosesWithZero) {
  Start({"-usb", "0"});
  const TProbeOutput state = Drive({"state"});
  EXPECT_EQ(state["filterindex"], "5");
  EXPECT_EQ(state["logo"], "0") << "second argument 0 hides the logo";
  EXPECT_EQ(state["enabled.apply"], "1");
  EXPECT_EQ(Rows(8), (std::vector<std::string>{Mouse, Keyboard, Composite, Problem, OffHub}));
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, EscapeClosesTheWindowAndEnterDoesNot) {
  Start({"mice", "0"});
  Drive({"key", "return"});
  EXPECT_EQ(Drive({"gone", "2"})["gone"], "0");
  Drive({"key", "escape"});
  EXPECT_EQ(Drive({"gone", "20"})["gone"], "1");
  const WineResult r = wine_wait(setup_);
  setup_.pid = -1;
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(SetupWindow, ClientSizeScaledAbove96PixelsPerInch) {
  auto logPixels = [](int dpi) {
    EXPECT_TRUE(bench->Reg("add 'HKCU\\Control Panel\\Desktop' /v LogPixels /t REG_DWORD /d " + std::to_string(dpi) +
                           " /f"));
    EXPECT_TRUE(bench->Reg("add 'HKLM\\System\\CurrentControlSet\\Hardware Profiles\\Current\\Software\\"
                           "Fonts' /v LogPixels /t REG_DWORD /d " + std::to_string(dpi) + " /f"));
  };
  Start({"mice", "1"});
  const std::string at96 = Drive({"state"})["client"];
  EXPECT_EQ(Close(), 0);
  logPixels(144);
  struct TRestore {
    std::function<void(int)> set;
    ~TRestore() { set(96); }
  } restore{logPixels};
  Start({"mice", "1"});
  const std::string at144 = Drive({"state"})["client"];
  EXPECT_EQ(Close(), 0);
  Start({"mice", "0"});
  const std::string at144NoLogo = Drive({"state"})["client"];
  EXPECT_EQ(Close(), 0);
  EXPECT_EQ(at96, "960x480");
  EXPECT_EQ(at144, "1440x720") << "960 x 480 times 144/96";
  EXPECT_EQ(at144NoLogo, "1440x540") << "less the logo panel's 180";
}

TEST_F(SetupWindow, OneFontThroughoutLabelsThatFitAndAGridWithoutSpareScrollBars) {
  Start({"usb", "1"});
  const TProbeOutput inside = Drive({"inspect"});
  for (const char* key : {"font.form", "font.grid", "font.Devices", "fits.Devices", "font.Selected Rate",
                          "fits.Selected Rate", "font.Filter On Device", "fits.Filter On Device"})
    EXPECT_EQ(inside[key], "1") << key << "\n" << inside.raw;
  EXPECT_EQ(inside["scroll.v"], "0") << "all rows fit";
  EXPECT_EQ(inside["scroll.h"], "0") << "all columns fit";
  EXPECT_EQ(Drive({"gridedge"})["edge.empty"], "0") << "the last column reaches the grid's edge";
  // For a reviewer: the window as the test saw it.
  const fs::path shot = fs::path(PADFEED_DEFAULT_PREFIX).parent_path() / "setup_window.png";
  fs::remove(shot);
  EXPECT_EQ(Drive({"shot", to_windows_path(shot.string())})["shot"], "1");
  EXPECT_GT(fs::file_size(shot), 1000u);
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, MiceByDefaultWithTheLowSpeedRateList) {
  Start({});
  const TProbeOutput state = Drive({"state"});
  EXPECT_EQ(state["filterindex"], "0");
  EXPECT_EQ(state["rateitems"], "Default|1000 *|500 *|250 *|125|62|31") << "the mouse runs at low speed";
  EXPECT_EQ(state["rateindex"], "0");
  EXPECT_EQ(Rows(3), (std::vector<std::string>{Mouse}));
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, FilterTickAsksAboutTheServiceThenWritesTheEntryFirst) {
  bench->Probe({"svc-delete", "pollflt"});
  Start({"mice", "0"});
  // Not installed: the first question; No unticks and writes nothing.
  Drive({"click", "Filter On Device"});
  TProbeOutput box = Drive({"answer", " Warning !!!", "IDNO", "20"});
  EXPECT_EQ(box["text"], ServiceDisabledText);
  EXPECT_EQ(Drive({"state"})["checked"], "0");
  EXPECT_EQ(Field(Mouse, "filters"), "");
  // Yes: the test start fails with the missing service's code.
  Drive({"click", "Filter On Device"});
  Drive({"answer", " Warning !!!", "IDYES", "20"});
  box = Drive({"answer", " Warning !!!", "IDNO", "20"});
  EXPECT_EQ(box["text"].rfind("Error trying to test loading of filter service: 1060\\r\\n\"", 0), 0u) << box["text"];
  EXPECT_NE(box["text"].find("absent or wrong C:\\windows\\system32\\drivers\\pollflt.sys"), std::string::npos);
  EXPECT_EQ(Field(Mouse, "filters"), "");
  // Installed and loadable: no question; started and stopped again.
  const TProbeOutput installed =
      bench->Probe({"svc-install", "pollflt", "\\??\\" + bench->WinPath("pollflt.sys"), "3"});
  ASSERT_EQ(installed["installed"], "0") << installed.raw;
  Drive({"click", "Filter On Device"});
  EXPECT_EQ(Drive({"nobox", " Warning !!!", "3", "+", "nobox", " Information", "1"}).all("box"),
            (std::vector<std::string>{"0", "0"}));
  EXPECT_EQ(Field(Mouse, "filters"), "pollflt");
  EXPECT_EQ(bench->Probe({"svc", "pollflt"})["running"], "0");
  // Unticking removes it without a question.
  Drive({"click", "Filter On Device"});
  EXPECT_EQ(Drive({"nobox", " Warning !!!", "2"})["box"], "0");
  EXPECT_EQ(Field(Mouse, "filters"), "");
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, RateChoicesAndTheOverclockingQuestion) {
  bench->Probe({"setrate", "5", Mouse, "0"});
  Start({"mice", "0"});
  Drive({"rate", "1"});
  TProbeOutput box = Drive({"answer", " Information", "IDNO", "20"});
  EXPECT_EQ(box["text"].rfind(OverclockStart, 0), 0u) << box["text"];
  EXPECT_EQ(Drive({"state"})["rateindex"], "0") << "No puts the box back";
  EXPECT_EQ(Field(Mouse, "raw"), "0");
  Drive({"rate", "1"});
  Drive({"answer", " Information", "IDYES", "20"});
  EXPECT_EQ(Field(Mouse, "raw"), "1");
  Drive({"rate", "4"});
  EXPECT_EQ(Drive({"nobox", " Information", "2"})["box"], "0") << "125 is not marked";
  EXPECT_EQ(Field(Mouse, "raw"), "8");
  Drive({"rate", "0"});
  EXPECT_EQ(Drive({"nobox", " Information", "1"})["box"], "0");
  EXPECT_EQ(Field(Mouse, "raw"), "0") << "Default deletes the value";
  EXPECT_EQ(Close(), 0);
}

// Each question box runs its own message loop: a device change while it is
// open is seen, and its refresh comes due, before the answer.
TEST_F(SetupWindow, ADeviceChangeDuringAQuestionWaitsForTheAnswer) {
  bench->Probe({"svc-delete", "pollflt"});
  bench->Probe({"setfilter", "5", Mouse, "0", "+", "setrate", "5", Mouse, "0"});
  Start({"mice", "0"});
  const std::string warning = " Warning !!!", information = " Information";
  // Filter tick, No: nothing written.
  Drive({"click", "Filter On Device"});
  ASSERT_EQ(Drive({"box", warning, "20", "+", "changewait", "+", "answer", warning, "IDNO", "20"})["closed"], "1");
  EXPECT_EQ(Drive({"enabled", "Copy IDs", "1", "10"})["enabled"], "1") << "refreshed after the answer";
  EXPECT_EQ(Drive({"state"})["checked"], "0");
  EXPECT_EQ(Field(Mouse, "filters"), "");
  // Yes to both (the failed test start's question follows): written.
  Drive({"click", "Filter On Device"});
  for (int question = 0; question < 2; ++question)
    EXPECT_EQ(Drive({"box", warning, "20", "+", "changewait", "+", "answer", warning, "IDYES", "20"})["closed"], "1");
  EXPECT_EQ(Drive({"nobox", warning, "2", "+", "enabled", "Copy IDs", "1", "10"}).all("box"),
            std::vector<std::string>{"0"}) << "no third question";
  EXPECT_EQ(Field(Mouse, "filters"), "pollflt");
  EXPECT_EQ(Drive({"state"})["checked"], "1");
  // The overclocking question, No: the box back, nothing written; Yes: written.
  Drive({"rate", "1"});
  EXPECT_EQ(Drive({"box", information, "20", "+", "changewait", "+", "answer", information, "IDNO", "20"})["closed"],
            "1");
  EXPECT_EQ(Drive({"enabled", "Copy IDs", "1", "10"})["enabled"], "1");
  EXPECT_EQ(Drive({"state"})["rateindex"], "0");
  EXPECT_EQ(Field(Mouse, "raw"), "0");
  Drive({"rate", "1"});
  EXPECT_EQ(Drive({"box", information, "20", "+", "changewait", "+", "answer", information, "IDYES", "20"})["closed"],
            "1");
  EXPECT_EQ(Drive({"enabled", "Copy IDs", "1", "10"})["enabled"], "1");
  EXPECT_EQ(Field(Mouse, "raw"), "1");
  EXPECT_EQ(Drive({"state"})["rateindex"], "1");
  bench->Probe({"setfilter", "5", Mouse, "0", "+", "setrate", "5", Mouse, "0"});
  EXPECT_EQ(Close(), 0) << "the window ran on";
}

TEST_F(SetupWindow, ADeviceGoneDuringAQuestionIsSaidAndLeftAlone) {
  bench->Probe({"svc-delete", "pollflt"});
  // Enumerated first: the row selected at the start.
  const std::string gone = "USB\\VID_F00D&PID_0000\\G0";
  ASSERT_TRUE(bench->ImportReg("gone.reg", UsbDeviceReg(gone, "Going", RootHub)));
  Start({"usb", "0"});
  ASSERT_EQ(Drive({"copyid", "30"})["id"], gone);
  Drive({"click", "Filter On Device"});
  ASSERT_EQ(Drive({"box", " Warning !!!", "20"})["box"], "1");
  bench->RemoveUsbDevice(gone);
  Drive({"changewait", "+", "answer", " Warning !!!", "IDYES", "20"});
  const TProbeOutput said = Drive({"answer", " Warning !!!", "IDOK", "20"});
  EXPECT_EQ(said["text"], "The device is no longer in the list, so nothing was changed.");
  EXPECT_EQ(Drive({"nobox", " Warning !!!", "2"})["box"], "0") << "no further question";
  EXPECT_EQ(Drive({"state"})["checked"], "0");
  EXPECT_EQ(Drive({"copyid", "30"})["id"], Mouse) << "the list without it";
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, CopyIdsPutsTheReportOnTheClipboard) {
  bench->Probe({"setfilter", "5", Mouse, "1", "+", "setraw", "5", Mouse, "4"});
  Start({"mice", "0"});
  EXPECT_EQ(Drive({"copyid", "30"})["id"], Mouse);
  const TProbeOutput clip = Drive({"clip"});
  bench->Probe({"setfilter", "5", Mouse, "0", "+", "setrate", "5", Mouse, "0"});
  const std::vector<std::string> lines = clip.all("clip");
  EXPECT_EQ(clip["clipcrlf"], "1");
  EXPECT_EQ(clip["cliprest"], "") << "the last line ends with CR LF";
  ASSERT_GE(lines.size(), 8u) << clip.raw;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
            (std::vector<std::string>{"Device:", "\"" + Mouse + "\"", "\"USB\\VID_F00D&PID_0001&REV_0100\"",
                                      "\"USB\\VID_F00D&PID_0001\"", "  Name: USB Input Device - Padfeed Test Mouse",
                                      "  Driver: HidUsb"}));
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  for (const char* line : {"  Binary: POLLFLT.SYS", "  LowerFilters: pollflt", "  BusSpeed: 0 (Low)",
                           "  bInterval: 10", "  Overrided.bInterval: 4", "Controller:",
                           "\"PCI\\VEN_F00D&DEV_00C0\\PF1\"", "  Name: Test xHCI Host Controller", "  Driver: usbxhci"})
    EXPECT_TRUE(has(line)) << line << "\n" << clip.raw;
  EXPECT_EQ(lines.back(), "OS: NT x86 (i386) v10.0") << "a 64-bit process is not under WOW64";
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, AboutShowsItsBox) {
  Start({"mice", "0"});
  Drive({"click", "About"});
  const TProbeOutput box = Drive({"answer", " About", "IDOK", "20"});
  EXPECT_EQ(box["box"], "1");
  EXPECT_EQ(box["closed"], "1");
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, RestartWaitsForQuietNotificationsOrReportsTheTimeOut) {
  auto setProblem = [](const std::string& number) {
    EXPECT_TRUE(bench->Reg("add 'HKLM\\SYSTEM\\CurrentControlSet\\Enum\\" + Problem +
                           "' /v StandinProblem /t REG_DWORD /d " + number + " /f"));
  };
  Start({"problem", "0"});
  ASSERT_EQ(Drive({"copyid", "30"})["id"], Problem);
  Drive({"click", "Restart"});
  EXPECT_EQ(Drive({"enabled", "Restart", "0", "5"})["enabled"], "0") << "controls off during the wait";
  // Read at once after a notification (sent: counted when the send returns),
  // the controls are still off. A reading that came late proves nothing
  // and is taken again.
  TProbeOutput sent;
  for (int attempt = 0; attempt < 10; ++attempt)
    if (std::stoi((sent = Drive({"sendchange"}))["aftersend"]) < 500) break;
  EXPECT_EQ(sent["enabled.copy"], "0") << "still waiting for a quiet second";
  EXPECT_EQ(Drive({"enabled", "Restart", "1", "10"})["enabled"], "1") << "refreshed after the notifications";
  EXPECT_EQ(Drive({"nobox", " Error!!!", "1"})["box"], "0");
  // No notification at all: the error box, 10 seconds after the click.
  const TProbeOutput box = Drive({"click", "Restart", "+", "box", " Error!!!", "30"});
  ASSERT_EQ(box["box"], "1");
  EXPECT_GE(std::stoi(box["afterclick"]), 9900) << "not before 10 seconds";
  // Meanwhile the device loses its problem: the refresh while the box is
  // open leaves no device in the list.
  setProblem("0");
  Drive({"changewait"});
  const TProbeOutput answered = Drive({"answer", " Error!!!", "IDOK", "5"});
  const TProbeOutput state = Drive({"state"});
  setProblem("10");
  EXPECT_EQ(answered["text"].rfind(RestartTimeoutStart, 0), 0u) << answered.raw;
  EXPECT_NE(answered["text"].find("from a folder without Helper module (KIVA64.EXE)"), std::string::npos)
      << "the helper program is looked for in Setup's folder";
  for (const char* control : {"grid", "filter", "rate", "apply", "copy"})
    EXPECT_EQ(state[std::string("enabled.") + control], "0") << control << ": no device to act on";
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, AFilterChosenDuringTheQuietSecondEndsTheWaitWithoutATimeOut) {
  Start({"usb", "0"});
  // Taken in turn: the new filter's refresh comes inside the quiet second.
  Drive({"devicechange", "+", "filter", "0"});
  EXPECT_EQ(Drive({"nobox", " Error!!!", "12"})["box"], "0") << "no restart was asked for";
  const TProbeOutput state = Drive({"state"});
  EXPECT_EQ(state["filterindex"], "0");
  EXPECT_EQ(state["enabled.copy"], "1");
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, SelectionFollowsTheDeviceAcrossARefresh) {
  Start({"usb", "0"});
  Drive({"key", "down"});
  ASSERT_EQ(Drive({"copyid", "30"})["id"], Keyboard);
  // A device that enumerates first moves every row down by one.
  const std::string early = "USB\\VID_F00D&PID_0000\\A0";
  ASSERT_TRUE(bench->ImportReg("early.reg", UsbDeviceReg(early, "Early", RootHub)));
  Drive({"devicechange"});
  Drive({"enabled", "Copy IDs", "0", "3", "+", "enabled", "Copy IDs", "1", "10"});
  const std::string kept = Drive({"copyid", "30"})["id"];
  Drive({"key", "up"});
  const std::string above = Drive({"copyid", "30"})["id"];
  Drive({"key", "up"});
  const std::string first = Drive({"copyid", "30"})["id"];
  bench->RemoveUsbDevice(early);
  EXPECT_EQ(kept, Keyboard);
  EXPECT_EQ(above, Mouse);
  EXPECT_EQ(first, early);
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, InstallAndUninstallThroughTheInfFilesOfTheProgramsFolder) {
  bench->Probe({"svc-delete", "pollflt"});
  fs::remove(bench->dir() + "/shellexecute.log");
  // The window's own code with the shell's calls recorded, on 64-bit Windows.
  Start({"usb", "0"}, "setup_window_probe.exe", {{"PADFEED_WOW64", "0"}}, DecoyDir());
  auto serviceEnabled = [](const std::string& wanted) {
    for (int i = 0; i < 150; ++i) {
      if (bench->Probe({"svc", "pollflt"})["enabled"] == wanted) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
  };
  Drive({"click", "Install Service"});
  EXPECT_TRUE(serviceEnabled("1")) << "pollflt_as.inf (Windows 8.1 and later) installed the service";
  Drive({"rclick", "Install Service"});
  EXPECT_EQ(Drive({"state"})["install"], "UnInstall Service");
  Drive({"rclick", "UnInstall Service"});
  EXPECT_EQ(Drive({"state"})["install"], "UnInstall Service") << "a second right click changes nothing";
  Drive({"click", "UnInstall Service"});
  EXPECT_TRUE(serviceEnabled("0")) << "pollfltU.inf removed it";
  EXPECT_EQ(Close(), 0);
  const std::string folder = to_windows_path(bench->dir());
  EXPECT_EQ(read_text_file(bench->dir() + "/shellexecute.log"),
            "shell=install|" + folder + "\\pollflt_as.inf|(null)|" + folder + "|5\n" +
            "shell=install|" + folder + "\\pollfltU.inf|(null)|" + folder + "|5\n")
      << "by their full paths, in their own folder";
}

// Lines of a log file that a stand-in appends to, once `count` are there.
std::vector<std::string> LogLines(const std::string& path, size_t count) {
  std::vector<std::string> lines;
  for (int i = 0; i < 100 && lines.size() < count; ++i) {
    if (i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lines.clear();
    std::istringstream in(read_text_file(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  return lines;
}

TEST_F(SetupWindow, UnderWow64TheHelperProgramOfTheProgramsFolderInstallsAndRestarts) {
  fs::remove(bench->dir() + "/kiva64.log");
  fs::remove(bench->dir() + "/shellexecute.log");
  fs::remove(DecoyDir() + "/kiva64.log");
  Start({"usb"}, "setup_window_probe.exe", {}, DecoyDir());
  EXPECT_EQ(Drive({"state"})["logo"], "1") << "no second argument: the logo shows from Windows 8.1 on";
  Drive({"click", "Install Service"});
  const std::vector<std::string> install = LogLines(bench->dir() + "/kiva64.log", 4);
  ASSERT_EQ(install.size(), 4u) << read_text_file(bench->dir() + "/kiva64.log");
  EXPECT_EQ(std::vector<std::string>(install.begin() + 1, install.end()),
            (std::vector<std::string>{"arg1=e", "arg2=install", "arg3=pollflt_as.inf"}));
  Drive({"click", "Restart"});
  const std::vector<std::string> restart = LogLines(bench->dir() + "/kiva64.log", 7);
  ASSERT_EQ(restart.size(), 7u) << read_text_file(bench->dir() + "/kiva64.log");
  const std::string quoted = "U \"" + Mouse + "\"";
  EXPECT_EQ(restart[4].substr(restart[4].size() - quoted.size()), quoted) << "the instance ID quoted: " << restart[4];
  EXPECT_EQ(restart[5], "arg1=U");
  EXPECT_EQ(restart[6], "arg2=" + Mouse);
  Drive({"logo"});
  const std::vector<std::string> shell = LogLines(bench->dir() + "/shellexecute.log", 3);
  ASSERT_EQ(shell.size(), 3u) << read_text_file(bench->dir() + "/shellexecute.log");
  const std::string folder = to_windows_path(bench->dir());
  EXPECT_EQ(shell[0], "shell=(null)|" + folder + "\\KIVA64.EXE|e install pollflt_as.inf|" + folder + "|5")
      << "by its full path, in its own folder";
  EXPECT_EQ(shell[1].rfind("shell=(null)|" + folder + "\\KIVA64.EXE|U ", 0), 0u) << shell[1];
  EXPECT_EQ(shell[2], "shell=(null)|https://corvane.example/|(null)|(null)|5") << "the logo opens the web page";
  // The stand-in restarts nothing: a change ends the wait.
  EXPECT_EQ(Drive({"sendchange", "+", "enabled", "Copy IDs", "1", "10"})["enabled"], "1");
  Drive({"copyid", "30"});
  EXPECT_EQ(Drive({"clip"}).all("clip").back(), "OS: NT x64 (amd64) v10.0");
  EXPECT_EQ(Close(), 0);
  EXPECT_FALSE(fs::exists(DecoyDir() + "/kiva64.log")) << "the helper in the current folder ran";
}

TEST_F(SetupWindow, UnreadableLowerFiltersAreLeftAsTheyAreAndSaidSo) {
  bench->Probe({"svc-install", "pollflt", "\\??\\" + bench->WinPath("pollflt.sys"), "3"});
  bench->Probe({"setfilter", "5", Mouse, "0"});
  Start({"mice", "0"}, "setup_window_probe.exe", {{"PADFEED_LOWERFILTERS_ERROR", "5"}});
  Drive({"click", "Filter On Device"});
  const TProbeOutput box = Drive({"answer", " Warning !!!", "IDOK", "20"});
  EXPECT_EQ(box["text"], "The LowerFilters list of this device could not be read, so it was left unchanged.");
  EXPECT_EQ(Drive({"state"})["checked"], "0") << "the box does not claim a change that was not made";
  EXPECT_EQ(Field(Mouse, "filters"), "");
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, AFailedTestStartIsExplainedBeforeTheQuestion) {
  struct Case {
    std::string code, explanation;
  } cases[] = {
      {"577", "You have to use POLLFLT.SYS with valid public signature or setup Test Mode on this system."},
      {"193", "Patching versions of POLLFLT.SYS are supported only for systems with DISABLED Memory "
              "Integrity.\\r\\nUse NoPatch Version of POLLFLT.SYS or Disable Memory Integrity."},
  };
  bench->Probe({"svc-install", "pollflt", "\\??\\" + bench->WinPath("pollflt.sys"), "3"});
  for (const Case& c : cases) {
    bench->Probe({"setfilter", "5", Mouse, "0"});
    Start({"mice", "0"}, "setup_window_probe.exe", {{"PADFEED_START_SERVICE_ERROR", c.code}});
    Drive({"click", "Filter On Device"});
    const TProbeOutput explanation = Drive({"answer", " Warning !!!", "IDOK", "20"});
    const TProbeOutput question = Drive({"answer", " Warning !!!", "IDNO", "20"});
    EXPECT_EQ(explanation["text"], c.explanation) << c.code;
    const std::string start = "Error trying to test loading of filter service: " + c.code + "\\r\\n";
    EXPECT_EQ(question["text"].rfind(start, 0), 0u) << "the failed start's code, not one the box left: "
                                                    << question["text"];
    EXPECT_EQ(Field(Mouse, "filters"), "") << c.code;
    EXPECT_EQ(Close(), 0);
  }
}

TEST_F(SetupWindow, AFailingFirstRowLeavesTheOtherRowsDrawn) {
  // Enumerated first: the row selected at the start.
  const std::string orphan = "USB\\VID_F00D&PID_0000\\E0";
  ASSERT_TRUE(bench->ImportReg("orphan0.reg", OrphanReg(orphan)));
  Launch({"usb"});
  std::vector<std::string> errors = ErrorBoxes("30", "3");
  ASSERT_EQ(Drive({"form", "30"})["form"], "1") << wine_read_err(setup_);
  const std::vector<std::string> later = ErrorBoxes("2", "2");
  errors.insert(errors.end(), later.begin(), later.end());
  // Header, the orphan, five devices, then empty rows; 21 pixels and a line each.
  const std::vector<std::string> ink = Drive({"gridink", "22"}).all("ink");
  const TProbeOutput state = Drive({"state"});
  bench->RemoveUsbDevice(orphan);
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ(errors, (std::vector<std::string>{"GetControllerDevice.FindDevInfo.", "GetParentDevice.FindDevInfo."}))
      << "each reported once";
  // The selection of the first row failed: nothing to act on, but the
  // grid takes another row.
  for (const char* control : {"filter", "rate", "apply", "copy"})
    EXPECT_EQ(state[std::string("enabled.") + control], "0") << control;
  EXPECT_EQ(state["enabled.grid"], "1");
  EXPECT_EQ(state["logo"], "1") << "the start went on after the failed selection (Windows 10: the logo)";
  Drive({"key", "down"});
  EXPECT_EQ(Drive({"enabled", "Copy IDs", "1", "10"})["enabled"], "1") << "a device selected";
  ASSERT_GE(ink.size(), 8u);
  EXPECT_NE(ink[0], "0") << "the header";
  for (size_t row = 2; row < 7; ++row) EXPECT_NE(ink[row], "0") << "device row " << row - 1 << " drawn";
  EXPECT_EQ(ink[7], "0") << "no device below the list";
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, AFailingCellIsReportedOnceNotOnEveryRepaint) {
  const std::string orphan = "USB\\VID_F00D&PID_00E1\\E1";
  ASSERT_TRUE(bench->ImportReg("orphan.reg", OrphanReg(orphan)));
  Start({"usb", "0"});
  // Each cursor move repaints the whole grid.
  const TProbeOutput first = Drive({"answer", "POLLFLT Setup", "IDOK", "20"});
  Drive({"key", "down"});
  const TProbeOutput second = Drive({"answer", "POLLFLT Setup", "IDOK", "20"});
  Drive({"key", "down", "+", "key", "up"});
  const TProbeOutput more = Drive({"nobox", "POLLFLT Setup", "3"});
  bench->RemoveUsbDevice(orphan);
  EXPECT_EQ(first["text"], "GetParentDevice.FindDevInfo.");
  EXPECT_EQ(second["text"], "GetControllerDevice.FindDevInfo.");
  EXPECT_EQ(more["box"], "0");
  EXPECT_EQ(Close(), 0) << "the window goes on running";
}

}  // namespace
