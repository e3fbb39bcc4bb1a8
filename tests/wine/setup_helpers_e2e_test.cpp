// Setup's service, driver-file and system helpers under Wine: the filter
// service (a stand-in kernel driver) queried, test-started and stopped, driver
// paths and file versions, system error texts and the clipboard.
#include <gtest/gtest.h>

#include "setup_e2e_support.h"

using namespace setup_e2e;

namespace {

// The clipboard and message boxes need a display: a private Xvfb for the
// suite (the prefix's desktop process keeps its display).
TSetupBench* bench = nullptr;
// Null until Display() first runs; TearDownTestSuite deletes it and sets it back to null.
TXvfb* xvfb = nullptr;

// Started on first use, ended after the prefix's processes.
const std::string& Display() {
  // Every later call returns the same server's display. An empty display means Xvfb never reported
  // a number, and SetUpTestSuite stops on that.
  if (!xvfb) xvfb = new TXvfb();
  return xvfb->display();
}

class SetupHelpers : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_FALSE(Display().empty()) << "Xvfb did not start";
    bench = new TSetupBench("setup-helpers", {{"DISPLAY", Display()}});
    const std::string sys = "\\??\\" + bench->WinPath("pollflt.sys");
    // The copy must exist before sysflt is installed. DriverFilesAndVersions also finds it by its
    // bare name and by its \SystemRoot path.
    fs::copy_file(bench->dir() + "/pollflt.sys", bench->prefix() + "/drive_c/windows/system32/drivers/sysflt.sys",
                  fs::copy_options::overwrite_existing);
    const TProbeOutput out = bench->Probe({"svc-install", "pollflt", sys, "3", "+", "svc-install", "polloff", sys,
                                           "4", "+", "svc-install", "sysflt", "system32\\drivers\\sysflt.sys", "3"});
    // Each of the three "+"-chained installs reports installed=0, in order; out.raw shows the
    // probe's whole output on failure.
    ASSERT_EQ(out.all("installed"), (std::vector<std::string>{"0", "0", "0"})) << out.raw;
  }
  static void TearDownTestSuite() {
    // The bench goes first: its destructor runs wineserver -k, ending the prefix's processes while
    // their display still exists.
    delete bench;
    bench = nullptr;
    delete xvfb;
    xvfb = nullptr;
  }
};

TEST_F(SetupHelpers, ServiceQueries) {
  // The probe runs commands split by "+" in one process and answers in order, so the values of
  // all() line up with pollflt, polloff and nosuch.
  const TProbeOutput out = bench->Probe({"svc", "pollflt", "+", "svc", "polloff", "+", "svc", "nosuch"});
  // polloff has start type 4 and reads as not enabled. The missing service reads 0 and has an
  // empty binary.
  EXPECT_EQ(out.all("enabled"), (std::vector<std::string>{"1", "0", "0"}));
  EXPECT_EQ(out.all("running"), (std::vector<std::string>{"0", "0", "0"}));
  EXPECT_EQ(out.all("binary"),
            (std::vector<std::string>{"\\??\\" + bench->WinPath("pollflt.sys"), "\\??\\" + bench->WinPath("pollflt.sys"), ""}));
}

TEST_F(SetupHelpers, TestStartOfTheFilterService) {
  struct Case {
    const char* what;
    std::string command, name, stopAfter, result, lastError, runningAfter;
  } cases[] = {
      {"started and stopped again", "svc-test", "pollflt", "1", "1", "0", "0"},
      {"disabled counts as loadable, nothing sent", "svc-test", "polloff", "1", "1", "1058", "0"},
      {"missing service", "svc-test", "nosuch", "0", "0", "1060", "0"},
      {"started and left running", "svc-test", "pollflt", "0", "1", "0", "1"},
      {"a running service is never stopped by the test", "svc-loading", "pollflt", "1", "1", "0", "1"},
  };
  // The cases run in order against the same services. The fourth leaves pollflt running, and the
  // fifth depends on that.
  for (const Case& c : cases) {
    const TProbeOutput out = bench->Probe({c.command, c.name, c.stopAfter});
    EXPECT_EQ(out["result"], c.result) << c.what << "\n" << out.raw;
    EXPECT_EQ(out["lasterror"], c.lastError) << c.what;
    EXPECT_EQ(out["running"], c.runningAfter) << c.what;
  }
}

TEST_F(SetupHelpers, DriverFilesAndVersions) {
  const std::string absolute = "\\??\\" + bench->WinPath("pollflt.sys");
  const TProbeOutput out = bench->Probe({
      "driverversion", absolute, "+",                            // "\??\" and a drive letter
      "driverversion", "\\SystemRoot\\System32\\drivers\\sysflt.sys", "+",  // relative to the Windows directory
      "driverversion", "sysflt.sys", "+",                        // bare name: System32\DRIVERS
      "driverversion", "nosuch.sys", "+",
      "version", bench->WinPath("setup_probe.exe"), "+",         // a built .exe
      "version", bench->WinPath("cfgmgr32.dll"), "+",            // no version resource
      "opendriver", "sysflt.sys", "+", "opendriver", "nosuch.sys", "+", "opendriver", absolute, "+",
      "fullpath", "sysflt.sys", "+", "fullpath", absolute});
  EXPECT_EQ(out.all("version"),
            (std::vector<std::string>{"2.7.1.9", "2.7.1.9", "2.7.1.9", "", "9.8.7.6 probe", ""}))
      << out.raw;
  // Only nosuch.sys fails to open. The bare name and the absolute path both reach a file.
  EXPECT_EQ(out.all("opened"), (std::vector<std::string>{"1", "0", "1"}));
  EXPECT_EQ(out.all("cwdkept"), (std::vector<std::string>{"1", "1", "1"})) << "the current directory is restored";
  EXPECT_EQ(out.all("fullpath"),
            (std::vector<std::string>{"C:\\windows\\System32\\DRIVERS\\sysflt.sys", bench->WinPath("pollflt.sys")}));
}

TEST_F(SetupHelpers, SixtyFourBitProcessIsNotUnderWow64) {
  EXPECT_EQ(bench->Probe({"wow64"})["wow64"], "0");
}

TEST_F(SetupHelpers, SystemErrorTexts) {
  const TProbeOutput out = bench->Probe({"sysmsg", "2", "+", "sysmsg", "1060", "+", "sysmsg", "0x12345"});
  const auto texts = out.all("text");
  ASSERT_EQ(texts.size(), 3u) << out.raw;
  EXPECT_FALSE(texts[0].empty());
  EXPECT_FALSE(texts[1].empty());
  // Only the two known codes are checked for trimming. Their last character must be neither a
  // period nor a space or control byte, which is any byte of 0x20 and below.
  for (size_t i = 0; i < 2; ++i) {
    const char last = texts[i].back();
    EXPECT_TRUE(last != '.' && static_cast<unsigned char>(last) > 0x20) << "trimmed: [" << texts[i] << "]";
  }
  EXPECT_EQ(texts[2], "") << "a code without a system text";
}

TEST_F(SetupHelpers, ClipboardTextSetAndReadBack) {
  WineCommand cmd;
  cmd.exe = bench->dir() + "/setup_probe.exe";
  // A double-byte code page, where bytes and UTF-16 units differ: three
  // katakana in Shift-JIS (6 bytes, 3 units) and " ok".
  cmd.args = {"clip", "hex:836583588367206f6b", "+", "clip", ""};
  // The environment is built by hand rather than through bench->Env(), so it has no cfgmgr32
  // override. LC_ALL set to ja_JP makes Wine's ANSI code page 932, which the next line checks.
  cmd.env = {{"WINEPREFIX", bench->prefix()}, {"DISPLAY", Display()}, {"LC_ALL", "ja_JP.UTF-8"}};
  const WineResult r = wine_run(cmd);
  std::string out;
  for (char c : r.out)
    if (c != '\r') out.push_back(c);
  ASSERT_NE(out.find("acp=932"), std::string::npos) << out << r.err;
  EXPECT_NE(out.find("copied=1\ntext=\x83\x65\x83\x58\x83\x67 ok\nunicode=units:7:??? ok\n"), std::string::npos)
      << "6 characters and the NUL, not one unit per byte\n" << out;
  // The second clip command, with empty text, reports copied=0 and reads back the first text
  // unchanged.
  EXPECT_NE(out.find("copied=0\ntext=\x83\x65\x83\x58\x83\x67 ok\n"), std::string::npos)
      << "an empty text leaves the clipboard as it was\n" << out;
}

TEST_F(SetupHelpers, MessageBoxesAnsweredWithEnter) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string defaultButton, result;
  } cases[] = {
      {"warning, No is the default: Enter declines", {"ask", "1", "0"}, "7", "1"},
      {"information, Yes is the default: Enter accepts", {"ask", "0", "1"}, "6", "0"},
      {"notice with one OK button", {"info", "1"}, "1", "1"},
  };
  // Each case starts its own probe with a 30-second timeout. The expected default buttons 7, 6 and
  // 1 are IDNO, IDYES and IDOK. r.out is searched unfiltered, so the lines keep their \r\n
  // endings.
  for (const Case& c : cases) {
    WineCommand cmd;
    cmd.exe = bench->dir() + "/setup_probe.exe";
    cmd.args = c.args;
    cmd.env = {{"WINEPREFIX", bench->prefix()}, {"DISPLAY", Display()}};
    cmd.timeout_s = 30;
    const WineResult r = wine_run(cmd);
    EXPECT_NE(r.out.find("defaultbutton=" + c.defaultButton + "\r\nresult=" + c.result), std::string::npos)
        << c.what << "\n" << r.out;
  }
}

}  // namespace
