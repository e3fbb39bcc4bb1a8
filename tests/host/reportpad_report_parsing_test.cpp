/*
 * Runs the report parsers on fixture reports and on small text descriptions. It covers the fixed
 * layouts chosen from vendor and product ids, the usage-based parser built from a description, and
 * the shared helpers: hat decoding, axis scaling, capability lookup and the split of a shared
 * trigger axis. Each expectation is an Expected that names only its non-zero fields. state_of
 * turns it into a ControllerState, and describe turns that into a string, so a mismatch shows
 * every field of both states side by side.
 */
#include <gtest/gtest.h>

#include "reportpad_feeder/report_parsing.h"
#include "reportpad_fixtures.h"

using namespace reportpad;

namespace {

// Only the fields a case names differ from zero.
struct Expected {
  // Every field defaults to zero, so a case's designated initializer names only the sticks,
  // triggers and buttons that differ. up, down, left and right become the dpad_* fields in
  // state_of.
  int16_t lx = 0, ly = 0, rx = 0, ry = 0;
  uint8_t lt = 0, rt = 0;
  uint8_t up = 0, down = 0, left = 0, right = 0;
  uint8_t a = 0, b = 0, x = 0, y = 0, lb = 0, rb = 0, back = 0, start = 0, guide = 0, touchpad = 0, l3 = 0, r3 = 0,
          ex1 = 0, ex2 = 0;
};

// Copies each Expected field into the matching ControllerState field; the comma operator lets one
// statement fill a group.
ControllerState state_of(const Expected& e) {
  ControllerState s;
  s.lx = e.lx, s.ly = e.ly, s.rx = e.rx, s.ry = e.ry, s.lt = e.lt, s.rt = e.rt;
  s.dpad_up = e.up, s.dpad_down = e.down, s.dpad_left = e.left, s.dpad_right = e.right;
  s.a = e.a, s.b = e.b, s.x = e.x, s.y = e.y, s.lb = e.lb, s.rb = e.rb, s.back = e.back, s.start = e.start;
  s.guide = e.guide, s.touchpad = e.touchpad, s.l3 = e.l3, s.r3 = e.r3, s.ex1 = e.ex1, s.ex2 = e.ex2;
  return s;
}

// The unary + turns the uint8_t fields into ints, so they print as digits rather than characters.
// Button groups print as runs of digits; for example, dpad=1010 means up and left.
std::string describe(const ControllerState& s) {
  std::ostringstream o;
  o << "lx=" << s.lx << " ly=" << s.ly << " rx=" << s.rx << " ry=" << s.ry << " lt=" << +s.lt << " rt=" << +s.rt
    << " dpad=" << +s.dpad_up << +s.dpad_down << +s.dpad_left << +s.dpad_right << " abxy=" << +s.a << +s.b << +s.x
    << +s.y << " lb/rb=" << +s.lb << +s.rb << " back/start/guide/tp=" << +s.back << +s.start << +s.guide
    << +s.touchpad << " l3/r3=" << +s.l3 << +s.r3 << " ex=" << +s.ex1 << +s.ex2;
  return o.str();
}

// A device with only its ids and the kind derived from them, and no value capabilities, so
// parse_report can go only by the fixed layout of that kind.
HidDeviceInfo fixed_device(uint16_t vid, uint16_t pid) {
  HidDeviceInfo d;
  d.vendor_id = vid;
  d.product_id = pid;
  d.kind = controller_kind_from_ids(vid, pid);
  return d;
}

// Named values for the bluetooth flag make the case table readable.
constexpr bool kUsb = false, kBluetooth = true;

// Each fixture report goes through parse_report with the kind derived from the ids. Acceptance
// must match, and the parsed state is compared only for accepted reports.
TEST(ReportpadParsing, FixedLayoutsFromFixtureReports) {
  const auto reports = reportpad_reports();
  struct Case {
    const char* report;
    uint16_t vid, pid;
    bool bluetooth;
    bool accepted;
    Expected state;
  } cases[] = {
      {"dualsense_usb", 0x054C, 0x0CE6, kUsb, true,
       {.lx = -32768, .ly = -32512, .ry = 16384, .lt = 127, .a = 1, .rb = 1, .guide = 1, .touchpad = 1}},
      {"dualsense_bt", 0x054C, 0x0CE6, kBluetooth, true,
       {.lx = 32512, .rx = -16384, .ry = 256, .up = 1, .left = 1, .x = 1, .y = 1, .lb = 1, .rb = 1, .touchpad = 1,
        .l3 = 1, .r3 = 1}},
      // Before its switch to the full report: the DualShock 4 layout, padded
      // to the longest report.
      {"dualsense_bt_short", 0x054C, 0x0CE6, kBluetooth, true,
       {.lx = 32512, .ly = 32767, .ry = 16384, .lt = 10, .rt = 64, .a = 1, .lb = 1, .rb = 1, .back = 1,
        .touchpad = 1}},
      {"dualsense_short", 0x054C, 0x0CE6, kUsb, false, {}},
      {"dualsense_extras", 0x054C, 0x0DF2, kUsb, true, {.ex1 = 1, .ex2 = 1}},
      {"dualsense_extras", 0x054C, 0x0CE6, kUsb, true, {}},
      {"ds4_usb", 0x054C, 0x09CC, kUsb, true,
       {.lx = -32768, .ly = -32512, .ry = 16384, .lt = 10, .rt = 64, .up = 1, .left = 1, .x = 1, .rb = 1,
        .touchpad = 1, .r3 = 1}},
      {"ds4_bt", 0x054C, 0x05C4, kBluetooth, true,
       {.lx = -32768, .ly = -32512, .ry = 16384, .lt = 10, .rt = 64, .up = 1, .left = 1, .x = 1, .rb = 1,
        .touchpad = 1, .r3 = 1}},
      {"ds4_bt_short", 0x054C, 0x05C4, kBluetooth, false, {}},
      // A vendor-0x045E pad without usages falls back to the XInput layout.
      {"xinput_layout", 0x045E, 0x028E, kUsb, true,
       {.lx = -32768, .ly = 32767, .rx = 32767, .ry = -1, .lt = 192, .rt = 254, .up = 1, .a = 1, .b = 1, .x = 1,
        .y = 1, .lb = 1, .rb = 1, .l3 = 1}},
      {"xinput_layout_short", 0x045E, 0x028E, kUsb, false, {}},
      // A pad of another maker without a description, and Sony's other
      // products: the DualShock 4 layout.
      {"twenty_bytes", 0x1234, 0x0001, kUsb, true, {}},
      {"twenty_bytes", 0x054C, 0x0BA0, kUsb, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.report);
    // at() throws on a misspelt fixture name, so the test fails instead of parsing an empty
    // report.
    const std::vector<uint8_t>& r = reports.at(c.report);
    HidDeviceInfo d = fixed_device(c.vid, c.pid);
    d.bluetooth = c.bluetooth;
    ControllerState out;
    EXPECT_EQ(parse_report(d, d.kind, r.data(), r.size(), out), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(describe(out), describe(state_of(c.state)));
    }
  }
}

// Each report holds exactly n bytes of 0x55 with its first byte replaced, and the expected result
// is a length threshold. The DualSense parser needs 12 bytes and the XInput layout 16. The DS4
// parser needs 12 when the first byte is 0x11 and 10 otherwise. An empty device has no X or Y
// capability, so the generic parser rejects every length.
TEST(ReportpadParsing, ShortReportsNeverReadPastTheirEnd) {
  const HidDeviceInfo none;
  for (int first : {0x01, 0x11, 0x31}) {
    for (size_t n = 0; n <= 16; ++n) {
      // Exactly n bytes on the heap: ASan stops any read beyond them.
      std::vector<uint8_t> r(n, 0x55);
      // With n == 0 there is no first byte to set.
      if (n > 0) r[0] = static_cast<uint8_t>(first);
      ControllerState s;
      EXPECT_EQ(parse_dualsense_report(r.data(), n, s, true), n >= 12) << n;
      EXPECT_EQ(parse_ds4_report(r.data(), n, s), n >= (first == 0x11 ? 12u : 10u)) << n;
      EXPECT_EQ(parse_xinput_layout_report(r.data(), n, s), n >= 16) << n;
      EXPECT_FALSE(parse_generic_report(none, r.data(), n, s));
    }
  }
}

// Each expected string is in up, right, down, left order. Hat values 0 to 7 step an eighth
// clockwise from up, so 3 gives "0110" (right and down). Both 8 and 15 release the d-pad.
TEST(ReportpadParsing, HatTable) {
  const char* expected[] = {"1000", "1100", "0100", "0110", "0010", "0011", "0001", "1001", "0000", "0000"};
  const uint32_t hats[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 15};
  for (size_t i = 0; i < 10; ++i) {
    ControllerState s;
    apply_hat(hats[i], s);
    const std::string urdl = {char('0' + s.dpad_up), char('0' + s.dpad_right), char('0' + s.dpad_down),
                              char('0' + s.dpad_left)};
    EXPECT_EQ(urdl, expected[i]) << hats[i];
  }
}

// One byte per stick axis: X is (v - 128) * 256 and Y is its negation. For example, 255 gives
// 32512 and -32512, and 1 gives -32512 and 32512. For v = 0, negating -32768 would overflow int16,
// so Y stops at 32767.
TEST(ReportpadParsing, ByteStickRule) {
  const struct {
    uint8_t v;
    int16_t x, y;
  } cases[] = {{0, -32768, 32767}, {128, 0, 0}, {255, 32512, -32512}, {1, -32512, 32512}};
  for (const auto& c : cases) {
    // A 12-byte report starting 0x01, the smallest length parse_dualsense_report accepts, with the
    // same value in the four stick bytes.
    const uint8_t r[12] = {0x01, c.v, c.v, c.v, c.v, 0, 0, 0, 0x08, 0, 0, 0};
    ControllerState s;
    ASSERT_TRUE(parse_dualsense_report(r, sizeof r, s, false));
    EXPECT_EQ(s.lx, c.x) << +c.v;
    EXPECT_EQ(s.ly, c.y) << +c.v;
  }
}

// From the field's bits as the HID library returns them to the scaled axis
// and trigger values.
TEST(ReportpadParsing, AxisScaling) {
  // logical_value sign-extends the raw bits only when the logical minimum is negative. So 0xFF of
  // 8 bits in -127..127 becomes -1 and scales to -258 and 126, while 0xFFFF in 0..65535 stays
  // unsigned and reaches the top of both scales. An empty range (min == max) gives 0 for both
  // scales.
  const struct {
    uint32_t raw;
    uint16_t bits;
    int32_t min, max;
    int16_t i16;
    uint8_t u8;
  } cases[] = {
      {0, 8, 0, 255, -32639, 0},
      {255, 8, 0, 255, 32767, 255},
      {5, 8, 7, 7, 0, 0},                  // empty range
      {0xFF, 8, -127, 127, -258, 126},     // -1 of a signed 8-bit field
      {0x00, 8, -127, 127, 0, 127},
      {0x7F, 8, -127, 127, 32767, 255},
      {0x81, 8, -127, 127, -32767, 0},
      {0xF, 4, -8, 7, -4369, 119},         // -1 of a signed 4-bit field
      {0x800, 12, -2048, 2047, -32768, 0},
      {0x8000, 16, -32768, 32767, -32768, 0},
      {0x7FFFFFFF, 32, -2147483647 - 1, 2147483647, 32767, 255},  // products beyond 32 bits
      {0x80000000, 32, -2147483647 - 1, 2147483647, -32767, 0},
      {0, 16, 0, 65535, -32767, 0},
      {0xFFFF, 16, 0, 65535, 32767, 255},  // unsigned: no sign
  };
  for (const auto& c : cases) {
    // Only the logical range and the bit size change between cases; the other capability members
    // stay fixed.
    const HidValueCaps cap{1, false, 0x30, 0x30, c.min, c.max, c.bits};
    const int32_t value = logical_value(c.raw, cap);
    EXPECT_EQ(scale_axis_i16(value, cap), c.i16) << c.raw << " of " << c.bits << " bits in " << c.min << ".." << c.max;
    EXPECT_EQ(scale_axis_u8(value, cap), c.u8) << c.raw << " of " << c.bits << " bits in " << c.min << ".." << c.max;
  }
}

// hat_direction returns an eighth of the circle clockwise from up (0 to 7), or 8 for no direction,
// counting the value from the logical minimum. Any value outside min..max gives 8. With four
// positions, each step is two eighths, so 1 is right (2). Over 0..359, each eighth spans 45
// values, so 224 falls in eighth 4, which is down.
TEST(ReportpadParsing, HatDirectionCountsFromTheLogicalMinimum) {
  const struct {
    int32_t value, min, max;
    uint32_t direction;
  } cases[] = {
      {0, 0, 7, 0}, {7, 0, 7, 7}, {8, 0, 7, 8}, {15, 0, 7, 8},  // 8 and above: the null state
      {0, 1, 8, 8}, {1, 1, 8, 0}, {3, 1, 8, 2}, {8, 1, 8, 7},   // 0 is the null state
      {-1, 0, 7, 8}, {9, 1, 8, 8},
      // Four positions: up, right, down, left.
      {0, 0, 3, 0}, {1, 0, 3, 2}, {2, 0, 3, 4}, {3, 0, 3, 6}, {4, 0, 3, 8}, {-1, 0, 3, 8},
      // Degrees: each direction an eighth of the circle from up.
      {0, 0, 359, 0}, {90, 0, 359, 2}, {224, 0, 359, 4}, {359, 0, 359, 7}, {360, 0, 359, 8},
      // A single position points nowhere.
      {5, 5, 5, 8},
  };
  for (const auto& c : cases) {
    // The capability's range is the only thing that varies; the raw value is passed already
    // logical.
    const HidValueCaps cap{1, false, 0x39, 0x39, c.min, c.max, 4};
    EXPECT_EQ(hat_direction(c.value, cap), c.direction) << c.value << " in " << c.min << ".." << c.max;
  }
}

// A lookup returns the first capability whose page matches and whose usage, or usage range when
// the range flag is set, covers the request. The second entry, range 0x30..0x32, comes before the
// exact 0x31 entry, so the first covering entry wins and not the narrowest one.
TEST(ReportpadParsing, FindValueCapTakesTheFirstCoveringCapability) {
  HidDeviceInfo d;
  d.value_caps = {{2, false, 0x30, 0x30, 0, 1}, {1, true, 0x30, 0x32, 0, 2}, {1, false, 0x31, 0x31, 0, 3}};
  EXPECT_EQ(find_value_cap(d, 1, 0x31)->logical_max, 2);
  EXPECT_EQ(find_value_cap(d, 2, 0x30)->logical_max, 1);
  // 0x33 lies beyond every range on page 1.
  EXPECT_EQ(find_value_cap(d, 1, 0x33), nullptr);
  // Page 2 has only usage 0x30.
  EXPECT_EQ(find_value_cap(d, 2, 0x31), nullptr);
}

TEST(ReportpadParsing, UsageBasedPadFromItsDescription) {
  // The description text describes the report layout. device_from_description turns it into the
  // capabilities the usage-based parser reads.
  const HidDescription desc = parse_hid_description(reportpad_data_text("generic_pad.desc"));
  const HidDeviceInfo d = device_from_description(desc);
  const auto reports = reportpad_reports();
  ControllerState s;
  const auto& r = reports.at("generic_pad");
  ASSERT_TRUE(parse_generic_report(d, r.data(), r.size(), s));
  EXPECT_EQ(describe(s), describe(state_of({.lx = -32639, .ly = -32767, .rx = 257, .ry = -257, .lt = 0, .rt = 255,
                                             .right = 1, .a = 1, .x = 1, .r3 = 1})));
  ControllerState released;
  const auto& r2 = reports.at("generic_pad_released");
  ASSERT_TRUE(parse_generic_report(d, r2.data(), r2.size(), released));
  // The released fixture's hat is in its null state, so no d-pad direction may be set.
  EXPECT_EQ(released.dpad_up + released.dpad_down + released.dpad_left + released.dpad_right, 0);
  // Shorter than the fields: nothing reads, no X and Y, rejected.
  ControllerState cut;
  // With only 2 bytes, no field fits inside the report. Nothing is read, so X and Y are missing
  // and the report is rejected.
  EXPECT_FALSE(parse_generic_report(d, r.data(), 2, cut));
}

// In these descriptions, "value" gives page, usage, bit offset, bit count and logical min and max.
// "buttons" gives page, first and last usage and bit offset, and "button" gives one usage and its
// bit. Usages are hex, so "buttons 9 1 10 24" means buttons 1 to 16 from bit 24. In "0180800050"
// that sets bits 36 and 38, which are buttons 13 and 15 and map to up and left. Likewise 0x1F over
// buttons 1 to 8 presses the first five: a, b, x, y and lb.
TEST(ReportpadParsing, UsageBasedSubstitutesAndButtonsAsDpad) {
  struct Case {
    const char* name;
    const char* desc;
    const char* hex;
    Expected state;
    bool accepted = true;
  } cases[] = {
      {"signed z is the right stick x, rz its y",
       "length 6\nvalue 1 30 8 8 0 255\nvalue 1 31 16 8 0 255\nvalue 1 32 24 8 -128 127\nvalue 1 35 32 8 0 255\n",
       "01808040ff", {.lx = 257, .ly = -257, .rx = 16448, .ry = -32767, .rt = 255}},
      {"slider replaces lt when z is missing",
       "length 5\nvalue 1 30 8 8 0 255\nvalue 1 31 16 8 0 255\nvalue 1 35 24 8 0 255\nvalue 1 36 32 8 0 255\n",
       "01808040ff", {.lx = 257, .ly = -257, .lt = 255, .rt = 64}},
      {"buttons 13 to 16 without a hat",
       "length 5\nvalue 1 30 8 8 0 255\nvalue 1 31 16 8 0 255\nbuttons 9 1 10 24\n", "0180800050",
       {.lx = 257, .ly = -257, .up = 1, .left = 1}},
      {"buttons 13 to 16 ignored beside a hat",
       "length 5\nvalue 1 30 8 8 0 255\nvalue 1 31 16 8 0 255\nvalue 1 39 24 4 0 7\nbuttons 9 d 10 28\n", "0180800f",
       {.lx = 257, .ly = -257}},
      {"signed 8-bit axes, full left and up",
       "length 3\nvalue 1 30 8 8 -127 127\nvalue 1 31 16 8 -127 127\n", "018181", {.lx = -32767, .ly = 32767}},
      {"signed 8-bit axes at -1", "length 3\nvalue 1 30 8 8 -127 127\nvalue 1 31 16 8 -127 127\n", "01ff01",
       {.lx = -258, .ly = -258}},
      {"five buttons over two capabilities",
       "length 4\nvalue 1 30 8 8 0 255\nvalue 1 31 16 8 0 255\nbuttons 9 1 4 24\nbuttons 9 5 8 28\n", "0180801f",
       {.lx = 257, .ly = -257, .a = 1, .b = 1, .x = 1, .y = 1, .lb = 1}},
      {"buttons given as single usages",
       "length 4\nvalue 1 30 8 8 0 255\nvalue 1 31 16 8 0 255\nbutton 9 7 24\nbutton 9 8 25\nbutton 9 9 26\n",
       "01808007", {.lx = 257, .ly = -257, .back = 1, .start = 1, .l3 = 1}},
      {"hat 1 to 8 at its null state 0",
       "length 4\nvalue 1 30 8 8 0 255\nvalue 1 31 16 8 0 255\nvalue 1 39 24 4 1 8\n", "01808000",
       {.lx = 257, .ly = -257}},
      {"hat 1 to 8 at 1 is up", "length 4\nvalue 1 30 8 8 0 255\nvalue 1 31 16 8 0 255\nvalue 1 39 24 4 1 8\n",
       "01808001", {.lx = 257, .ly = -257, .up = 1}},
      {"hat 1 to 8 at 4 is down and right",
       "length 4\nvalue 1 30 8 8 0 255\nvalue 1 31 16 8 0 255\nvalue 1 39 24 4 1 8\n", "01808004",
       {.lx = 257, .ly = -257, .down = 1, .right = 1}},
      {"hat 0 to 7 at its null state 8",
       "length 4\nvalue 1 30 8 8 0 255\nvalue 1 31 16 8 0 255\nvalue 1 39 24 4 0 7\n", "01808008",
       {.lx = 257, .ly = -257}},
      {"four-position hat 0 to 3 at 1 is right",
       "length 4\nvalue 1 30 8 8 0 255\nvalue 1 31 16 8 0 255\nvalue 1 39 24 2 0 3\n", "01808001",
       {.lx = 257, .ly = -257, .right = 1}},
      {"no y axis", "length 3\nvalue 1 30 8 8 0 255\n", "0180", {.lx = 257}, false},
      {"empty logical range", "length 3\nvalue 1 30 8 8 5 5\nvalue 1 31 16 8 5 5\nvalue 1 32 16 8 9 9\n", "01ffff",
       {}},
  };
  // Each case builds its own description and device, so no capability leaks between cases.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HidDescription desc = parse_hid_description(c.desc);
    const HidDeviceInfo d = device_from_description(desc);
    const std::vector<uint8_t> r = bytes_from_hex(c.hex);
    ControllerState s;
    EXPECT_EQ(parse_generic_report(d, r.data(), r.size(), s), c.accepted);
    if (c.accepted) {
      EXPECT_EQ(describe(s), describe(state_of(c.state)));
    }
  }
}

// The XInput-compatible HID interface of Microsoft's pads puts both
// triggers on Z: the left one moves it above the centre of its range, the
// right one below.
TEST(ReportpadParsing, SharedTriggerAxisSplitsAtTheCentre) {
  const struct {
    int32_t value, min, max;
    uint8_t lt, rt;
  } cases[] = {
      // An even count of values: both next to the centre 32767.5 are rest.
      {32767, 0, 65535, 0, 0}, {32768, 0, 65535, 0, 0}, {65535, 0, 65535, 255, 0}, {0, 0, 65535, 0, 255},
      {49152, 0, 65535, 127, 0}, {16383, 0, 65535, 0, 127}, {32897, 0, 65535, 1, 0}, {32638, 0, 65535, 0, 1},
      // An odd count: the centre is a value.
      {127, 0, 254, 0, 0}, {254, 0, 254, 255, 0}, {0, 0, 254, 0, 255}, {128, 0, 254, 2, 0}, {126, 0, 254, 0, 2},
      // Signed: -1 and 0 are rest.
      {-1, -128, 127, 0, 0}, {0, -128, 127, 0, 0}, {127, -128, 127, 255, 0}, {-128, -128, 127, 0, 255},
      {64, -128, 127, 128, 0}, {-65, -128, 127, 0, 128},
      // Outside the range: the end it lies beyond.
      {70000, 0, 65535, 255, 0}, {-5, 0, 65535, 0, 255},
      // No half to scale over.
      {5, 5, 5, 0, 0}, {0, 0, 1, 0, 0}, {1, 0, 1, 0, 0}, {3, 9, 2, 0, 0},
  };
  for (const auto& c : cases) {
    const HidValueCaps cap{1, false, 0x32, 0x32, c.min, c.max, 16};
    ControllerState s;
    // Both triggers start at 99, so each case proves that the split writes both of them, zeros
    // included.
    s.lt = 99, s.rt = 99;
    split_shared_trigger_axis(c.value, cap, s);
    EXPECT_EQ(+s.lt, +c.lt) << c.value << " in " << c.min << ".." << c.max;
    EXPECT_EQ(+s.rt, +c.rt) << c.value << " in " << c.min << ".." << c.max;
  }
}

// The report of microsoft_pad.desc with the sticks at rest (0x8000), no
// button, the hat released and Z at `z`; a Rz or slider after it at 0.
std::vector<uint8_t> microsoft_pad_report(uint16_t z) {
  // Z is the little-endian 16-bit value in bytes 9 and 10. For example, 0xC000 sets r[9] to 0x00
  // and r[10] to 0xC0.
  std::vector<uint8_t> r = bytes_from_hex("00008000800080008000000000000000");
  r[9] = static_cast<uint8_t>(z & 0xFF);
  r[10] = static_cast<uint8_t>(z >> 8);
  return r;
}

// Only a pad of vendor 0x045E whose description gives Z and neither Rz nor a
// slider has the shared trigger axis.
TEST(ReportpadParsing, MicrosoftPadsSharedTriggerAxis) {
  const std::string microsoft_pad = reportpad_data_text("microsoft_pad.desc");
  // Each variant appends one 8-bit capability at bit 112, Rz (35) or a slider (36), to the fixture
  // description.
  const std::string with_rz = microsoft_pad + "value 1 35 112 8 0 255\n";
  const std::string with_slider = microsoft_pad + "value 1 36 112 8 0 255\n";
  // No right stick, and Z signed: otherwise Z would be the right stick's X.
  const std::string signed_z =
      "length 16\nvalue 1 30 8 16 0 65535\nvalue 1 31 24 16 0 65535\nvalue 1 32 72 16 -32768 32767\n";
  // Sticks at 0x8000 in 0..65535 scale to 1 on each axis, and Y is inverted, so lx = 1 and ly =
  // -1.
  auto sticks_at_rest = [](uint8_t lt, uint8_t rt) {
    return Expected{.lx = 1, .ly = -1, .rx = 1, .ry = -1, .lt = lt, .rt = rt};
  };
  const struct {
    const char* name;
    const std::string& desc;
    uint16_t vid;
    uint16_t z;
    Expected state;
  } cases[] = {
      {"at rest, 0x7FFF", microsoft_pad, 0x045E, 0x7FFF, sticks_at_rest(0, 0)},
      {"at rest, 0x8000", microsoft_pad, 0x045E, 0x8000, sticks_at_rest(0, 0)},
      {"left trigger full", microsoft_pad, 0x045E, 0xFFFF, sticks_at_rest(255, 0)},
      {"right trigger full", microsoft_pad, 0x045E, 0x0000, sticks_at_rest(0, 255)},
      {"left trigger half", microsoft_pad, 0x045E, 0xC000, sticks_at_rest(127, 0)},
      {"right trigger half", microsoft_pad, 0x045E, 0x3FFF, sticks_at_rest(0, 127)},
      {"signed Z without a right stick", signed_z, 0x045E, 0x7FFF, {.lx = 1, .ly = -1, .lt = 255}},
      {"own Rz: Z is the left trigger", with_rz, 0x045E, 0x8000, sticks_at_rest(127, 0)},
      {"own Rz: Z at its minimum", with_rz, 0x045E, 0x0000, sticks_at_rest(0, 0)},
      {"a slider: it is the left trigger", with_slider, 0x045E, 0x0000, sticks_at_rest(0, 0)},
      {"another maker's pad: Z is the left trigger", microsoft_pad, 0x1234, 0x8000, sticks_at_rest(127, 0)},
      {"another maker's pad: Z at its minimum", microsoft_pad, 0x1234, 0x0000, sticks_at_rest(0, 0)},
      {"another maker's pad: signed Z is the right stick's X", signed_z, 0x1234, 0x7FFF,
       {.lx = 1, .ly = -1, .rx = 32767}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HidDescription desc = parse_hid_description(c.desc);
    HidDeviceInfo d = device_from_description(desc);
    // The vendor is replaced after the description is read, and the kind is derived again, so the
    // same description is tried under vendor 0x045E and under 0x1234.
    d.vendor_id = c.vid;
    d.kind = controller_kind_from_ids(d.vendor_id, d.product_id);
    const std::vector<uint8_t> r = microsoft_pad_report(c.z);
    ControllerState s;
    ASSERT_TRUE(parse_report(d, d.kind, r.data(), r.size(), s));
    EXPECT_EQ(describe(s), describe(state_of(c.state)));
  }
}

// The kind is passed explicitly, so the same device and report can be parsed under different
// kinds.
TEST(ReportpadParsing, DispatchByKind) {
  const HidDescription short_desc = parse_hid_description(reportpad_data_text("short_pad.desc"));
  HidDeviceInfo short_pad = device_from_description(short_desc);
  const auto reports = reportpad_reports();
  const auto& eight = reports.at("eight_bytes");
  ControllerState s;
  ASSERT_TRUE(parse_report(short_pad, kKindGeneric, eight.data(), eight.size(), s));
  EXPECT_EQ(describe(s), describe(state_of({.lx = -32639, .ly = -32767, .right = 1, .start = 1})));
  // Vendor 0x045E pad that has usages: the usage-based parser wins.
  ControllerState viausage;
  ASSERT_TRUE(parse_report(short_pad, kKindXinputVendor, eight.data(), eight.size(), viausage));
  // A device with usages parses the same under kKindXinputVendor as under kKindGeneric, so the
  // XInput layout is not used.
  EXPECT_EQ(viausage, s);
  // A 20-byte report with X at 0xFF, Y at 0x80, hat 2 and button 1. By its
  // description: right, A. In the DualShock 4 layout: the right stick far
  // off and the d-pad up.
  const Expected by_usages{.lx = 32767, .ly = -257, .right = 1, .a = 1};
  const Expected by_ds4_layout{.lx = 32512, .rx = -32256, .ry = 32512, .up = 1};
  // Bytes after the report id: X 0xFF, Y 0x80, hat 2 in the low nibble and button 1 in the next
  // byte.
  const std::vector<uint8_t> twenty = bytes_from_hex("01ff800201000000000000000000000000000000");
  const HidDescription described = parse_hid_description(
      "length 20\nvalue 1 30 8 8 0 255\nvalue 1 31 16 8 0 255\nvalue 1 39 24 4 0 7\nbuttons 9 1 8 32\n");
  const HidDescription without_y =
      parse_hid_description("length 20\nvalue 1 30 8 8 0 255\nvalue 1 39 24 4 0 7\nbuttons 9 1 8 32\n");
  const struct {
    const char* name;
    const HidDescription* description;  // none: no preparsed data
    uint16_t vid, pid;
    Expected state;
  } twenty_byte_cases[] = {
      {"another maker's pad, by its description", &described, 0x1234, 0x5678, by_usages},
      {"another maker's pad without a description", nullptr, 0x1234, 0x5678, by_ds4_layout},
      {"another maker's pad whose description lacks Y", &without_y, 0x1234, 0x5678, by_ds4_layout},
      {"Sony's other product, though described", &described, 0x054C, 0x0BA0, by_ds4_layout},
  };
  for (const auto& c : twenty_byte_cases) {
    SCOPED_TRACE(c.name);
    HidDeviceInfo d = c.description ? device_from_description(*c.description) : HidDeviceInfo{};
    d.vendor_id = c.vid;
    d.product_id = c.pid;
    d.kind = controller_kind_from_ids(c.vid, c.pid);
    // All four id pairs map to kKindGeneric. Any difference in the results therefore comes from
    // parse_report choosing between the description and the DS4 layout, not from the kind.
    ASSERT_EQ(d.kind, kKindGeneric);
    ControllerState out;
    ASSERT_TRUE(parse_report(d, d.kind, twenty.data(), twenty.size(), out));
    EXPECT_EQ(describe(out), describe(state_of(c.state)));
  }
  // A DualSense without preparsed data still parses by its layout only.
  const auto& usb = reports.at("dualsense_usb");
  ControllerState ds;
  // fixed_device has no capabilities, yet the DualSense kind still parses by its layout.
  EXPECT_TRUE(parse_report(fixed_device(0x054C, 0x0CE6), kKindDualSense, usb.data(), usb.size(), ds));
}

}  // namespace
