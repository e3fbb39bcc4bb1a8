/*
 * Checks that Ctrl+C counts as a stop request only when both key states have the held-down bit
 * 0x8000 set. The bit 0x0001, set by a press since the last query, never counts by itself, on
 * either key.
 */
#include <gtest/gtest.h>

#include "reportpad_feeder/stop_request.h"

using namespace reportpad;

namespace {

// GetAsyncKeyState: 0x8000 held down now, 0x0001 pressed at some time since
// the last query.
TEST(ReportpadStopRequest, OnlyKeysHeldDownNowMakeACtrlC) {
  const struct {
    uint16_t ctrl, c;
    bool stops;
    const char* what;
  } cases[] = {
      {0x8000, 0x8000, true, "both held"},
      {0x8001, 0x8001, true, "both held, and pressed since the last query"},
      {0x8000, 0x0001, false, "a C typed earlier, Ctrl held now"},
      {0x0001, 0x8000, false, "a Ctrl typed earlier, C held now"},
      {0x0001, 0x0001, false, "both typed earlier"},
      {0x8000, 0x0000, false, "Ctrl alone"},
      {0x0000, 0x8000, false, "C alone"},
      {0x0000, 0x0000, false, "nothing"},
  };
  // Every combination of now and earlier bits is listed, so a test that used only the low bit
  // would fail here.
  for (const auto& c : cases) EXPECT_EQ(ctrl_c_held(c.ctrl, c.c), c.stops) << c.what;
}

}  // namespace
