// The reader thread's read cycle over a scripted overlapped read: which
// completions hand a report on, and that a timed-out read is always
// cancelled and collected before the buffer is used again.
#include <gtest/gtest.h>

#include <string>

#include "reportpad_feeder/report_parsing.h"

using namespace reportpad;

namespace {

// One read as the platform plays it, and the calls the cycle made.
struct ScriptedRead {
  ReadStart started = ReadStart::pending;
  bool completes_in_time = false;
  bool delivers = false;  // the collected result: success with `bytes`
  uint32_t bytes = 0;
  std::string calls;

  ReadStart start(uint32_t& n) {
    calls += "start ";
    if (started == ReadStart::completed) n = bytes;
    return started;
  }
  bool wait(uint32_t ms) {
    calls += "wait" + std::to_string(ms) + " ";
    return completes_in_time;
  }
  void cancel() { calls += "cancel "; }
  bool collect(bool wait, uint32_t& n) {
    calls += wait ? "collect-waiting " : "collect ";
    if (delivers) n = bytes;
    return delivers;
  }
  void sleep_1ms() { calls += "sleep "; }
};

TEST(ReportpadReader, ReadCycle) {
  const struct {
    const char* what;
    ScriptedRead read;
    uint32_t handed_on;
    const char* calls;
  } cases[] = {
      {"completed at once", {ReadStart::completed, false, false, 64, ""}, 64, "start "},
      {"failed to start (unplugged)", {ReadStart::failed, false, false, 0, ""}, 0, "start sleep "},
      {"completed within the wait", {ReadStart::pending, true, true, 78, ""}, 78, "start wait100 collect "},
      {"completed within the wait, with an error", {ReadStart::pending, true, false, 0, ""}, 0,
       "start wait100 collect "},
      {"completed with no bytes", {ReadStart::pending, true, true, 0, ""}, 0, "start wait100 collect "},
      {"a silent pad: cancelled", {ReadStart::pending, false, false, 0, ""}, 0,
       "start wait100 cancel collect-waiting "},
      {"completed between the time-out and the cancel", {ReadStart::pending, false, true, 10, ""}, 10,
       "start wait100 cancel collect-waiting "},
  };
  for (auto c : cases) {
    EXPECT_EQ(read_one_report(c.read), c.handed_on) << c.what;
    EXPECT_EQ(c.read.calls, c.calls) << c.what;
  }
}

}  // namespace
