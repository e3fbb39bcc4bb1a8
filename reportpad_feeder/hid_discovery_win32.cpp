/*
 * Finds present HID interfaces through SetupAPI and describes each one by opening it briefly for
 * its vendor and product ids and top-level caps, then releasing everything it opened. For the
 * device chosen later, read_device_capabilities keeps the preparsed data in the record and adds
 * input value and button capabilities as portable records. The record owns that preparsed data
 * until free_preparsed releases it, so the free must come after the last parse that uses it.
 * DeviceSet and Handle release their handles on every early return.
 */
#include "reportpad_feeder/hid_discovery_win32.h"

#include <setupapi.h>

extern "C" {
#include <hidsdi.h>
}

#include <vector>

#include "core/win_text.h"

namespace reportpad {

namespace {

// Destroys the interface list on every return from list_hid_interfaces, including the empty-result
// one.
struct DeviceSet {
  HDEVINFO h;
  ~DeviceSet() {
    if (h != INVALID_HANDLE_VALUE) SetupDiDestroyDeviceInfoList(h);
  }
};

// Closes the interface on each return path of describe, including every failed HID query.
struct Handle {
  HANDLE h;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
};

// The first call has no buffer and only reports the size it needs; its failure is expected and
// ignored. A required size of 0 means there is no detail to read.
bool interface_path(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& data, WideString& path) {
  DWORD required = 0;
  SetupDiGetDeviceInterfaceDetailW(set, &data, nullptr, 0, &required, nullptr);
  if (required == 0) return false;
  // One extra zeroed WCHAR past the reported size, so DevicePath always ends in a terminator.
  std::vector<uint8_t> buffer(required + sizeof(WCHAR), 0);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
  // cbSize must be the size of the fixed structure, not of the whole buffer.
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  if (!SetupDiGetDeviceInterfaceDetailW(set, &data, detail, required, nullptr, nullptr)) return false;
  path = from_wchar(detail->DevicePath);
  return true;
}

// Read-write is tried first, then read-only, so an interface that refuses write access can still
// be described.
HANDLE open_for_description(const WideString& path) {
  HANDLE h = CreateFileW(as_wchar(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) return h;
  return CreateFileW(as_wchar(path), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Ids and top-level caps of one interface; the handle and preparsed data
// are released before it returns.
bool describe(const WideString& path, HidDeviceInfo& info) {
  Handle device{open_for_description(path)};
  if (device.h == INVALID_HANDLE_VALUE) return false;
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof attributes;
  if (!HidD_GetAttributes(device.h, &attributes)) return false;
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  if (!HidD_GetPreparsedData(device.h, &preparsed)) return false;
  HIDP_CAPS caps{};
  const NTSTATUS status = HidP_GetCaps(preparsed, &caps);
  // Freed right after the caps call and before its status is checked, so no return path keeps the
  // preparsed data.
  HidD_FreePreparsedData(preparsed);
  if (status != HIDP_STATUS_SUCCESS) return false;
  info.path = path;
  info.vendor_id = attributes.VendorID;
  info.product_id = attributes.ProductID;
  info.usage_page = caps.UsagePage;
  info.usage = caps.Usage;
  info.input_report_length = caps.InputReportByteLength;
  info.bluetooth = is_bluetooth_path(path);
  info.kind = controller_kind_from_ids(info.vendor_id, info.product_id);
  return true;
}

// Usage page and usage or range of a platform capability record.
template <typename Portable, typename Caps>
Portable with_usages(const Caps& c) {
  // A single usage is stored as a range of one: usage 0x30 gives usage_min = usage_max = 0x30.
  Portable p;
  p.usage_page = c.UsagePage;
  p.is_range = c.IsRange != 0;
  p.usage_min = c.IsRange ? c.Range.UsageMin : c.NotRange.Usage;
  p.usage_max = c.IsRange ? c.Range.UsageMax : c.NotRange.Usage;
  return p;
}

HidValueCaps to_portable(const HIDP_VALUE_CAPS& c) {
  HidValueCaps v = with_usages<HidValueCaps>(c);
  v.logical_min = c.LogicalMin;
  v.logical_max = c.LogicalMax;
  v.bit_size = c.BitSize;
  return v;
}

HidButtonCaps to_portable(const HIDP_BUTTON_CAPS& c) { return with_usages<HidButtonCaps>(c); }

void read_value_caps(PHIDP_PREPARSED_DATA preparsed, USHORT count, HidDeviceInfo& info) {
  if (count == 0) return;
  std::vector<HIDP_VALUE_CAPS> caps(count);
  // n is in/out: it holds the buffer size going in and the count written coming out.
  USHORT n = count;
  if (HidP_GetValueCaps(HidP_Input, caps.data(), &n, preparsed) != HIDP_STATUS_SUCCESS) return;
  // Bounded by count as well, so a returned n larger than the buffer never reads past it.
  for (USHORT i = 0; i < n && i < count; ++i) info.value_caps.push_back(to_portable(caps[i]));
}

void read_button_caps(PHIDP_PREPARSED_DATA preparsed, USHORT count, HidDeviceInfo& info) {
  if (count == 0) return;
  std::vector<HIDP_BUTTON_CAPS> caps(count);
  USHORT n = count;
  if (HidP_GetButtonCaps(HidP_Input, caps.data(), &n, preparsed) != HIDP_STATUS_SUCCESS) return;
  for (USHORT i = 0; i < n && i < count; ++i) info.button_caps.push_back(to_portable(caps[i]));
}

}  // namespace

// Indices rise until the enumeration call fails, which ends the list. An interface whose path or
// description fails is skipped without stopping the loop. The result is empty if the class list
// can't be built.
std::vector<HidDeviceInfo> list_hid_interfaces() {
  std::vector<HidDeviceInfo> devices;
  GUID hid_guid;
  HidD_GetHidGuid(&hid_guid);
  DeviceSet set{SetupDiGetClassDevsW(&hid_guid, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE)};
  if (set.h == INVALID_HANDLE_VALUE) return devices;
  SP_DEVICE_INTERFACE_DATA data{};
  data.cbSize = sizeof data;
  for (DWORD index = 0; SetupDiEnumDeviceInterfaces(set.h, nullptr, &hid_guid, index, &data); ++index) {
    WideString path;
    HidDeviceInfo info;
    if (!interface_path(set.h, data, path) || !describe(path, info)) continue;
    devices.push_back(std::move(info));
  }
  return devices;
}

// On success the record takes ownership of the preparsed data until free_preparsed. On a failed
// caps call the data is freed and the record is left unchanged. Length, usage page and usage are
// filled only where they are still 0, so values from discovery win.
void read_device_capabilities(HANDLE device, HidDeviceInfo& info) {
  PHIDP_PREPARSED_DATA preparsed = nullptr;
  if (!HidD_GetPreparsedData(device, &preparsed)) return;
  HIDP_CAPS caps{};
  if (HidP_GetCaps(preparsed, &caps) != HIDP_STATUS_SUCCESS) {
    HidD_FreePreparsedData(preparsed);
    return;
  }
  // From here this record owns the preparsed data.
  info.preparsed_data = preparsed;
  info.caps = {caps.Usage, caps.UsagePage, caps.InputReportByteLength, caps.NumberInputButtonCaps,
               caps.NumberInputValueCaps};
  if (info.input_report_length == 0) info.input_report_length = caps.InputReportByteLength;
  if (info.usage_page == 0) info.usage_page = caps.UsagePage;
  if (info.usage == 0) info.usage = caps.Usage;
  read_value_caps(preparsed, caps.NumberInputValueCaps, info);
  read_button_caps(preparsed, caps.NumberInputButtonCaps, info);
}

void read_missing_ids(HANDLE device, HidDeviceInfo& info) {
  // Both ids already set: no query is made.
  if (info.vendor_id != 0 && info.product_id != 0) return;
  HIDD_ATTRIBUTES attributes{};
  attributes.Size = sizeof attributes;
  if (!HidD_GetAttributes(device, &attributes)) return;
  info.vendor_id = attributes.VendorID;
  info.product_id = attributes.ProductID;
}

// The pointer is cleared after the free, so a second call (such as the one in Device's destructor)
// does nothing.
void free_preparsed(HidDeviceInfo& info) {
  if (!info.preparsed_data) return;
  HidD_FreePreparsedData(static_cast<PHIDP_PREPARSED_DATA>(info.preparsed_data));
  info.preparsed_data = nullptr;
}

}  // namespace reportpad
