/*
 * Platform-free rules behind the device code: ASCII case mapping and comparison, device-name
 * composition, splitting and joining NUL-separated string lists, the lower-filter edit, and
 * conversions between a rate index, the raw registry value and its label. RateIntervals and
 * RateLabels are parallel tables in which index 0 pairs raw 0, meaning no override, with the label
 * Default.
 */
#include "setup/DevRules.h"

#include <algorithm>
#include <cstdio>

const char* const FilterNames[DeviceFilterCount] = {
    "Mice", "Keyboards", "Game Controllers", "HIDs", "with Interrupts",
    "USB", "All", "with POLLFLT", "with Problem"};

const char* const KnownControllerDrivers[KnownControllerDriverCount] = {
    "USBXHCI", "USBEHCI", "USBUHCI", "USBOHCI", "UHCD", "OPENHCI", "IUSB3XHC", "XHCDRV"};

const uint32_t RateIntervals[RateIndexCount] = {0, 1, 2, 4, 8, 16, 32};
const char* const RateLabels[RateIndexCount] = {"Default", "1000", "500", "250", "125", "62", "31"};

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

bool SameTextAscii(const std::string& a, const std::string& b) { return UpperAscii(a) == UpperAscii(b); }

// No friendly name gives the description; a friendly name already holding the description is used
// alone; otherwise "Mouse" and "Left" give "Mouse - Left".
std::string ComposeDeviceName(const std::string& description, const std::string& friendly) {
  if (friendly.empty()) return description;
  if (!description.empty() && friendly.find(description) != std::string::npos) return friendly;
  return description + " - " + friendly;
}

void AppendJoinedName(std::string& joined, const std::string& name) {
  joined = joined.empty() ? name : joined + "; " + name;
}

// The text before the first backslash, or empty when there is none: "USB\A\B" gives "USB".
std::string EnumeratorFromInstanceId(const std::string& instanceId) {
  const size_t slash = instanceId.find('\\');
  return slash == std::string::npos ? std::string() : instanceId.substr(0, slash);
}

// Splits at the last backslash; with none, the subkey is empty and the whole path is the value
// name.
void SplitKeyPath(const std::string& path, std::string& subkey, std::string& valueName) {
  const size_t slash = path.rfind('\\');
  if (slash == std::string::npos) {
    subkey.clear();
    valueName = path;
  } else {
    subkey = path.substr(0, slash);
    valueName = path.substr(slash + 1);
  }
}

// returned counts the terminating NUL, so 6 gives 5 characters; 0 or more than the buffer gives
// empty text.
std::string CutReturnedText(const char* buffer, size_t bufferSize, size_t returned) {
  if (returned == 0 || returned > bufferSize) return std::string();
  return std::string(buffer, returned - 1);
}

bool HardwareIdsNameGameController(const std::string& hardwareIds) {
  return hardwareIds.find("HID_DEVICE_SYSTEM_GAME") != std::string::npos;
}

// True when any listed driver name appears anywhere in the upper-cased service, so an empty
// service is never known.
bool ServiceIsKnownController(const std::string& service) {
  const std::string upper = UpperAscii(service);
  bool known = false;
  for (const char* name : KnownControllerDrivers)
    if (upper.find(name) != std::string::npos) known = true;
  return known;
}

std::string DeviceIndexMessage(int index, int count) {
  char text[64];
  std::snprintf(text, sizeof text, "TDeviceList.GetDevice(%d) from %d", index + 1, count);
  return text;
}

// High speed stores the index itself, capped at the last index; low speed picks the first interval
// not below raw: raw 3 gives index 3 (interval 4), and raw 40 matches none and gives the last
// index.
uint32_t RateIndexFromRaw(uint32_t raw, bool highSpeed) {
  if (highSpeed) return std::min<uint32_t>(raw, RateIndexCount - 1);
  for (uint32_t i = 0; i < RateIndexCount; ++i)
    if (RateIntervals[i] >= raw) return i;
  return RateIndexCount - 1;
}

uint32_t RawFromRateIndex(uint32_t index, bool highSpeed) {
  index = std::min<uint32_t>(index, RateIndexCount - 1);
  return highSpeed ? index : RateIntervals[index];
}

std::string RateTextFor(uint32_t index, bool highSpeed) {
  index = std::min<uint32_t>(index, RateIndexCount - 1);
  // High-speed index 3 gives 8000 >> 2 = 2000; index 0 and every low-speed index use the label
  // table.
  if (highSpeed && index > 0) return std::to_string(8000u >> (index - 1));
  return RateLabels[index];
}

// Each NUL ends an entry, trailing text without a NUL is kept, and trailing empty entries are
// dropped: "a\0b\0\0" gives a and b.
TStringList SplitMultiSz(const char* data, size_t size) {
  TStringList list;
  size_t start = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] != '\0') continue;
    list.emplace_back(data + start, i - start);
    start = i + 1;
  }
  if (start < size) list.emplace_back(data + start, size - start);
  TrimTrailingEmpty(list);
  return list;
}

void TrimTrailingEmpty(TStringList& list) {
  while (!list.empty() && list.back().empty()) list.pop_back();
}

// Each entry is NUL-ended and one more NUL closes the list, so a and b give five bytes; an empty
// list gives empty text.
std::string JoinMultiSz(const TStringList& list) {
  if (list.empty()) return std::string();
  std::string text;
  for (const std::string& entry : list) {
    text += entry;
    text.push_back('\0');
  }
  text.push_back('\0');
  return text;
}

std::string JoinComma(const TStringList& list) {
  std::string text;
  for (size_t i = 0; i < list.size(); ++i) text += (i ? "," : "") + list[i];
  return text;
}

bool ListHasFilter(const TStringList& list, const std::string& entry) {
  // Each entry is lower-cased before comparing; entry itself is compared as given.
  return std::any_of(list.begin(), list.end(),
                     [&](const std::string& e) { return LowerAscii(e) == entry; });
}

bool EditFilterList(TStringList& list, const std::string& entry, bool on) {
  bool changed = false, found = false;
  // Walks backwards so an erase does not shift entries not yet visited; with on false every copy
  // is removed.
  for (size_t i = list.size(); i-- > 0;) {
    if (LowerAscii(list[i]) != entry) continue;
    found = true;
    if (!on) {
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      changed = true;
    }
  }
  // A missing entry is inserted at the front; if it is already present, nothing changes and false
  // is returned.
  if (on && !found) {
    list.insert(list.begin(), entry);
    changed = true;
  }
  return changed;
}
