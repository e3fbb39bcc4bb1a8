/*
 * Parses and matches the text forms that identify a USB device: brace-wrapped GUID strings,
 * instance ids and device paths. It also chooses which user option yields the device path.
 * Matching always works on the upper-cased hardware-id part, so the serial or location part never
 * causes a match. choose_device_path applies the first option that is set, hands the lookup to the
 * Windows finders, and returns either nullptr or the error line.
 */
#include "bulkpad_feeder/usb_discovery.h"

#include "core/win_conv.h"

namespace {

// Returns -1 for anything that is not a hex digit, and the caller treats that as failure.
int hex_digit(WideChar c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// `count` hex digits at `pos`, most significant first.
bool read_hex(WideView text, size_t pos, size_t count, uint32_t& out) {
  // No bounds check here: parse_guid_string has already checked the length is 38. For example,
  // "1F" reads as 31.
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) {
    const int d = hex_digit(text[pos + i]);
    if (d < 0) return false;
    value = (value << 4) | static_cast<uint32_t>(d);
  }
  out = value;
  return true;
}

// The part between the first and the second `sep`, or after the first when
// there is no second. No `sep` at all: `whole_if_none` decides.
WideView second_part(WideView text, WideChar sep, bool whole_if_none) {
  // For example, USB\VID_045E&PID_028E\7&2B with '\' gives VID_045E&PID_028E; with no second
  // separator, everything after the first is returned.
  const size_t first = text.find(sep);
  if (first == WideView::npos) return whole_if_none ? text : WideView();
  const WideView rest = text.substr(first + 1);
  return rest.substr(0, rest.find(sep));
}

void append_hex(WideString& out, uint32_t value, int digits) {
  // The digits are upper case because matching compares against upper-cased text. For example,
  // value 0x45E with 4 digits appends "045E".
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
    out.push_back(static_cast<WideChar>(kDigits[(value >> shift) & 0xF]));
  }
}

WideString match_text(const char* name, uint32_t value, int digits) {
  WideString text = widen_bytes(name);
  append_hex(text, value, digits);
  return text;
}

bool contains(WideView text, const WideString& part) { return text.find(part) != WideView::npos; }

}  // namespace

bool parse_guid_string(WideView text, Guid& out) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text[0] != u'{' || text[37] != u'}') return false;
  // The hyphens follow groups of 8, 4, 4 and 4 digits starting at index 1.
  for (size_t hyphen : {9u, 14u, 19u, 24u}) {
    if (text[hyphen] != u'-') return false;
  }
  Guid g;
  uint32_t d2 = 0, d3 = 0;
  if (!read_hex(text, 1, 8, g.data1) || !read_hex(text, 10, 4, d2) || !read_hex(text, 15, 4, d3)) return false;
  g.data2 = static_cast<uint16_t>(d2);
  g.data3 = static_cast<uint16_t>(d3);
  // The fourth group gives two bytes at 20 and 22. The last group, after the hyphen at 24, gives
  // six bytes at 25 through 35.
  static constexpr size_t kBytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
  for (size_t i = 0; i < 8; ++i) {
    uint32_t byte = 0;
    if (!read_hex(text, kBytePos[i], 2, byte)) return false;
    g.data4[i] = static_cast<uint8_t>(byte);
  }
  out = g;
  return true;
}

WideString to_upper_wide(WideView text) {
  WideString upper(text);
  for (WideChar& c : upper) {
    // Only a to z change; every other code unit is kept as is.
    if (c >= u'a' && c <= u'z') c = static_cast<WideChar>(c - (u'a' - u'A'));
  }
  return upper;
}

bool parse_hex_field(WideView text, size_t pos, size_t len, int32_t& out) {
  // Writing the length test as size - pos < len, after checking pos <= size, avoids overflowing
  // pos + len.
  if (pos == WideView::npos || text.size() < pos || text.size() - pos < len) return false;
  ConvInfo info;
  const uint32_t value = win_wcstoul(text.substr(pos, len), 16, &info);
  // The field counts only if the conversion used exactly len characters. For example, "045E" at
  // pos 4 of VID_045E&... gives 0x45E, while "04&P" stops early and fails.
  if (info.consumed == 0 || info.consumed != len) return false;
  out = static_cast<int32_t>(value);
  return true;
}

WideView instance_id_hardware_part(WideView instance_id) { return second_part(instance_id, u'\\', true); }

WideView device_path_hardware_part(WideView path) { return second_part(path, u'#', false); }

bool parse_usb_instance_ids(WideView instance_id, uint16_t& vid, uint16_t& pid, int32_t& mi) {
  const WideString hw = to_upper_wide(instance_id_hardware_part(instance_id));
  // Each tag is searched anywhere in the hardware part, so their order does not matter.
  const size_t vid_at = hw.find(u"VID_");
  const size_t pid_at = hw.find(u"PID_");
  if (vid_at == WideString::npos || pid_at == WideString::npos) return false;
  // m stays -1 when the part has no MI_ tag.
  int32_t v = 0, p = 0, m = -1;
  if (!parse_hex_field(hw, vid_at + 4, 4, v) || !parse_hex_field(hw, pid_at + 4, 4, p)) return false;
  const size_t mi_at = hw.find(u"MI_");
  // An MI_ tag without two convertible hex digits fails the whole parse.
  if (mi_at != WideString::npos && !parse_hex_field(hw, mi_at + 3, 2, m)) return false;
  vid = static_cast<uint16_t>(v);
  pid = static_cast<uint16_t>(p);
  mi = m;
  return true;
}

bool instance_id_matches(WideView instance_id, const UsbMatch& want) {
  uint16_t vid = 0, pid = 0;
  int32_t mi = -1;
  if (!parse_usb_instance_ids(instance_id, vid, pid, mi)) return false;
  // A wanted mi below 0 accepts any interface, including instances that have no MI_ tag.
  return vid == want.vid && pid == want.pid && (want.mi < 0 || mi == want.mi);
}

bool device_path_matches(WideView path, const UsbMatch& want) {
  const WideString hw = to_upper_wide(device_path_hardware_part(path));
  // Plain substring tests on the upper-cased part. For example, vid 0x045E must appear as
  // VID_045E, so a lower-case vid_045e in the path also matches.
  if (!contains(hw, match_text("VID_", want.vid, 4)) || !contains(hw, match_text("PID_", want.pid, 4))) return false;
  return want.mi < 0 || contains(hw, match_text("MI_", static_cast<uint32_t>(want.mi), 2));
}

void list_usb_for_choice(const DeviceChoice& choice) {
  // The listing is filtered only when both VID and PID were given; otherwise every interface is
  // listed.
  if (choice.vid_given && choice.pid_given) {
    list_usb_devices(choice.vid, choice.pid, choice.mi, true);
  } else {
    list_usb_devices(0, 0, -1, false);
  }
}

const char* choose_device_path(const DeviceChoice& choice, WideString& path) {
  // A typed device path is used without any lookup or check.
  if (!choice.device_path.empty()) {
    path = choice.device_path;
    return nullptr;
  }
  if (!choice.instance_id.empty()) {
    path = find_path_by_instance_id(choice.instance_id);
    return path.empty() ? "No device found for instance id.\n" : nullptr;
  }
  if (choice.vid_given && choice.pid_given) {
    path = find_path_by_vid_pid(choice.vid, choice.pid, choice.mi);
    if (!path.empty()) return nullptr;
    // The message names MI only when an interface number was wanted.
    return choice.mi >= 0 ? "No device found for VID/PID/MI.\n" : "No device found for VID/PID.\n";
  }
  Guid guid;
  // This is the last rule: an empty or malformed GUID text ends in "Invalid GUID string."
  if (!parse_guid_string(choice.guid_text, guid)) return "Invalid GUID string.\n";
  path = find_path_by_guid(guid);
  return path.empty() ? "No device found for GUID.\n" : nullptr;
}
