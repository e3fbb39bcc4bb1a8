#include "platform/hid_description.h"

#include <sstream>

namespace {

// Reads `size` bits from bit `offset` on, taking bits from the lowest bit of each byte first and
// placing them from bit 0 of the result up. For example, offset 10 with size 4 reads bits 2 to 5
// of byte 1.
uint32_t bits_at(const uint8_t* report, uint32_t offset, uint32_t size) {
  uint32_t v = 0;
  for (uint32_t i = 0; i < size; ++i) {
    const uint32_t b = offset + i;
    v |= static_cast<uint32_t>((report[b / 8] >> (b % 8)) & 1u) << i;
  }
  return v;
}

// The bytes a field needs are (offset + size) rounded up to whole bytes, summed in 64 bits so a
// large offset cannot wrap. For example, offset 8 with size 16 needs (24 + 7) / 8 = 3 bytes, so a
// report of length 3 fits and one of length 2 is refused.
bool fits(uint32_t offset, uint32_t size, size_t length) {
  return (static_cast<uint64_t>(offset) + size + 7) / 8 <= length;
}

// A field whose range is upside down (only a fuzzed description has one)
// holds no usage.
uint32_t usage_count(const HidButtonField& f) {
  // For example, a field with usage_min 1 and usage_max 16 holds 16 usages.
  return f.usage_max >= f.usage_min ? f.usage_max - f.usage_min + 1u : 0u;
}

}  // namespace

// Each line is a keyword followed by its numbers. A line with an unknown keyword, or whose numbers
// do not all read, adds nothing. A repeated vid, pid, page, usage or length line overwrites the
// earlier value.
HidDescription parse_hid_description(std::string_view text) {
  HidDescription d;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string key;
    words >> key;
    unsigned long a = 0, b = 0, c = 0, e = 0;
    long lo = 0, hi = 0;
    // Ids are cut to 16 bits, so "vid 12345" is stored as 0x2345.
    if (key == "vid" && (words >> std::hex >> a)) d.vid = static_cast<uint16_t>(a);
    if (key == "pid" && (words >> std::hex >> a)) d.pid = static_cast<uint16_t>(a);
    if (key == "page" && (words >> std::hex >> a)) d.page = static_cast<uint16_t>(a);
    if (key == "usage" && (words >> std::hex >> a)) d.usage = static_cast<uint16_t>(a);
    if (key == "length" && (words >> a)) d.length = static_cast<uint16_t>(a);
    // The page and usage are hex, and the offset, size and logical range are decimal. A size
    // outside 1..32 drops the line, so bits_at never gathers more bits than its 32-bit result
    // holds.
    if (key == "value" && (words >> std::hex >> a >> b >> std::dec >> c >> e >> lo >> hi) && e >= 1 && e <= 32)
      d.values.push_back({static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint32_t>(c),
                          static_cast<uint32_t>(e), static_cast<int32_t>(lo), static_cast<int32_t>(hi)});
    // The page and usage range are hex and the offset is decimal. A range whose maximum is below
    // its minimum drops the line.
    if (key == "buttons" && (words >> std::hex >> a >> b >> e >> std::dec >> c) && e >= b)
      d.buttons.push_back({static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(e),
                           static_cast<uint32_t>(c), true});
    // A single usage is stored as a one-usage range with is_range false, so it takes exactly one
    // bit.
    if (key == "button" && (words >> std::hex >> a >> b >> std::dec >> c))
      d.buttons.push_back({static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(b),
                           static_cast<uint32_t>(c), false});
    std::string what;
    // The flags accumulate, so several fail lines can set several flags. An unknown word sets
    // none.
    if (key == "fail" && (words >> what)) {
      d.fail_attributes |= what == "attributes";
      d.fail_preparsed |= what == "preparsed";
      d.fail_caps |= what == "caps";
    }
  }
  return d;
}

// Only the first field with this page and usage is ever read. `value` is written only on success.
uint32_t hid_description_value(const HidDescription& d, uint16_t page, uint16_t usage, const uint8_t* report,
                               size_t length, uint32_t& value) {
  for (const HidValueField& f : d.values) {
    if (f.page != page || f.usage != usage) continue;
    if (!fits(f.bit_offset, f.bit_size, length)) return kHidStatusInvalidReportLength;
    value = bits_at(report, f.bit_offset, f.bit_size);
    return kHidStatusSuccess;
  }
  return kHidStatusUsageNotFound;
}

// `count` comes in as the list's capacity and goes out as the number written, but only on success.
// A refusal leaves `count` unchanged, though `usages` may already hold entries from earlier
// fields.
uint32_t hid_description_usages(const HidDescription& d, uint16_t page, uint16_t* usages, uint32_t& count,
                                const uint8_t* report, size_t length) {
  uint32_t n = 0;
  bool any = false;
  for (const HidButtonField& f : d.buttons) {
    if (f.page != page) continue;
    any = true;
    const uint32_t slots = usage_count(f);
    // A field's whole bit span must fit in the report, whether or not any of its bits are set.
    if (!fits(f.bit_offset, slots, length)) return kHidStatusInvalidReportLength;
    for (uint32_t i = 0; i < slots; ++i) {
      if (!bits_at(report, f.bit_offset + i, 1)) continue;
      if (n >= count) return kHidStatusBufferTooSmall;
      // The slot's position gives the usage: a field with usage_min 0x01 whose third bit is set
      // reports usage 3.
      usages[n++] = static_cast<uint16_t>(f.usage_min + i);
    }
  }
  // A page that has fields but no pressed bits succeeds with a count of 0. Only a page with no
  // fields at all is "not found".
  if (!any) return kHidStatusUsageNotFound;
  count = n;
  return kHidStatusSuccess;
}

uint32_t hid_description_max_usages(const HidDescription& d, uint16_t page) {
  uint32_t n = 0;
  // Upside-down fields add nothing to the sum.
  for (const HidButtonField& f : d.buttons)
    if (page == 0 || f.page == page) n += usage_count(f);
  return n;
}
