/*
 * Starts win64 test programs under wine in a forked child that leads its own process group, with
 * stdin from /dev/null and stdout and stderr sent to per-process temp files, so tests can poll the
 * output while the program runs. wine_start returns a WineProcess handle. wine_exited only peeks
 * at the child's status. wine_wait or wine_kill is the call that reaps the child, sets pid to -1
 * and deletes the output files. wine_prefix uses a file lock so that only one of several
 * concurrent test programs creates the prefix. Other helpers map paths, decode UTF-16LE output and
 * read or write files byte for byte.
 */
#include "wine_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "core/wide_text.h"

namespace fs = std::filesystem;

namespace {

// PADFEED_WINE overrides the binary unless it is unset or empty. The result is both argv[0] and
// the execv path, which does no PATH search, so it must be a full path.
const char* wine_binary() {
  const char* w = std::getenv("PADFEED_WINE");
  return (w && *w) ? w : "/usr/lib/wine/wine64";
}

// The pid plus a per-process atomic counter keeps names unique, e.g. "out-4242-0" then
// "err-4242-1". The folder sits beside the default prefix and is created if missing.
std::string next_temp_name(const std::string& stem) {
  static std::atomic<int> counter{0};
  const fs::path dir = fs::path(PADFEED_DEFAULT_PREFIX).parent_path() / "wine-io";
  fs::create_directories(dir);
  return (dir / (stem + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++))).string();
}

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

std::string win64_dir() { return PADFEED_WIN64_DIR; }
std::string source_dir() { return PADFEED_SOURCE_DIR; }

// If the lock file cannot be opened, the prefix is checked and made without the lock.
std::string wine_prefix() {
  const char* env = std::getenv("WINEPREFIX");
  const std::string prefix = (env && *env) ? env : PADFEED_DEFAULT_PREFIX;
  // Several test programs may start at once: the first makes the prefix.
  const std::string lock_path = prefix + ".lock";
  fs::create_directories(fs::path(prefix).parent_path());
  const int lock = ::open(lock_path.c_str(), O_CREAT | O_RDWR, 0644);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  if (!fs::exists(fs::path(prefix) / "system.reg")) {
    // wineserver -w waits for the server to exit, so the prefix is complete before the lock is
    // released and another program sees system.reg.
    const std::string cmd = "WINEPREFIX='" + prefix + "' WINEDEBUG=-all '" + wine_binary() +
                            "' wineboot --init >/dev/null 2>&1; WINEPREFIX='" + prefix +
                            "' /usr/lib/wine/wineserver -w";
    if (std::system(cmd.c_str()) != 0) {
      // wineboot's status is not reliable; the prefix's files tell.
    }
  }
  if (lock >= 0) {
    ::flock(lock, LOCK_UN);
    ::close(lock);
  }
  return prefix;
}

// The pid keeps concurrent runs of the same test apart. A folder left with the same name and pid
// is emptied first.
std::string make_test_dir(const std::string& name) {
  const fs::path dir = fs::path(PADFEED_DEFAULT_PREFIX).parent_path() / "wine-tests" /
                       (name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir.string();
}

// Relative paths are made absolute against the current folder, so "data/a.txt" run from /home/t
// becomes "Z:\home\t\data\a.txt".
std::string to_windows_path(const std::string& linux_path) {
  std::string p = "Z:" + fs::absolute(linux_path).string();
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

WineProcess wine_start(const WineCommand& cmd) {
  const std::string prefix = wine_prefix();
  WineProcess p;
  p.out_path = next_temp_name("out");
  p.err_path = next_temp_name("err");
  p.timeout_s = cmd.timeout_s;
  const std::string cwd = cmd.cwd.empty() ? fs::path(cmd.exe).parent_path().string() : cmd.cwd;

  std::vector<std::string> argv_s{wine_binary(), cmd.exe};
  argv_s.insert(argv_s.end(), cmd.args.begin(), cmd.args.end());

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // A group of its own lets kill(-pid) in wine_wait and wine_kill also reach the processes wine
    // starts.
    setpgid(0, 0);
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(p.out_path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    const int err = ::open(p.err_path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
    // Exit code 127 is the only sign to the parent that redirection, chdir or exec failed.
    if (in < 0 || out < 0 || err < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    setenv("WINEPREFIX", prefix.c_str(), 1);
    setenv("WINEDEBUG", "-all", 1);
    // These are set after WINEPREFIX and WINEDEBUG, so a test can override either.
    for (const auto& [k, v] : cmd.env) setenv(k.c_str(), v.c_str(), 1);
    std::vector<char*> argv;
    for (auto& s : argv_s) argv.push_back(s.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  p.pid = pid;
  return p;
}

std::string wine_read_out(const WineProcess& p) { return read_text_file(p.out_path); }
std::string wine_read_err(const WineProcess& p) { return read_text_file(p.err_path); }

void wine_interrupt(const WineProcess& p) {
  if (p.pid > 0) ::kill(p.pid, SIGINT);
}

WineResult wine_wait(WineProcess& p) {
  WineResult r;
  const auto t0 = std::chrono::steady_clock::now();
  int status = 0;
  for (;;) {
    // WNOHANG polling every 10 ms, rather than a blocking wait, is what lets the time-out be
    // enforced.
    const pid_t done = waitpid(p.pid, &status, WNOHANG);
    if (done == p.pid) break;
    if (seconds_since(t0) > p.timeout_s) {
      r.timed_out = true;
      ::kill(-p.pid, SIGKILL);
      ::kill(p.pid, SIGKILL);
      waitpid(p.pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // With pid -1, a later wine_kill, e.g. from WineProcessGuard, returns at once.
  p.pid = -1;
  // exit_code stays -1 on time-out or when a signal ended the child.
  if (!r.timed_out && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
  r.out = read_text_file(p.out_path);
  r.err = read_text_file(p.err_path);
  std::error_code ec;
  fs::remove(p.out_path, ec);
  fs::remove(p.err_path, ec);
  return r;
}

void wine_kill(WineProcess& p) {
  if (p.pid <= 0) return;
  ::kill(-p.pid, SIGKILL);
  ::kill(p.pid, SIGKILL);
  int status = 0;
  waitpid(p.pid, &status, 0);
  p.pid = -1;
  std::error_code ec;
  fs::remove(p.out_path, ec);
  fs::remove(p.err_path, ec);
}

WineResult wine_run(const WineCommand& cmd) {
  WineProcess p = wine_start(cmd);
  return wine_wait(p);
}

bool wine_exited(const WineProcess& p, int* exit_code) {
  // A reaped or never-started process counts as ended, and exit_code is left untouched.
  if (p.pid <= 0) return true;
  siginfo_t info{};
  // WNOWAIT: the status stays for wine_wait to collect.
  if (waitid(P_PID, static_cast<id_t>(p.pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != p.pid)
    return false;
  // Any other si_code, such as a kill or a core dump, gives -1.
  if (exit_code) *exit_code = info.si_code == CLD_EXITED ? info.si_status : -1;
  return true;
}

std::string wine_describe(const WineProcess& p) {
  int code = 0;
  const std::string state = wine_exited(p, &code) ? "ended with exit code " + std::to_string(code) : "still running";
  return state + "; stdout: " + wine_read_out(p) + "; stderr: " + wine_read_err(p);
}

bool wine_wait_for_output(const WineProcess& p, double seconds, bool (*pred)(const std::string&)) {
  const auto t0 = std::chrono::steady_clock::now();
  // A program that has ended writes nothing more: its output is final.
  while (seconds_since(t0) < seconds && !wine_exited(p, nullptr)) {
    if (pred(wine_read_out(p))) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // This last check catches output written just before the program ended or the time ran out.
  return pred(wine_read_out(p));
}

bool wine_wait_for_text(const WineProcess& p, double seconds, const std::string& needle) {
  const auto t0 = std::chrono::steady_clock::now();
  while (seconds_since(t0) < seconds && !wine_exited(p, nullptr)) {
    if (wine_read_out(p).find(needle) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return wine_read_out(p).find(needle) != std::string::npos;
}

std::string wide_output_to_utf8(const std::string& raw) {
  // UTF-16LE text has a NUL high byte on every ASCII character.
  size_t zeros = 0;
  for (size_t i = 1; i < raw.size(); i += 2)
    if (raw[i] == '\0') ++zeros;
  // Text counts as UTF-16LE only when odd-offset NULs make at least a quarter of all bytes. For
  // example, "A\0B\0" has 2 zeros in 4 bytes (8 >= 4) and is converted, while "AB" has none and
  // passes through. An odd trailing byte is dropped.
  if (raw.size() < 2 || zeros * 4 < raw.size()) return raw;
  std::u16string wide;
  for (size_t i = 0; i + 1 < raw.size(); i += 2)
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(raw[i]) |
                                          (static_cast<unsigned char>(raw[i + 1]) << 8)));
  // A leading byte-order mark is removed so that it does not appear in the UTF-8 result.
  if (!wide.empty() && wide.front() == 0xFEFF) wide.erase(0, 1);
  return utf16_to_utf8(wide);
}

std::string read_text_file(const std::string& path) {
  // A file that cannot be opened yields an empty string. Binary mode keeps UTF-16 bytes and CR
  // characters as they are.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_text_file(const std::string& path, const std::string& text) {
  // An existing file is truncated, and the text is written without newline translation.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}
