// Rules of Setup's main window that need no platform: the two command-line
// arguments, the Windows version test, the rate box's entries, the grid's
// texts and row colours, and finding the previously selected device again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/DevRules.h"
#include "setup/LibText.h"

constexpr int GridColumnCount = 6;
extern const char* const ColumnHeaders[GridColumnCount];
extern const int DesignColumnWidths[GridColumnCount];
constexpr const char* FilterColumnNo = "No";
constexpr const char* FilterColumnYes = "Yes";

// The filter chosen by the first argument: upper-cased, one leading "/" or
// "-" dropped, compared with the end of each filter name; the last match
// wins, none gives Mice.
int FilterChoiceFromArg(const std::string& arg);

// An integer as the window reads its argument (optional blanks and sign,
// decimal, or hexadecimal after "$" or "0x"); false when it is none.
bool ReadInteger(const std::string& text, int32_t& value);

// Whether the logo panel shows: the second argument when it is a number,
// else the Windows 8.1-or-later flag.
bool ShowLogoFromArg(bool present, const std::string& arg, bool win81OrLater);

bool IsWin81OrLater(uint32_t major, uint32_t minor);

// The rate box's seven entries for a device of that speed.
TStringList RateItems(bool highSpeed, bool lowSpeed);

// value x pixels per inch / 96, truncated.
int ScaleByDpi(int value, int pixelsPerInch);

// Where a window of `length` starts along one side of an area: centred, or
// at the area's start when it is longer than the area, so that its top-left
// corner stays reachable.
int CentredStart(int areaStart, int areaLength, int length);

// Instance IDs of the listed devices -> the row of the first exact match, or
// -1 when the ID is empty or gone.
int FindDeviceRow(const std::vector<std::string>& instanceIds, const std::string& selectedId);

// The texts a column shows that do not depend on the device's names: its
// header, the filter column's "No" and "Yes", the rate column's rates at
// every speed. The column is made wide enough for them.
TStringList ColumnFixedTexts(int column);
// Room beside a cell's text: it starts this far from the cell's left edge,
// and keeps as much to its right.
constexpr int CellTextMargin = 3;

// Cell background: colour values carry blue in the high byte, red in the low.
constexpr uint32_t ProblemRowColour = 0xCCCCFF;
constexpr uint32_t InterruptRowColour = 0xCCFFCC;
constexpr uint32_t NormalRowColour = 0xFFFFFFFF;  // the grid's own colour

// The text of a device row's cell. `Device` offers the TDevice operations
// the grid reads; an exception of the device model passes through.
template <typename Device>
std::string GridCellText(int column, Device& device) {
  switch (column) {
    case 0: return device.GetDisplayName();
    case 1: return device.HasPollFilter() ? FilterColumnYes : FilterColumnNo;
    case 2: return device.GetRateText();
    case 3: return RangeText(device.GetMinBInterval(), device.GetMaxBInterval());
    case 4: return device.GetChildNames();
    case 5: return device.GetControllerDevice()->GetDisplayName();
    default: return std::string();
  }
}

template <typename Device>
uint32_t GridRowColour(Device& device) {
  if (device.HasProblem()) return ProblemRowColour;
  if (device.QueryHubConnection()) return InterruptRowColour;
  return NormalRowColour;
}

// The INF file that "Install Service" hands on: "pollflt", then "U" in
// uninstall mode (tag 1), else "_as" from Windows 8.1 on, then ".inf".
std::string InfFileName(int installTag, bool win81OrLater);

// One argument quoted for a command line as the C runtime and
// CommandLineToArgv read it back: in double quotes, with backslashes before
// a quote (and at the end) doubled and inner quotes escaped.
std::string QuoteCommandArgument(const std::string& arg);
// The helper program's parameters for an installation and for a restart.
std::string InstallHelperParameters(const std::string& infName);
std::string RestartHelperParameters(const std::string& instanceId);
