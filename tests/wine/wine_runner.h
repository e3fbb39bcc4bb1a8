// Runs a program of the win64 build under wine64 for the end-to-end tests:
// one private prefix per test run (WINEPREFIX, made by scripts/test.sh, or
// made here on first use), WINEDEBUG=-all, a time bound, stdout and stderr
// captured to files so that a test can read them while the program runs.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

struct WineCommand {
  std::string exe;                    // Linux path of the .exe
  std::vector<std::string> args;      // passed as they are (UTF-8)
  std::vector<std::pair<std::string, std::string>> env;  // added to the environment
  std::string cwd;                    // empty: the exe's folder
  double timeout_s = 60.0;
};

struct WineResult {
  int exit_code = -1;       // the program's exit code; -1 when killed
  bool timed_out = false;
  std::string out;          // raw bytes written to stdout
  std::string err;          // raw bytes written to stderr
};

struct WineProcess {
  pid_t pid = -1;
  std::string out_path;
  std::string err_path;
  double timeout_s = 60.0;
};

// The folder of the win64 build and the source tree, as configured.
std::string win64_dir();
std::string source_dir();

// The prefix every test of this run shares (created once, under a lock).
std::string wine_prefix();

// A fresh empty folder for one test's files (removed by nobody: under build/).
std::string make_test_dir(const std::string& name);

// Linux path to a path the Windows program understands (Z: drive).
std::string to_windows_path(const std::string& linux_path);

WineResult wine_run(const WineCommand& cmd);

WineProcess wine_start(const WineCommand& cmd);
// What the program wrote so far.
std::string wine_read_out(const WineProcess& p);
std::string wine_read_err(const WineProcess& p);
// Ctrl+C as the console delivers it (SIGINT reaches the control handler).
void wine_interrupt(const WineProcess& p);
// Waits for the end (bounded by the command's time-out), then collects.
WineResult wine_wait(WineProcess& p);
// Ends a program that is still running (a test that gave up on it); its
// output files are removed. Nothing happens after wine_wait.
void wine_kill(WineProcess& p);

// Kills the program when the test leaves the scope early (a failed ASSERT),
// so no feeder or pad server outlives its test.
struct WineProcessGuard {
  WineProcess& process;
  ~WineProcessGuard() { wine_kill(process); }
};
// The program has ended (its status is left for wine_wait); its exit code,
// -1 when a signal ended it.
bool wine_exited(const WineProcess& p, int* exit_code);
// Whether it runs or how it ended, and what it wrote: for failure messages.
std::string wine_describe(const WineProcess& p);
// Polls until `pred(stdout so far)` holds, `seconds` pass or the program ends.
bool wine_wait_for_output(const WineProcess& p, double seconds, bool (*pred)(const std::string&));
bool wine_wait_for_text(const WineProcess& p, double seconds, const std::string& needle);

// Wide console output (UTF-16LE from the program) to UTF-8, for the
// programs' wide-stream lines. Narrow text passes through.
std::string wide_output_to_utf8(const std::string& raw);

std::string read_text_file(const std::string& path);
void write_text_file(const std::string& path, const std::string& text);
