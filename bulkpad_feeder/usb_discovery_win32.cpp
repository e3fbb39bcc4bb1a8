#include <windows.h>
// windows.h first: the setup and configuration-manager headers need its types.
#include <cfgmgr32.h>
#include <setupapi.h>

#include <cstddef>
#include <cstring>
#include <iostream>
#include <vector>

#include "bulkpad_feeder/usb_discovery.h"
#include "core/win_text.h"

namespace {

static_assert(sizeof(GUID) == sizeof(Guid));

GUID to_win_guid(const Guid& g) {
  GUID out;
  std::memcpy(&out, &g, sizeof out);
  return out;
}

// Owns a device-information set: every way out of a walk destroys it.
struct DevInfoSet {
  HDEVINFO handle = INVALID_HANDLE_VALUE;
  explicit DevInfoSet(HDEVINFO h) : handle(h) {}
  DevInfoSet(const DevInfoSet&) = delete;
  DevInfoSet& operator=(const DevInfoSet&) = delete;
  ~DevInfoSet() {
    if (valid()) SetupDiDestroyDeviceInfoList(handle);
  }
  bool valid() const { return handle != INVALID_HANDLE_VALUE; }
};

HDEVINFO present_interfaces(const GUID& guid) {
  return SetupDiGetClassDevsW(&guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
}

// The interface's device path and, when asked, its device element. The
// size query must report a record at least as large as the fixed part plus
// a terminator before anything is written into the buffer; the buffer is
// one character longer than asked so the path always ends in a NUL.
bool read_interface_path(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& iface, SP_DEVINFO_DATA* element, WideString& path) {
  DWORD needed = 0;
  if (SetupDiGetDeviceInterfaceDetailW(set, &iface, nullptr, 0, &needed, nullptr)) return false;
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
  constexpr size_t kFixed = offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath);
  if (needed < kFixed + sizeof(wchar_t) || needed > 64 * 1024) return false;
  std::vector<std::byte> buffer(needed + sizeof(wchar_t));
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  if (element) element->cbSize = sizeof(SP_DEVINFO_DATA);
  if (!SetupDiGetDeviceInterfaceDetailW(set, &iface, detail, needed, nullptr, element)) return false;
  const size_t max_chars = (buffer.size() - kFixed) / sizeof(wchar_t);
  path.assign(reinterpret_cast<const WideChar*>(detail->DevicePath), wcsnlen(detail->DevicePath, max_chars));
  return true;
}

// Calls `visit(path, element)` for each readable interface of the class
// until it returns true; gives that interface's path, or empty.
template <typename Visit>
WideString walk_interfaces(const GUID& guid, Visit visit) {
  DevInfoSet set(present_interfaces(guid));
  if (!set.valid()) return {};
  SP_DEVICE_INTERFACE_DATA iface{};
  iface.cbSize = sizeof iface;
  for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set.handle, nullptr, &guid, index, &iface); ++index) {
    SP_DEVINFO_DATA element{};
    WideString path;
    if (!read_interface_path(set.handle, iface, &element, path)) continue;
    if (visit(set.handle, path, element)) return path;
  }
  return {};
}

// An unreadable instance id leaves `id` untouched and reports false: the
// element is skipped rather than judged by stale text.
bool read_instance_id(HDEVINFO set, SP_DEVINFO_DATA& element, WideString& id) {
  wchar_t buffer[512];
  if (!SetupDiGetDeviceInstanceIdW(set, &element, buffer, 512, nullptr)) return false;
  buffer[511] = L'\0';
  id = from_wchar(buffer);
  return true;
}

// First USB device element (in enumeration order) whose instance id
// matches; empty when none.
WideString first_matching_instance(const UsbMatch& want) {
  DevInfoSet set(SetupDiGetClassDevsW(nullptr, L"USB", nullptr, DIGCF_PRESENT | DIGCF_ALLCLASSES));
  if (!set.valid()) return {};
  SP_DEVINFO_DATA element{};
  element.cbSize = sizeof element;
  for (DWORD index = 0; SetupDiEnumDeviceInfo(set.handle, index, &element); ++index) {
    WideString id;
    if (read_instance_id(set.handle, element, id) && instance_id_matches(id, want)) return id;
  }
  return {};
}

// The first present USB device interface of a device instance, or empty.
WideString first_interface_of_instance(const WideString& instance_id) {
  GUID guid = to_win_guid(kUsbDeviceInterfaceGuid);
  std::wstring id = to_wstring(instance_id);
  ULONG chars = 0;
  if (CM_Get_Device_Interface_List_SizeW(&chars, &guid, id.data(), CM_GET_DEVICE_INTERFACE_LIST_PRESENT) !=
          CR_SUCCESS ||
      chars <= 1) {
    return {};
  }
  // One spare NUL beyond what is handed over: the first string always ends.
  std::vector<wchar_t> list(static_cast<size_t>(chars) + 1, L'\0');
  if (CM_Get_Device_Interface_ListW(&guid, id.data(), list.data(), chars, CM_GET_DEVICE_INTERFACE_LIST_PRESENT) !=
      CR_SUCCESS) {
    return {};
  }
  return from_wchar(list.data());
}

}  // namespace

WideString find_path_by_guid(const Guid& guid) {
  return walk_interfaces(to_win_guid(guid), [](HDEVINFO, const WideString&, SP_DEVINFO_DATA&) { return true; });
}

WideString find_path_by_vid_pid(uint16_t vid, uint16_t pid, int32_t mi) {
  const UsbMatch want{vid, pid, mi};
  // Only the first matching instance is asked for its interface; when it
  // has none, the interface walk below decides.
  const WideString instance = first_matching_instance(want);
  if (!instance.empty()) {
    WideString path = first_interface_of_instance(instance);
    if (!path.empty()) return path;
  }
  return walk_interfaces(to_win_guid(kUsbDeviceInterfaceGuid),
                         [&want](HDEVINFO set, const WideString& path, SP_DEVINFO_DATA& element) {
                           if (device_path_matches(path, want)) return true;
                           WideString id;
                           return read_instance_id(set, element, id) && instance_id_matches(id, want);
                         });
}

WideString find_path_by_instance_id(const WideString& instance_id) {
  if (instance_id.empty()) return {};
  return first_interface_of_instance(instance_id);
}

void list_usb_devices(uint16_t vid, uint16_t pid, int32_t mi, bool filter) {
  const GUID guid = to_win_guid(kUsbDeviceInterfaceGuid);
  DevInfoSet set(present_interfaces(guid));
  if (!set.valid()) {
    std::cerr << "SetupDiGetClassDevs failed.\n";
    return;
  }
  const UsbMatch want{vid, pid, mi};
  SP_DEVICE_INTERFACE_DATA iface{};
  iface.cbSize = sizeof iface;
  for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set.handle, nullptr, &guid, index, &iface); ++index) {
    WideString path;
    if (!read_interface_path(set.handle, iface, nullptr, path)) continue;
    if (filter && !device_path_matches(path, want)) continue;
    std::wcout << to_wstring(path) << L"\n";
  }
  std::wcout.flush();
}
