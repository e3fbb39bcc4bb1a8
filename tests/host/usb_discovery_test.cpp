#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bulkpad_feeder/usb_discovery.h"
#include "platform/host_usb_discovery.h"

namespace {

// Shorthand that turns the narrow literals of the tables below into WideString through
// widen_bytes.
WideString w(const char* text) { return widen_bytes(text); }

// One row: the instance id text, whether parsing must succeed, and on success the expected ids. mi
// is -1 when the id has no MI_ field.
struct InstanceCase {
  const char* id;
  bool ok;
  uint16_t vid;
  uint16_t pid;
  int32_t mi;
};

const InstanceCase kInstanceCases[] = {
    {R"(USB\VID_045E&PID_028E\6&1A2B3C4D&0&1)", true, 0x045E, 0x028E, -1},
    {R"(USB\VID_045E&PID_028E&MI_00\7&2B3C4D5E&0&0000)", true, 0x045E, 0x028E, 0},
    {R"(usb\vid_045e&pid_028e&mi_0a\7&2b3c4d5e&0&0000)", true, 0x045E, 0x028E, 10},
    {R"(USB\VID_CAFE&PID_4030&MI_02)", true, 0xCAFE, 0x4030, 2},
    {R"(USB\PID_4030&VID_CAFE\1)", true, 0xCAFE, 0x4030, -1},
    {R"(USB\VID_12G4&PID_028E\1)", false, 0, 0, 0},
    {R"(USB\VID_12&PID_028E\1)", false, 0, 0, 0},
    {R"(USB\VID_045E&PID_02)", false, 0, 0, 0},
    {R"(USB\VID_045E&PID_02\8&AB)", false, 0, 0, 0},
    {R"(USB\VID_045E\1)", false, 0, 0, 0},
    {R"(USB\VID_045E&PID_028E&MI_0Z\1)", false, 0, 0, 0},
    {R"(USB\VID_045E&PID_028E&MI_0)", false, 0, 0, 0},
    {R"(USB\VID_045E&PID_028E&MI_\1)", false, 0, 0, 0},
    // wcstoul's leading blank and 0x prefix are part of a field's reading.
    {R"(USB\VID_ 45E&PID_0x2E\1)", true, 0x045E, 0x002E, -1},
    // The serial number is no part of the device's identity.
    {R"(USB\VID_045E&PID_028E\MI_05&VID_1111&PID_2222)", true, 0x045E, 0x028E, -1},
    {R"(USB\ROOT_HUB30\VID_045E&PID_028E&MI_00)", false, 0, 0, 0},
    {R"(USB\VID_045E&PID_028E\MI_ZZ)", true, 0x045E, 0x028E, -1},
    {R"(VID_045E&PID_028E&MI_01)", true, 0x045E, 0x028E, 1},
    {"", false, 0, 0, 0},
};

TEST(UsbDiscovery, ParsesInstanceIdsFromTheHardwarePartOnly) {
  for (const InstanceCase& c : kInstanceCases) {
    // Sentinels that differ from every expected row value, so the else branch can tell whether a
    // failed parse wrote anything.
    uint16_t vid = 0x7777, pid = 0x7777;
    int32_t mi = 77;
    const bool ok = parse_usb_instance_ids(w(c.id), vid, pid, mi);
    EXPECT_EQ(ok, c.ok) << c.id;
    if (ok && c.ok) {
      EXPECT_EQ(vid, c.vid) << c.id;
      EXPECT_EQ(pid, c.pid) << c.id;
      EXPECT_EQ(mi, c.mi) << c.id;
    } else {
      EXPECT_EQ(vid, 0x7777) << c.id;  // a failed parse stores nothing
      EXPECT_EQ(mi, 77) << c.id;
    }
  }
}

// parse_hex_field(text, pos, len, out) reads exactly len characters from pos. A field running past
// the end (pos 5, len 4 on eight characters), an empty field, or a pos past the end all fail. A
// sign is accepted, so VID_-001 gives -1. A blank inside the field (" 4 5") fails, and 0x alone
// has no digit.
TEST(UsbDiscovery, HexFieldReadsExactlyItsCharacters) {
  struct Case {
    const char* text;
    size_t pos;
    size_t len;
    bool ok;
    int32_t value;
  };
  const Case cases[] = {
      {"VID_045E", 4, 4, true, 0x045E},  {"VID_045E", 4, 2, true, 0x04},   {"VID_045E", 5, 4, false, 0},
      {"VID_045E", 8, 0, false, 0},      {"VID_045E", 9, 1, false, 0},     {"VID_+45E", 4, 4, true, 0x45E},
      {"VID_-001", 4, 4, true, -1},      {"VID_ 4 5", 4, 4, false, 0},     {"VID_0x", 4, 2, false, 0},
      {"VID_ffff", 4, 4, true, 0xFFFF},  {"ab", WideString::npos, 2, false, 0},
  };
  for (const Case& c : cases) {
    // 12345 stands for "not written": out must keep it whenever the call returns false.
    int32_t out = 12345;
    EXPECT_EQ(parse_hex_field(w(c.text), c.pos, c.len, out), c.ok) << c.text << " @" << c.pos;
    EXPECT_EQ(out, c.ok ? c.value : 12345) << c.text << " @" << c.pos;
  }
}

TEST(UsbDiscovery, UpperCasesDeviceIds) {
  // Only ASCII letters change. Digits, backslash, &, # and braces pass through.
  EXPECT_EQ(to_upper_wide(w("usb\\vid_045e&pid_028e#{a5dcbf10}")), w("USB\\VID_045E&PID_028E#{A5DCBF10}"));
}

// An instance id's hardware part runs from the first backslash to the next one, or is the whole
// text when there is none. A device path's hardware part runs from the first # to the next one. A
// path without #, like the pipe name, gives empty.
TEST(UsbDiscovery, HardwarePartOfInstanceIdsAndPaths) {
  EXPECT_EQ(instance_id_hardware_part(u"USB\\VID_1&PID_2\\SERIAL"), u"VID_1&PID_2");
  EXPECT_EQ(instance_id_hardware_part(u"USB\\VID_1&PID_2"), u"VID_1&PID_2");
  EXPECT_EQ(instance_id_hardware_part(u"VID_1&PID_2"), u"VID_1&PID_2");
  EXPECT_EQ(device_path_hardware_part(u"\\\\?\\usb#vid_1&pid_2#sn#{guid}"), u"vid_1&pid_2");
  EXPECT_EQ(device_path_hardware_part(u"\\\\?\\usb#vid_1&pid_2"), u"vid_1&pid_2");
  EXPECT_EQ(device_path_hardware_part(u"\\\\.\\pipe\\vid_1&pid_2"), u"");
}

// text is tried both as an interface path and as an instance id, and the two flags are the
// expected result of each matcher. For instance_id_matches, a want.mi of -1 accepts any interface:
// MI_02 matches it, while a want of MI 3 does not. A want of MI 0 fails on an id that has no MI
// field at all.
struct MatchCase {
  const char* text;
  UsbMatch want;
  bool path_match;
  bool instance_match;
};

const MatchCase kMatchCases[] = {
    {R"(\\?\usb#vid_045e&pid_028e#6&1a2b&0&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed})", {0x045E, 0x028E, -1}, true,
     false},
    {R"(\\?\usb#vid_045e&pid_028e#6&1a2b&0&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed})", {0x045E, 0x028E, 0}, false,
     false},
    {R"(\\?\USB#VID_CAFE&PID_4030&MI_02#7&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed})", {0xCAFE, 0x4030, 2}, true,
     false},
    {R"(\\?\usb#vid_cafe&pid_4030&mi_02#7&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed})", {0xCAFE, 0x4030, 1}, false,
     false},
    {R"(\\?\usb#vid_cafe&pid_4030&mi_02#7&1#{a5dcbf10-6530-11d2-901f-00c04fb951ed})", {0xCAFE, 0x4031, -1}, false,
     false},
    // A serial number that spells another device's ids never matches.
    {R"(\\?\usb#vid_1111&pid_2222#vid_cafe&pid_4030&mi_02#{a5dcbf10-6530-11d2-901f-00c04fb951ed})",
     {0xCAFE, 0x4030, 2}, false, false},
    {R"(\\.\pipe\vid_cafe&pid_4030)", {0xCAFE, 0x4030, -1}, false, false},
    {R"(USB\VID_CAFE&PID_4030&MI_02\7&1&0002)", {0xCAFE, 0x4030, -1}, false, true},
    {R"(USB\VID_CAFE&PID_4030&MI_02\7&1&0002)", {0xCAFE, 0x4030, 2}, false, true},
    {R"(USB\VID_CAFE&PID_4030&MI_02\7&1&0002)", {0xCAFE, 0x4030, 3}, false, false},
    {R"(USB\VID_CAFE&PID_4030\7&1&0002)", {0xCAFE, 0x4030, 0}, false, false},
    {R"(USB\VID_1111&PID_2222\VID_CAFE&PID_4030)", {0xCAFE, 0x4030, -1}, false, false},
};

TEST(UsbDiscovery, MatchesPathsAndInstanceIds) {
  for (const MatchCase& c : kMatchCases) {
    EXPECT_EQ(device_path_matches(w(c.text), c.want), c.path_match) << c.text << " mi " << c.want.mi;
    EXPECT_EQ(instance_id_matches(w(c.text), c.want), c.instance_match) << c.text << " mi " << c.want.mi;
  }
}

TEST(UsbDiscovery, ParsesGuidText) {
  Guid g;
  // Only the braced 38-character form is accepted, with hex digits in either case.
  ASSERT_TRUE(parse_guid_string(u"{A5DCBF10-6530-11D2-901F-00C04FB951ED}", g));
  EXPECT_EQ(g, kUsbDeviceInterfaceGuid);
  ASSERT_TRUE(parse_guid_string(u"{a5dcbf10-6530-11d2-901f-00c04fb951ed}", g));
  EXPECT_EQ(g, kUsbDeviceInterfaceGuid);
  ASSERT_TRUE(parse_guid_string(u"{01234567-89AB-CDEF-0123-456789abcdef}", g));
  // data4 holds the last sixteen hex digits as eight bytes in text order, so 0123 456789abcdef
  // gives 0x01 first and 0xEF last.
  EXPECT_EQ(g.data1, 0x01234567u);
  EXPECT_EQ(g.data2, 0x89ABu);
  EXPECT_EQ(g.data3, 0xCDEFu);
  EXPECT_EQ(g.data4[0], 0x01);
  EXPECT_EQ(g.data4[7], 0xEF);

  // Every rejected form must leave g as the last success set it. The rejected forms include
  // missing, trailing or wrong brackets, a moved hyphen, a non-hex digit, a blank, and a leading
  // plus, which parse_hex_field would accept.
  const Guid before = g;
  for (const char16_t* bad : {u"", u"A5DCBF10-6530-11D2-901F-00C04FB951ED", u"{A5DCBF10-6530-11D2-901F-00C04FB951ED",
                              u"{A5DCBF10-6530-11D2-901F-00C04FB951ED}x", u"{A5DCBF10-6530-11D2-901F00C04FB951ED-}",
                              u"{A5DCBF1G-6530-11D2-901F-00C04FB951ED}", u"{A5DCBF10 6530-11D2-901F-00C04FB951ED}",
                              u"{+5DCBF10-6530-11D2-901F-00C04FB951ED}", u"(A5DCBF10-6530-11D2-901F-00C04FB951ED)"}) {
    EXPECT_FALSE(parse_guid_string(bad, g)) << utf16_to_utf8(bad);
  }
  EXPECT_EQ(g, before);
}

// choice fills DeviceChoice in field order: guid, vid with its given flag, pid with its flag, mi,
// instance id, device path. calls is the exact finder log expected.
struct ChoiceCase {
  const char* name;
  DeviceChoice choice;
  const char* error;  // nullptr: success
  const char* path;
  std::vector<std::string> calls;
};

TEST(UsbDiscovery, ChoosesTheDeviceByTheFirstRuleThatApplies) {
  const char16_t* guid = u"{A5DCBF10-6530-11D2-901F-00C04FB951ED}";
  // Rules apply in order. A given device path is returned as is, with no finder call. Next comes
  // an instance id, then VID with PID (the MI is passed along as well), and last the GUID. A VID
  // without a PID falls through to the GUID rule. The guid log entry shows only the first three
  // groups. A bad GUID fails before any call.
  const std::vector<ChoiceCase> cases = {
      {"device path wins", {guid, 1, true, 2, true, 3, u"USB\\X", u"\\\\?\\given"}, nullptr, "\\\\?\\given", {}},
      {"instance id", {guid, 1, true, 2, true, -1, u"usb\\vid_1", u""}, nullptr, "I", {"instance usb\\vid_1"}},
      {"vid pid", {guid, 0xCAFE, true, 0x4030, true, 2, u"", u""}, nullptr, "V", {"vid_pid CAFE 4030 2"}},
      {"vid alone uses the guid", {guid, 0xCAFE, true, 0, false, -1, u"", u""}, nullptr, "G",
       {"guid A5DCBF10-6530-11D2-901F"}},
      {"bad guid", {u"{nope}", 0, false, 0, false, -1, u"", u""}, "Invalid GUID string.\n", "", {}},
  };
  for (const ChoiceCase& c : cases) {
    // Reset for each row so calls holds only that row's requests. The finders answer G, V or I, so
    // the path shows which rule ran.
    host_usb_discovery() = {u"G", u"V", u"I", {}};
    WideString path;
    const char* error = choose_device_path(c.choice, path);
    if (c.error) {
      ASSERT_NE(error, nullptr) << c.name;
      EXPECT_STREQ(error, c.error) << c.name;
    } else {
      EXPECT_EQ(error, nullptr) << c.name;
      EXPECT_EQ(utf16_to_utf8(path), c.path) << c.name;
    }
    EXPECT_EQ(host_usb_discovery().calls, c.calls) << c.name;
  }
}

TEST(UsbDiscovery, EmptyFinderResultsGiveTheirMessages) {
  // An empty recorder makes each finder come back empty, so each rule reports its own message. MI
  // 0 against -1 selects the VID/PID/MI wording.
  host_usb_discovery() = {};
  WideString path;
  const char* guid = "{A5DCBF10-6530-11D2-901F-00C04FB951ED}";
  EXPECT_STREQ(choose_device_path({w(guid), 0, false, 0, false, -1, u"", u""}, path), "No device found for GUID.\n");
  EXPECT_STREQ(choose_device_path({u"", 0, false, 0, false, -1, u"X", u""}, path),
               "No device found for instance id.\n");
  EXPECT_STREQ(choose_device_path({u"", 1, true, 2, true, -1, u"", u""}, path), "No device found for VID/PID.\n");
  EXPECT_STREQ(choose_device_path({u"", 1, true, 2, true, 0, u"", u""}, path), "No device found for VID/PID/MI.\n");
}

// The listing gets VID, PID and MI plus a trailing 1 only when both VID and PID were given.
// Otherwise it gets zeros, -1 and 0, so even the MI of 2 in the VID-only row is dropped.
TEST(UsbDiscovery, ListingFiltersOnlyWithBothVidAndPid) {
  host_usb_discovery() = {};
  list_usb_for_choice({u"", 0xCAFE, true, 0x4030, true, 2, u"", u""});
  list_usb_for_choice({u"", 0xCAFE, true, 0x4030, true, -1, u"", u""});
  list_usb_for_choice({u"", 0xCAFE, true, 0, false, 2, u"", u""});
  list_usb_for_choice({u"", 0, false, 0x4030, true, -1, u"", u""});
  const std::vector<std::string> expected = {"list CAFE 4030 2 1", "list CAFE 4030 -1 1", "list 0000 0000 -1 0",
                                             "list 0000 0000 -1 0"};
  EXPECT_EQ(host_usb_discovery().calls, expected);
}

}  // namespace
