// The main window's rules: its two arguments, the Windows version test, the
// rate box, the grid's texts and colours, the selection kept by instance ID,
// the INF name and the helper program's command lines.
#include <gtest/gtest.h>

#include <stdexcept>

#include "setup/FormRules.h"

namespace {

// An empty argument, an unknown word and a bare "/" all fall back to dfMice. The match ignores
// case and a leading "/", "-" or "--", as "/MICE", "-mice" and "--mice" show.
TEST(SetupFormRules, FilterChoiceFromTheFirstArgument) {
  struct Case {
    const char* arg;
    int choice;
  } cases[] = {
      {"", dfMice},          {"Mice", dfMice},           {"mice", dfMice},     {"/MICE", dfMice},
      {"-mice", dfMice},     {"pollflt", dfWithPollFilter}, {"s", dfWithInterrupts},
      {"--mice", dfMice},    {"nothing", dfMice},        {"/usb", dfUsb},      {"all", dfAll},
      {"-problem", dfWithProblem}, {"HIDS", dfHids},     {"controllers", dfGameControllers},
      {"Keyboards", dfKeyboards},  {"/", dfMice},
  };
  for (const Case& c : cases) EXPECT_EQ(FilterChoiceFromArg(c.arg), c.choice) << c.arg;
}

// When the argument is absent or does not read as an integer, the logo is shown exactly when win81
// is true. Letters, a trailing space, an empty string and an out-of-range value such as
// 99999999999 all fail to read. An argument that does read shows the logo when nonzero ("1", "
// -2", "-2147483648", "$10") and hides it when zero ("0", "0x0"), whatever win81 is.
TEST(SetupFormRules, LogoArgumentReadAsAnInteger) {
  struct Case {
    bool present;
    const char* arg;
    bool win81, shown;
  } cases[] = {
      {true, "0", true, false},   {true, "1", false, true},  {false, "", true, true},
      {false, "", false, false},  {true, "abc", true, true}, {true, "abc", false, false},
      {true, "$10", false, true}, {true, "0x0", true, false}, {true, " -2", false, true},
      {true, "1 ", false, false}, {true, "", true, true},    {true, "99999999999", false, false},
      {true, "-2147483648", false, true},
  };
  // The brackets make any leading or trailing spaces visible in a failure message.
  for (const Case& c : cases) EXPECT_EQ(ShowLogoFromArg(c.present, c.arg, c.win81), c.shown) << "[" << c.arg << "]";
}

// Version 6.2 fails and 6.3 passes. A major version above 6 passes whatever its minor number.
TEST(SetupFormRules, WindowsEightPointOneOrLater) {
  EXPECT_FALSE(IsWin81OrLater(5, 1));
  EXPECT_FALSE(IsWin81OrLater(6, 2));
  EXPECT_TRUE(IsWin81OrLater(6, 3));
  EXPECT_TRUE(IsWin81OrLater(10, 0));
}

// "Default" always comes first. The first flag picks the 8000-to-250 list over the 1000-to-31
// list. The second flag marks the three fastest entries of the slower list with " *".
TEST(SetupFormRules, RateBoxEntriesBySpeed) {
  EXPECT_EQ(RateItems(true, false), (TStringList{"Default", "8000", "4000", "2000", "1000", "500", "250"}));
  EXPECT_EQ(RateItems(false, false), (TStringList{"Default", "1000", "500", "250", "125", "62", "31"}));
  EXPECT_EQ(RateItems(false, true), (TStringList{"Default", "1000 *", "500 *", "250 *", "125", "62", "31"}));
}

// The result is value * dpi / 96 with the fraction dropped: 21 * 144 / 96 = 31.5 gives 31, 349
// gives 523.5 and so 523, and 25 at 120 dpi gives 31.25 and so 31. At 96 dpi the value is
// unchanged.
TEST(SetupFormRules, ScaleByDpiTruncates) {
  EXPECT_EQ(ScaleByDpi(21, 144), 31);
  EXPECT_EQ(ScaleByDpi(349, 144), 523);
  EXPECT_EQ(ScaleByDpi(228, 96), 228);
  EXPECT_EQ(ScaleByDpi(25, 120), 31);
}

// The start is areaStart + (areaLength - length) / 2, truncated and never below areaStart. For
// example, (1200 - 387) / 2 = 406.5 gives 406, and -1280 + (1280 - 968) / 2 = -1124. A window 16
// pixels too long would go to -8, so it is held at 0.
TEST(SetupFormRules, CentredStartKeepsTheStartInTheArea) {
  const struct {
    int areaStart, areaLength, length, start;
  } cases[] = {
      {0, 1200, 387, 406},     // centred, the odd pixel below
      {0, 1920, 1920, 0},      // just fits
      {0, 1920, 1936, 0},      // longer: at the start, not before it
      {-1280, 1280, 968, -1124},  // a monitor left of the primary one
      {40, 1160, 507, 366},    // a work area below a task bar
  };
  for (const auto& c : cases)
    EXPECT_EQ(CentredStart(c.areaStart, c.areaLength, c.length), c.start)
        << c.areaStart << " " << c.areaLength << " " << c.length;
}

// The selection is found again by the index of the first ID equal to it, with case counted. When
// no ID matches, the result is -1.
TEST(SetupFormRules, SelectionFoundAgainByExactInstanceId) {
  const std::vector<std::string> ids = {"USB\\A\\1", "USB\\B\\2", "USB\\b\\2", "USB\\B\\2"};
  EXPECT_EQ(FindDeviceRow(ids, "USB\\B\\2"), 1) << "the first exact match";
  EXPECT_EQ(FindDeviceRow(ids, "USB\\b\\2"), 2) << "case-sensitive";
  EXPECT_EQ(FindDeviceRow(ids, "USB\\C\\3"), -1) << "gone";
  EXPECT_EQ(FindDeviceRow(ids, ""), -1) << "nothing selected before";
  EXPECT_EQ(FindDeviceRow({}, "USB\\A\\1"), -1);
}

// The raises flag lets the test check that an exception from the controller lookup reaches the
// caller of GridCellText.
struct TFakeController {
  std::string name = "Test xHCI";
  bool raises = false;
  std::string GetDisplayName() {
    if (raises) throw std::runtime_error("GetControllerDevice.FindDevInfo");
    return name;
  }
};

// The members GridCellText and GridRowColour call return the public fields, so each case sets only
// the fields it changes.
struct TFakeDevice {
  bool filter = false, problem = false, interrupt = true;
  uint8_t minI = 0, maxI = 0;
  TFakeController controller;
  std::string GetDisplayName() { return "Mouse"; }
  bool HasPollFilter() { return filter; }
  std::string GetRateText() { return "250"; }
  uint8_t GetMinBInterval() { return minI; }
  uint8_t GetMaxBInterval() { return maxI; }
  std::string GetChildNames() { return "HID-compliant mouse; HID Keyboard"; }
  TFakeController* GetControllerDevice() { return &controller; }
  bool HasProblem() { return problem; }
  bool QueryHubConnection() { return interrupt; }
};

// Column 3 shows "min - max" from the bInterval bounds and is empty when both bounds are 0. Column
// 1 shows "Yes" or "No" from HasPollFilter.
TEST(SetupFormRules, GridCellTexts) {
  TFakeDevice d;
  d.minI = 1;
  d.maxI = 8;
  const std::vector<std::string> expected = {"Mouse", "No", "250", "1 - 8", "HID-compliant mouse; HID Keyboard",
                                             "Test xHCI"};
  for (int col = 0; col < GridColumnCount; ++col) EXPECT_EQ(GridCellText(col, d), expected[col]) << col;
  d.filter = true;
  d.minI = d.maxI = 0;
  EXPECT_EQ(GridCellText(1, d), "Yes");
  EXPECT_EQ(GridCellText(3, d), "");
  d.controller.raises = true;
  EXPECT_THROW(GridCellText(5, d), std::runtime_error) << "the controller column passes the model's exception on";
  EXPECT_EQ(std::string(ColumnHeaders[4]), "Child Name(s)");
}

// Columns whose contents vary give only their header, so their designed width is kept. The rate
// column lists its header, then the slower list, then the faster list, with repeats and without
// the starred forms.
TEST(SetupFormRules, ColumnsFitTheirFixedTexts) {
  using L = std::vector<std::string>;
  EXPECT_EQ(ColumnFixedTexts(0), L{"Device Name"}) << "device names vary: the designed width stands";
  EXPECT_EQ(ColumnFixedTexts(1), (L{"Filter?", "No", "Yes"}));
  EXPECT_EQ(ColumnFixedTexts(2), (L{"Rate", "Default", "1000", "500", "250", "125", "62", "31", "Default", "8000",
                                    "4000", "2000", "1000", "500", "250"}))
      << "every text of the rate column, at any speed";
  EXPECT_EQ(ColumnFixedTexts(3), L{"bInterval"});
  EXPECT_EQ(ColumnFixedTexts(5), L{"Controller Name"});
}

// A problem device takes the problem colour even when it has an interrupt pipe. The normal colour
// is used only when both checks are false.
TEST(SetupFormRules, RowColourProblemBeforeInterrupts) {
  TFakeDevice d;
  d.problem = true;
  EXPECT_EQ(GridRowColour(d), ProblemRowColour);
  d.problem = false;
  EXPECT_EQ(GridRowColour(d), InterruptRowColour);
  d.interrupt = false;
  EXPECT_EQ(GridRowColour(d), NormalRowColour);
  EXPECT_EQ(ProblemRowColour & 0xFF, 0xFFu) << "light red: red in the low byte";
}

// Index 1 gives pollfltU.inf whatever the flag is. Only index 0 uses the flag, to choose between
// the _as and plain names.
TEST(SetupFormRules, InfFileNames) {
  EXPECT_EQ(InfFileName(0, false), "pollflt.inf");
  EXPECT_EQ(InfFileName(0, true), "pollflt_as.inf");
  EXPECT_EQ(InfFileName(1, false), "pollfltU.inf");
  EXPECT_EQ(InfFileName(1, true), "pollfltU.inf");
}

// The INF name is passed unquoted, while the device text is quoted. Quoting follows the usual
// Windows argument rules: backslashes before a quote, or at the end, are doubled and the quote is
// escaped. In the case a\"b, the one backslash becomes two and the quote becomes \". Backslashes
// not followed by a quote, as in x\y, stay as they are.
TEST(SetupFormRules, HelperCommandLinesQuoteTheDeviceText) {
  EXPECT_EQ(InstallHelperParameters("pollflt_as.inf"), "e install pollflt_as.inf");
  EXPECT_EQ(RestartHelperParameters("USB\\VID_F00D&PID_0001\\M1"), "U \"USB\\VID_F00D&PID_0001\\M1\"");
  struct Case {
    const char* arg;
    const char* quoted;
  } cases[] = {
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"trail\\", "\"trail\\\\\""},
      {"x\\y", "\"x\\y\""},
  };
  for (const Case& c : cases) EXPECT_EQ(QuoteCommandArgument(c.arg), c.quoted) << c.arg;
}

}  // namespace
