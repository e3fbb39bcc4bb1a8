// Setup's window under Wine on a private X server and the fake device tree:
// started with a filter argument, its layout, fonts and grid read from the
// screen and from inside, driven from another process as a user would
// (keys, combo choices, message boxes answered), the clipboard read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <sstream>

#include "setup_window_bench.h"

using namespace setup_e2e;

namespace {

// A device whose parent is gone: its hub query and controller lookup raise.
std::string OrphanReg(const std::string& id) { return UsbDeviceReg(id, "Orphan", "USB\\GONE\\1"); }

class SetupWindow : public TSetupWindowTest {
 protected:
  static void SetUpTestSuite() { SetUpBench("setup-window"); }
  static void TearDownTestSuite() { TearDownBench(); }
};

TEST_F(SetupWindow, ListsTheDevicesOfTheFilterArgumentAndClosesWithZero) {
  Start({"-usb", "0"});
  const TProbeOutput state = Drive({"state"});
  EXPECT_EQ(state["filterindex"], "5");
  EXPECT_EQ(state["logo"], "0") << "second argument 0 hides the logo";
  EXPECT_EQ(state["enabled.apply"], "1");
  EXPECT_EQ(Rows(8), (std::vector<std::string>{Mouse, Keyboard, Composite, Problem, OffHub}));
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, EscapeClosesTheWindowAndEnterDoesNot) {
  Start({"mice", "0"});
  Drive({"key", "return"});
  EXPECT_EQ(Drive({"gone", "2"})["gone"], "0");
  Drive({"key", "escape"});
  EXPECT_EQ(Drive({"gone", "20"})["gone"], "1");
  const WineResult r = wine_wait(setup_);
  setup_.pid = -1;
  EXPECT_EQ(r.exit_code, 0);
}

TEST_F(SetupWindow, ClientSizeScaledAbove96PixelsPerInch) {
  Start({"mice", "1"});
  const std::string at96 = Drive({"state"})["client"];
  EXPECT_EQ(Close(), 0);
  const TPixelsPerInchRestore restore;
  SetPixelsPerInch(144);
  Start({"mice", "1"});
  const std::string at144 = Drive({"state"})["client"];
  EXPECT_EQ(Close(), 0);
  Start({"mice", "0"});
  const std::string at144NoLogo = Drive({"state"})["client"];
  EXPECT_EQ(Close(), 0);
  EXPECT_EQ(at96, "960x480");
  EXPECT_EQ(at144, "1440x720") << "960 x 480 times 144/96";
  EXPECT_EQ(at144NoLogo, "1440x540") << "less the logo panel's 180";
}

// "left,top,right,bottom" as the GUI driver reports a rectangle.
std::vector<int> Edges(const std::string& text) {
  std::vector<int> edges;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, ',');) edges.push_back(std::stoi(part));
  return edges;
}

// Centred on the work area of its monitor once its size is final, wholly on
// it; a window larger than the work area keeps its top-left corner on it.
TEST_F(SetupWindow, OpensCentredOnTheWorkAreaOfItsMonitor) {
  const struct {
    int dpi;
    const char* logo;
  } cases[] = {{96, "0"}, {96, "1"}, {168, "1"}, {240, "1"}};
  const TPixelsPerInchRestore restore;
  for (const auto& c : cases) {
    SetPixelsPerInch(c.dpi);
    Start({"mice", c.logo});
    const TProbeOutput placed = Drive({"placement"});
    EXPECT_EQ(Close(), 0);
    const std::vector<int> window = Edges(placed["window"]), work = Edges(placed["work"]);
    ASSERT_EQ(window.size(), 4u) << placed.raw;
    ASSERT_EQ(work.size(), 4u) << placed.raw;
    const std::string at = std::to_string(c.dpi) + " dpi, logo " + c.logo + ": " + placed.raw;
    for (int axis = 0; axis < 2; ++axis) {
      const int start = window[axis], end = window[axis + 2], workStart = work[axis], workEnd = work[axis + 2];
      if (end - start > workEnd - workStart) {
        EXPECT_EQ(start, workStart) << "larger than the work area: its top-left corner on it; " << at;
        continue;
      }
      EXPECT_LE(std::abs((start - workStart) - (workEnd - end)), 2) << "centred; " << at;
      EXPECT_GE(start, workStart) << at;
      EXPECT_LE(end, workEnd) << at;
    }
  }
}

TEST_F(SetupWindow, OneFontThroughoutLabelsThatFitAndAGridWithoutSpareScrollBars) {
  Start({"usb", "1"});
  const TProbeOutput inside = Drive({"inspect"});
  for (const char* key : {"font.form", "font.grid", "font.Devices", "fits.Devices", "font.Selected Rate",
                          "fits.Selected Rate", "font.Filter On Device", "fits.Filter On Device"})
    EXPECT_EQ(inside[key], "1") << key << "\n" << inside.raw;
  // What the grid really paints with: every cell text in the form's font,
  // none of them cut off by its cell.
  EXPECT_GT(std::stoi(inside["paint.texts"]), 8) << inside.raw;
  EXPECT_EQ(inside["paint.otherfont"], "0") << inside.raw;
  EXPECT_EQ(inside["paint.clipped"], "") << inside.raw;
  EXPECT_EQ(inside["scroll.v"], "0") << "all rows fit";
  EXPECT_EQ(inside["scroll.h"], "0") << "all columns fit";
  EXPECT_EQ(Drive({"gridedge"})["edge.empty"], "0") << "the last column reaches the grid's edge";
  // For a reviewer: the window as the test saw it.
  const fs::path shot = fs::path(PADFEED_DEFAULT_PREFIX).parent_path() / "setup_window.png";
  fs::remove(shot);
  EXPECT_EQ(Drive({"shot", to_windows_path(shot.string())})["shot"], "1");
  EXPECT_GT(fs::file_size(shot), 1000u);
  EXPECT_EQ(Close(), 0);
}

// A column-width drag ends when the grid loses the mouse capture, as it
// would at the button's release, which then goes elsewhere: a later move
// over the grid without a button resizes nothing.
TEST_F(SetupWindow, AColumnDragEndsWhenTheGridLosesTheCapture) {
  const struct {
    const char* how;
    std::string take;  // the GUI driver's command
  } cases[] = {
      {"another window of the program takes the capture", "takecapture"},
      {"the system ends the mouse mode (Alt+Tab, a window opening)", "cancelmode"},
  };
  Start({"usb", "0"});
  for (const auto& c : cases) {
    const std::vector<std::string> before = Drive({"borders"}).all("border");
    ASSERT_EQ(before.size(), 5u) << "the borders of the first five columns";
    // In the header row, on the first column's right border.
    const int edge = std::stoi(before[0]);
    const std::string y = "5";
    Drive({"mouse", "down", std::to_string(edge), y, "+", "mouse", "drag", std::to_string(edge + 30), y});
    const std::vector<std::string> dragged = Drive({"borders"}).all("border");
    ASSERT_FALSE(dragged.empty());
    ASSERT_EQ(dragged[0], std::to_string(edge + 30)) << "the drag widens the first column; " << c.how;
    const TProbeOutput taken = Drive({c.take});
    if (c.take == "takecapture") {
      EXPECT_EQ(taken["capture.before"], "TDrawGrid") << "the drag held the capture\n" << taken.raw;
      EXPECT_EQ(taken["capture.taken"], "TfrmSetup") << taken.raw;
    }
    Drive({"mouse", "move", std::to_string(edge + 90), y});
    EXPECT_EQ(Drive({"borders"}).all("border"), dragged) << "no column width changed; " << c.how;
  }
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, MiceByDefaultWithTheLowSpeedRateList) {
  Start({});
  const TProbeOutput state = Drive({"state"});
  EXPECT_EQ(state["filterindex"], "0");
  EXPECT_EQ(state["rateitems"], "Default|1000 *|500 *|250 *|125|62|31") << "the mouse runs at low speed";
  EXPECT_EQ(state["rateindex"], "0");
  EXPECT_EQ(Rows(3), (std::vector<std::string>{Mouse}));
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, CopyIdsPutsTheReportOnTheClipboard) {
  bench->Probe({"setfilter", "5", Mouse, "1", "+", "setraw", "5", Mouse, "4"});
  Start({"mice", "0"});
  EXPECT_EQ(Drive({"copyid", "30"})["id"], Mouse);
  const TProbeOutput clip = Drive({"clip"});
  bench->Probe({"setfilter", "5", Mouse, "0", "+", "setrate", "5", Mouse, "0"});
  const std::vector<std::string> lines = clip.all("clip");
  EXPECT_EQ(clip["clipcrlf"], "1");
  EXPECT_EQ(clip["cliprest"], "") << "the last line ends with CR LF";
  ASSERT_GE(lines.size(), 8u) << clip.raw;
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
            (std::vector<std::string>{"Device:", "\"" + Mouse + "\"", "\"USB\\VID_F00D&PID_0001&REV_0100\"",
                                      "\"USB\\VID_F00D&PID_0001\"", "  Name: USB Input Device - Padfeed Test Mouse",
                                      "  Driver: HidUsb"}));
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  for (const char* line : {"  Binary: POLLFLT.SYS", "  LowerFilters: pollflt", "  BusSpeed: 0 (Low)",
                           "  bInterval: 10", "  Overrided.bInterval: 4", "Controller:",
                           "\"PCI\\VEN_F00D&DEV_00C0\\PF1\"", "  Name: Test xHCI Host Controller", "  Driver: usbxhci"})
    EXPECT_TRUE(has(line)) << line << "\n" << clip.raw;
  EXPECT_EQ(lines.back(), "OS: NT x86 (i386) v10.0") << "a 64-bit process is not under WOW64";
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, AboutShowsItsBox) {
  Start({"mice", "0"});
  Drive({"click", "About"});
  const TProbeOutput box = Drive({"answer", " About", "IDOK", "20"});
  EXPECT_EQ(box["box"], "1");
  EXPECT_EQ(box["closed"], "1");
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, SelectionFollowsTheDeviceAcrossARefresh) {
  Start({"usb", "0"});
  Drive({"key", "down"});
  ASSERT_EQ(Drive({"copyid", "30"})["id"], Keyboard);
  // A device that enumerates first moves every row down by one.
  const std::string early = "USB\\VID_F00D&PID_0000\\A0";
  ASSERT_TRUE(bench->ImportReg("early.reg", UsbDeviceReg(early, "Early", RootHub)));
  Drive({"devicechange"});
  Drive({"enabled", "Copy IDs", "0", "3", "+", "enabled", "Copy IDs", "1", "10"});
  const std::string kept = Drive({"copyid", "30"})["id"];
  Drive({"key", "up"});
  const std::string above = Drive({"copyid", "30"})["id"];
  Drive({"key", "up"});
  const std::string first = Drive({"copyid", "30"})["id"];
  bench->RemoveUsbDevice(early);
  EXPECT_EQ(kept, Keyboard);
  EXPECT_EQ(above, Mouse);
  EXPECT_EQ(first, early);
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, AFailingFirstRowLeavesTheOtherRowsDrawn) {
  // Enumerated first: the row selected at the start.
  const std::string orphan = "USB\\VID_F00D&PID_0000\\E0";
  ASSERT_TRUE(bench->ImportReg("orphan0.reg", OrphanReg(orphan)));
  Launch({"usb"});
  std::vector<std::string> errors = ErrorBoxes("30", "3");
  ASSERT_EQ(Drive({"form", "30"})["form"], "1") << wine_read_err(setup_);
  const std::vector<std::string> later = ErrorBoxes("2", "2");
  errors.insert(errors.end(), later.begin(), later.end());
  // Header, the orphan, five devices, then empty rows; 21 pixels and a line each.
  const std::vector<std::string> ink = Drive({"gridink", "22"}).all("ink");
  const TProbeOutput state = Drive({"state"});
  bench->RemoveUsbDevice(orphan);
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ(errors, (std::vector<std::string>{"GetControllerDevice.FindDevInfo.", "GetParentDevice.FindDevInfo."}))
      << "each reported once";
  // The selection of the first row failed: nothing to act on, but the
  // grid takes another row.
  for (const char* control : {"filter", "rate", "apply", "copy"})
    EXPECT_EQ(state[std::string("enabled.") + control], "0") << control;
  EXPECT_EQ(state["enabled.grid"], "1");
  EXPECT_EQ(state["logo"], "1") << "the start went on after the failed selection (Windows 10: the logo)";
  Drive({"key", "down"});
  EXPECT_EQ(Drive({"enabled", "Copy IDs", "1", "10"})["enabled"], "1") << "a device selected";
  ASSERT_GE(ink.size(), 8u);
  EXPECT_NE(ink[0], "0") << "the header";
  for (size_t row = 2; row < 7; ++row) EXPECT_NE(ink[row], "0") << "device row " << row - 1 << " drawn";
  EXPECT_EQ(ink[7], "0") << "no device below the list";
  EXPECT_EQ(Close(), 0);
}

TEST_F(SetupWindow, AFailingCellIsReportedOnceNotOnEveryRepaint) {
  const std::string orphan = "USB\\VID_F00D&PID_00E1\\E1";
  ASSERT_TRUE(bench->ImportReg("orphan.reg", OrphanReg(orphan)));
  Start({"usb", "0"});
  // Each cursor move repaints the whole grid.
  const TProbeOutput first = Drive({"answer", "POLLFLT Setup", "IDOK", "20"});
  Drive({"key", "down"});
  const TProbeOutput second = Drive({"answer", "POLLFLT Setup", "IDOK", "20"});
  Drive({"key", "down", "+", "key", "up"});
  const TProbeOutput more = Drive({"nobox", "POLLFLT Setup", "3"});
  bench->RemoveUsbDevice(orphan);
  EXPECT_EQ(first["text"], "GetParentDevice.FindDevInfo.");
  EXPECT_EQ(second["text"], "GetControllerDevice.FindDevInfo.");
  EXPECT_EQ(more["box"], "0");
  EXPECT_EQ(Close(), 0) << "the window goes on running";
}

// The boxes that say a device was asked for by a row the list does not have.
std::vector<std::string> GetDeviceErrors(const std::vector<std::string>& boxes) {
  std::vector<std::string> errors;
  for (const std::string& text : boxes)
    if (text.rfind("TDeviceList.GetDevice(", 0) == 0) errors.push_back(text);
  return errors;
}

// The selection of a device whose parent cannot be found raises, and its
// error box runs its own message loop: a device change and the refresh it
// brings run under the box, and the row that was asked for may then lie
// past the end of the new list, or hold another device. After the box the
// current row is the one the refresh placed, its device the one the boxes
// show and the buttons act on, and the window goes on refreshing.
TEST_F(SetupWindow, ARefreshUnderASelectionsErrorBoxLeavesTheCurrentRowInTheList) {
  // The tree's five devices, twenty more, and the orphan last: 26 rows, more
  // than the grid shows, so the orphan is first drawn, and its hub query
  // first made, when its row is selected.
  std::vector<std::string> added;
  std::string tree;
  for (int i = 0; i < 20; ++i) {
    const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
    added.push_back("USB\\VID_F00D&PID_01" + n + "\\N" + n);
    tree += UsbDeviceText(added.back(), "Filler " + n, RootHub) + "\n";
  }
  const std::string orphan = "USB\\VID_F00D&PID_FFFF\\E9", early = "USB\\VID_F00D&PID_0000\\A0";
  tree += UsbDeviceText(orphan, "Orphan", "USB\\GONE\\1");
  struct TRemove {
    std::vector<std::string> ids;
    ~TRemove() { EXPECT_TRUE(bench->RemoveUsbDevices(ids)); }
  } remove{added};
  remove.ids.insert(remove.ids.end(), {orphan, early});
  const struct {
    const char* change;
    std::function<bool()> make;
  } cases[] = {
      {"a device before the current one goes: the row asked for lies past the list",
       [&] { return bench->RemoveUsbDevice(added.front()); }},
      {"a device comes first: the row asked for holds another device",
       [&] { return bench->ImportReg("early.reg", UsbDeviceReg(early, "Early", RootHub)); }},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(bench->RemoveUsbDevice(early));
    ASSERT_TRUE(bench->ImportReg("many.reg", DeviceTreeReg(tree)));
    Start({"usb", "0"});
    const TProbeOutput paged =
        Drive({"key", "pagedown", "+", "key", "pagedown", "+", "copyid", "30", "+", "nobox", "POLLFLT Setup", "1"});
    const std::string current = paged["id"];
    ASSERT_EQ(paged["box"], "0") << "two pages down the orphan is not yet drawn";
    ASSERT_NE(std::find(added.begin() + 1, added.end(), current), added.end())
        << "a row between the first added device and the orphan: " << current;
    // The last page selects the orphan; while its box is open the devices
    // change and the list is built again.
    ASSERT_EQ(Drive({"key", "pagedown", "+", "box", "POLLFLT Setup", "20"})["box"], "1");
    ASSERT_TRUE(c.make()) << c.change;
    Drive({"changewait"});
    const TProbeOutput box = Drive({"answer", "POLLFLT Setup", "IDOK", "20"});
    // Boxes of cells drawn meanwhile, if any, answered.
    const std::vector<std::string> drawn = ErrorBoxes("2", "2");
    const TProbeOutput state = Drive({"state"});
    const std::string copied = Drive({"copyid", "30"})["id"];
    const std::vector<std::string> afterCopy = GetDeviceErrors(ErrorBoxes("2", "2"));
    // A further change: the list is built again around the current row.
    Drive({"changewait"});
    const std::string enabled = Drive({"enabled", "Copy IDs", "1", "10"})["enabled"];
    const std::vector<std::string> afterRefresh = GetDeviceErrors(ErrorBoxes("2", "2"));
    const std::string copiedAgain = Drive({"copyid", "30"})["id"];
    EXPECT_EQ(Close(), 0) << c.change;
    EXPECT_EQ(box["text"], "GetParentDevice.FindDevInfo.") << "the orphan's selection; " << c.change;
    for (const char* control : {"grid", "filter", "rate", "apply", "copy"})
      EXPECT_EQ(state[std::string("enabled.") + control], "1") << control << ": the current row is a device; "
                                                               << c.change;
    EXPECT_EQ(copied, current) << "the current row is the device the refresh found again; " << c.change
                               << " (cell error boxes after the orphan's: " << drawn.size() << ")";
    EXPECT_EQ(afterCopy, std::vector<std::string>{}) << "Copy IDs found its device; " << c.change;
    EXPECT_EQ(enabled, "1") << "the further refresh ended its wait; " << c.change;
    EXPECT_EQ(afterRefresh, std::vector<std::string>{}) << "the further refresh found its device; " << c.change;
    EXPECT_EQ(copiedAgain, current) << c.change;
  }
}

}  // namespace
