// Shared by Setup's Wine tests: a private prefix holding the fake device tree
// of tests/data/setup/devices.txt, the stand-in drivers and services, and a
// runner for the setup probe with the stand-in cfgmgr32.dll beside it.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "wine_runner.h"

namespace setup_e2e {

namespace fs = std::filesystem;

inline std::string Quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

inline std::string HexBytes(const std::string& bytes) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(bytes[i]));
    out += (i ? "," : "") + std::string(b);
  }
  return out;
}

// REG_MULTI_SZ as Wine's reg import takes it from an 8-bit .reg file: the
// entries' bytes, each with its NUL, then one more NUL.
inline std::string MultiSz(const std::string& joined) {
  std::string bytes;
  for (char c : joined) bytes.push_back(c == '|' ? '\0' : c);
  bytes.append(2, '\0');
  return "hex(7):" + HexBytes(bytes);
}

inline std::string Hashed(std::string id) {
  for (char& c : id)
    if (c == '\\') c = '#';
  return id;
}

inline const std::string Hklm = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\";
inline const std::string HubGuid = "{f18a0e88-c30c-11d0-8815-00a0c906bed8}";

// The key of a device's interface of that class, as Windows keeps it.
inline std::string InterfaceKey(const std::string& id, const std::string& guid) {
  return Hklm + "Control\\DeviceClasses\\" + guid + "\\##?#" + Hashed(id) + "#" + guid;
}

inline void InterfaceKeys(std::ostream& reg, const std::string& id, const std::string& guid,
                          const std::string& link) {
  const std::string key = InterfaceKey(id, guid);
  reg << "[" << key << "]\n\"DeviceInstance\"=" << Quote(id) << "\n\n";
  reg << "[" << key << "\\#]\n\"SymbolicLink\"=" << Quote(link) << "\n\n";
  reg << "[" << key << "\\#\\Control]\n\"Linked\"=dword:00000001\n\n";
}

// devices.txt (see its header) as a .reg file.
inline std::string DeviceTreeReg(const std::string& text) {
  std::ostringstream reg, extra;
  reg << "Windows Registry Editor Version 5.00\n\n";
  std::istringstream in(text);
  std::string line, id;
  const std::map<std::string, std::string> renamed = {
      {"Parent", "StandinParent"}, {"Children", "StandinChildren"}, {"Problem", "StandinProblem"}};
  auto name = [&](std::string k) { return renamed.count(k) ? renamed.at(k) : k; };
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
    if (key == "device") {
      id = value;
      reg << "\n[" << Hklm << "Enum\\" << id << "]\n";
    } else if (key == "iface") {
      InterfaceKeys(extra, id, value, "\\\\?\\" + Hashed(id) + "#" + value);
    } else if (key.back() == '+') {
      reg << Quote(name(key.substr(0, key.size() - 1))) << "=" << MultiSz(value) << "\n";
    } else if (key.back() == '#') {
      char d[16];
      std::snprintf(d, sizeof d, "%08lx", std::stoul(value));
      reg << Quote(name(key.substr(0, key.size() - 1))) << "=dword:" << d << "\n";
    } else {
      reg << Quote(name(key)) << "=" << Quote(value) << "\n";
      if (key == "Driver")
        extra << "[" << Hklm << "Control\\Class\\" << value << "]\n\"DriverDesc\"=\"stand-in\"\n\n";
    }
  }
  return reg.str() + "\n" + extra.str();
}

struct TProbeOutput {
  int exit_code = -1;
  std::vector<std::pair<std::string, std::string>> lines;
  std::string raw;
  // The first value of a key ("(absent)" when there is none).
  std::string operator[](const std::string& key) const {
    for (const auto& [k, v] : lines)
      if (k == key) return v;
    return "(absent)";
  }
  std::vector<std::string> all(const std::string& key) const {
    std::vector<std::string> values;
    for (const auto& [k, v] : lines)
      if (k == key) values.push_back(v);
    return values;
  }
};

class TSetupBench {
 public:
  // `env` goes to every Wine process of the prefix, from its creation on (a
  // DISPLAY must be there before the prefix's desktop process starts).
  explicit TSetupBench(const std::string& name, std::vector<std::pair<std::string, std::string>> env = {})
      : prefix_(std::string(PADFEED_DEFAULT_PREFIX) + "-" + name), dir_(make_test_dir(name)), env_(std::move(env)) {
    Shell("wineserver -k");
    fs::remove_all(prefix_);
    Shell("wine64 wineboot --init");
    StartServer();
    const std::string standins = win64_dir() + "/tests/standins/";
    for (const char* f : {"setup_probe/setup_probe.exe", "cfgmgr32/cfgmgr32.dll", "setup_drivers/padhub.sys",
                          "setup_drivers/pollflt.sys"})
      fs::copy_file(standins + f, dir_ + "/" + fs::path(f).filename().string(),
                    fs::copy_options::overwrite_existing);
  }
  ~TSetupBench() { Shell("wineserver -k"); }

  // The prefix's server, from when the one running now has ended, kept up
  // for 5 minutes after the last program: with its usual 3 seconds it stops
  // the prefix's services (the stand-in hub driver among them) in a pause
  // that a loaded machine reaches between two steps. The bench's end stops
  // it at once; a test killed midway leaves it for those 5 minutes only.
  void StartServer() const {
    Shell("wineserver -w");
    Shell("wineserver -p300");
  }

  const std::string& dir() const { return dir_; }
  const std::string& prefix() const { return prefix_; }

  void Shell(const std::string& command) const {
    const std::string line = "cd '" + dir_ + "' && " + EnvPrefix() + command + " >/dev/null 2>&1";
    if (std::system(line.c_str()) != 0) {
      // wineboot and wineserver -k report states, not failures
    }
  }

  // Runs a command in the prefix and returns its standard output.
  std::string ShellOut(const std::string& command) const {
    const std::string line = "cd '" + dir_ + "' && " + EnvPrefix() + command + " 2>/dev/null";
    std::string out;
    if (FILE* p = popen(line.c_str(), "r")) {
      char buf[4096];
      size_t n;
      while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
      pclose(p);
    }
    return out;
  }

  // `wine64 reg ARGUMENTS`, tried again a few times when it fails: reg.exe
  // now and then fails to start while the prefix's services are busy. False
  // when it never succeeded.
  bool Reg(const std::string& arguments) const {
    const std::string line = "cd '" + dir_ + "' && " + EnvPrefix() + "wine64 reg " + arguments + " >/dev/null 2>&1";
    for (int attempt = 0; attempt < 8; ++attempt) {
      if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(250 * attempt));
      if (std::system(line.c_str()) == 0) return true;
    }
    return false;
  }

  bool ImportReg(const std::string& name, const std::string& text) const {
    write_text_file(dir_ + "/" + name, text);
    return Reg("import " + name);
  }

  TProbeOutput Probe(const std::vector<std::string>& args, double timeout = 60) const {
    return Run("setup_probe.exe", args, timeout);
  }

  // Copies a file of the win64 build (or any path) into the test folder.
  void CopyIn(const std::string& path, const std::string& name = "") const {
    const std::string target = name.empty() ? fs::path(path).filename().string() : name;
    fs::copy_file(path, dir_ + "/" + target, fs::copy_options::overwrite_existing);
  }

  // The environment of every program of the bench.
  std::vector<std::pair<std::string, std::string>> Env() const {
    std::vector<std::pair<std::string, std::string>> env = env_;
    env.insert(env.end(), {{"WINEPREFIX", prefix_}, {"WINEDLLOVERRIDES", "cfgmgr32=n"}});
    return env;
  }

  // Runs a program of the test folder; its key=value lines. A run that
  // failed without a word was a program that did not start (as reg.exe,
  // now and then, while the prefix's services are busy): it is tried again.
  TProbeOutput Run(const std::string& exe, const std::vector<std::string>& args, double timeout = 60) const {
    WineCommand cmd;
    cmd.exe = dir_ + "/" + exe;
    cmd.args = args;
    cmd.env = Env();
    cmd.timeout_s = timeout;
    WineResult r = wine_run(cmd);
    for (int attempt = 0; attempt < 2 && !r.timed_out && r.exit_code != 0 && r.out.empty() && r.err.empty(); ++attempt)
      r = wine_run(cmd);
    TProbeOutput out;
    out.exit_code = r.exit_code;
    out.raw = r.out + r.err;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      const size_t eq = line.find('=');
      if (eq != std::string::npos) out.lines.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
  }

  std::string WinPath(const std::string& file) const { return to_windows_path(dir_ + "/" + file); }

  // Takes devices that a test added out of the tree again, in one import:
  // each one's Enum key (vendor and product level) and its USB device
  // interface, if it has one. False when the import failed.
  bool RemoveUsbDevices(const std::vector<std::string>& ids) const {
    const std::string usbDevice = "{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
    std::ostringstream reg;
    reg << "Windows Registry Editor Version 5.00\n\n";
    for (const std::string& id : ids) {
      reg << "[-" << Hklm << "Enum\\" << id.substr(0, id.rfind('\\')) << "]\n\n";
      reg << "[-" << InterfaceKey(id, usbDevice) << "]\n\n";
    }
    return ImportReg("removed.reg", reg.str());
  }
  bool RemoveUsbDevice(const std::string& id) const { return RemoveUsbDevices({id}); }

 private:
  std::string EnvPrefix() const {
    std::string vars = "WINEPREFIX='" + prefix_ + "' WINEDEBUG=-all PATH=/usr/lib/wine:$PATH ";
    for (const auto& [k, v] : env_) vars += k + "='" + v + "' ";
    return vars;
  }

  std::string prefix_;
  std::string dir_;
  std::vector<std::pair<std::string, std::string>> env_;
};

// A private X server for the window, message box and clipboard tests, which
// picks a free display number itself and reports it once it accepts clients.
class TXvfb {
 public:
  TXvfb() {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    // The server writes the number and the line's end in two writes, and
    // dies when the second finds the pipe closed: read the whole line.
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    if (!number.empty()) display_ = ":" + std::to_string(std::atoi(number.c_str()));
  }
  ~TXvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  TXvfb(const TXvfb&) = delete;
  TXvfb& operator=(const TXvfb&) = delete;
  const std::string& display() const { return display_; }

 private:
  std::string display_;
  pid_t pid_ = -1;
};

}  // namespace setup_e2e
