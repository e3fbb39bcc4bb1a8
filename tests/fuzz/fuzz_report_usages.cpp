// The usage-based parser over a fuzzed device: the first bytes choose the
// logical ranges, sizes and offsets of its fields and its maker (Microsoft's
// pads may share one axis between the triggers), the rest is the report.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/hid_description.h"
#include "reportpad_feeder/report_parsing.h"

namespace {

int32_t signed_range(uint8_t a, uint8_t b) {
  return static_cast<int32_t>((static_cast<uint32_t>(a) << 24) | (static_cast<uint32_t>(b) << 9));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 24) return 0;
  HidDescription desc;
  const uint16_t usages[] = {0x30, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x39};
  for (size_t i = 0; i < 8; ++i) {
    const uint8_t* f = data + i * 2;
    if (f[0] & 0x80) continue;  // field left out
    desc.values.push_back({1, usages[i], static_cast<uint32_t>(f[0] & 0x3F), static_cast<uint32_t>(f[1] % 32 + 1),
                           signed_range(f[1], data[16 + i % 4]), signed_range(data[20 + i % 4], f[0])});
  }
  desc.buttons.push_back({9, static_cast<uint16_t>(data[16] % 20), static_cast<uint16_t>(data[17] % 40), data[18] % 64u});
  reportpad::HidDeviceInfo info;
  info.preparsed_data = &desc;
  info.vendor_id = (data[19] & 2) != 0 ? reportpad::kMicrosoftVendor : 0x1234;
  for (const HidValueField& f : desc.values)
    info.value_caps.push_back({f.page, (data[19] & 1) != 0, f.usage, static_cast<uint16_t>(f.usage + (data[19] >> 6)),
                               f.logical_min, f.logical_max, static_cast<uint16_t>(f.bit_size)});
  for (const HidButtonField& f : desc.buttons)
    info.button_caps.push_back({f.page, f.is_range, f.usage_min, f.is_range ? f.usage_max : f.usage_min});
  const std::vector<uint8_t> report(data + 24, data + size);
  reportpad::ControllerState s;
  reportpad::parse_generic_report(info, report.data(), report.size(), s);
  return 0;
}
