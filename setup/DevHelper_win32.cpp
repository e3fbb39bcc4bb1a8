/*
 * Implements the SetupAPI and configuration-manager helpers: text queries fill one zero-filled
 * 32768-byte buffer and cut it by the size the API reports, and every SetupAPI or registry handle
 * is owned by TRegKey or TDevInfoSet so each early return releases it. Interface lookups go from
 * instance id to a present-only interface set, to its first element checked against that id, to
 * the interface detail path, to a read-only file handle.
 */
#include "setup/DevHelper.h"

#include <vector>

#include "setup/DevRules.h"
#include "setup/WinHandles.h"

// SetupAPI checks cbSize against these exact sizes, so headers that differ fail the build here.
static_assert(sizeof(SP_DEVINFO_DATA) == SizeFor32Or64(28, 32));
static_assert(sizeof(SP_DEVICE_INTERFACE_DATA) == SizeFor32Or64(28, 32));
// Packed to one byte in the 32-bit headers: 5, not 8.
static_assert(sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A) == SizeFor32Or64(5, 8));

void PrepareTextBuffer(std::string& buffer) { buffer.assign(TextBufferSize, '\0'); }

std::string GetDevRegPropertyStr(HDEVINFO set, const SP_DEVINFO_DATA& element, DWORD property) {
  std::string buffer;
  PrepareTextBuffer(buffer);
  SP_DEVINFO_DATA el = element;
  DWORD required = 0;
  if (!SetupDiGetDeviceRegistryPropertyA(set, &el, property, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                                         TextBufferSize, &required))
    return std::string();
  return CutReturnedText(buffer.data(), buffer.size(), required);
}

DWORD GetDevRegPropertyDWord(HDEVINFO set, const SP_DEVINFO_DATA& element, DWORD property) {
  DWORD value = 0;
  SP_DEVINFO_DATA el = element;
  // A property missing or larger than a DWORD fails the call and reads as 0, the same as a stored
  // 0.
  if (!SetupDiGetDeviceRegistryPropertyA(set, &el, property, nullptr, reinterpret_cast<BYTE*>(&value),
                                         sizeof value, nullptr))
    return 0;
  return value;
}

std::string GetDevInstanceId(HDEVINFO set, const SP_DEVINFO_DATA& element) {
  std::string buffer;
  PrepareTextBuffer(buffer);
  SP_DEVINFO_DATA el = element;
  DWORD required = 0;
  if (!SetupDiGetDeviceInstanceIdA(set, &el, buffer.data(), TextBufferSize, &required)) return std::string();
  return CutReturnedText(buffer.data(), buffer.size(), required);
}

HKEY OpenDevRegKeyPath(HDEVINFO set, const SP_DEVINFO_DATA& element, DWORD keyType, const std::string& keyPath,
                       DWORD scope, DWORD profile, REGSAM access, std::string& valueName) {
  std::string subkey;
  SplitKeyPath(keyPath, subkey, valueName);
  SP_DEVINFO_DATA el = element;
  HKEY device = SetupDiOpenDevRegKey(set, &el, scope, profile, keyType, access);
  if (device == INVALID_HANDLE_VALUE) return static_cast<HKEY>(INVALID_HANDLE_VALUE);
  if (subkey.empty()) return device;
  // `owner` closes the device key on either return below; only the subkey handle leaves.
  TRegKey owner(device);
  HKEY sub = nullptr;
  if (RegOpenKeyExA(device, subkey.c_str(), 0, access, &sub) != ERROR_SUCCESS)
    return static_cast<HKEY>(INVALID_HANDLE_VALUE);
  return sub;
}

std::string ReadDevRegString(HDEVINFO set, const SP_DEVINFO_DATA& element, DWORD keyType,
                             const std::string& keyPath, DWORD scope, DWORD profile) {
  std::string valueName;
  TRegKey key(OpenDevRegKeyPath(set, element, keyType, keyPath, scope, profile, KEY_QUERY_VALUE, valueName));
  if (!key.Valid()) return std::string();
  std::string buffer;
  PrepareTextBuffer(buffer);
  // `size` goes in as capacity and comes back as the value's byte count; a missing value or one
  // over 32768 bytes reads as empty.
  DWORD size = TextBufferSize;
  if (RegQueryValueExA(key.Get(), valueName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()),
                       &size) != ERROR_SUCCESS)
    return std::string();
  return CutReturnedText(buffer.data(), buffer.size(), size);
}

std::string GetDeviceDescription(HDEVINFO set, const SP_DEVINFO_DATA& element) {
  return GetDevRegPropertyStr(set, element, SPDRP_DEVICEDESC);
}

std::string GetDeviceName(HDEVINFO set, const SP_DEVINFO_DATA& element) {
  return ComposeDeviceName(GetDeviceDescription(set, element), GetDevRegPropertyStr(set, element, SPDRP_FRIENDLYNAME));
}

bool OpenDevInfoByDevInst(HDEVINFO set, SP_DEVINFO_DATA& element, DEVINST devInst) {
  ULONG length = 0;
  if (CM_Get_Device_ID_Size(&length, devInst, 0) != CR_SUCCESS) return false;
  // The size excludes the terminator, so one more char is allocated: a 20-character id gets a
  // 21-byte buffer.
  std::vector<char> id(length + 1, '\0');
  if (CM_Get_Device_IDA(devInst, id.data(), length + 1, 0) != CR_SUCCESS) return false;
  element.cbSize = sizeof element;
  return SetupDiOpenDeviceInfoA(set, id.data(), nullptr, 0, &element) != FALSE;
}

ULONG GetDevNodeStatus(DEVINST devInst, ULONG& problem) {
  ULONG status = 0;
  if (CM_Get_DevNode_Status(&status, &problem, devInst, 0) != CR_SUCCESS) {
    // On failure both outputs are all ones, so GetDevNodeProblem sees DN_HAS_PROBLEM set, returns
    // that problem, and an unreadable node counts as having a problem.
    problem = static_cast<ULONG>(-1);
    return static_cast<ULONG>(-1);
  }
  return status;
}

ULONG GetDevNodeProblem(DEVINST devInst) {
  ULONG problem = 0;
  const ULONG status = GetDevNodeStatus(devInst, problem);
  return (status & DN_HAS_PROBLEM) ? problem : 0;
}

bool DevNodeHasProblem(DEVINST devInst) { return GetDevNodeProblem(devInst) != 0; }

std::string GetEnumeratorName(HDEVINFO set, const SP_DEVINFO_DATA& element) {
  const std::string name = GetDevRegPropertyStr(set, element, SPDRP_ENUMERATOR_NAME);
  return name.empty() ? EnumeratorFromInstanceId(GetDevInstanceId(set, element)) : name;
}

namespace {

// The interface set of one device instance and its first element, when that
// element is exactly the instance asked for.
bool OpenInterfaceSet(const std::string& instanceId, const GUID& interfaceClass, TDevInfoSet& set,
                      SP_DEVINFO_DATA& element) {
  if (instanceId.empty()) return false;
  TDevInfoSet made(SetupDiGetClassDevsA(&interfaceClass, instanceId.c_str(), nullptr,
                                        DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
  if (!made.Valid()) return false;
  element.cbSize = sizeof element;
  if (!SetupDiEnumDeviceInfo(made.Get(), 0, &element)) return false;
  // Only a set whose first element is exactly the requested instance counts.
  if (GetDevInstanceId(made.Get(), element) != instanceId) return false;
  // Ownership moves to the caller only on success; on each false return `made` closes the set.
  set.Reset(made.Release());
  return true;
}

}  // namespace

bool DeviceHasInterface(const std::string& instanceId, const GUID& interfaceClass) {
  TDevInfoSet set;
  SP_DEVINFO_DATA element{};
  return OpenInterfaceSet(instanceId, interfaceClass, set, element);
}

std::string GetDeviceInterfacePath(const std::string& instanceId, const GUID& interfaceClass) {
  TDevInfoSet set;
  SP_DEVINFO_DATA element{};
  if (!OpenInterfaceSet(instanceId, interfaceClass, set, element)) return std::string();
  SP_DEVICE_INTERFACE_DATA iface{};
  iface.cbSize = sizeof iface;
  if (!SetupDiEnumDeviceInterfaces(set.Get(), &element, &interfaceClass, 0, &iface)) return std::string();
  DWORD size = 0;
  // Measuring call: it fails for lack of room but sets `size` to the bytes the detail needs.
  SetupDiGetDeviceInterfaceDetailA(set.Get(), &iface, nullptr, 0, &size, nullptr);
  if (size < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A)) return std::string();
  // DWORD elements keep the structure aligned; size rounds up, so 83 bytes become 21 DWORDs (84
  // bytes).
  std::vector<DWORD> block((size + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_A*>(block.data());
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_A);
  if (!SetupDiGetDeviceInterfaceDetailA(set.Get(), &iface, detail, size, nullptr, nullptr)) return std::string();
  const char* path = detail->DevicePath;
  // The path is scanned no further than the reported size, so an unterminated path ends at the
  // buffer's end.
  const size_t room = size - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_A, DevicePath);
  size_t length = 0;
  while (length < room && path[length] != '\0') ++length;
  return std::string(path, length);
}

HANDLE OpenDeviceInterface(const std::string& instanceId, const GUID& interfaceClass) {
  const std::string path = GetDeviceInterfacePath(instanceId, interfaceClass);
  if (path.empty()) return INVALID_HANDLE_VALUE;
  // Synchronous read-only open, shared for reading and writing; the caller owns the returned
  // handle.
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}
