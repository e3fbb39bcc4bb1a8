// bInterval range text, driver and program paths, system message trimming.
#include <gtest/gtest.h>

#include <cstring>

#include "setup/LibText.h"

// Both bounds zero means no range and gives empty text; equal bounds give one number. A zero
// minimum with a nonzero maximum is still printed as a range.
TEST(LibText, RangeText) {
  EXPECT_EQ(RangeText(0, 0), "");
  EXPECT_EQ(RangeText(8, 8), "8");
  EXPECT_EQ(RangeText(1, 10), "1 - 10");
  EXPECT_EQ(RangeText(0, 255), "0 - 255");
}

TEST(LibText, NormalizeDriverPath) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"pollflt.sys", "System32\\DRIVERS\\pollflt.sys"},
      {"\\SystemRoot\\System32\\drivers\\usbxhci.sys", "System32\\drivers\\usbxhci.sys"},
      {"\\SYSTEMROOT\\x.sys", "x.sys"},
      {"\\??\\C:\\Drivers\\pollflt.sys", "C:\\Drivers\\pollflt.sys"},
      {"C:\\Windows\\x.sys", "C:\\Windows\\x.sys"},
      {"system32\\drivers\\x.sys", "system32\\drivers\\x.sys"},
      {"\\SystemRoot", "\\SystemRoot"},
      {"D:x.sys", "D:x.sys"},
  };
  for (const Case& c : cases) EXPECT_EQ(NormalizeDriverPath(c.in), c.out) << c.in;
}

TEST(LibText, DriverFullPath) {
  const std::string win = "C:\\windows";
  EXPECT_EQ(DriverFullPathFor("pollflt.sys", win), "C:\\windows\\System32\\DRIVERS\\pollflt.sys");
  EXPECT_EQ(DriverFullPathFor("\\??\\D:\\x.sys", win), "D:\\x.sys");
  EXPECT_EQ(DriverFullPathFor("\\SystemRoot\\a\\b.sys", win), "C:\\windows\\a\\b.sys");
  EXPECT_EQ(DriverFullPathFor("\\Device\\x.sys", win), "\\Device\\x.sys");
  EXPECT_EQ(DriverFullPathFor("", win), "");
}

// The helper program and the INF files are taken from Setup's own folder.
TEST(LibText, FilesBesideTheProgram) {
  struct Case {
    const char* program;
    const char* folder;
    const char* helper;
  } cases[] = {
      {"C:\\Program Files\\POLLFLT\\Setup.exe", "C:\\Program Files\\POLLFLT",
       "C:\\Program Files\\POLLFLT\\KIVA64.EXE"},
      {"C:\\Setup.exe", "C:\\", "C:\\KIVA64.EXE"},
      {"\\\\server\\share\\Setup.exe", "\\\\server\\share", "\\\\server\\share\\KIVA64.EXE"},
      {"Setup.exe", "", "KIVA64.EXE"},
  };
  // The folder keeps its backslash only for a drive root, and PathInFolder does not double it. A
  // bare program name gives an empty folder and the helper name alone.
  for (const Case& c : cases) {
    EXPECT_EQ(FolderOfPath(c.program), c.folder) << c.program;
    EXPECT_EQ(PathInFolder(FolderOfPath(c.program), "KIVA64.EXE"), c.helper) << c.program;
  }
}

// Trailing CR, LF, whitespace and periods are all cut, so "...\t " trims to nothing.
TEST(LibText, SystemMessageTrim) {
  const char* text = "The system cannot find the file specified.\r\n";
  EXPECT_EQ(TrimSystemMessage(text, std::strlen(text)), "The system cannot find the file specified");
  EXPECT_EQ(TrimSystemMessage("...\t ", 5), "");
  EXPECT_EQ(TrimSystemMessage("", 0), "");
  // Bytes above 0x7F are text, not control characters.
  EXPECT_EQ(TrimSystemMessage("caf\xe9\n", 5), "caf\xe9");
}
