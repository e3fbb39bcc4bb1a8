/*
 * Text helpers for the Copy IDs report. The instance ID and the hardware-ID multi-string become
 * quoted lines. The driver file list comes from the service: one binary on NT, a comma list on 9x,
 * with USBPORT.SYS and POLLFLT.SYS appended as needed. The OS line names the platform and version.
 */
#include "setup/DeviceReport.h"

namespace {

constexpr char Separator = static_cast<char>(255);

}  // namespace

std::string MultiSzToSeparated(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\0') {
      out.push_back(text[i]);
      continue;
    }
    // A NUL followed by another NUL, or a NUL at the very end, ends the text; e.g. "A\0B\0\0"
    // gives A, 255, B.
    if (i + 1 == text.size() || text[i + 1] == '\0') break;
    out.push_back(Separator);
  }
  return out;
}

bool IsUsbPortMiniport(const std::string& path) {
  const size_t cut = path.find_last_of("\\:");
  std::string base = cut == std::string::npos ? path : path.substr(cut + 1);
  const size_t dot = base.rfind('.');
  if (dot != std::string::npos) base.erase(dot);
  base = UpperAscii(base);
  // Only entries 1 to 3 of the known controller drivers are compared; the upper-casing above makes
  // the comparison case-insensitive.
  for (int i = 1; i <= 3; ++i)
    if (base == KnownControllerDrivers[i]) return true;
  return false;
}

std::string SpeedName(uint8_t speed) {
  static const char* const names[] = {"Low", "Full", "High", "Super", "SuperPlus"};
  return speed < 5 ? names[speed] : "Unknown";
}

std::string QuotedIdLines(const std::string& instanceId, const std::string& hardwareIds) {
  std::string ids = instanceId;
  ids.push_back('\0');
  ids += hardwareIds;
  ids.push_back('\0');
  std::string quoted = "\"";
  // The instance ID goes in front of the hardware IDs as one more multi-string entry, so it gets
  // its own quoted line; with no hardware IDs, the double NUL ends the text after it.
  for (char c : MultiSzToSeparated(ids)) {
    if (c == Separator)
      quoted += "\"\r\n\"";
    else
      quoted.push_back(c);
  }
  return quoted + "\"\r\n";
}

TStringList DriverBinaries(const std::string& service, bool nt, const std::string& serviceBinary,
                           bool hasPollFilter) {
  TStringList entries;
  if (nt) {
    entries.push_back(serviceBinary);
  } else {
    size_t start = 0;
    for (size_t comma; (comma = service.find(',', start)) != std::string::npos; start = comma + 1)
      entries.push_back(service.substr(start, comma - start));
    entries.push_back(service.substr(start));
  }
  // The scan runs from the last entry; at most one USBPORT.SYS is added, however many miniports
  // the list names.
  for (size_t i = entries.size(); i-- > 0;) {
    if (IsUsbPortMiniport(entries[i])) {
      entries.push_back("USBPORT.SYS");
      break;
    }
  }
  if (hasPollFilter) entries.push_back("POLLFLT.SYS");
  return entries;
}

std::string OsLine(const TSystemFacts& system) {
  // Wow64 only picks the x64 label on the NT family; 9x ignores it.
  const char* platform = !system.Nt ? "9x" : system.Wow64 ? "NT x64 (amd64)" : "NT x86 (i386)";
  return std::string("OS: ") + platform + " v" + std::to_string(system.Major) + "." + std::to_string(system.Minor) +
         "\r\n";
}
