#include "reportpad_feeder/report_parsing.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/axis_shaping.h"

namespace reportpad {

namespace {

// The DualShock 4's full report over Bluetooth: the id, two header bytes,
// then the fields of its USB report.
constexpr uint8_t kDs4BluetoothReport = 0x11;
// Report 0x01 over Bluetooth is the short report a pad sends before it is
// switched to its full one; a DualSense's is laid out as a DualShock 4's.
constexpr uint8_t kBluetoothShortReport = 0x01;

int16_t byte_stick_x(uint8_t v) { return clamp_i16((v - 128) * 256); }
int16_t byte_stick_y(uint8_t v) { return clamp_i16((128 - v) * 256); }

uint8_t bit(uint8_t byte, int n) { return static_cast<uint8_t>((byte >> n) & 1); }

void read_byte_sticks(const uint8_t* p, ControllerState& out) {
  out.lx = byte_stick_x(p[0]);
  out.ly = byte_stick_y(p[1]);
  out.rx = byte_stick_x(p[2]);
  out.ry = byte_stick_y(p[3]);
}

// Hat in the low nibble, then X, A, B, Y.
void read_hat_and_faces(uint8_t v, ControllerState& out) {
  apply_hat(v & 0x0F, out);
  out.x = bit(v, 4);
  out.a = bit(v, 5);
  out.b = bit(v, 6);
  out.y = bit(v, 7);
}

void read_shoulders_and_centre(uint8_t v, ControllerState& out) {
  out.lb = bit(v, 0);
  out.rb = bit(v, 1);
  out.back = bit(v, 4);
  out.start = bit(v, 5);
  out.l3 = bit(v, 6);
  out.r3 = bit(v, 7);
}

int16_t le_i16(const uint8_t* p) { return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

struct Axis {
  bool read = false;
  int16_t scaled = 0;
  int32_t raw = 0;
  const HidValueCaps* cap = nullptr;
};

Axis read_axis(const HidDeviceInfo& device, uint16_t usage, const uint8_t* r, size_t n) {
  Axis axis;
  axis.cap = find_value_cap(device, 1, usage);
  if (!axis.cap) return axis;
  uint32_t value = 0;
  if (!hid_read_usage_value(device.preparsed_data, 1, usage, r, n, value)) return axis;
  axis.read = true;
  axis.raw = logical_value(value, *axis.cap);
  axis.scaled = scale_axis_i16(axis.raw, *axis.cap);
  return axis;
}

bool is_trigger(const Axis& a) { return a.read && a.cap->logical_min >= 0; }

// The XInput-compatible HID interface of Microsoft's own pads describes both
// triggers on Z alone, centred at rest (the left trigger above the centre,
// the right one below): read as one trigger, it would hold the left trigger
// half pressed at rest and never move the right one. A pad with its own Rz
// or slider has its triggers apart.
bool has_shared_trigger_axis(const HidDeviceInfo& device, const Axis& z, const Axis& rz, const Axis& slider) {
  return device.vendor_id == kMicrosoftVendor && z.cap && !rz.cap && !slider.cap;
}

// 0..255 over a half of `half` values from its rest edge; full beyond.
uint8_t scale_half(int64_t distance, int64_t half) {
  if (distance <= 0 || half <= 0) return 0;
  const int64_t v = distance * 255 / half;
  return static_cast<uint8_t>(v > 255 ? 255 : v);
}

// A page has no more usages than this; a longer list length is cut to it.
constexpr uint32_t kMostUsagesOfAPage = 65536;

bool page_seen_before(const std::vector<HidButtonCaps>& caps, size_t i) {
  for (size_t j = 0; j < i; ++j)
    if (caps[j].usage_page == caps[i].usage_page) return true;
  return false;
}

// Pressed button usages 1..16 as bits, whatever their usage page. A page's
// usages are read once, whichever capabilities describe them (a page split
// over several, or single usages): the call returns all of them at once and
// refuses a list too short for them.
uint32_t pressed_usage_bits(const HidDeviceInfo& device, const uint8_t* r, size_t n) {
  static thread_local std::vector<uint16_t> slots;
  uint32_t bits = 0;
  for (size_t i = 0; i < device.button_caps.size(); ++i) {
    if (page_seen_before(device.button_caps, i)) continue;
    const uint16_t page = device.button_caps[i].usage_page;
    const uint32_t count = std::min(hid_max_usage_list_length(device.preparsed_data, page), kMostUsagesOfAPage);
    if (count == 0) continue;
    if (slots.size() < count) slots.resize(count);
    uint32_t got = count;
    if (!hid_read_usages(device.preparsed_data, page, slots.data(), got, r, n)) continue;
    if (got > count) got = count;
    for (uint32_t k = 0; k < got; ++k)
      if (slots[k] >= 1 && slots[k] <= 16) bits |= 1u << slots[k];
  }
  return bits;
}

// The hat switch into the d-pad fields; false when the pad has none or it
// could not be read.
bool read_hat(const HidDeviceInfo& device, const uint8_t* r, size_t n, ControllerState& out) {
  const HidValueCaps* cap = find_value_cap(device, 1, 0x39);
  uint32_t raw = 0;
  if (!cap || !hid_read_usage_value(device.preparsed_data, 1, 0x39, r, n, raw)) return false;
  apply_hat(hat_direction(logical_value(raw, *cap), *cap), out);
  return true;
}

void read_generic_sticks(const Axis& x, const Axis& y, const Axis& rx, Axis ry, const Axis& z, const Axis& rz,
                         ControllerState& out) {
  if (x.read) out.lx = x.scaled;
  if (y.read) out.ly = negate_i16(y.scaled);
  if (rx.read) out.rx = rx.scaled;
  bool negate_ry = false;
  if (ry.read) {
    out.ry = ry.scaled;
    negate_ry = true;
  }
  if (!rx.read && !ry.read && z.read && !is_trigger(z)) {
    out.rx = z.scaled;
    if (rz.read) {
      out.ry = rz.scaled;
      negate_ry = true;
      ry.read = true;
    }
  }
  if (!ry.read && rz.read && !is_trigger(rz)) {
    out.ry = rz.scaled;
    negate_ry = true;
  }
  if (negate_ry) out.ry = negate_i16(out.ry);
}

void read_generic_buttons(uint32_t pressed, bool hat_read, ControllerState& out) {
  uint8_t* const fields[] = {&out.a, &out.b, &out.x,     &out.y,  &out.lb, &out.rb,
                             &out.back, &out.start, &out.l3, &out.r3, &out.guide};
  for (int usage = 1; usage <= 11; ++usage) *fields[usage - 1] = static_cast<uint8_t>((pressed >> usage) & 1);
  if (hat_read) return;
  out.dpad_up = static_cast<uint8_t>((pressed >> 13) & 1);
  out.dpad_down = static_cast<uint8_t>((pressed >> 14) & 1);
  out.dpad_left = static_cast<uint8_t>((pressed >> 15) & 1);
  out.dpad_right = static_cast<uint8_t>((pressed >> 16) & 1);
}

}  // namespace

bool operator==(const ControllerState& a, const ControllerState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

void apply_hat(uint32_t hat, ControllerState& out) {
  // up, right, down, left per hat value
  static constexpr uint8_t kHat[8][4] = {{1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}, {0, 1, 1, 0},
                                         {0, 0, 1, 0}, {0, 0, 1, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}};
  const uint8_t none[4] = {0, 0, 0, 0};
  const uint8_t* d = hat < 8 ? kHat[hat] : none;
  out.dpad_up = d[0];
  out.dpad_right = d[1];
  out.dpad_down = d[2];
  out.dpad_left = d[3];
}

bool parse_dualsense_report(const uint8_t* r, size_t n, ControllerState& out, bool edge) {
  if (n < 12) return false;
  const size_t o = (r[0] == 0x31 || r[0] == 0x11) ? 2 : 1;
  if (n < o + 10) return false;
  const uint8_t* p = r + o;
  read_byte_sticks(p, out);
  out.lt = p[4];
  out.rt = p[5];
  read_hat_and_faces(p[7], out);
  read_shoulders_and_centre(p[8], out);
  out.guide = bit(p[9], 0);
  out.touchpad = bit(p[9], 1);
  if (edge) {
    out.ex1 = bit(p[9], 6);
    out.ex2 = bit(p[9], 7);
  }
  return true;
}

bool parse_ds4_report(const uint8_t* r, size_t n, ControllerState& out) {
  if (n < 10) return false;
  const size_t o = r[0] == kDs4BluetoothReport ? 3 : 1;
  if (n < o + 9) return false;
  const uint8_t* p = r + o;
  read_byte_sticks(p, out);
  read_hat_and_faces(p[4], out);
  read_shoulders_and_centre(p[5], out);
  out.guide = bit(p[6], 0);
  out.touchpad = bit(p[6], 1);
  out.lt = p[7];
  out.rt = p[8];
  return true;
}

bool parse_xinput_layout_report(const uint8_t* r, size_t n, ControllerState& out) {
  if (n < 16) return false;
  const uint16_t w = static_cast<uint16_t>(r[4] | (r[5] << 8));
  auto on = [w](uint16_t mask) { return static_cast<uint8_t>((w & mask) != 0); };
  out.dpad_up = on(0x0001);
  out.dpad_down = on(0x0002);
  out.dpad_left = on(0x0004);
  out.dpad_right = on(0x0008);
  out.start = on(0x0010);
  out.back = on(0x0020);
  out.l3 = on(0x0040);
  out.r3 = on(0x0080);
  out.lb = on(0x0100);
  out.rb = on(0x0200);
  out.guide = on(0x0400);
  out.a = on(0x1000);
  out.b = on(0x2000);
  out.x = on(0x4000);
  out.y = on(0x8000);
  out.lt = r[6];
  out.rt = r[7];
  out.lx = le_i16(r + 8);
  out.ly = negate_i16(le_i16(r + 10));
  out.rx = le_i16(r + 12);
  out.ry = negate_i16(le_i16(r + 14));
  return true;
}

const HidValueCaps* find_value_cap(const HidDeviceInfo& device, uint16_t usage_page, uint16_t usage) {
  for (const HidValueCaps& cap : device.value_caps) {
    if (cap.usage_page != usage_page) continue;
    if (cap.is_range ? (cap.usage_min <= usage && usage <= cap.usage_max) : cap.usage_min == usage) return &cap;
  }
  return nullptr;
}

int32_t logical_value(uint32_t raw, const HidValueCaps& cap) {
  if (cap.logical_min >= 0 || cap.bit_size == 0 || cap.bit_size >= 32) return static_cast<int32_t>(raw);
  const uint32_t sign = 1u << (cap.bit_size - 1);
  const uint32_t field = raw & ((sign << 1) - 1u);
  return static_cast<int32_t>(field ^ sign) - static_cast<int32_t>(sign);
}

uint32_t hat_direction(int32_t value, const HidValueCaps& cap) {
  if (cap.logical_max <= cap.logical_min || value < cap.logical_min || value > cap.logical_max) return 8;
  const int64_t positions = static_cast<int64_t>(cap.logical_max) - cap.logical_min + 1;
  return static_cast<uint32_t>((static_cast<int64_t>(value) - cap.logical_min) * 8 / positions);
}

int16_t scale_axis_i16(int32_t value, const HidValueCaps& cap) {
  const int64_t min = cap.logical_min, max = cap.logical_max;
  if (min == max) return 0;
  const int64_t mid = (min + max) / 2;
  const int64_t v = (value - mid) * 65535 / (max - min);
  return static_cast<int16_t>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
}

uint8_t scale_axis_u8(int32_t value, const HidValueCaps& cap) {
  const int64_t min = cap.logical_min, max = cap.logical_max;
  if (min == max) return 0;
  const int64_t v = (value - min) * 255 / (max - min);
  return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
}

void split_shared_trigger_axis(int32_t value, const HidValueCaps& cap, ControllerState& out) {
  const int64_t min = cap.logical_min, max = cap.logical_max;
  out.lt = 0;
  out.rt = 0;
  if (max <= min) return;
  // The values next to the centre on each side; one value for an odd count.
  const int64_t rest_low = min + (max - min) / 2, rest_high = max - (max - min) / 2;
  out.lt = scale_half(value - rest_high, max - rest_high);
  out.rt = scale_half(rest_low - value, rest_low - min);
}

bool parse_generic_report(const HidDeviceInfo& device, const uint8_t* r, size_t n, ControllerState& out) {
  if (!device.preparsed_data || n == 0) return false;
  const Axis x = read_axis(device, 0x30, r, n), y = read_axis(device, 0x31, r, n);
  const Axis rx = read_axis(device, 0x33, r, n), ry = read_axis(device, 0x34, r, n);
  const Axis z = read_axis(device, 0x32, r, n), rz = read_axis(device, 0x35, r, n);
  const Axis slider = read_axis(device, 0x36, r, n);
  const bool shared_triggers = has_shared_trigger_axis(device, z, rz, slider);
  // The shared axis is the triggers' alone, never a stick's substitute.
  read_generic_sticks(x, y, rx, ry, shared_triggers ? Axis{} : z, rz, out);
  if (shared_triggers) {
    out.lt = 0;
    out.rt = 0;
    if (z.read) split_shared_trigger_axis(z.raw, *z.cap, out);
  } else {
    out.lt = is_trigger(z) ? scale_axis_u8(z.raw, *z.cap) : 0;
    out.rt = is_trigger(rz) ? scale_axis_u8(rz.raw, *rz.cap) : 0;
    if ((!is_trigger(z) || !is_trigger(rz)) && is_trigger(slider)) out.lt = scale_axis_u8(slider.raw, *slider.cap);
  }
  const bool hat_read = read_hat(device, r, n, out);
  read_generic_buttons(pressed_usage_bits(device, r, n), hat_read, out);
  return x.read && y.read;
}

bool parse_report(const HidDeviceInfo& device, ControllerKind kind, const uint8_t* report, size_t length,
                  ControllerState& out) {
  switch (kind) {
    case kKindDualSense:
      // Every read is padded to the device's longest report, so the bus,
      // not the length, tells the short report from the USB one.
      if (device.bluetooth && length > 0 && report[0] == kBluetoothShortReport)
        return parse_ds4_report(report, length, out);
      return parse_dualsense_report(report, length, out, device.product_id == kDualSenseEdgeProduct);
    case kKindDualShock4:
      return parse_ds4_report(report, length, out);
    case kKindXinputVendor:
      return parse_generic_report(device, report, length, out) || parse_xinput_layout_report(report, length, out);
    default:
      // Sony's other products send the DualShock 4 layout. A pad of another
      // maker is read by its own description, and in that layout only when
      // the description gives no X and Y (or there is none).
      if (device.vendor_id == kSonyVendor)
        return parse_ds4_report(report, length, out) || parse_generic_report(device, report, length, out);
      if (parse_generic_report(device, report, length, out)) return true;
      out = ControllerState{};
      return parse_ds4_report(report, length, out);
  }
}

}  // namespace reportpad
