// Setup's device model: one USB device-information element with everything
// the window shows about it (TDevice), and the devices of one enumeration
// that pass a device filter (TDeviceList). Windows only; 8-bit strings.
#pragma once

#include <windows.h>
#include <setupapi.h>
#include <cfgmgr32.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "setup/DevRules.h"

// An enumeration step that failed; the message names the step.
class EDeviceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using TDevInstArray = std::vector<DEVINST>;

// One device-information element plus answers about it that are filled on first call and kept in a
// field paired with a Valid flag; only the rate and filter setters clear theirs.
class TDevice {
 public:
  // set holds element and is where its own properties are read; relatedSet receives the parent,
  // controller and leaf elements that FindDevInfo opens. Neither set is owned here.
  TDevice(HDEVINFO set, const SP_DEVINFO_DATA& element, HDEVINFO relatedSet);
  ~TDevice();
  TDevice(const TDevice&) = delete;
  TDevice& operator=(const TDevice&) = delete;

  bool FindDevInfo(SP_DEVINFO_DATA& element, DEVINST devInst) const;
  DWORD GetPropertyDWord(DWORD property) const;
  std::string GetPropertyStr(DWORD property) const;
  DEVINST GetParentDevInst() const;
  // Built once and cached; throws EDeviceError when the parent cannot be opened in the related
  // set.
  TDevice* GetParentDevice();
  // Nearest ancestor with a host-controller interface, else a fallback ancestor, else this devnode
  // itself.
  DEVINST GetControllerDevInst() const;
  TDevice* GetControllerDevice();
  // Returns a copy of the cached leaf list; a device without children yields an empty list.
  TDevInstArray GetLeafDevInsts();
  bool DevInstHasClass(const GUID& classGuid, DEVINST devInst) const;
  bool DevInstHasInterface(const GUID& interfaceClass, DEVINST devInst) const;
  bool DevInstEnumeratorIs(const std::string& name, DEVINST devInst) const;
  HANDLE OpenInterface(const GUID& interfaceClass) const;
  bool IsUsbDevice() const;
  bool IsHub() const;
  // Non-const because the leaf list is computed and cached on first use.
  bool HasMouse();
  bool HasKeyboard();
  bool HasGameController();
  bool HasHid();
  bool HasProblem();
  std::string GetDisplayName();
  std::string JoinDevInstNames(const TDevInstArray& devInsts) const;
  std::string GetChildNames();
  std::string GetDriverService() const;
  // SPDRP_HARDWAREID with its NUL separators, as GetPropertyStr cuts it.
  std::string GetHardwareIds() const { return GetPropertyStr(SPDRP_HARDWAREID); }

  // USB hub query
  bool QueryHubConnection();
  // Port on the given hub whose driver key matches this device, or 0.
  unsigned FindHubPort(HANDLE hub) const;
  // Each hub getter runs QueryHubConnection first, which asks the hub only once per object.
  uint8_t GetMinBInterval();
  uint8_t GetMaxBInterval();
  uint8_t GetBusSpeed();
  bool IsHighSpeed();
  bool IsLowSpeed();
  bool IsKnownController();

  // rate override, lower filters, restart
  uint32_t ReadRateOverride() const;
  // Zero removes the override value instead of storing zero.
  void WriteRateOverride(uint32_t value) const;
  uint32_t GetRateIndex();
  void SetRateIndex(uint32_t index);
  std::string GetRateText();
  TStringList ReadLowerFilters() const;
  // Fills list and reports Ok, Absent or Failed; the list is empty unless Ok.
  TFilterRead ReadLowerFiltersInto(TStringList& list) const;
  void WriteLowerFilters(TStringList& list) const;
  std::string GetLowerFiltersText() const;
  bool HasPollFilter();
  // False when the filter list could not be read, so nothing was written.
  bool SetPollFilter(bool on);
  void RestartDevice() const;

  DEVINST DevInst() const { return FDevInfoData.DevInst; }
  HDEVINFO DevInfoSet() const { return FDevInfoSet; }
  const SP_DEVINFO_DATA& DevInfoData() const { return FDevInfoData; }

 private:
  // Shared body of GetParentDevice and GetControllerDevice: cache holds the built device, find
  // picks the devnode, and step becomes the exception text.
  TDevice* RelatedDevice(std::unique_ptr<TDevice>& cache, DEVINST (TDevice::*find)() const, const char* step);
  void CollectLeafDevInsts(DEVINST devInst, bool isStart);
  bool AnyLeaf(bool (TDevice::*test)(DEVINST) const);
  bool LeafIsMouse(DEVINST d) const;
  bool LeafIsKeyboard(DEVINST d) const;
  bool LeafIsGameController(DEVINST d) const;
  bool LeafIsHid(DEVINST d) const;
  void ReadConnection(HANDLE hub, unsigned port, bool& result);
  HKEY OpenDriverKey(REGSAM access) const;
  HKEY OpenHardwareKey(REGSAM access) const;

  // Borrowed handles owned by TDeviceList, which destroys them together with every TDevice.
  HDEVINFO FDevInfoSet;
  SP_DEVINFO_DATA FDevInfoData;
  HDEVINFO FRelatedSet;
  std::unique_ptr<TDevice> FParent;
  std::unique_ptr<TDevice> FController;
  TDevInstArray FLeaves;
  bool FLeavesValid = false;
  bool FProblem = false;
  bool FProblemValid = false;
  // Result of the hub query, meaningful only once FHubQueried is set.
  bool FHasInterrupt = false;
  bool FHubQueried = false;
  uint8_t FMinInterval = 0;
  uint8_t FMaxInterval = 0;
  // Value until the first hub query, which replaces it with SpeedUnknown or the hub's reading.
  uint8_t FSpeed = 255;
  std::string FName;
  bool FNameValid = false;
  std::string FChildNames;
  bool FChildNamesValid = false;
  bool FHasFilter = false;
  bool FHasFilterValid = false;
  uint32_t FRateIndex = 0;
  bool FRateIndexValid = false;

 public:
  std::string InstanceId;
};

// Owns two device-information sets and the devices built from the first of them that pass one
// filter.
class TDeviceList {
 public:
  explicit TDeviceList(int filter);
  // A list with no sets and no devices; GetDevice on it always throws.
  static std::unique_ptr<TDeviceList> CreateEmpty();
  ~TDeviceList();
  TDeviceList(const TDeviceList&) = delete;
  TDeviceList& operator=(const TDeviceList&) = delete;

  // Throws EDeviceError for any index outside 0..Count()-1.
  TDevice* GetDevice(int index) const;
  int Count() const { return static_cast<int>(FItems.size()); }

 private:
  TDeviceList() = default;
  void Enumerate(int filter);
  bool Keeps(TDevice& device, int filter) const;
  void Release();

  std::vector<std::unique_ptr<TDevice>> FItems;
  // INVALID_HANDLE_VALUE marks a set not yet created, so Release can run on a partly built list.
  HDEVINFO FDevInfoSet = INVALID_HANDLE_VALUE;
  HDEVINFO FRelatedSet = INVALID_HANDLE_VALUE;
};

// Whether the running system is of the NT family (else Windows 9x).
bool IsNtPlatform();
