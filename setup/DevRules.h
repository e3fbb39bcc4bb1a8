// The device model's rules that need no platform: filter names, display
// names, the rate override mapping, the lower-filter multi-string and its
// edits, the known host-controller drivers. 8-bit text throughout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum TDeviceFilter : int {
  dfMice = 0,
  dfKeyboards,
  dfGameControllers,
  dfHids,
  dfWithInterrupts,
  dfUsb,
  dfAll,
  dfWithPollFilter,
  dfWithProblem,
};
constexpr int DeviceFilterCount = 9;
extern const char* const FilterNames[DeviceFilterCount];

// Filters below "All" enumerate the USB device interface; the others (and
// negative values) pick the set this way too.
inline bool FilterUsesInterfaceSet(int filter) { return filter < dfAll; }

using TStringList = std::vector<std::string>;

std::string UpperAscii(std::string text);
std::string LowerAscii(std::string text);
bool SameTextAscii(const std::string& a, const std::string& b);

// Description and friendly name as the grid shows them.
std::string ComposeDeviceName(const std::string& description, const std::string& friendly);

// Appends a name to a "; "-joined list.
void AppendJoinedName(std::string& joined, const std::string& name);

// The enumerator part of an instance ID: up to the first backslash, empty
// without one.
std::string EnumeratorFromInstanceId(const std::string& instanceId);

// Value name after the last backslash, subkey before it.
void SplitKeyPath(const std::string& path, std::string& subkey, std::string& valueName);

// Text of a buffer that a registry or property call filled: `returned` bytes
// counted with the terminating NUL. 0 bytes (or a size beyond the buffer)
// give empty text.
std::string CutReturnedText(const char* buffer, size_t bufferSize, size_t returned);

// The hardware-ID multi-string names a game controller.
bool HardwareIdsNameGameController(const std::string& hardwareIds);

constexpr int KnownControllerDriverCount = 8;
extern const char* const KnownControllerDrivers[KnownControllerDriverCount];
bool ServiceIsKnownController(const std::string& service);

std::string DeviceIndexMessage(int index, int count);

// --- rate override ---------------------------------------------------------
constexpr uint32_t RateIndexCount = 7;
extern const uint32_t RateIntervals[RateIndexCount];
extern const char* const RateLabels[RateIndexCount];

uint32_t RateIndexFromRaw(uint32_t raw, bool highSpeed);
uint32_t RawFromRateIndex(uint32_t index, bool highSpeed);
std::string RateTextFor(uint32_t index, bool highSpeed);

// --- lower filters ----------------------------------------------------------
// The filter entry as the list holds it on the NT family and on Windows 9x.
constexpr const char* PollFilterNameNt = "pollflt";
constexpr const char* PollFilterName9x = "pollflt.sys";

// Entries at every NUL, empty entries at the end dropped.
TStringList SplitMultiSz(const char* data, size_t size);
void TrimTrailingEmpty(TStringList& list);
// Every entry and its NUL, then one more NUL; empty list: empty text.
std::string JoinMultiSz(const TStringList& list);
std::string JoinComma(const TStringList& list);

bool ListHasFilter(const TStringList& list, const std::string& entry);
// Adds the entry at the front when absent (on) or removes every case variant
// (off). Returns whether the list changed.
bool EditFilterList(TStringList& list, const std::string& entry, bool on);

// How a LowerFilters read ended: the value, none at all, or a failure that
// must keep any edit from overwriting the entries it could not see.
enum class TFilterRead { Ok, Absent, Failed };
