// The "Copy IDs" report: the selected device and its host controller
// (IDs, names, driver services, driver files with paths and versions, filter
// list, bus speed, bInterval range and rate override) and the Windows
// version, one CR LF ended line each. Built from a device type offering the
// TDevice operations and a `Files` type for the driver files, so the text
// rules hold alike on the host and in the window.
#pragma once

#include <cstdint>
#include <string>

#include "setup/DevRules.h"
#include "setup/LibText.h"

// NULs become the character 255 until two NULs meet (the end of the text
// counts as a NUL); there the text ends.
std::string MultiSzToSeparated(const std::string& text);
// The base name (after the last backslash or colon, without extension) is
// one of the port miniports that run under USBPORT.SYS.
bool IsUsbPortMiniport(const std::string& path);
std::string SpeedName(uint8_t speed);

// The instance ID and each hardware ID on lines of their own, quoted.
std::string QuotedIdLines(const std::string& instanceId, const std::string& hardwareIds);
// Driver files of a device: the service's binary (NT) or its comma list
// (9x), USBPORT.SYS after a port miniport, POLLFLT.SYS with the filter.
TStringList DriverBinaries(const std::string& service, bool nt, const std::string& serviceBinary,
                           bool hasPollFilter);

struct TSystemFacts {
  bool Nt = true;
  bool Wow64 = false;
  uint32_t Major = 0;
  uint32_t Minor = 0;
};
std::string OsLine(const TSystemFacts& system);

// One driver file's lines. `Files` answers Opens (the file opens for
// reading), FullPath and Version for an entry as the device lists it.
template <typename Files>
std::string BinaryLines(const std::string& entry, Files& files) {
  std::string text = "  Binary: " + entry + "\r\n";
  if (!files.Opens(entry)) return text;
  text += "    Path: " + files.FullPath(entry) + "\r\n";
  const std::string version = files.Version(entry);
  if (!version.empty()) text += "    Version: " + version + "\r\n";
  return text;
}

template <typename Device, typename Files>
std::string GetDriverInfoText(Device& device, Files& files, bool nt) {
  const std::string service = device.GetDriverService();
  std::string text = QuotedIdLines(device.InstanceId, device.GetHardwareIds());
  text += "  Name: " + device.GetDisplayName() + "\r\n";
  text += "  Driver: " + service + "\r\n";
  const std::string binary = nt ? files.ServiceBinary(service) : std::string();
  for (const std::string& entry : DriverBinaries(service, nt, binary, device.HasPollFilter()))
    text += BinaryLines(entry, files);
  return text;
}

template <typename Device>
std::string DeviceDetailLines(Device& device) {
  std::string text;
  const std::string filters = device.GetLowerFiltersText();
  if (!filters.empty()) text += "  LowerFilters: " + filters + "\r\n";
  const uint8_t speed = device.GetBusSpeed();
  if (speed != 255) text += "  BusSpeed: " + std::to_string(speed) + " (" + SpeedName(speed) + ")\r\n";
  if (device.QueryHubConnection() && (device.GetMinBInterval() != 0 || device.GetMaxBInterval() != 0))
    text += "  bInterval: " + RangeText(device.GetMinBInterval(), device.GetMaxBInterval()) + "\r\n";
  const uint32_t raw = device.ReadRateOverride();
  if (raw != 0) text += "  Overrided.bInterval: " + std::to_string(raw) + "\r\n";
  return text;
}

template <typename Device, typename Files>
std::string BuildDeviceReport(Device& device, Files& files, const TSystemFacts& system) {
  std::string report = "Device:\r\n" + GetDriverInfoText(device, files, system.Nt);
  report += DeviceDetailLines(device);
  report += "\r\nController:\r\n" + GetDriverInfoText(*device.GetControllerDevice(), files, system.Nt);
  return report + "\r\n" + OsLine(system);
}
