// What the end-to-end tests of reportpad_feeder and syspad_feeder share:
// a feeder run on a desktop of the test's own (desktop_keys.exe), where
// Ctrl+C can be pressed without reaching any other program of the run, and
// the stand-in pad's log.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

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

inline bool wait_for_file_text(const std::string& path, const std::string& needle, double seconds) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (read_text_file(path).find(needle) != std::string::npos) return true;
    usleep(50000);
  }
  return false;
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
