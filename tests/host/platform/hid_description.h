// A HID device described in a small text file, for the stand-ins of the HID
// library (host tests and the stand-in hid.dll under Wine): the ids, the
// top-level caps, value fields and button bit fields at bit offsets of the
// input report (report id byte included), and failures on request.
//
//   vid HEX | pid HEX | page HEX | usage HEX | length N
//   value PAGE USAGE BIT_OFFSET BIT_SIZE LOGICAL_MIN LOGICAL_MAX
//   buttons PAGE USAGE_MIN USAGE_MAX BIT_OFFSET   (one bit per usage)
//   button PAGE USAGE BIT_OFFSET                  (a single usage)
//   fail attributes|preparsed|caps
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct HidValueField {
  uint16_t page = 0, usage = 0;
  uint32_t bit_offset = 0, bit_size = 0;
  int32_t logical_min = 0, logical_max = 0;
};

struct HidButtonField {
  uint16_t page = 0, usage_min = 0, usage_max = 0;
  uint32_t bit_offset = 0;
  bool is_range = true;
};

struct HidDescription {
  uint16_t vid = 0, pid = 0, page = 0, usage = 0, length = 0;
  std::vector<HidValueField> values;
  std::vector<HidButtonField> buttons;
  bool fail_attributes = false, fail_preparsed = false, fail_caps = false;
};

HidDescription parse_hid_description(std::string_view text);

constexpr uint32_t kHidStatusSuccess = 0x00110000;
constexpr uint32_t kHidStatusUsageNotFound = 0xC0110004;
constexpr uint32_t kHidStatusInvalidReportLength = 0xC0110003;
constexpr uint32_t kHidStatusBufferTooSmall = 0xC0110007;

// The field's bits, unsigned, as HidP_GetUsageValue returns them; a report
// too short for the field is refused.
uint32_t hid_description_value(const HidDescription& d, uint16_t page, uint16_t usage, const uint8_t* report,
                               size_t length, uint32_t& value);
// The pressed usages of the page, in field order, all fields of the page
// together; a list too short for them is refused.
uint32_t hid_description_usages(const HidDescription& d, uint16_t page, uint16_t* usages, uint32_t& count,
                                const uint8_t* report, size_t length);
// How many usages of the page a report can hold (every page for page 0).
uint32_t hid_description_max_usages(const HidDescription& d, uint16_t page);
