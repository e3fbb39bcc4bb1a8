// Every report parser on arbitrary report bytes of any length: the three
// fixed layouts directly and the dispatch for each controller kind, over a
// device described by HID usages.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/hid_description.h"
#include "platform/reportpad_host.h"
#include "reportpad_feeder/report_parsing.h"

namespace {

const HidDescription& description() {
  static const HidDescription d = parse_hid_description(
      "length 10\nvalue 1 30 8 8 0 255\nvalue 1 31 16 8 0 255\nvalue 1 32 24 8 -128 127\n"
      "value 1 35 32 8 0 255\nvalue 1 36 40 8 0 255\nvalue 1 39 48 4 1 8\nbuttons 9 1 4 56\n"
      "buttons 9 5 a 60\nbutton 9 b 66\n");
  return d;
}

reportpad::HidDeviceInfo device(uint16_t vid, uint16_t pid, bool bluetooth) {
  reportpad::HidDeviceInfo info = device_from_description(description());
  info.vendor_id = vid;
  info.product_id = pid;
  info.bluetooth = bluetooth;
  return info;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy: any read past the report's end is caught.
  const std::vector<uint8_t> report(data, data + size);
  const uint8_t* r = report.data();
  static const reportpad::HidDeviceInfo devices[] = {
      device(0x054C, 0x0CE6, false), device(0x054C, 0x0CE6, true), device(0x054C, 0x0DF2, false),
      device(0x054C, 0x09CC, false), device(0x045E, 0x028E, false), device(0x054C, 0x0BA0, false),
      device(0x1234, 0x5678, false)};
  reportpad::ControllerState s;
  reportpad::parse_dualsense_report(r, size, s, true);
  reportpad::parse_ds4_report(r, size, s);
  reportpad::parse_xinput_layout_report(r, size, s);
  for (const reportpad::HidDeviceInfo& d : devices) {
    reportpad::ControllerState out;
    reportpad::parse_report(d, reportpad::controller_kind_from_ids(d.vendor_id, d.product_id), r, size, out);
  }
  return 0;
}
