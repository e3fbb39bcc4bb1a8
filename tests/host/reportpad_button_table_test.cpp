// Every button bit of every fixed report layout, alone, through the whole
// chain: the bit the virtual pad gets and the name in the key-state file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "button_table_rig.h"
#include "reportpad_feeder/output_pacer.h"
#include "reportpad_feeder/report_parsing.h"
#include "reportpad_fixtures.h"

using namespace reportpad;

namespace {

// The report byte `byte` with the bits of `mask` set to `value`.
struct Press {
  size_t byte;
  uint8_t mask, value;
  uint16_t pad;
  const char* keys;
};

// Hat (low nibble, 8 centred) and face buttons.
std::vector<Press> hat_and_faces(size_t b) {
  return {{b, 0x0F, 0, 0x0001, "DPAD_UP"},          {b, 0x0F, 1, 0x0009, "DPAD_UP,DPAD_RIGHT"},
          {b, 0x0F, 2, 0x0008, "DPAD_RIGHT"},       {b, 0x0F, 3, 0x000A, "DPAD_DOWN,DPAD_RIGHT"},
          {b, 0x0F, 4, 0x0002, "DPAD_DOWN"},        {b, 0x0F, 5, 0x0006, "DPAD_DOWN,DPAD_LEFT"},
          {b, 0x0F, 6, 0x0004, "DPAD_LEFT"},        {b, 0x0F, 7, 0x0005, "DPAD_UP,DPAD_LEFT"},
          {b, 0x0F, 15, 0x0000, ""},                {b, 0x10, 0x10, 0x4000, "X"},  // square
          {b, 0x20, 0x20, 0x1000, "A"},             // cross
          {b, 0x40, 0x40, 0x2000, "B"},             // circle
          {b, 0x80, 0x80, 0x8000, "Y"}};            // triangle
}

// L1, R1, the digital L2 and R2 (not buttons), share/create, options, L3, R3.
std::vector<Press> shoulders_and_centre(size_t b) {
  return {{b, 0x01, 0x01, 0x0100, "LB"},   {b, 0x02, 0x02, 0x0200, "RB"},  {b, 0x04, 0x04, 0x0000, ""},
          {b, 0x08, 0x08, 0x0000, ""},     {b, 0x10, 0x10, 0x0020, "BACK"}, {b, 0x20, 0x20, 0x0010, "START"},
          {b, 0x40, 0x40, 0x0040, "L3"},   {b, 0x80, 0x80, 0x0080, "R3"}};
}

// PS, touchpad click, then a counter or mute and, on a DualSense Edge, the
// two back buttons.
std::vector<Press> home_and_touchpad(size_t b, bool back_buttons) {
  std::vector<Press> p = {{b, 0x01, 0x01, 0x0400, "XBOX"}, {b, 0x02, 0x02, 0x0000, "TOUCHPAD"}};
  for (uint8_t bit = 0x04; bit != 0x40; bit = static_cast<uint8_t>(bit << 1)) p.push_back({b, bit, bit, 0x0000, ""});
  p.push_back({b, 0x40, 0x40, 0x0000, back_buttons ? "EX1" : ""});
  p.push_back({b, 0x80, 0x80, 0x0000, back_buttons ? "EX2" : ""});
  return p;
}

template <typename... Lists>
std::vector<Press> joined(Lists... lists) {
  std::vector<Press> out;
  (out.insert(out.end(), lists.begin(), lists.end()), ...);
  return out;
}

// The DualShock 4 layout with LX at `o`: buttons in o+4 to o+6.
std::vector<Press> ds4_buttons(size_t o) {
  return joined(hat_and_faces(o + 4), shoulders_and_centre(o + 5), home_and_touchpad(o + 6, false));
}
// The DualSense layout with LX at `o`: buttons in o+7 to o+9.
std::vector<Press> dualsense_buttons(size_t o, bool edge) {
  return joined(hat_and_faces(o + 7), shoulders_and_centre(o + 8), home_and_touchpad(o + 9, edge));
}

// The XInput gamepad record's button word at bytes 4 and 5.
std::vector<Press> xinput_buttons() {
  const struct {
    uint16_t bit;
    const char* keys;
  } bits[] = {{0x0001, "DPAD_UP"}, {0x0002, "DPAD_DOWN"}, {0x0004, "DPAD_LEFT"}, {0x0008, "DPAD_RIGHT"},
              {0x0010, "START"},   {0x0020, "BACK"},      {0x0040, "L3"},        {0x0080, "R3"},
              {0x0100, "LB"},      {0x0200, "RB"},        {0x0400, "XBOX"},      {0x0800, ""},
              {0x1000, "A"},       {0x2000, "B"},         {0x4000, "X"},         {0x8000, "Y"}};
  std::vector<Press> p;
  for (const auto& b : bits) {
    const size_t byte = b.bit < 0x100 ? 4 : 5;
    const auto v = static_cast<uint8_t>(b.bit < 0x100 ? b.bit : b.bit >> 8);
    p.push_back({byte, v, v, static_cast<uint16_t>(*b.keys ? b.bit : 0), b.keys});
  }
  return p;
}

struct Form {
  const char* name;
  uint16_t vid, pid;
  bool bluetooth;
  std::string rest;  // the report at rest, padded with zeros to the read length
  std::vector<Press> presses;
};

std::string padded(std::string hex, size_t length) {
  hex.resize(length * 2, '0');
  return hex;
}

TEST(ReportpadButtonTable, EachButtonBitAloneOfEveryFixedLayout) {
  const Form forms[] = {
      {"DualSense USB", 0x054C, 0x0CE6, false, padded("0180808080000000080000", 64), dualsense_buttons(1, false)},
      {"DualSense Edge USB", 0x054C, 0x0DF2, false, padded("0180808080000000080000", 64),
       dualsense_buttons(1, true)},
      {"DualSense Bluetooth 0x31", 0x054C, 0x0CE6, true, padded("310080808080000000080000", 78),
       dualsense_buttons(2, false)},
      {"DualSense Bluetooth 0x01", 0x054C, 0x0CE6, true, padded("01808080800800000000", 78), ds4_buttons(1)},
      {"DualShock 4 USB", 0x054C, 0x09CC, false, padded("01808080800800000000", 64), ds4_buttons(1)},
      {"DualShock 4 Bluetooth 0x11", 0x054C, 0x05C4, true, padded("11c000808080800800000000", 78), ds4_buttons(3)},
      {"XInput layout", 0x045E, 0x028E, false, padded("", 16), xinput_buttons()},
  };
  ConfigTempDir dir("reportpad_button_table");
  for (const Form& f : forms) {
    HidDeviceInfo device;
    device.vendor_id = f.vid;
    device.product_id = f.pid;
    device.bluetooth = f.bluetooth;
    device.kind = controller_kind_from_ids(f.vid, f.pid);
    const std::vector<uint8_t> rest = bytes_from_hex(f.rest);
    for (const Press& p : f.presses) {
      std::vector<uint8_t> report = rest;
      report[p.byte] = static_cast<uint8_t>((report[p.byte] & ~p.mask) | p.value);
      ControllerState state;
      ASSERT_TRUE(parse_report(device, device.kind, report.data(), report.size(), state)) << f.name;
      ButtonTableRig<ControllerState, ReportOutputState> rig(dir);
      const ButtonOutcome out = rig.run(state, output_pass);
      SCOPED_TRACE(std::string(f.name) + ", byte " + std::to_string(p.byte) + " = " +
                   std::to_string(report[p.byte]));
      EXPECT_EQ(out.pad, p.pad);
      EXPECT_EQ(out.keys, p.keys);
    }
  }
}

}  // namespace
