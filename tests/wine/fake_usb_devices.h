// Fake USB devices for the Wine tests: entries in the prefix's registry
// that Wine's SetupDi calls enumerate (device entries under Enum\USB and
// interface entries under DeviceClasses). Wine builds each interface path
// from the instance id (\\?\usb#vid_..&pid_..#serial#{guid}, lower case).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "wine_runner.h"

const char* const kUsbInterface = "{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
const char* const kUsbClass = "{36FC9E60-C465-11CF-8056-444553540000}";

struct FakeDevice {
  std::string instance_id;                 // USB\VID_D15C&PID_0101\SERIAL
  std::string interface_guid = kUsbInterface;  // empty: no device interface
};

inline std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// What Wine reports as the interface path of a device.
inline std::string wine_path(const FakeDevice& d) {
  std::string id = d.instance_id;
  std::replace(id.begin(), id.end(), '\\', '#');
  return "\\\\?\\" + lower(id) + "#" + lower(d.interface_guid);
}

inline std::string reg_string(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return "\"" + out + "\"";
}

inline std::string reg_text(const std::vector<FakeDevice>& devices) {
  const std::string root = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\";
  std::ostringstream reg;
  reg << "REGEDIT4\n\n";
  for (const FakeDevice& d : devices) {
    reg << "[" << root << "Enum\\" << d.instance_id << "]\n"
        << "\"ClassGUID\"=" << reg_string(kUsbClass) << "\n"
        << "\"DeviceDesc\"=\"Discovery test device\"\n\n";
    if (d.interface_guid.empty()) continue;
    std::string link_name = d.instance_id;
    std::replace(link_name.begin(), link_name.end(), '\\', '#');
    const std::string key = root + "Control\\DeviceClasses\\" + d.interface_guid + "\\##?#" + link_name + "#" +
                            d.interface_guid;
    reg << "[" << key << "]\n"
        << "\"DeviceInstance\"=" << reg_string(d.instance_id) << "\n\n"
        << "[" << key << "\\#]\n"
        << "\"SymbolicLink\"=" << reg_string(wine_path(d)) << "\n\n"
        << "[" << key << "\\#\\Control]\n"
        << "\"Linked\"=dword:00000001\n\n";
  }
  return reg.str();
}

inline void register_devices(const std::string& dir, const std::vector<FakeDevice>& devices) {
  const std::string file = dir + "/devices.reg";
  write_text_file(file, reg_text(devices));
  WineCommand cmd{"regedit", {"/S", to_windows_path(file)}, {}, dir, 60.0};
  const WineResult r = wine_run(cmd);
  ASSERT_EQ(r.exit_code, 0) << r.err;
}

