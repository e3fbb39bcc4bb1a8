// The registry and device effects of TDevice: the "bInterval" rate override
// in the driver key, the POLLFLT entry of the lower-filter list, the restart.
#include <vector>

#include "setup/DevInfo.h"
#include "setup/WinHandles.h"

namespace {

// Value name in the device's driver key that holds the rate override.
constexpr const char* RateValueName = "bInterval";
constexpr const char* LowerFiltersValueName = "LowerFilters";
constexpr DWORD FilterBufferSize = 1024;

// The lower-filter entry name differs between the NT and 9x platforms.
std::string PollFilterEntry() { return IsNtPlatform() ? PollFilterNameNt : PollFilterName9x; }

// Reads a value of unknown size: first into `initial` bytes, then at the size
// the call asks for. `read` takes (buffer, in: room / out: bytes) and returns
// the Windows error code.
template <typename Read>
DWORD ReadGrowing(std::vector<char>& data, DWORD initial, Read read) {
  data.assign(initial, '\0');
  DWORD size = initial;
  DWORD error = read(data.data(), size);
  if ((error == ERROR_INSUFFICIENT_BUFFER || error == ERROR_MORE_DATA) && size > initial) {
    data.assign(size, '\0');
    error = read(data.data(), size);
  }
  data.resize(error == ERROR_SUCCESS ? std::min<DWORD>(size, static_cast<DWORD>(data.size())) : 0);
  return error;
}

}  // namespace

HKEY TDevice::OpenDriverKey(REGSAM access) const {
  // Copied because the SetupAPI call takes a non-const element pointer.
  SP_DEVINFO_DATA el = FDevInfoData;
  return SetupDiOpenDevRegKey(FDevInfoSet, &el, DICS_FLAG_GLOBAL, 0, DIREG_DRV, access);
}

HKEY TDevice::OpenHardwareKey(REGSAM access) const {
  SP_DEVINFO_DATA el = FDevInfoData;
  return SetupDiOpenDevRegKey(FDevInfoSet, &el, DICS_FLAG_GLOBAL, 0, DIREG_DEV, access);
}

// Returns 0 when the key or value is missing or the value is not exactly four bytes, so 0 stands
// for no override.
uint32_t TDevice::ReadRateOverride() const {
  TRegKey key(OpenDriverKey(KEY_QUERY_VALUE));
  if (!key.Valid()) return 0;
  DWORD value = 0, size = sizeof value;
  if (RegQueryValueExA(key.Get(), RateValueName, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
          ERROR_SUCCESS ||
      size != sizeof value)
    return 0;
  return value;
}

void TDevice::WriteRateOverride(uint32_t value) const {
  TRegKey key(OpenDriverKey(KEY_SET_VALUE));
  if (!key.Valid()) return;
  if (value != 0) {
    const DWORD v = value;
    RegSetValueExA(key.Get(), RateValueName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v);
  } else {
    RegDeleteValueA(key.Get(), RateValueName);
  }
}

// The stored raw value is read differently for high-speed devices, so this also runs the hub
// query.
uint32_t TDevice::GetRateIndex() {
  if (!FRateIndexValid) {
    FRateIndex = RateIndexFromRaw(ReadRateOverride(), IsHighSpeed());
    FRateIndexValid = true;
  }
  return FRateIndex;
}

void TDevice::SetRateIndex(uint32_t index) {
  // Cleared before writing so the next GetRateIndex reads the registry again; index 0 maps to raw
  // 0, which deletes the value.
  FRateIndexValid = false;
  WriteRateOverride(RawFromRateIndex(index, IsHighSpeed()));
}

std::string TDevice::GetRateText() {
  const bool high = IsHighSpeed();
  return RateTextFor(GetRateIndex(), high);
}

TFilterRead TDevice::ReadLowerFiltersInto(TStringList& list) const {
  // Cleared first so an Absent or Failed result leaves the list empty.
  list.clear();
  std::vector<char> data;
  DWORD error = ERROR_SUCCESS;
  if (IsNtPlatform()) {
    error = ReadGrowing(data, FilterBufferSize, [&](char* buffer, DWORD& size) {
      SP_DEVINFO_DATA el = FDevInfoData;
      DWORD required = 0;
      const BOOL ok = SetupDiGetDeviceRegistryPropertyA(FDevInfoSet, &el, SPDRP_LOWERFILTERS, nullptr,
                                                        reinterpret_cast<BYTE*>(buffer), size, &required);
      const DWORD e = ok ? ERROR_SUCCESS : GetLastError();
      // Reporting the required size lets ReadGrowing retry with a larger buffer.
      size = required;
      return e;
    });
    // The platform tells an absent property by ERROR_INVALID_DATA.
    if (error == ERROR_INVALID_DATA || error == ERROR_FILE_NOT_FOUND) return TFilterRead::Absent;
  } else {
    // On 9x the list is a value in the hardware key; a key that cannot be opened counts as Failed,
    // not Absent.
    TRegKey key(OpenHardwareKey(KEY_QUERY_VALUE));
    if (!key.Valid()) return TFilterRead::Failed;
    error = ReadGrowing(data, FilterBufferSize, [&](char* buffer, DWORD& size) {
      return static_cast<DWORD>(RegQueryValueExA(key.Get(), LowerFiltersValueName, nullptr, nullptr,
                                                 reinterpret_cast<BYTE*>(buffer), &size));
    });
    if (error == ERROR_FILE_NOT_FOUND) return TFilterRead::Absent;
  }
  if (error != ERROR_SUCCESS) return TFilterRead::Failed;
  list = SplitMultiSz(data.data(), data.size());
  return TFilterRead::Ok;
}

// Discards the status, so a missing list and an unreadable one both give an empty list.
TStringList TDevice::ReadLowerFilters() const {
  TStringList list;
  ReadLowerFiltersInto(list);
  return list;
}

void TDevice::WriteLowerFilters(TStringList& list) const {
  // Trailing empty entries are dropped, and an empty list becomes empty text, which removes the
  // property on NT and deletes the value on 9x.
  TrimTrailingEmpty(list);
  const std::string text = JoinMultiSz(list);
  const auto* bytes = reinterpret_cast<const BYTE*>(text.data());
  const auto length = static_cast<DWORD>(text.size());
  if (IsNtPlatform()) {
    SP_DEVINFO_DATA el = FDevInfoData;
    SetupDiSetDeviceRegistryPropertyA(FDevInfoSet, &el, SPDRP_LOWERFILTERS, text.empty() ? nullptr : bytes, length);
    return;
  }
  TRegKey key(OpenHardwareKey(KEY_SET_VALUE));
  if (!key.Valid()) return;
  if (!text.empty())
    RegSetValueExA(key.Get(), LowerFiltersValueName, 0, REG_MULTI_SZ, bytes, length);
  else
    RegDeleteValueA(key.Get(), LowerFiltersValueName);
}

std::string TDevice::GetLowerFiltersText() const { return JoinComma(ReadLowerFilters()); }

bool TDevice::HasPollFilter() {
  if (!FHasFilterValid) {
    FHasFilter = ListHasFilter(ReadLowerFilters(), PollFilterEntry());
    FHasFilterValid = true;
  }
  return FHasFilter;
}

bool TDevice::SetPollFilter(bool on) {
  // Cleared even when the change is refused, so HasPollFilter reads the list again next time.
  FHasFilterValid = false;
  TStringList list;
  // A list that could not be read must not be replaced by one without the
  // entries it holds: refuse the change instead.
  if (ReadLowerFiltersInto(list) == TFilterRead::Failed) return false;
  // An Absent list continues as empty, so turning the filter on writes a one-entry list; nothing
  // is written when EditFilterList reports no change.
  if (EditFilterList(list, PollFilterEntry(), on)) WriteLowerFilters(list);
  return true;
}

// The header is two four-byte fields and the parameters add three more, 8 + 12 = 20; the build
// stops if the layout differs.
static_assert(sizeof(SP_CLASSINSTALL_HEADER) == 8);
static_assert(sizeof(SP_PROPCHANGE_PARAMS) == 20);

void TDevice::RestartDevice() const {
  SP_PROPCHANGE_PARAMS params{};
  params.ClassInstallHeader.cbSize = sizeof(SP_CLASSINSTALL_HEADER);
  params.ClassInstallHeader.InstallFunction = DIF_PROPERTYCHANGE;
  params.StateChange = DICS_PROPCHANGE;
  params.Scope = DICS_FLAG_CONFIGSPECIFIC;
  params.HwProfile = 0;
  SP_DEVINFO_DATA el = FDevInfoData;
  // The class installer is called only if the property-change parameters were accepted for this
  // element.
  if (SetupDiSetClassInstallParamsA(FDevInfoSet, &el, &params.ClassInstallHeader, sizeof params))
    SetupDiCallClassInstaller(DIF_PROPERTYCHANGE, FDevInfoSet, &el);
}
