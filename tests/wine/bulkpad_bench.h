// The bench of the feeder's end-to-end tests: one folder per test with the
// feeder, the stand-in winusb.dll, the pad server and (when asked) the
// stand-in ViGEmClient.dll, plus helpers for packets and statistics lines.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/host/bulkpad_packet_builder.h"
#include "wine_runner.h"

namespace bulkpad_bench {

namespace fs = std::filesystem;

inline std::string winusb_standins() { return win64_dir() + "/tests/standins/winusb/"; }
inline std::string vigem_standin(const std::string& build = "full") {
  return win64_dir() + "/tests/standins/vigem/" + build + "/ViGEmClient.dll";
}

struct Bench {
  std::string dir;
  std::string log;        // the stand-in winusb.dll's log
  std::string vigem_log;  // the stand-in ViGEmClient.dll's log
  std::vector<std::pair<std::string, std::string>> env;
  std::string cwd;  // the feeder's working folder; empty: its own folder

  explicit Bench(const std::string& name, const std::string& interface_file = "bulk_interface.txt")
      : dir(make_test_dir(name)), log(dir + "/winusb.log"), vigem_log(dir + "/vigem.log") {
    fs::copy_file(win64_dir() + "/bulkpad_feeder/bulkpad_feeder.exe", dir + "/bulkpad_feeder.exe");
    fs::copy_file(winusb_standins() + "winusb.dll", dir + "/winusb.dll");
    fs::copy_file(winusb_standins() + "pad_pipe_server.exe", dir + "/pad_pipe_server.exe");
    fs::copy_file(source_dir() + "/tests/data/bulkpad/" + interface_file, dir + "/interface.txt");
    env = {{"WINEDLLOVERRIDES", "winusb=n"},
           {"PADFEED_WINUSB_SCRIPT", to_windows_path(dir + "/interface.txt")},
           {"PADFEED_WINUSB_LOG", to_windows_path(log)},
           {"VIGEM_STANDIN_LOG", to_windows_path(vigem_log)}};
  }

  // The stand-in ViGEmClient.dll beside the feeder, where the library
  // search finds it without --vigem-dll.
  void add_vigem(const std::string& build = "full") const {
    fs::copy_file(vigem_standin(build), dir + "/ViGEmClient.dll", fs::copy_options::overwrite_existing);
  }

  std::string path(const std::string& name) const { return dir + "/" + name; }
  std::string win_path(const std::string& name) const { return to_windows_path(path(name)); }

  WineCommand feeder(std::vector<std::string> args, double timeout_s = 60.0) const {
    WineCommand c;
    c.exe = dir + "/bulkpad_feeder.exe";
    c.args = std::move(args);
    c.env = env;
    c.cwd = cwd;
    c.timeout_s = timeout_s;
    return c;
  }

  // The pad: a named pipe that plays `script` to the first client.
  WineProcess start_pad(const std::string& pipe_name, const std::string& script) const {
    write_text_file(dir + "/script.txt", script);
    WineCommand server;
    server.exe = dir + "/pad_pipe_server.exe";
    server.args = {pipe_name, to_windows_path(dir + "/script.txt")};
    return wine_start(server);
  }

  // A plain file stands in for a device that is opened but never read.
  std::string plain_device() const {
    write_text_file(dir + "/device.bin", "");
    return to_windows_path(dir + "/device.bin");
  }
};

// A pipe name no other test of any run uses at the same time.
inline std::string pipe_name(const std::string& stem) { return "padfeed-" + stem + "-" + std::to_string(getpid()); }
inline std::string pipe_path(const std::string& name) { return "\\\\.\\pipe\\" + name; }

// A pad that plays `script` on a fresh pipe and the feeder streaming from
// it with `args` (after --device-path); both are killed if the test gives
// up early. `started` tells whether the feeder reached its "Streaming" line.
struct StreamingFeeder {
  WineProcess pad;
  WineProcess feeder;
  WineProcessGuard pad_guard{pad};
  WineProcessGuard feeder_guard{feeder};
  bool started = false;

  StreamingFeeder(const Bench& b, const std::string& pipe, const std::string& script,
                  std::vector<std::string> args, bool by_path = true) {
    pad = b.start_pad(pipe, script);
    if (!wine_wait_for_text(pad, 30.0, "ready")) return;
    if (by_path) args.insert(args.begin(), {"--device-path", pipe_path(pipe)});
    feeder = wine_start(b.feeder(args));
    started = wine_wait_for_text(feeder, 30.0, "Streaming... Press Ctrl+C to stop.");
  }

  // Ctrl+C, then the feeder's end.
  WineResult stop() {
    wine_interrupt(feeder);
    return wine_wait(feeder);
  }
};


inline std::string hex(const std::vector<uint8_t>& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

inline std::vector<uint8_t> run_of(uint32_t first, uint32_t last) {
  std::vector<uint8_t> out;
  for (uint32_t s = first; s <= last; ++s) append(out, make_packet_seq(s, s * 250));
  return out;
}

struct StatsLine {
  double pps = 0, out_hz = 0;
  unsigned long long crc_fail = 0, drops = 0, non_mono = 0;
};

// Every whole pair of statistics lines, in order.
inline std::vector<StatsLine> stats_lines(const std::string& out) {
  std::vector<StatsLine> lines;
  for (size_t at = out.find("pps="); at != std::string::npos; at = out.find("pps=", at + 1)) {
    StatsLine s;
    double a = 0, b = 0, d = 0, e = 0, f = 0;
    const int n = std::sscanf(out.c_str() + at,
                              "pps=%lf out_hz=%lf crc_fail=%llu drops=%llu non_mono=%llu\r\n"
                              "age_us max=%lf avg=%lf | inter_us min/avg/max=%lf/%lf/%lf",
                              &s.pps, &s.out_hz, &s.crc_fail, &s.drops, &s.non_mono, &a, &b, &d, &e, &f);
    if (n != 10 || out.find('\n', out.find("age_us", at)) == std::string::npos) continue;
    lines.push_back(s);
  }
  return lines;
}

struct Counts {
  uint64_t crc_fail = 0, drops = 0, non_mono = 0;
  int lines = 0;
  bool saw_packets = false;
};

// Adds up the counts of every whole pair of statistics lines.
inline Counts sum_stats(const std::string& out) {
  Counts c;
  for (const StatsLine& s : stats_lines(out)) {
    ++c.lines;
    c.saw_packets = c.saw_packets || s.pps > 0.0;
    c.crc_fail += s.crc_fail;
    c.drops += s.drops;
    c.non_mono += s.non_mono;
  }
  return c;
}

// Asks `done` every 20 ms until it holds; false when `seconds` pass first.
template <typename Condition>
bool wait_until(double seconds, Condition done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Waits until `count` more pairs of statistics lines than now have been
// printed; false when `seconds` pass first.
inline bool wait_for_more_stats(const WineProcess& p, size_t count, double seconds) {
  const size_t target = stats_lines(wine_read_out(p)).size() + count;
  return wait_until(seconds, [&] { return stats_lines(wine_read_out(p)).size() >= target; });
}

inline size_t count_of(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// The pipe ids of the reads in the stand-in winusb.dll's log, each once, in
// the order of their first read ("0x81", or "0x83 refused").
inline std::vector<std::string> read_pipes(const std::string& log) {
  std::vector<std::string> pipes;
  const std::string key = "read pipe=";
  for (size_t at = log.find(key); at != std::string::npos; at = log.find(key, at + 1)) {
    const size_t from = at + key.size();
    const std::string id = log.substr(from, log.find('\n', from) - from);
    if (std::find(pipes.begin(), pipes.end(), id) == pipes.end()) pipes.push_back(id);
  }
  return pipes;
}

// The text-mode console streams of the program end lines with CR LF.
inline std::string crlf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace bulkpad_bench
