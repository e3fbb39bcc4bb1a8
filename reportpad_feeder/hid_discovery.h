// The HID interfaces of the system as reportpad_feeder sees them: the record
// of one interface, the kind of pad told by its ids, the order in which a
// device is chosen, and the listing lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/wide_text.h"

namespace reportpad {

// What the parsers need of the platform's HID capability records.
struct HidCaps {
  uint16_t usage = 0;
  uint16_t usage_page = 0;
  uint16_t input_report_byte_length = 0;
  uint16_t number_input_button_caps = 0;
  uint16_t number_input_value_caps = 0;
};

struct HidValueCaps {
  uint16_t usage_page = 0;
  bool is_range = false;
  uint16_t usage_min = 0;  // the usage itself when not a range
  uint16_t usage_max = 0;
  int32_t logical_min = 0;
  int32_t logical_max = 0;
  uint16_t bit_size = 0;  // of the field in the report; 0 when not known
};

struct HidButtonCaps {
  uint16_t usage_page = 0;
  bool is_range = false;
  uint16_t usage_min = 0;  // the usage itself when not a range
  uint16_t usage_max = 0;
};

using ControllerKind = int32_t;
constexpr ControllerKind kKindGeneric = 0;
constexpr ControllerKind kKindDualSense = 1;
constexpr ControllerKind kKindDualShock4 = 2;
constexpr ControllerKind kKindXinputVendor = 3;

constexpr uint16_t kSonyVendor = 0x054C;
constexpr uint16_t kMicrosoftVendor = 0x045E;
constexpr uint16_t kDualSenseEdgeProduct = 0x0DF2;

struct HidDeviceInfo {
  WideString path;  // empty: no device
  uint16_t vendor_id = 0;
  uint16_t product_id = 0;
  uint16_t usage_page = 0;
  uint16_t usage = 0;
  bool bluetooth = false;
  uint16_t input_report_length = 0;  // report id byte included
  ControllerKind kind = kKindGeneric;
  void* preparsed_data = nullptr;  // owned by wmain for the opened device only
  HidCaps caps{};
  std::vector<HidValueCaps> value_caps;
  std::vector<HidButtonCaps> button_caps;
};

// Upper-cased unit by unit (towupper of the "C" locale) before the search.
bool contains_no_case(WideView text, WideView pattern);
// The interface path says the device is on Bluetooth: it names the Bluetooth
// enumerator ("BTHENUM") or a Bluetooth HID service, in any case.
bool is_bluetooth_path(WideView path);
// The record of a device named by its path alone (--path): no ids yet, the
// bus from the path.
HidDeviceInfo device_at_path(const WideString& path);
ControllerKind controller_kind_from_ids(uint16_t vendor_id, uint16_t product_id);
// Every other interface before any Bluetooth one; then the smaller path.
bool device_order_less(const HidDeviceInfo& a, const HidDeviceInfo& b);

// Windows layer: every present HID interface that can be opened and
// described, in enumeration order.
std::vector<HidDeviceInfo> list_hid_interfaces();
// The listed interfaces that pass the four filters (0 lets any value pass),
// in enumeration order.
std::vector<HidDeviceInfo> enumerate_hid_devices(uint16_t vendor_id, uint16_t product_id, uint16_t usage_page,
                                                 uint16_t usage);
// The first matching interface in device_order_less order; an empty path
// when none matches.
HidDeviceInfo select_hid_device(uint16_t vendor_id, uint16_t product_id, uint16_t usage_page, uint16_t usage);
HidDeviceInfo first_in_device_order(std::vector<HidDeviceInfo> devices);

// "HID: VID=0x.. PID=0x.. UP=0x.. U=0x.. len=N BT|USB path\n"
WideString hid_listing_line(const HidDeviceInfo& device);
// "Opening HID VID=0x.. PID=0x.. UP=0x.. U=0x.. len=N path=...\n"
WideString opening_line(const HidDeviceInfo& device);

}  // namespace reportpad
