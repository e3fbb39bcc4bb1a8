// The "Copy IDs" report: the ID lines, driver files, optional detail lines,
// the controller block and the OS line, built from fake devices and files.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "setup/DeviceReport.h"
#include "setup/LibText.h"

namespace {

using namespace std::string_literals;

// Entries are joined with byte 255. The list ends at the first empty entry or at the end of the
// text, so in "A\0\0B\0" the B is never reached.
TEST(SetupReport, MultiSzToSeparated) {
  const char sep = static_cast<char>(255);
  EXPECT_EQ(MultiSzToSeparated("ID\0HW1\0HW2\0\0"s), "ID"s + sep + "HW1" + sep + "HW2");
  EXPECT_EQ(MultiSzToSeparated("ID\0\0"s), "ID");
  EXPECT_EQ(MultiSzToSeparated("A\0"s), "A") << "the end counts as a NUL";
  EXPECT_EQ(MultiSzToSeparated("A\0B"s), "A"s + sep + "B");
  EXPECT_EQ(MultiSzToSeparated("A\0\0B\0"s), "A") << "the text ends at the first pair";
  EXPECT_EQ(MultiSzToSeparated(""), "");
}

// Only the base name counts, taken after the last backslash or colon. The match ignores case,
// allows a .sys ending or none, and takes usbehci, usbuhci and usbohci. usbxhci and usbehci2 do
// not match, and a dot in a directory name does not matter.
TEST(SetupReport, UsbPortMiniportsByBaseName) {
  struct Case {
    const char* path;
    bool miniport;
  } cases[] = {
      {"\\SystemRoot\\System32\\drivers\\usbehci.sys", true}, {"UsbUhci.SYS", true}, {"C:usbohci", true},
      {"System32\\DRIVERS\\usbxhci.sys", false},              {"usbehci2.sys", false}, {"", false},
      {"\\??\\D:\\drv.x\\usbehci", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUsbPortMiniport(c.path), c.miniport) << c.path;
}

// Speeds 0 to 4 have names, and any other value gives "Unknown".
TEST(SetupReport, SpeedNames) {
  const std::map<int, std::string> names = {{0, "Low"},       {1, "Full"},    {2, "High"},   {3, "Super"},
                                            {4, "SuperPlus"}, {5, "Unknown"}, {255, "Unknown"}};
  for (const auto& [speed, name] : names) EXPECT_EQ(SpeedName(static_cast<uint8_t>(speed)), name);
}

// With the second flag true, the list starts with the given binary, even when it is empty, and
// adds USBPORT.SYS when the service is a miniport. With it false, the first argument is split at
// commas, and USBPORT.SYS is added once even for two miniports. POLLFLT.SYS comes last when the
// fourth argument is true.
TEST(SetupReport, DriverBinaries) {
  EXPECT_EQ(DriverBinaries("usbehci", true, "\\SystemRoot\\System32\\drivers\\usbehci.sys", false),
            (TStringList{"\\SystemRoot\\System32\\drivers\\usbehci.sys", "USBPORT.SYS"}));
  EXPECT_EQ(DriverBinaries("HidUsb", true, "", true), (TStringList{"", "POLLFLT.SYS"}));
  EXPECT_EQ(DriverBinaries("a.sys,usbuhci.sys,usbohci.sys", false, "", true),
            (TStringList{"a.sys", "usbuhci.sys", "usbohci.sys", "USBPORT.SYS", "POLLFLT.SYS"}))
      << "9x: the comma list, one USBPORT.SYS at most";
}

// The minor version is printed as a plain number, so 4.90 keeps both digits.
TEST(SetupReport, OsLine) {
  EXPECT_EQ(OsLine({true, true, 10, 0}), "OS: NT x64 (amd64) v10.0\r\n");
  EXPECT_EQ(OsLine({true, false, 6, 1}), "OS: NT x86 (i386) v6.1\r\n");
  EXPECT_EQ(OsLine({false, false, 4, 90}), "OS: 9x v4.90\r\n");
}

// These are the file queries BuildDeviceReport makes. A binary gets a Path line only when it is in
// present, and a Version line only when it is in versions.
struct TFakeFiles {
  std::set<std::string> present;
  std::map<std::string, std::string> versions;
  std::map<std::string, std::string> binaries;
  std::string ServiceBinary(const std::string& s) { return binaries.count(s) ? binaries[s] : ""; }
  bool Opens(const std::string& e) { return present.count(e) > 0; }
  // The full-path rule of the Windows layer, with C:\windows as the Windows
  // directory.
  std::string FullPath(const std::string& e) { return DriverFullPathFor(e, "C:\\windows"); }
  std::string Version(const std::string& e) { return versions.count(e) ? versions[e] : ""; }
};

// The controller pointer supplies the Controller block, and the remaining fields decide which
// optional detail lines appear.
struct TFakeDevice {
  std::string InstanceId, hardwareIds, name, service, filters;
  bool filter = false, interrupt = true;
  uint8_t speed = 255, minI = 0, maxI = 0;
  uint32_t raw = 0;
  TFakeDevice* controller = nullptr;
  std::string GetDriverService() { return service; }
  std::string GetHardwareIds() { return hardwareIds; }
  std::string GetDisplayName() { return name; }
  bool HasPollFilter() { return filter; }
  std::string GetLowerFiltersText() { return filters; }
  uint8_t GetBusSpeed() { return speed; }
  bool QueryHubConnection() { return interrupt; }
  uint8_t GetMinBInterval() { return minI; }
  uint8_t GetMaxBInterval() { return maxI; }
  uint32_t ReadRateOverride() { return raw; }
  TFakeDevice* GetControllerDevice() { return controller; }
};

// Each block quotes the instance ID and then each hardware ID. \SystemRoot maps to C:\windows, and
// a bare POLLFLT.SYS or USBPORT.SYS maps to System32\DRIVERS. The controller's usbehci.sys does
// not open, so it has no Path line. Its empty filters, speed 255, zero range and zero override
// leave out all four detail lines, which the mouse shows.
TEST(SetupReport, WholeReport) {
  TFakeDevice controller{"PCI\\VEN_1\\3", "PCI\\VEN_1\0PCI\\CC_0C03\0"s, "EHCI Controller", "usbehci", ""};
  TFakeDevice mouse{"USB\\VID_1\\M1", "USB\\VID_1&REV_1\0USB\\VID_1\0"s, "USB Mouse", "HidUsb", "pollflt,kbd"};
  mouse.filter = true;
  mouse.speed = 0;
  mouse.minI = 1;
  mouse.maxI = 10;
  mouse.raw = 4;
  mouse.controller = &controller;
  TFakeFiles files;
  files.binaries = {{"HidUsb", "\\SystemRoot\\System32\\drivers\\hidusb.sys"},
                    {"usbehci", "System32\\drivers\\usbehci.sys"}};
  files.present = {"\\SystemRoot\\System32\\drivers\\hidusb.sys", "POLLFLT.SYS", "USBPORT.SYS"};
  files.versions = {{"POLLFLT.SYS", "2.7.1.9"}};
  const std::string report = BuildDeviceReport(mouse, files, {true, true, 10, 0});
  EXPECT_EQ(report,
            "Device:\r\n"
            "\"USB\\VID_1\\M1\"\r\n\"USB\\VID_1&REV_1\"\r\n\"USB\\VID_1\"\r\n"
            "  Name: USB Mouse\r\n  Driver: HidUsb\r\n"
            "  Binary: \\SystemRoot\\System32\\drivers\\hidusb.sys\r\n"
            "    Path: C:\\windows\\System32\\drivers\\hidusb.sys\r\n"
            "  Binary: POLLFLT.SYS\r\n    Path: C:\\windows\\System32\\DRIVERS\\POLLFLT.SYS\r\n"
            "    Version: 2.7.1.9\r\n"
            "  LowerFilters: pollflt,kbd\r\n  BusSpeed: 0 (Low)\r\n  bInterval: 1 - 10\r\n"
            "  Overrided.bInterval: 4\r\n"
            "\r\nController:\r\n"
            "\"PCI\\VEN_1\\3\"\r\n\"PCI\\VEN_1\"\r\n\"PCI\\CC_0C03\"\r\n"
            "  Name: EHCI Controller\r\n  Driver: usbehci\r\n"
            "  Binary: System32\\drivers\\usbehci.sys\r\n"
            "  Binary: USBPORT.SYS\r\n    Path: C:\\windows\\System32\\DRIVERS\\USBPORT.SYS\r\n"
            "\r\nOS: NT x64 (amd64) v10.0\r\n");
}

// With no hardware IDs, only the instance ID is quoted. An empty driver still prints empty Driver
// and Binary lines. The bInterval line is left out when there is no interrupt pipe, even though
// minI is 4.
TEST(SetupReport, OptionalLinesLeftOut) {
  TFakeDevice controller{"ROOT\\1", "", "Root", "", ""};
  TFakeDevice device{"USB\\X\\1", "", "Plain", "", ""};
  device.controller = &controller;
  device.minI = 4;  // no interrupt pipe: the range is not reported
  device.interrupt = false;
  TFakeFiles files;
  const std::string report = BuildDeviceReport(device, files, {true, false, 6, 1});
  EXPECT_EQ(report,
            "Device:\r\n\"USB\\X\\1\"\r\n  Name: Plain\r\n  Driver: \r\n  Binary: \r\n"
            "\r\nController:\r\n\"ROOT\\1\"\r\n  Name: Root\r\n  Driver: \r\n  Binary: \r\n"
            "\r\nOS: NT x86 (i386) v6.1\r\n");
}

}  // namespace
