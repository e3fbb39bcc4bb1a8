// Device model rules: names, filters, the rate override mapping and the
// lower-filter list edits.
#include <gtest/gtest.h>

#include "setup/DevRules.h"

using namespace std::string_literals;

// The expected texts show the naming rules: an empty second name leaves the first as it is. The
// exact text "Mouse" gives way to the second name, while "mouse", differing only in case, is
// joined to it with " - ". An empty first name still gets the separator. AppendJoinedName puts ";
// " only between names, never before the first.
TEST(DevRules, DisplayNames) {
  EXPECT_EQ(ComposeDeviceName("USB Input Device", ""), "USB Input Device");
  EXPECT_EQ(ComposeDeviceName("Mouse", "Gaming Mouse X"), "Gaming Mouse X");
  EXPECT_EQ(ComposeDeviceName("mouse", "Gaming Mouse X"), "mouse - Gaming Mouse X");
  EXPECT_EQ(ComposeDeviceName("", "Pad"), " - Pad");
  std::string joined;
  AppendJoinedName(joined, "A");
  AppendJoinedName(joined, "B");
  EXPECT_EQ(joined, "A; B");
}

// EnumeratorFromInstanceId returns the text before the first backslash, or empty when there is
// none. SplitKeyPath splits at the last backslash. The second call reuses the same variables, so
// it must clear sub rather than leave "Parameters\\Sub" behind.
TEST(DevRules, EnumeratorAndKeyPath) {
  EXPECT_EQ(EnumeratorFromInstanceId("USB\\VID_1&PID_2\\5"), "USB");
  EXPECT_EQ(EnumeratorFromInstanceId("ROOTDEVICE"), "");
  std::string sub, value;
  SplitKeyPath("Parameters\\Sub\\NTMPDriver", sub, value);
  EXPECT_EQ(sub, "Parameters\\Sub");
  EXPECT_EQ(value, "NTMPDriver");
  SplitKeyPath("NTMPDriver", sub, value);
  EXPECT_EQ(sub, "");
  EXPECT_EQ(value, "NTMPDriver");
}

// The buffer holds "abc" and NULs. A returned size of 4 counts the terminator and gives "abc". A
// size of 0, or 9, which is larger than the 8-byte buffer, gives an empty string instead of
// reading on.
TEST(DevRules, ReturnedTextOfSizeZeroIsEmpty) {
  const char buf[8] = {'a', 'b', 'c', '\0'};
  EXPECT_EQ(CutReturnedText(buf, sizeof buf, 4), "abc");
  EXPECT_EQ(CutReturnedText(buf, sizeof buf, 0), "");
  EXPECT_EQ(CutReturnedText(buf, sizeof buf, 9), "");
}

// The s literal keeps the embedded NULs, so the IDs form a NUL-separated list and the match is
// found in its second entry. The lower-case entry is not accepted, so the comparison is
// case-sensitive.
TEST(DevRules, GameControllerHardwareIdsAcrossEntries) {
  EXPECT_TRUE(HardwareIdsNameGameController("HID\\VID_1\0HID_DEVICE_SYSTEM_GAME\0HID_DEVICE"s));
  EXPECT_FALSE(HardwareIdsNameGameController("HID\\VID_1\0hid_device_system_game"s));
}

// A service name with other text around the known part still counts. An empty name and "pci" do
// not.
TEST(DevRules, KnownControllers) {
  EXPECT_TRUE(ServiceIsKnownController("usbxhci"));
  EXPECT_TRUE(ServiceIsKnownController("MyIUSB3XHCdriver"));
  EXPECT_FALSE(ServiceIsKnownController(""));
  EXPECT_FALSE(ServiceIsKnownController("pci"));
}

// The message shows the index plus one next to the count: -1 prints 0 and 3 prints 4. The index is
// not checked against the count, since 3 of 3 and 0 of 0 still produce a message.
TEST(DevRules, DeviceIndexMessage) {
  EXPECT_EQ(DeviceIndexMessage(-1, 3), "TDeviceList.GetDevice(0) from 3");
  EXPECT_EQ(DeviceIndexMessage(3, 3), "TDeviceList.GetDevice(4) from 3");
  EXPECT_EQ(DeviceIndexMessage(0, 0), "TDeviceList.GetDevice(1) from 0");
}

// Raw 0 is "Default" in both modes and anything above the table clamps to index 6. In low mode raw
// 32, 33 and 40 all give "31", and raw 3 lands on index 3, whose stored value is 4. In high mode
// the raw value is the index itself: 1 is "8000", 6 is "250".
TEST(RateOverride, RawToIndexAndText) {
  struct Case {
    uint32_t raw;
    bool high;
    uint32_t index;
    const char* text;
  } cases[] = {
      {0, false, 0, "Default"}, {1, false, 1, "1000"}, {3, false, 3, "250"}, {32, false, 6, "31"},
      {33, false, 6, "31"},     {40, false, 6, "31"},  {0, true, 0, "Default"}, {1, true, 1, "8000"},
      {3, true, 3, "2000"},     {6, true, 6, "250"},   {40, true, 6, "250"},
  };
  for (const Case& c : cases) {
    const uint32_t index = RateIndexFromRaw(c.raw, c.high);
    EXPECT_EQ(index, c.index) << c.raw << " high " << c.high;
    EXPECT_EQ(RateTextFor(index, c.high), c.text) << c.raw << " high " << c.high;
  }
}

// Low mode stores powers of two (0, 1, 2, 4, 8, 16, 32) and high mode stores the index, and each
// value maps back to its index. An index past the table, such as 9, clamps to the last entry: 32
// in low mode, 6 in high mode.
TEST(RateOverride, IndexToStoredValueRoundTrips) {
  const uint32_t low[] = {0, 1, 2, 4, 8, 16, 32};
  for (uint32_t i = 0; i < RateIndexCount; ++i) {
    EXPECT_EQ(RawFromRateIndex(i, false), low[i]);
    EXPECT_EQ(RawFromRateIndex(i, true), i);
    EXPECT_EQ(RateIndexFromRaw(RawFromRateIndex(i, false), false), i);
    EXPECT_EQ(RateIndexFromRaw(RawFromRateIndex(i, true), true), i);
  }
  EXPECT_EQ(RawFromRateIndex(9, false), 32u);
  EXPECT_EQ(RawFromRateIndex(9, true), 6u);
}

// The double NUL after "kbdclass" is read as an empty middle entry, not the end of the list; only
// the trailing NULs end it. Joining writes each entry with its NUL plus one final NUL. An empty
// list joins to an empty string, not to a lone terminator.
TEST(LowerFilters, SplitAndJoin) {
  const std::string data = "kbdclass\0\0other\0\0\0"s;
  const TStringList list = SplitMultiSz(data.data(), data.size());
  EXPECT_EQ(list, (TStringList{"kbdclass", "", "other"}));
  EXPECT_EQ(JoinMultiSz(list), "kbdclass\0\0other\0\0"s);
  EXPECT_EQ(JoinComma({"a", "b"}), "a,b");
  EXPECT_EQ(JoinComma({}), "");
  EXPECT_EQ(JoinMultiSz({}), "");
  EXPECT_TRUE(SplitMultiSz("", 0).empty());
  // A value without its final NUL keeps its last entry.
  EXPECT_EQ(SplitMultiSz("a\0b", 3), (TStringList{"a", "b"}));
}

// Switching on adds the filter at the front unless some entry already matches it in any case.
// Switching off removes every case-insensitive exact match, and names that only contain it stay.
// The return value says whether the list changed. The cases expect PollFilterNameNt to match
// "pollflt".
TEST(LowerFilters, Edits) {
  struct Case {
    const char* what;
    TStringList before;
    bool on;
    bool changed;
    TStringList after;
  } cases[] = {
      {"add to empty", {}, true, true, {"pollflt"}},
      {"add goes to the front", {"kbdfilter", "other"}, true, true, {"pollflt", "kbdfilter", "other"}},
      {"present in capitals stays put", {"a", "POLLFLT"}, true, false, {"a", "POLLFLT"}},
      {"remove every case variant", {"PollFlt", "a", "pollflt", "POLLFLT"}, false, true, {"a"}},
      {"remove the last leaves empty", {"pollflt"}, false, true, {}},
      {"remove absent", {"a"}, false, false, {"a"}},
      {"near names are other filters", {"pollflt2", "xpollflt"}, false, false, {"pollflt2", "xpollflt"}},
  };
  // Each case edits a copy, so the table stays as written for the failure messages.
  for (const Case& c : cases) {
    TStringList list = c.before;
    EXPECT_EQ(EditFilterList(list, PollFilterNameNt, c.on), c.changed) << c.what;
    EXPECT_EQ(list, c.after) << c.what;
    EXPECT_EQ(ListHasFilter(list, PollFilterNameNt), c.on && !c.after.empty()) << c.what;
  }
  EXPECT_EQ(JoinMultiSz({}), "") << "an emptied list is written as no value";
}

// FilterNames has "Mice" first and "with Problem" at index 8. The interface set is used for -1 and
// dfUsb, but not for dfAll or an out-of-range 12.
TEST(DevRules, FilterNamesAndSets) {
  EXPECT_STREQ(FilterNames[0], "Mice");
  EXPECT_STREQ(FilterNames[8], "with Problem");
  EXPECT_TRUE(FilterUsesInterfaceSet(-1));
  EXPECT_TRUE(FilterUsesInterfaceSet(dfUsb));
  EXPECT_FALSE(FilterUsesInterfaceSet(dfAll));
  EXPECT_FALSE(FilterUsesInterfaceSet(12));
}
