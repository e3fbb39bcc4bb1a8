/*
 * Platform-free rules of the main window: reading the two command-line arguments, the Windows
 * version test, the rate box's entries and the grid's fixed texts, DPI scaling and centring,
 * finding the selected row again, and the helper program's INF name and quoted parameters.
 */
#include "setup/FormRules.h"

#include <cstddef>

const char* const ColumnHeaders[GridColumnCount] = {"Device Name",   "Filter?",        "Rate",
                                                     "bInterval", "Child Name(s)", "Controller Name"};
const int DesignColumnWidths[GridColumnCount] = {228, 34, 40, 50, 349, 228};

int FilterChoiceFromArg(const std::string& arg) {
  std::string wanted = UpperAscii(arg);
  // Only one leading "/" or "-" is dropped.
  if (!wanted.empty() && (wanted[0] == '/' || wanted[0] == '-')) wanted.erase(0, 1);
  int choice = dfMice;
  if (wanted.empty()) return choice;
  for (int i = 0; i < DeviceFilterCount; ++i) {
    const std::string name = UpperAscii(FilterNames[i]);
    // A suffix match, so a short argument can end several filter names; the scan keeps going and
    // the highest index wins.
    if (name.size() >= wanted.size() && name.compare(name.size() - wanted.size(), wanted.size(), wanted) == 0)
      choice = i;
  }
  return choice;
}

namespace {

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // 99 exceeds both bases, so any other character, a blank included, makes ReadInteger fail.
  return 99;
}

}  // namespace

bool ReadInteger(const std::string& text, int32_t& value) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  bool negative = false;
  // The sign is consumed here; only its minus form is kept.
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A sign or prefix with no digits after it is not a number.
  if (i >= text.size()) return false;
  int64_t magnitude = 0;
  // Every remaining character must be a digit of the base, so trailing blanks fail.
  for (; i < text.size(); ++i) {
    const int digit = DigitValue(text[i]);
    if (digit >= base) return false;
    magnitude = magnitude * base + digit;
    // The magnitude may reach 2^31 so that -2147483648 can be read; anything larger fails long
    // before the 64-bit total could overflow.
    if (magnitude > int64_t{0x80000000}) return false;
  }
  const int64_t signedValue = negative ? -magnitude : magnitude;
  // +2147483648 passes the magnitude check but is refused here.
  if (signedValue > INT32_MAX) return false;
  value = static_cast<int32_t>(signedValue);
  return true;
}

bool ShowLogoFromArg(bool present, const std::string& arg, bool win81OrLater) {
  int32_t value = win81OrLater ? 1 : 0;
  // An argument that is not a number falls back to the version default instead of a half-read
  // value.
  if (present && !ReadInteger(arg, value)) value = win81OrLater ? 1 : 0;
  return value != 0;
}

// True for Windows version 6.3 and every later version.
bool IsWin81OrLater(uint32_t major, uint32_t minor) { return major > 6 || (major == 6 && minor >= 3); }

TStringList RateItems(bool highSpeed, bool lowSpeed) {
  TStringList items{RateLabels[0]};
  for (uint32_t i = 1; i < RateIndexCount; ++i) {
    if (highSpeed) {
      // High-speed entries halve from 8000 per index: index 1 gives 8000, index 6 gives 250.
      items.push_back(std::to_string(8000u >> (i - 1)));
    } else {
      items.push_back(std::string(RateLabels[i]) + (lowSpeed && i <= 3 ? " *" : ""));
    }
  }
  return items;
}

TStringList ColumnFixedTexts(int column) {
  TStringList texts{ColumnHeaders[column]};
  if (column == 1) texts.insert(texts.end(), {FilterColumnNo, FilterColumnYes});
  // The rate column holds both the full-speed and the high-speed lists, so its width fits either.
  if (column == 2)
    for (bool highSpeed : {false, true})
      for (const std::string& rate : RateItems(highSpeed, false)) texts.push_back(rate);
  return texts;
}

int ScaleByDpi(int value, int pixelsPerInch) { return value * pixelsPerInch / 96; }

int CentredStart(int areaStart, int areaLength, int length) {
  // E.g. an area from 0 of length 1000: a length of 400 starts at 300, a length of 1200 starts at
  // 0.
  return length > areaLength ? areaStart : areaStart + (areaLength - length) / 2;
}

int FindDeviceRow(const std::vector<std::string>& instanceIds, const std::string& selectedId) {
  // An empty selection never matches, even a row whose ID is empty.
  if (selectedId.empty()) return -1;
  for (size_t i = 0; i < instanceIds.size(); ++i)
    if (instanceIds[i] == selectedId) return static_cast<int>(i);
  return -1;
}

std::string InfFileName(int installTag, bool win81OrLater) {
  // Tag 1 picks "U" whatever the Windows version.
  const char* suffix = installTag == 1 ? "U" : win81OrLater ? "_as" : "";
  return std::string("pollflt") + suffix + ".inf";
}

std::string QuoteCommandArgument(const std::string& arg) {
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    // A run of backslashes is held back until the next character decides whether it is doubled.
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count double only in front of a quote.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted.push_back(c);
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + "\"";
}

std::string InstallHelperParameters(const std::string& infName) { return "e install " + infName; }

std::string RestartHelperParameters(const std::string& instanceId) {
  return "U " + QuoteCommandArgument(instanceId);
}
