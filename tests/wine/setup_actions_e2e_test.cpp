// Setup's device actions under Wine on a private X server and the fake
// device tree: the filter tick and the rate choice with their questions,
// the service's installation, the restart and the wait for device changes,
// the helper program and the INF files; driven from another process as a
// user would, their effects read back from the registry, the service
// manager and the helper's log.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <sstream>
#include <thread>

#include "setup_window_bench.h"

using namespace setup_e2e;

namespace {

const std::string ServiceDisabledText =
    "Filter driver service (pollflt) is disabled or not installed, continue Setup?\\r\\nHint: Don't forget to "
    "[Install Service] one time before anything else.";
const std::string OverclockStart = "Overclocking to higher USB Speed Class(*), change rate?\\r\\nNotes:";
const std::string RestartTimeoutStart = "Device doesn't restart after 10 seconds, you probably have some problem";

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

class SetupActions : public TSetupWindowTest {
 protected:
  static void SetUpTestSuite() { SetUpBench("setup-actions"); }
  static void TearDownTestSuite() { TearDownBench(); }
};

TEST_F(SetupActions, FilterTickAsksAboutTheServiceThenWritesTheEntryFirst) {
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

TEST_F(SetupActions, RateChoicesAndTheOverclockingQuestion) {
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
TEST_F(SetupActions, ADeviceChangeDuringAQuestionWaitsForTheAnswer) {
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

TEST_F(SetupActions, ADeviceGoneDuringAQuestionIsSaidAndLeftAlone) {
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

// The change comes just before the click; its quiet second ends under the
// question box, so the refresh it brings waits for the answer, and the
// action looks for its device again before it writes.
TEST_F(SetupActions, ADeviceGoneJustBeforeTheQuestionIsSaidAfterIt) {
  bench->Probe({"svc-delete", "pollflt"});
  const std::string gone = "USB\\VID_F00D&PID_0000\\G1", warning = " Warning !!!";
  bool tried = false;
  for (int attempt = 0; attempt < 5 && !tried; ++attempt) {
    ASSERT_TRUE(bench->ImportReg("gone.reg", UsbDeviceReg(gone, "Going", RootHub)));
    Start({"usb", "0"});
    ASSERT_EQ(Drive({"copyid", "30"})["id"], gone);
    bench->RemoveUsbDevice(gone);
    const TProbeOutput asked = Drive({"devicechange", "+", "click", "Filter On Device", "+", "box", warning, "20"});
    ASSERT_EQ(asked["box"], "1");
    if (std::stoi(asked["afterclick"]) > 700) {
      // The box came too late to be sure the refresh had not run first.
      Drive({"answer", warning, "IDNO", "20"});
      EXPECT_EQ(Close(), 0);
      continue;
    }
    tried = true;
    Drive({"quietwait", "+", "answer", warning, "IDYES", "20"});
    EXPECT_EQ(Drive({"answer", warning, "IDOK", "20"})["text"],
              "The device is no longer in the list, so nothing was changed.");
    EXPECT_EQ(Drive({"nobox", warning, "2"})["box"], "0") << "no further question";
    EXPECT_EQ(Drive({"copyid", "30"})["id"], Mouse) << "the list without it";
    EXPECT_EQ(Close(), 0);
  }
  EXPECT_TRUE(tried) << "the question box never came within 0.7 s of the click";
}

TEST_F(SetupActions, RestartWaitsForQuietNotificationsOrReportsTheTimeOut) {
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

TEST_F(SetupActions, AFilterChosenDuringTheQuietSecondEndsTheWaitWithoutATimeOut) {
  Start({"usb", "0"});
  // Taken in turn: the new filter's refresh comes inside the quiet second.
  Drive({"devicechange", "+", "filter", "0"});
  EXPECT_EQ(Drive({"nobox", " Error!!!", "12"})["box"], "0") << "no restart was asked for";
  const TProbeOutput state = Drive({"state"});
  EXPECT_EQ(state["filterindex"], "0");
  EXPECT_EQ(state["enabled.copy"], "1");
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupActions, InstallAndUninstallThroughTheInfFilesOfTheProgramsFolder) {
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

TEST_F(SetupActions, UnderWow64TheHelperProgramOfTheProgramsFolderInstallsAndRestarts) {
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

TEST_F(SetupActions, UnreadableLowerFiltersAreLeftAsTheyAreAndSaidSo) {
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

TEST_F(SetupActions, AFailedTestStartIsExplainedBeforeTheQuestion) {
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

}  // namespace
