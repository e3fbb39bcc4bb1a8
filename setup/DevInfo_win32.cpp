/*
 * Enumerates USB devices and answers per-device questions through SetupAPI and the Configuration
 * Manager. TDeviceList opens a set of present devices, either by USB device interface or under the
 * USB enumerator, plus an empty related set; it wraps each element in a TDevice and keeps those
 * that are candidates and pass the filter. A TDevice reads its own properties from the enumerated
 * set and opens every parent, controller or leaf devnode it inspects into the shared related set.
 * The list owns both sets and destroys them together with every device.
 */
#include "setup/DevInfo.h"

#include "setup/DevHelper.h"
#include "setup/SetupConst.h"
#include "setup/USBIOCtl.h"

// GetVersionExA is deprecated, hence the silenced warning; a failed call counts as not NT.
bool IsNtPlatform() {
  OSVERSIONINFOA info{};
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  const BOOL ok = GetVersionExA(&info);
#pragma GCC diagnostic pop
  return ok && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

TDevice::TDevice(HDEVINFO set, const SP_DEVINFO_DATA& element, HDEVINFO relatedSet)
    : FDevInfoSet(set), FDevInfoData(element), FRelatedSet(relatedSet), InstanceId(GetDevInstanceId(set, element)) {}

TDevice::~TDevice() = default;

// Opens the devnode's element into the related set, where every parent, controller and leaf lookup
// lands.
bool TDevice::FindDevInfo(SP_DEVINFO_DATA& element, DEVINST devInst) const {
  return OpenDevInfoByDevInst(FRelatedSet, element, devInst);
}

DWORD TDevice::GetPropertyDWord(DWORD property) const {
  return GetDevRegPropertyDWord(FDevInfoSet, FDevInfoData, property);
}

std::string TDevice::GetPropertyStr(DWORD property) const {
  return GetDevRegPropertyStr(FDevInfoSet, FDevInfoData, property);
}

DEVINST TDevice::GetParentDevInst() const {
  DEVINST parent = 0;
  // 0 when the devnode has no parent.
  return CM_Get_Parent(&parent, FDevInfoData.DevInst, 0) == CR_SUCCESS ? parent : 0;
}

TDevice* TDevice::RelatedDevice(std::unique_ptr<TDevice>& cache, DEVINST (TDevice::*find)() const,
                                const char* step) {
  if (cache) return cache.get();
  SP_DEVINFO_DATA element{};
  if (!FindDevInfo(element, (this->*find)())) throw EDeviceError(step);
  // The new device uses the related set both as its own set and for its lookups.
  cache = std::make_unique<TDevice>(FRelatedSet, element, FRelatedSet);
  return cache.get();
}

TDevice* TDevice::GetParentDevice() {
  return RelatedDevice(FParent, &TDevice::GetParentDevInst, "GetParentDevice.FindDevInfo");
}

// Walks every ancestor: the first with a host-controller interface wins, else the first that is
// neither USB-enumerated nor a hub, else this devnode. With device, hub, P (not USB, no controller
// interface), R and no interface anywhere, P is returned.
DEVINST TDevice::GetControllerDevInst() const {
  const DEVINST own = FDevInfoData.DevInst;
  DEVINST current = own, fallback = own, parent = 0;
  while (CM_Get_Parent(&parent, current, 0) == CR_SUCCESS) {
    current = parent;
    if (DevInstHasInterface(GUID_DEVINTERFACE_USB_HOST_CONTROLLER, current)) return current;
    if (fallback == own && !DevInstEnumeratorIs("USB", current) &&
        !DevInstHasInterface(GUID_DEVINTERFACE_USB_HUB, current))
      fallback = current;
  }
  return fallback;
}

TDevice* TDevice::GetControllerDevice() {
  return RelatedDevice(FController, &TDevice::GetControllerDevInst, "GetControllerDevice.FindDevInfo");
}

// Depth first: a node without children is a leaf unless it is the start node, so a childless
// device has no leaves; otherwise the first child and each following sibling are visited in turn.
void TDevice::CollectLeafDevInsts(DEVINST devInst, bool isStart) {
  DEVINST child = 0;
  if (CM_Get_Child(&child, devInst, 0) != CR_SUCCESS) {
    if (!isStart) FLeaves.push_back(devInst);
    return;
  }
  CollectLeafDevInsts(child, false);
  DEVINST sibling = 0;
  while (CM_Get_Sibling(&sibling, child, 0) == CR_SUCCESS) {
    CollectLeafDevInsts(sibling, false);
    child = sibling;
  }
}

TDevInstArray TDevice::GetLeafDevInsts() {
  if (!FLeavesValid) {
    FLeaves.clear();
    CollectLeafDevInsts(FDevInfoData.DevInst, true);
    FLeavesValid = true;
  }
  return FLeaves;
}

bool TDevice::DevInstHasClass(const GUID& classGuid, DEVINST devInst) const {
  SP_DEVINFO_DATA element{};
  return FindDevInfo(element, devInst) && IsEqualGUID(element.ClassGuid, classGuid);
}

bool TDevice::DevInstHasInterface(const GUID& interfaceClass, DEVINST devInst) const {
  SP_DEVINFO_DATA element{};
  return FindDevInfo(element, devInst) && DeviceHasInterface(GetDevInstanceId(FRelatedSet, element), interfaceClass);
}

bool TDevice::DevInstEnumeratorIs(const std::string& name, DEVINST devInst) const {
  SP_DEVINFO_DATA element{};
  // Both names are upper-cased, so the match ignores ASCII case.
  return FindDevInfo(element, devInst) && UpperAscii(GetEnumeratorName(FRelatedSet, element)) == UpperAscii(name);
}

HANDLE TDevice::OpenInterface(const GUID& interfaceClass) const {
  return OpenDeviceInterface(InstanceId, interfaceClass);
}

bool TDevice::IsUsbDevice() const { return DeviceHasInterface(InstanceId, GUID_DEVINTERFACE_USB_DEVICE); }
bool TDevice::IsHub() const { return DeviceHasInterface(InstanceId, GUID_DEVINTERFACE_USB_HUB); }

bool TDevice::AnyLeaf(bool (TDevice::*test)(DEVINST) const) {
  for (DEVINST leaf : GetLeafDevInsts())
    if ((this->*test)(leaf)) return true;
  return false;
}

bool TDevice::LeafIsMouse(DEVINST d) const { return DevInstHasClass(GUID_DEVCLASS_MOUSE, d); }
bool TDevice::LeafIsKeyboard(DEVINST d) const { return DevInstHasClass(GUID_DEVCLASS_KEYBOARD, d); }
bool TDevice::LeafIsHid(DEVINST d) const { return DevInstHasInterface(GUID_DEVINTERFACE_HID, d); }

// A HID leaf whose hardware IDs carry the game-controller marker.
bool TDevice::LeafIsGameController(DEVINST d) const {
  SP_DEVINFO_DATA element{};
  return LeafIsHid(d) && FindDevInfo(element, d) &&
         HardwareIdsNameGameController(GetDevRegPropertyStr(FRelatedSet, element, SPDRP_HARDWAREID));
}

bool TDevice::HasMouse() { return AnyLeaf(&TDevice::LeafIsMouse); }
bool TDevice::HasKeyboard() { return AnyLeaf(&TDevice::LeafIsKeyboard); }
bool TDevice::HasGameController() { return AnyLeaf(&TDevice::LeafIsGameController); }
bool TDevice::HasHid() { return AnyLeaf(&TDevice::LeafIsHid); }

bool TDevice::HasProblem() {
  if (!FProblemValid) {
    FProblem = DevNodeHasProblem(FDevInfoData.DevInst);
    FProblemValid = true;
  }
  return FProblem;
}

std::string TDevice::GetDisplayName() {
  if (!FNameValid) {
    FName = GetDeviceName(FDevInfoSet, FDevInfoData);
    FNameValid = true;
  }
  return FName;
}

// Names are joined with "; " and devnodes that cannot be opened are skipped.
std::string TDevice::JoinDevInstNames(const TDevInstArray& devInsts) const {
  std::string joined;
  for (DEVINST d : devInsts) {
    SP_DEVINFO_DATA element{};
    if (FindDevInfo(element, d)) AppendJoinedName(joined, GetDeviceName(FRelatedSet, element));
  }
  return joined;
}

std::string TDevice::GetChildNames() {
  if (!FChildNamesValid) {
    FChildNames = JoinDevInstNames(GetLeafDevInsts());
    FChildNamesValid = true;
  }
  return FChildNames;
}

// On 9x an empty service property falls back to the NTMPDriver value in the driver key.
std::string TDevice::GetDriverService() const {
  std::string service = GetPropertyStr(SPDRP_SERVICE);
  if (service.empty() && !IsNtPlatform())
    service = ReadDevRegString(FDevInfoSet, FDevInfoData, DIREG_DRV, "NTMPDriver", DICS_FLAG_GLOBAL, 0);
  return service;
}

// --- TDeviceList --------------------------------------------------------------

TDeviceList::TDeviceList(int filter) {
  // A constructor that throws gets no destructor call, so sets already created are released here
  // before rethrowing.
  try {
    Enumerate(filter);
  } catch (...) {
    Release();
    throw;
  }
}

// Plain new because the default constructor is private and out of reach of make_unique.
std::unique_ptr<TDeviceList> TDeviceList::CreateEmpty() { return std::unique_ptr<TDeviceList>(new TDeviceList()); }

TDeviceList::~TDeviceList() { Release(); }

void TDeviceList::Release() {
  if (FDevInfoSet != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(FDevInfoSet);
  if (FRelatedSet != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(FRelatedSet);
  FDevInfoSet = FRelatedSet = INVALID_HANDLE_VALUE;
  // The devices' parent and controller elements live in the related set,
  // which is gone: the devices go with it.
  FItems.clear();
}

void TDeviceList::Enumerate(int filter) {
  const bool interfaceSet = FilterUsesInterfaceSet(filter);
  // The filter chooses between the USB device-interface set and every class under the USB
  // enumerator; only present devices are listed.
  FDevInfoSet = interfaceSet ? SetupDiGetClassDevsA(&GUID_DEVINTERFACE_USB_DEVICE, nullptr, nullptr,
                                                    DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)
                             : SetupDiGetClassDevsA(nullptr, "USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES);
  if (FDevInfoSet == INVALID_HANDLE_VALUE) throw EDeviceError("SetupDiGetClassDevs");
  FRelatedSet = SetupDiCreateDeviceInfoList(nullptr, nullptr);
  if (FRelatedSet == INVALID_HANDLE_VALUE) throw EDeviceError("SetupDiCreateDeviceInfoList");
  SP_DEVINFO_DATA element{};
  // Set once, as SetupDiEnumDeviceInfo needs it; the loop reuses the element.
  element.cbSize = sizeof element;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(FDevInfoSet, index, &element); ++index) {
    auto device = std::make_unique<TDevice>(FDevInfoSet, element, FRelatedSet);
    // In the interface set every element is a candidate; otherwise a USB device, or a non-hub
    // whose parent is a hub. GetParentDevice may throw, which ends the enumeration through the
    // constructor.
    const bool candidate = interfaceSet || device->IsUsbDevice() ||
                           (!device->IsHub() && device->GetParentDevice()->IsHub());
    if (candidate && Keeps(*device, filter)) FItems.push_back(std::move(device));
  }
}

// dfUsb and dfAll keep every candidate; an unknown filter throws EDeviceError.
bool TDeviceList::Keeps(TDevice& device, int filter) const {
  switch (filter) {
    case dfMice: return device.HasMouse();
    case dfKeyboards: return device.HasKeyboard();
    case dfGameControllers: return device.HasGameController();
    case dfHids: return device.HasHid();
    case dfWithInterrupts: return device.QueryHubConnection();
    case dfUsb:
    case dfAll: return true;
    case dfWithPollFilter: return device.HasPollFilter();
    case dfWithProblem: return device.HasProblem();
    default: throw EDeviceError("Unknown Filter");
  }
}

TDevice* TDeviceList::GetDevice(int index) const {
  // Any index is rejected on an empty list; the message shows the index one-based.
  if (Count() > 0 && index >= 0 && index < Count()) return FItems[static_cast<size_t>(index)].get();
  throw EDeviceError(DeviceIndexMessage(index, Count()));
}
