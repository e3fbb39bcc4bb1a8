/*
 * Filters, orders and describes the HID interfaces that list_hid_interfaces returns.
 * enumerate_hid_devices keeps those that pass four id filters. first_in_device_order picks the
 * minimum under device_order_less. The text helpers build the listing and opening lines from a
 * device record. Bluetooth is recognized only from substrings of the interface path, matched
 * without regard to case.
 */
#include "reportpad_feeder/hid_discovery.h"

#include <algorithm>
#include <cwctype>

namespace reportpad {

namespace {

WideString upper(WideView text) {
  WideString out(text);
  // Each 16-bit unit is mapped on its own, so a unit with no upper-case form stays as it is.
  for (WideChar& c : out) c = static_cast<WideChar>(std::towupper(static_cast<wint_t>(c)));
  return out;
}

WideString hex(uint32_t v) {
  static const char digits[] = "0123456789abcdef";
  WideString out;
  // The do-while makes 0 still give "0". Digits are lowercase and unpadded, so 0x054C gives 54c.
  do {
    out.insert(out.begin(), static_cast<WideChar>(digits[v & 0xF]));
    v >>= 4;
  } while (v != 0);
  return out;
}

WideString decimal(uint32_t v) { return widen_bytes(std::to_string(v)); }

WideString ids_text(const HidDeviceInfo& d) {
  return u"VID=0x" + hex(d.vendor_id) + u" PID=0x" + hex(d.product_id) + u" UP=0x" + hex(d.usage_page) +
         u" U=0x" + hex(d.usage) + u" len=" + decimal(d.input_report_length);
}

}  // namespace

bool contains_no_case(WideView text, WideView pattern) {
  return upper(text).find(upper(pattern)) != WideString::npos;
}

ControllerKind controller_kind_from_ids(uint16_t vendor_id, uint16_t product_id) {
  // Only the listed Sony product ids count as DualSense or DualShock 4. Any Microsoft product
  // counts as the Xinput kind, and everything else is generic.
  if (vendor_id == kSonyVendor && (product_id == 0x0CE6 || product_id == kDualSenseEdgeProduct))
    return kKindDualSense;
  if (vendor_id == kSonyVendor && (product_id == 0x05C4 || product_id == 0x09CC)) return kKindDualShock4;
  if (vendor_id == kMicrosoftVendor) return kKindXinputVendor;
  return kKindGeneric;
}

bool device_order_less(const HidDeviceInfo& a, const HidDeviceInfo& b) {
  // A non-Bluetooth device sorts first. When the buses match, the paths are compared code unit by
  // code unit.
  if (a.bluetooth != b.bluetooth) return !a.bluetooth;
  return a.path < b.path;
}

// A HID collection of a Bluetooth pad is a child of the Bluetooth enumerator,
// and Windows names it after the Bluetooth HID service it came from: the
// classic HID profile (0x1124) or HID over GATT (0x1812), as in
// \\?\hid#{00001124-0000-1000-8000-00805f9b34fb}_vid&0002054c_pid&05c4#...
// The enumerator's own name shows in paths of that device's other nodes.
bool is_bluetooth_path(WideView path) {
  return contains_no_case(path, u"BTHENUM") || contains_no_case(path, u"{00001124-0000-1000-8000-00805F9B34FB}") ||
         contains_no_case(path, u"{00001812-0000-1000-8000-00805F9B34FB}");
}

HidDeviceInfo device_at_path(const WideString& path) {
  HidDeviceInfo d;
  d.path = path;
  // The ids stay 0 and the kind stays generic; only the bus is read from the path.
  d.bluetooth = is_bluetooth_path(path);
  return d;
}

std::vector<HidDeviceInfo> enumerate_hid_devices(uint16_t vendor_id, uint16_t product_id, uint16_t usage_page,
                                                 uint16_t usage) {
  // A zero filter passes any value; for example, vendor 0x054C with the other three filters at 0
  // keeps every interface with that vendor id.
  auto pass = [](uint16_t filter, uint16_t value) { return filter == 0 || filter == value; };
  std::vector<HidDeviceInfo> devices;
  // Each record is moved out of the temporary list, which is not used afterwards.
  for (HidDeviceInfo& d : list_hid_interfaces())
    if (pass(vendor_id, d.vendor_id) && pass(product_id, d.product_id) && pass(usage_page, d.usage_page) &&
        pass(usage, d.usage))
      devices.push_back(std::move(d));
  return devices;
}

HidDeviceInfo first_in_device_order(std::vector<HidDeviceInfo> devices) {
  // The default record has an empty path, which marks "no device".
  if (devices.empty()) return {};
  // min_element returns the first of several equal minima, so a tie goes to the device enumerated
  // first.
  return *std::min_element(devices.begin(), devices.end(), device_order_less);
}

HidDeviceInfo select_hid_device(uint16_t vendor_id, uint16_t product_id, uint16_t usage_page, uint16_t usage) {
  return first_in_device_order(enumerate_hid_devices(vendor_id, product_id, usage_page, usage));
}

WideString hid_listing_line(const HidDeviceInfo& d) {
  return u"HID: " + ids_text(d) + (d.bluetooth ? u" BT " : u" USB ") + d.path + u"\n";
}

WideString opening_line(const HidDeviceInfo& d) { return u"Opening HID " + ids_text(d) + u" path=" + d.path + u"\n"; }

}  // namespace reportpad
