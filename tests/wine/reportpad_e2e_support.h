// What the end-to-end tests of reportpad_feeder and syspad_feeder share:
// a feeder run on a desktop of the test's own (desktop_keys.exe), where
// Ctrl+C can be pressed without reaching any other program of the run; the
// stand-in pad's log; the key watcher; and, for reportpad_feeder, HID
// interfaces registered in the prefix's registry, each standing for a named
// pipe that hid_pipe_server.exe serves (its interface path is made to open
// that pipe), described to our hid.dll.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fake_usb_devices.h"
#include "wine_runner.h"

// Text-mode console streams end lines in CR LF.
inline std::string strip_cr(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '\r'), s.end());
  return s;
}

struct DesktopFeeder {
  std::string dir;      // holds the feeder and desktop_keys.exe
  std::string exe;      // the feeder's file name
  std::string desktop;  // unique to the test
  std::vector<std::pair<std::string, std::string>> env;

  WineProcess start(std::vector<std::string> args) const {
    args.insert(args.begin(), {"run", desktop, exe});
    WineCommand c;
    c.exe = dir + "/desktop_keys.exe";
    c.args = std::move(args);
    c.env = env;
    c.cwd = dir;
    c.timeout_s = 90.0;
    return wine_start(c);
  }

  // Key steps on the feeder's desktop (desktop_keys.exe keys); true when
  // they were all played.
  bool keys(std::vector<std::string> steps) const {
    steps.insert(steps.begin(), {"keys", desktop});
    WineCommand c;
    c.exe = dir + "/desktop_keys.exe";
    c.args = std::move(steps);
    c.cwd = dir;
    c.timeout_s = 30.0;
    return wine_run(c).exit_code == 0;
  }

  // Ctrl+C on the feeder's desktop, then its end.
  WineResult stop(WineProcess& p) const {
    WineCommand c;
    c.exe = dir + "/desktop_keys.exe";
    c.args = {"ctrl-c", desktop};
    c.cwd = dir;
    c.timeout_s = 30.0;
    const WineResult sent = wine_run(c);
    WineResult r = wine_wait(p);
    if (sent.exit_code != 0) r.err += "(Ctrl+C not sent)";
    r.out = strip_cr(r.out);
    r.err = strip_cr(r.err);
    return r;
  }
};

// Polls the file until it holds `needle`; bounded by the clock, since a log
// that keeps growing makes each read slower.
inline bool wait_for_file_text(const std::string& path, const std::string& needle, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    if (read_text_file(path).find(needle) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    usleep(50000);
  }
}

inline std::string file_tail(const std::string& path, size_t n = 600) {
  const std::string text = read_text_file(path);
  return text.size() > n ? text.substr(text.size() - n) : text;
}

// The stand-in library's lines when the pad is unplugged and unloaded.
inline const std::string kPadRemovedLog =
    "vigem_target_remove ok=1\nvigem_target_free ok=1\nvigem_disconnect ok=1\nvigem_free ok=1\ndetach\n";

inline bool ends_with(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// key_watch.exe in `dir`, watching the system-wide state of `keys` (C
// notation) for `seconds`; it prints "watching" once it runs.
inline WineProcess start_key_watch(const std::string& dir, const std::vector<std::string>& keys, int seconds = 90) {
  std::filesystem::copy_file(win64_dir() + "/tests/standins/winusb/key_watch.exe", dir + "/key_watch.exe",
                             std::filesystem::copy_options::skip_existing);
  WineCommand c;
  c.exe = dir + "/key_watch.exe";
  c.args = {std::to_string(seconds)};
  c.args.insert(c.args.end(), keys.begin(), keys.end());
  return wine_start(c);
}

// One test's folder with a feeder, desktop_keys.exe, the stand-in
// ViGEmClient.dll beside the program and the stand-ins the test names; the
// pad's log; runs to their end, on the test's own desktop, or in its
// console.
class FeederTest : public ::testing::Test {
 protected:
  // `program` and `standins`: paths under the win64 build; `prefix` names
  // the folder and the desktop.
  void make_bench(const std::string& prefix, const std::string& program, std::vector<std::string> standins) {
    namespace fs = std::filesystem;
    name_ = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    prefix_ = prefix;
    exe_ = fs::path(program).filename().string();
    dir_ = make_test_dir(prefix + "_" + name_);
    standins.push_back(program);
    standins.push_back("/tests/standins/desktop_keys/desktop_keys.exe");
    for (const std::string& f : standins) fs::copy_file(win64_dir() + f, dir_ + "/" + fs::path(f).filename().string());
    fs::copy_file(win64_dir() + "/tests/standins/vigem/full/ViGEmClient.dll", dir_ + "/ViGEmClient.dll");
    env_ = {{"VIGEM_STANDIN_LOG", to_windows_path(log())}};
  }

  std::string log() const { return dir_ + "/vigem.log"; }

  // A run to its end (for runs that end by themselves), in `cwd` or the
  // program's folder.
  WineResult feeder(const std::vector<std::string>& args, const std::string& cwd = "") const {
    WineResult r = wine_run({dir_ + "/" + exe_, args, env_, cwd.empty() ? dir_ : cwd, 60.0});
    r.out = strip_cr(wide_output_to_utf8(r.out));
    r.err = strip_cr(wide_output_to_utf8(r.err));
    return r;
  }

  // A run in the test's console, stopped by a console Ctrl+C (SIGINT).
  WineProcess start_in_console(const std::vector<std::string>& args, const std::string& cwd = "") const {
    return wine_start({dir_ + "/" + exe_, args, env_, cwd.empty() ? dir_ : cwd, 90.0});
  }

  // A console Ctrl+C to a run of start_in_console that holds `key` (C
  // notation, as key_watch prints it) through a key bind: it ends with exit
  // code 0, the pad removed and the key released.
  void expect_clean_console_stop(WineProcess& p, const WineProcess& watch, const std::string& key) const {
    wine_interrupt(p);
    const WineResult r = wine_wait(p);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(ends_with(read_text_file(log()), kPadRemovedLog)) << log_tail();
    EXPECT_TRUE(wine_wait_for_text(watch, 10, key + " up")) << wine_read_out(watch);
  }

  // "--vigem-dll mypad.dll" names the file of the working folder, and that
  // file is loaded: the stand-in library as mypad.dll in a working folder
  // other than the program's plugs the pad in and removes it at Ctrl+C,
  // also when a mypad.dll that cannot load lies beside the program.
  // `args` make the run stream until it is stopped.
  void expect_bare_library_name_from_working_folder(std::vector<std::string> args) const {
    namespace fs = std::filesystem;
    const std::string work = dir_ + "/work";
    fs::create_directory(work);
    fs::copy_file(win64_dir() + "/tests/standins/vigem/full/ViGEmClient.dll", work + "/mypad.dll");
    args.insert(args.end(), {"--vigem-dll", "mypad.dll"});
    for (const std::string beside_program : {"", "missing_export"}) {
      const std::string row = beside_program.empty() ? "nothing beside the program" : beside_program + " beside it";
      if (!beside_program.empty()) {
        fs::copy_file(win64_dir() + "/tests/standins/vigem/" + beside_program + "/ViGEmClient.dll",
                      dir_ + "/mypad.dll");
      }
      fs::remove(log());
      WineProcess p = start_in_console(args, work);
      WineProcessGuard guard{p};
      const bool streaming = wine_wait_for_text(p, 30, "Streaming");
      EXPECT_TRUE(streaming) << row << ": " << wine_describe(p);
      if (!streaming) continue;
      wine_interrupt(p);
      const WineResult r = wine_wait(p);
      EXPECT_EQ(r.exit_code, 0) << row << ": " << r.err;
      EXPECT_EQ(read_text_file(log()).rfind(
                    "attach\nvigem_alloc\nvigem_connect ok=1\nvigem_target_x360_alloc\nvigem_target_add ok=1\n", 0),
                0u)
          << row << ": " << log_tail();
      EXPECT_TRUE(ends_with(read_text_file(log()), kPadRemovedLog)) << row << ": " << log_tail();
    }
  }

  DesktopFeeder desk() const { return {dir_, exe_, prefix_ + "_" + name_ + "_" + std::to_string(getpid()), env_}; }
  WineProcess start_feeder(const std::vector<std::string>& args) const { return desk().start(args); }
  WineResult stop(WineProcess& p) const { return desk().stop(p); }
  bool wait_for_log(const std::string& needle, double seconds) const { return wait_for_file_text(log(), needle, seconds); }
  std::string log_tail() const { return file_tail(log()); }

  std::string name_, prefix_, exe_, dir_;
  std::vector<std::pair<std::string, std::string>> env_;
};

// ---- reportpad_feeder's HID pads ------------------------------------------

inline const char* const kHidInterface = "{4d1e55b2-f16f-11cf-88cb-001111000030}";
inline const char* const kHidClass = "{745a17a0-74d3-11d0-b6fe-00a0c90f57da}";

// One fake HID interface: its instance id, the pipe it opens, its description.
struct FakeHid {
  std::string instance_id;  // HID\VID_xxxx&PID_xxxx\SERIAL
  std::string pipe;
  std::string description;

  // What Wine reports as the interface path, without the \\?\ prefix.
  std::string link() const {
    std::string id = instance_id;
    std::replace(id.begin(), id.end(), '\\', '#');
    return lower(id) + "#" + kHidInterface;
  }
  std::string path() const { return "\\\\?\\" + link(); }
  // The pipe itself, for --path.
  std::string pipe_path() const { return "\\\\.\\pipe\\" + pipe; }
};

// reportpad_feeder with our hid.dll and the pad server.
class HidFeederTest : public FeederTest {
 protected:
  void SetUp() override {
    make_bench("reportpad", "/reportpad_feeder/reportpad_feeder.exe",
               {"/tests/standins/hid/hid.dll", "/tests/standins/hid/hid_pipe_server.exe"});
    env_.push_back({"PADFEED_HID_DIR", to_windows_path(dir_)});
  }
  void TearDown() override {
    for (WineProcess& p : servers_) wine_kill(p);
  }

  void register_devices(const std::vector<FakeHid>& devices) {
    const std::string root = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\";
    std::ostringstream reg;
    reg << "REGEDIT4\n\n";
    for (const FakeHid& d : devices) {
      write_text_file(dir_ + "/" + d.pipe + ".desc", d.description);
      reg << "[" << root << "Enum\\" << d.instance_id << "]\n"
          << "\"ClassGUID\"=" << reg_string(kHidClass) << "\n\n";
      std::string link_name = d.instance_id;
      std::replace(link_name.begin(), link_name.end(), '\\', '#');
      const std::string key =
          root + "Control\\DeviceClasses\\" + kHidInterface + "\\##?#" + link_name + "#" + kHidInterface;
      reg << "[" << key << "]\n\"DeviceInstance\"=" << reg_string(d.instance_id) << "\n\n"
          << "[" << key << "\\#]\n\"SymbolicLink\"=" << reg_string(d.path()) << "\n\n"
          << "[" << key << "\\#\\Control]\n\"Linked\"=dword:00000001\n\n";
    }
    write_text_file(dir_ + "/devices.reg", reg.str());
    const WineResult r = wine_run({"regedit", {"/S", to_windows_path(dir_ + "/devices.reg")}, {}, dir_, 60.0});
    ASSERT_EQ(r.exit_code, 0) << r.err;
  }

  // Serves the device's pipe; `link` false leaves its interface path
  // unopenable (only --path names the pipe then).
  void serve(const FakeHid& d, const std::string& script, bool link = true) {
    write_text_file(dir_ + "/" + d.pipe + ".script", script);
    write_text_file(dir_ + "/" + d.pipe + ".desc", d.description);
    WineCommand c;
    c.exe = dir_ + "/hid_pipe_server.exe";
    c.args = {d.pipe, link ? d.link() : "-", to_windows_path(dir_ + "/" + d.pipe + ".script")};
    servers_.push_back(wine_start(c));
    ASSERT_TRUE(wine_wait_for_text(servers_.back(), 60, "ready")) << wine_describe(servers_.back());
  }

  std::vector<WineProcess> servers_;
};

inline const char* const kDualSense = "vid 054C\npid 0CE6\npage 1\nusage 5\nlength 16\n";
