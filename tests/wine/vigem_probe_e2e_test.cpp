// The Windows layer of the virtual-pad client end to end: vigem_probe.exe
// against the stand-in ViGEmClient.dll under Wine.
#include <gtest/gtest.h>

#include <filesystem>

#include "wine_runner.h"

namespace fs = std::filesystem;

// Test setups name only the fields that differ from the defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

const std::string kStandins = "/tests/standins/vigem";

struct ProbeRun {
  std::string dir;
  WineResult result;
  std::string log;
};

// A fresh folder holding the probe; `dll` ("full", "missing_export" or "")
// is copied to `dll_at` (relative to the folder).
struct ProbeSetup {
  std::string name;
  std::string dll = "full";
  std::string dll_at = "ViGEmClient.dll";
  std::vector<std::string> args;
  std::string fail;
  std::string cwd;  // relative to the folder; empty: the folder
};

ProbeRun run_probe(const ProbeSetup& s) {
  ProbeRun r;
  r.dir = make_test_dir("vigem_probe_" + s.name);
  const std::string exe = r.dir + "/vigem_probe.exe";
  fs::copy_file(win64_dir() + kStandins + "/vigem_probe.exe", exe);
  if (!s.dll.empty()) {
    fs::create_directories(fs::path(r.dir + "/" + s.dll_at).parent_path());
    fs::copy_file(win64_dir() + kStandins + "/" + s.dll + "/ViGEmClient.dll", r.dir + "/" + s.dll_at);
  }
  const std::string log = r.dir + "/calls.log";
  WineCommand cmd;
  cmd.exe = exe;
  for (std::string a : s.args) {
    const size_t at = a.find("{dir}");
    if (at != std::string::npos) a.replace(at, 5, to_windows_path(r.dir));
    cmd.args.push_back(a);
  }
  cmd.env = {{"VIGEM_STANDIN_LOG", to_windows_path(log)}, {"VIGEM_STANDIN_FAIL", s.fail}};
  if (!s.cwd.empty()) {
    cmd.cwd = r.dir + "/" + s.cwd;
    fs::create_directories(cmd.cwd);
  }
  cmd.timeout_s = 120;
  r.result = wine_run(cmd);
  // A run that failed without a word and never reached the library was a
  // program that did not start (now and then, while the prefix's services
  // are busy): it is tried again. Every failure of the probe itself prints
  // its line, so none is hidden by this.
  for (int attempt = 0; attempt < 2 && !r.result.timed_out && r.result.exit_code != 0 && r.result.out.empty() &&
                        r.result.err.empty() && !fs::exists(log);
       ++attempt)
    r.result = wine_run(cmd);
  r.log = fs::exists(log) ? read_text_file(log) : "";
  return r;
}

// The text-mode console streams of the program end lines with CR LF.
std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

const std::string kStartLog =
    "attach\nvigem_alloc\nvigem_connect ok=1\nvigem_target_x360_alloc\nvigem_target_add ok=1\n";
const std::string kStopLog =
    "vigem_target_remove ok=1\nvigem_target_free ok=1\nvigem_disconnect ok=1\nvigem_free ok=1\ndetach\n";

TEST(VigemProbe, PadPluggedInReportsArriveAndItIsRemoved) {
  const ProbeRun r = run_probe({.name = "ok", .args = {"--reports=2"}});
  ASSERT_FALSE(r.result.timed_out);
  EXPECT_EQ(r.result.exit_code, 0) << r.result.err;
  EXPECT_EQ(r.result.err, "");
  EXPECT_EQ(r.result.out, crlf("pad ready\npad removed\n"));
  EXPECT_EQ(r.log, kStartLog +
                       "vigem_target_x360_update ok=1 buttons=1000 lt=0 rt=255 lx=-32768 ly=32767 rx=0 ry=-1\n"
                       "vigem_target_x360_update ok=1 buttons=1001 lt=1 rt=255 lx=-32767 ly=32767 rx=1 ry=-1\n" +
                       kStopLog);
}

TEST(VigemProbe, OptionPaths) {
  struct Case {
    ProbeSetup setup;
  } cases[] = {
      {{.name = "absolute", .dll_at = "lib/ViGEmClient.dll", .args = {"--vigem-dll={dir}\\lib\\ViGEmClient.dll"}}},
      {{.name = "relative", .dll_at = "lib/ViGEmClient.dll", .args = {"--vigem-dll=lib\\ViGEmClient.dll"}}},
      {{.name = "fallback", .args = {"--vigem-dll={dir}\\nowhere\\ViGEmClient.dll"}}},
  };
  for (const auto& c : cases) {
    ProbeSetup s = c.setup;
    s.args.push_back("--reports=0");
    const ProbeRun r = run_probe(s);
    EXPECT_EQ(r.result.exit_code, 0) << s.name << ": " << r.result.err;
    EXPECT_EQ(r.log, kStartLog + kStopLog) << s.name;
  }
}

TEST(VigemProbe, StartFailuresPrintTheirLine) {
  struct Case {
    ProbeSetup setup;
    std::string err;
    std::string log;
  } cases[] = {
      {{.name = "connect", .fail = "connect=ABC"}, "vigem_connect failed: 0xabc\n",
       "attach\nvigem_alloc\nvigem_connect ok=1\n"},
      {{.name = "alloc", .fail = "alloc"}, "vigem_alloc failed.\n", "attach\nvigem_alloc\n"},
      {{.name = "target_alloc", .fail = "target_alloc"}, "vigem_target_x360_alloc failed.\n",
       "attach\nvigem_alloc\nvigem_connect ok=1\nvigem_target_x360_alloc\n"},
      {{.name = "add", .fail = "add=E0000001"}, "vigem_target_add failed: 0xe0000001\n", kStartLog},
      {{.name = "missing_export", .dll = "missing_export"}, "Failed to load ViGEmClient.dll.\n",
       "attach\ndetach\n"},
      {{.name = "not_found", .dll = ""},
       "ViGEmClient.dll not found. Provide --vigem-dll=PATH or place it next to the exe.\n", ""},
  };
  for (const auto& c : cases) {
    const ProbeRun r = run_probe(c.setup);
    ASSERT_FALSE(r.result.timed_out) << c.setup.name;
    EXPECT_EQ(r.result.exit_code, 1) << c.setup.name;
    EXPECT_EQ(r.result.err, crlf(c.err)) << c.setup.name;
    EXPECT_EQ(r.result.out, "") << c.setup.name;
    // A failed start releases nothing; only the process end unloads.
    std::string log = r.log;
    if (c.setup.dll == "full" && log.size() >= 7 && log.compare(log.size() - 7, 7, "detach\n") == 0) {
      log.resize(log.size() - 7);
    }
    EXPECT_EQ(log, c.log) << c.setup.name;
  }
}

TEST(VigemProbe, UpdateFailurePrintedOnce) {
  const ProbeRun r = run_probe({.name = "update", .args = {"--reports=3"}, .fail = "update=ABC"});
  EXPECT_EQ(r.result.exit_code, 0);
  EXPECT_EQ(r.result.err, crlf("vigem_target_x360_update failed: 0xabc\n"));
  EXPECT_EQ(r.result.out, crlf("pad ready\npad removed\n"));
}

// A library planted in the current directory must never be loaded.
TEST(VigemProbe, CurrentDirectoryIsNotSearched) {
  const ProbeRun r = run_probe({.name = "planted", .dll_at = "cwd/ViGEmClient.dll", .cwd = "cwd"});
  EXPECT_EQ(r.result.exit_code, 1);
  EXPECT_EQ(r.result.err, crlf("ViGEmClient.dll not found. Provide --vigem-dll=PATH or place it next to the exe.\n"));
  EXPECT_EQ(r.log, "") << "the planted library was not even attached";
}

}  // namespace
