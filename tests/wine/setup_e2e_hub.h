// The fake device tree's instance IDs, and the stand-in hub's answers for
// it: ports, driver keys, speeds and pipes of its devices.
#pragma once

#include "../host/setup_hub_fixture.h"
#include "setup/HubLayout.h"
#include "setup_e2e_support.h"

namespace setup_e2e {

using namespace usbioctl;

// Devices of tests/data/setup/devices.txt.
inline const std::string Mouse = "USB\\VID_F00D&PID_0001\\M1";
inline const std::string Keyboard = "USB\\VID_F00D&PID_0002\\K1";
inline const std::string Composite = "USB\\VID_F00D&PID_0003\\C1";
inline const std::string Problem = "USB\\VID_F00D&PID_0004\\P1";
inline const std::string OffHub = "USB\\VID_F00D&PID_0005\\X1";
inline const std::string NoInterface = "USB\\VID_F00D&PID_0006\\Z1";
inline const std::string RootHub = "USB\\ROOT_HUB30\\PF2";
inline const std::string Controller = "PCI\\VEN_F00D&DEV_00C0\\PF1";
inline const std::string RootComplex = "ACPI\\PNP0A08\\PF0";
inline const std::string HidClassKey = "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Class\\{745a17a0-74d3-11d0-b6fe-00a0c90f57da}\\";

using TPipe = TPipeEntry;

inline std::string Connection(uint8_t speed, const std::vector<TPipe>& pipes, uint32_t claimed) {
  const std::vector<uint8_t> rec = ConnectionRecord(speed, claimed, pipes);
  return std::string(rec.begin(), rec.end());
}

inline std::string HubReg() {
  std::ostringstream reg;
  reg << "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\PadfeedStandins\\Hub]\n";
  // Wine names the hub's interface link after the instance ID itself.
  reg << "\"Link\"=\"usb#root_hub30#pf2#" << HubGuid << "\"\n\"Ports\"=dword:00000006\n";
  auto port = [&](int n, const std::string& key, const std::string* connection, int v2flags) {
    const std::string p = "\"Port" + std::to_string(n) + ".";
    reg << p << "DriverKey\"=" << Quote(key) << "\n";
    if (connection) reg << p << "Connection\"=hex:" << HexBytes(*connection) << "\n";
    if (v2flags >= 0) reg << p << "V2Flags\"=dword:0000000" << v2flags << "\n";
  };
  // 31 pipes claimed, 31 present: the 31st (an interrupt pipe, bInterval 1)
  // lies beyond the 30 entries the query's buffer holds.
  std::vector<TPipe> keyboardPipes(28, TPipe{2, 0});
  keyboardPipes.insert(keyboardPipes.begin(), TPipe{3, 8});
  keyboardPipes.push_back({3, 2});
  const std::string mouse = Connection(SpeedLow, {{3, 10}}, 1);
  std::vector<TPipe> withLate = keyboardPipes;
  withLate.push_back({3, 1});
  const std::string keyboard = Connection(SpeedFull, withLate, 31);
  const std::string composite = Connection(SpeedHigh, {{2, 0}, {2, 0}, {1, 1}}, 3);
  // Port 1 reports the driver key in capitals: the port search ignores case.
  port(1, "{745A17A0-74D3-11D0-B6FE-00A0C90F57DA}\\0901", &mouse, -1);
  port(2, "{745a17a0-74d3-11d0-b6fe-00a0c90f57da}\\0902", &keyboard, 0);
  port(3, "{36fc9e60-c465-11cf-8056-444553540000}\\0903", &composite, 5);
  port(4, "{745a17a0-74d3-11d0-b6fe-00a0c90f57da}\\0904", nullptr, -1);
  return reg.str();
}

// The fake device tree and the hub's answers imported, the stand-in hub
// driver started: empty when all went well, else what failed.
inline std::string SetUpDeviceTree(const TSetupBench& bench) {
  const std::string tree = read_text_file(source_dir() + "/tests/data/setup/devices.txt");
  if (!bench.ImportReg("tree.reg", DeviceTreeReg(tree))) return "tree.reg not imported";
  if (!bench.ImportReg("hub.reg", HubReg())) return "hub.reg not imported";
  const TProbeOutput out = bench.Probe({"svc-install", "padhub", "\\??\\" + bench.WinPath("padhub.sys"), "3", "+",
                                        "svc-test", "padhub", "0"});
  return out["running"] == "1" ? std::string() : "the hub driver did not start: " + out.raw;
}

}  // namespace setup_e2e
