// Host stand-ins for reportpad_feeder's Windows layer: the HID library reads
// over a described device (preparsed data is a HidDescription*) and a
// settable interface list.
#include "platform/hid_description.h"
#include "platform/reportpad_host.h"
#include "reportpad_feeder/hid_discovery.h"
#include "reportpad_feeder/report_parsing.h"

namespace {
// host_set_hid_devices replaces this whole list, and list_hid_interfaces returns a copy of it.
std::vector<reportpad::HidDeviceInfo> g_devices;
}  // namespace

void host_set_hid_devices(std::vector<reportpad::HidDeviceInfo> devices) { g_devices = std::move(devices); }
reportpad::HidDeviceInfo device_from_description(const HidDescription& d) {
  reportpad::HidDeviceInfo info;
  info.path = u"\\\\?\\hid#test";
  info.vendor_id = d.vid;
  info.product_id = d.pid;
  info.usage_page = d.page;
  info.usage = d.usage;
  info.input_report_length = d.length;
  info.preparsed_data = const_cast<HidDescription*>(&d);
  // Each value field becomes one non-range cap whose minimum and maximum usage are both the
  // field's usage. Its bit size is cut to 16 bits.
  for (const HidValueField& f : d.values)
    info.value_caps.push_back({f.page, false, f.usage, f.usage, f.logical_min, f.logical_max,
                               static_cast<uint16_t>(f.bit_size)});
  // Range fields keep their usage range. A single usage repeats usage_min as its maximum.
  for (const HidButtonField& f : d.buttons)
    info.button_caps.push_back({f.page, f.is_range, f.usage_min, f.is_range ? f.usage_max : f.usage_min});
  return info;
}

namespace reportpad {

// Every status other than success becomes false, and `value` is set only on success.
bool hid_read_usage_value(void* preparsed, uint16_t usage_page, uint16_t usage, const uint8_t* report,
                          size_t length, uint32_t& value) {
  return hid_description_value(*static_cast<const HidDescription*>(preparsed), usage_page, usage, report, length,
                               value) == kHidStatusSuccess;
}

// As in hid_description_usages, `count` changes only when the call succeeds.
bool hid_read_usages(void* preparsed, uint16_t usage_page, uint16_t* usages, uint32_t& count, const uint8_t* report,
                     size_t length) {
  return hid_description_usages(*static_cast<const HidDescription*>(preparsed), usage_page, usages, count, report,
                                length) == kHidStatusSuccess;
}

// Page 0 counts the usages of every page.
uint32_t hid_max_usage_list_length(void* preparsed, uint16_t usage_page) {
  return hid_description_max_usages(*static_cast<const HidDescription*>(preparsed), usage_page);
}

std::vector<HidDeviceInfo> list_hid_interfaces() { return g_devices; }

}  // namespace reportpad
