/*
 * Tests reportpad_feeder's HID discovery helpers against the host's fake device list, which
 * host_set_hid_devices installs. It covers ids to controller kind, the case-blind substring test,
 * bus detection from interface paths, filtering by the four ids, the order used to pick one
 * device, and the listing and opening text lines. Tests that install devices clear the list again,
 * because it is shared host state.
 */
#include <gtest/gtest.h>

#include "platform/reportpad_host.h"
#include "reportpad_feeder/hid_discovery.h"

using namespace reportpad;

namespace {

// Fills a record the way discovery would: usage page 1 and usage 5 (generic desktop, game pad, in
// HID terms), the bus from the path, and the kind from the ids.
HidDeviceInfo device(const char16_t* path, uint16_t vid, uint16_t pid) {
  HidDeviceInfo d;
  d.path = path;
  d.vendor_id = vid;
  d.product_id = pid;
  d.usage_page = 1;
  d.usage = 5;
  d.bluetooth = is_bluetooth_path(path);
  d.input_report_length = 64;
  d.kind = controller_kind_from_ids(vid, pid);
  return d;
}

// Kind 1 covers product ids 0x0CE6 and 0x0DF2, kind 2 covers 0x05C4 and 0x09CC, and every 0x045E
// product is kind 3; anything else is 0. The swapped pair {0x0CE6, 0x054C} shows the vendor id is
// checked.
TEST(ReportpadHidDiscovery, ControllerKindByIds) {
  const struct {
    uint16_t vid, pid;
    ControllerKind kind;
  } cases[] = {{0x054C, 0x0CE6, 1}, {0x054C, 0x0DF2, 1}, {0x054C, 0x05C4, 2}, {0x054C, 0x09CC, 2},
               {0x054C, 0x1234, 0}, {0x045E, 0x028E, 3}, {0x045E, 0x0000, 3}, {0, 0, 0}, {0x0CE6, 0x054C, 0}};
  for (const auto& c : cases) EXPECT_EQ(controller_kind_from_ids(c.vid, c.pid), c.kind) << c.vid << ":" << c.pid;
}

// An empty needle always matches; a needle longer than the haystack never does.
TEST(ReportpadHidDiscovery, ContainsNoCase) {
  EXPECT_TRUE(contains_no_case(u"\\\\?\\{00001124}_bthenum#x", u"BTHENUM"));
  EXPECT_TRUE(contains_no_case(u"abc", u""));
  EXPECT_FALSE(contains_no_case(u"BTHEN", u"BTHENUM"));
  EXPECT_FALSE(contains_no_case(u"\\\\?\\hid#vid_054c", u"BTHENUM"));
}

// Bluetooth is found by "bthenum" anywhere in the path, case-blind, or by the full service GUID in
// the path; the GUID ending in "fc" is not Bluetooth, so the whole GUID must match.
TEST(ReportpadHidDiscovery, BluetoothByThePath) {
  EXPECT_TRUE(is_bluetooth_path(u"\\\\?\\hid#{00001124}_bthenum#x"));
  EXPECT_TRUE(is_bluetooth_path(u"\\\\.\\pipe\\BTHENUM_pad"));
  EXPECT_FALSE(is_bluetooth_path(u"\\\\?\\hid#vid_054c&pid_0ce6#1"));
  // Interface paths as Windows gives them for a pad on classic Bluetooth and
  // on Bluetooth LE, and for one on USB.
  EXPECT_TRUE(is_bluetooth_path(
      u"\\\\?\\hid#{00001124-0000-1000-8000-00805f9b34fb}_vid&0002054c_pid&05c4#9&1e2d8a7c&0&0000#"
      u"{4d1e55b2-f16f-11cf-88cb-001111000030}"));
  EXPECT_TRUE(is_bluetooth_path(
      u"\\\\?\\HID#{00001812-0000-1000-8000-00805F9B34FB}&Dev&VID_045e&PID_0b13&REV_0509&d0a1b2c3d4e5&IG_00#"
      u"a&1b2c3d4e&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"));
  EXPECT_FALSE(is_bluetooth_path(
      u"\\\\?\\hid#vid_054c&pid_0ce6&mi_03#8&2a8e4f1c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}"));
  EXPECT_FALSE(is_bluetooth_path(u"\\\\?\\hid#{00001124-0000-1000-8000-00805f9b34fc}_vid&0002054c#1"));
  // A device named by --path: the bus from its path, no ids yet.
  const HidDeviceInfo bt = device_at_path(u"\\\\?\\hid#bthenum#2");
  EXPECT_TRUE(bt.bluetooth);
  EXPECT_EQ(bt.path, u"\\\\?\\hid#bthenum#2");
  EXPECT_EQ(bt.vendor_id, 0);
  EXPECT_FALSE(device_at_path(u"\\\\?\\hid#usb#3").bluetooth);
}

// Each filter alone lets its value or, at 0, any value pass.
TEST(ReportpadHidDiscovery, EachFilterNarrowsTheInterfaceList) {
  // Each decoy fails a different filter: mouse shares the product id but has another vendor and
  // usage 2, and keys shares the vendor but has another product and page 0x0C.
  HidDeviceInfo pad = device(u"pad", 0x054C, 0x0CE6), mouse = device(u"mouse", 0x046D, 0x0CE6);
  mouse.usage = 2;
  HidDeviceInfo keys = device(u"keys", 0x054C, 0x1234);
  keys.usage_page = 0x0C;
  host_set_hid_devices({pad, mouse, keys});
  const struct {
    uint16_t vid, pid, page, usage;
    std::vector<std::u16string> paths;
  } cases[] = {
      {0, 0, 0, 0, {u"pad", u"mouse", u"keys"}},
      {0x054C, 0, 0, 0, {u"pad", u"keys"}},
      {0, 0x0CE6, 0, 0, {u"pad", u"mouse"}},
      {0, 0, 0x01, 0, {u"pad", u"mouse"}},
      {0, 0, 0, 5, {u"pad", u"keys"}},
      {0x054C, 0x0CE6, 1, 5, {u"pad"}},
      {0x054C, 0x0CE6, 1, 2, {}},
  };
  // The paths come back in the installed order, so the expected lists are compared in order as
  // well.
  for (const auto& c : cases) {
    std::vector<std::u16string> paths;
    for (const HidDeviceInfo& d : enumerate_hid_devices(c.vid, c.pid, c.page, c.usage)) paths.push_back(d.path);
    EXPECT_EQ(paths, c.paths) << c.vid << " " << c.pid << " " << c.page << " " << c.usage;
  }
  host_set_hid_devices({});
}

// USB interfaces are preferred over Bluetooth, then the lowest path wins. With filters 054C/0CE6,
// m_usb#3 beats z_usb#2 and the bthenum path; with every filter at 0, b_usb#4 wins although
// a_bthenum#1 sorts first.
TEST(ReportpadHidDiscovery, ChoiceOrder) {
  host_set_hid_devices({device(u"\\\\?\\a_bthenum#1", 0x054C, 0x0CE6), device(u"\\\\?\\z_usb#2", 0x054C, 0x0CE6),
                        device(u"\\\\?\\m_usb#3", 0x054C, 0x0CE6), device(u"\\\\?\\b_usb#4", 0x045E, 0x0001)});
  EXPECT_EQ(select_hid_device(0x054C, 0x0CE6, 1, 5).path, u"\\\\?\\m_usb#3");
  EXPECT_EQ(select_hid_device(0, 0, 0, 0).path, u"\\\\?\\b_usb#4");
  // Usage 6 matches no device, so the result is a default record with an empty path.
  EXPECT_EQ(select_hid_device(0x054C, 0x0CE6, 1, 6).path, u"");
  host_set_hid_devices({device(u"\\\\?\\a_bthenum#1", 0x054C, 0x0CE6)});
  // A Bluetooth interface is still chosen when it is the only match.
  EXPECT_EQ(select_hid_device(0x054C, 0, 0, 0).path, u"\\\\?\\a_bthenum#1");
  host_set_hid_devices({});
  const HidDeviceInfo none = select_hid_device(0, 0, 0, 0);
  EXPECT_EQ(none.path, u"");
  EXPECT_EQ(none.vendor_id, 0);
  // A path that is a prefix of another comes first.
  EXPECT_TRUE(device_order_less(device(u"ab", 1, 1), device(u"abc", 1, 1)));
  EXPECT_FALSE(device_order_less(device(u"abc", 1, 1), device(u"ab", 1, 1)));
  EXPECT_TRUE(device_order_less(device(u"B", 1, 1), device(u"a", 1, 1)));  // code units, case-sensitive
}

// Ids print in lowercase hex without leading zeros, the bus shows as USB or BT, and each line ends
// with a newline; the opening line has no bus tag and puts "path=" before the path.
TEST(ReportpadHidDiscovery, ListingAndOpeningLines) {
  HidDeviceInfo d = device(u"\\\\?\\hid#vid_054c&pid_0ce6#1", 0x054C, 0x0CE6);
  EXPECT_EQ(utf16_to_utf8(hid_listing_line(d)),
            "HID: VID=0x54c PID=0xce6 UP=0x1 U=0x5 len=64 USB \\\\?\\hid#vid_054c&pid_0ce6#1\n");
  d.bluetooth = true;
  d.input_report_length = 0;
  d.usage_page = 0;
  EXPECT_EQ(utf16_to_utf8(hid_listing_line(d)),
            "HID: VID=0x54c PID=0xce6 UP=0x0 U=0x5 len=0 BT \\\\?\\hid#vid_054c&pid_0ce6#1\n");
  EXPECT_EQ(utf16_to_utf8(opening_line(d)),
            "Opening HID VID=0x54c PID=0xce6 UP=0x0 U=0x5 len=0 path=\\\\?\\hid#vid_054c&pid_0ce6#1\n");
}

}  // namespace
