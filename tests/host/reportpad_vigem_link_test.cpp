/*
 * Opens, feeds and closes the library link against a recording host library. The host library logs
 * each load and each library call, and test cases arrange single failures. Tests check which path
 * is loaded, the exact error text, which calls are made in order, and what a failed or partial
 * open leaves for vigem_link_close to release.
 */
#include <gtest/gtest.h>

#include "platform/vigem_host.h"
#include "reportpad_feeder/vigem_link.h"

using namespace reportpad;

namespace {

class ReportpadVigemLink : public ::testing::Test {
 protected:
  // Runs before each test, and again in the loop in StartFailures: it clears the recorded calls
  // and sets which paths can load.
  void SetUp() override {
    host_vigem_reset();
    host_vigem().loadable = {u"ViGEmClient.dll", u"C:\\pad\\ViGEmClient.dll"};
  }
  // Captures stderr around the open, so a case can compare the printed error exactly; an empty
  // string means nothing was printed.
  std::string open(const WideString& path, bool expected) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(vigem_link_open(link, path), expected);
    return ::testing::internal::GetCapturedStderr();
  }
  VigemLink link;
};

// After the load, the open makes these calls in this order.
const std::vector<std::string> kOpenCalls = {"vigem_alloc", "vigem_connect", "vigem_target_x360_alloc",
                                             "vigem_target_add"};

TEST_F(ReportpadVigemLink, OpensByTheBareNameOrTheGivenPathOnly) {
  // An empty path loads the library by its bare name.
  EXPECT_EQ(open(u"", true), "");
  EXPECT_EQ(host_vigem().calls.front(), "load ViGEmClient.dll");
  vigem_link_close(link);
  host_vigem().calls.clear();
  EXPECT_EQ(open(u"C:\\pad\\ViGEmClient.dll", true), "");
  std::vector<std::string> expected{"load C:\\pad\\ViGEmClient.dll"};
  expected.insert(expected.end(), kOpenCalls.begin(), kOpenCalls.end());
  EXPECT_EQ(host_vigem().calls, expected);
  vigem_link_close(link);
  host_vigem().calls.clear();
  // A bare name given as the option is the file of the working folder.
  host_vigem().loadable.insert({u"mypad.dll", u"C:\\work\\mypad.dll"});
  EXPECT_EQ(open(u"mypad.dll", true), "");
  EXPECT_EQ(host_vigem().calls.front(), "load C:\\work\\mypad.dll");
}

// Each case arranges one failure and checks the message printed, that no library is freed, and
// whether the module stays loaded. Status codes print in lowercase hex.
TEST_F(ReportpadVigemLink, StartFailures) {
  struct Case {
    const char* name;
    void (*arrange)(HostVigem&);
    WideString path;
    std::string err;
    bool loaded;  // the library stays loaded after the failure
  } cases[] = {
      {"missing file", [](HostVigem&) {}, u"C:\\nowhere\\ViGEmClient.dll", "Failed to load ViGEmClient.dll.\n",
       false},
      {"missing export", [](HostVigem& h) { h.missing_exports = {"vigem_target_remove"}; }, u"",
       "Failed to load ViGEmClient.dll.\n", true},
      {"alloc", [](HostVigem& h) { h.alloc_fails = true; }, u"", "vigem_alloc failed.\n", true},
      {"connect", [](HostVigem& h) { h.connect_status = 0xE0000001; }, u"", "vigem_connect failed: 0xe0000001\n",
       true},
      {"target", [](HostVigem& h) { h.target_alloc_fails = true; }, u"", "vigem_target_x360_alloc failed.\n", true},
      {"add", [](HostVigem& h) { h.add_status = 0xABC; }, u"", "vigem_target_add failed: 0xabc\n", true},
  };
  for (const Case& c : cases) {
    SetUp();
    // The loop reuses the fixture, so the link is reset as well as the host library.
    link = VigemLink{};
    c.arrange(host_vigem());
    EXPECT_EQ(open(c.path, false), c.err) << c.name;
    // A failing open releases nothing.
    for (const std::string& call : host_vigem().calls) EXPECT_NE(call, "free_library") << c.name;
    EXPECT_EQ(link.module != nullptr, c.loaded) << c.name;
  }
}

// A send before open or after close does nothing. A failed update status prints nothing and does
// not stop the report being recorded. Close releases in reverse order of the open and nulls client
// and module.
TEST_F(ReportpadVigemLink, SendsOnlyWhileOpenAndIgnoresFailedUpdates) {
  X360Report r;
  r.lx = 5;
  vigem_link_send(link, r);
  EXPECT_TRUE(host_vigem().reports.empty());
  host_vigem().update_status = 0xE0000001;
  ASSERT_EQ(open(u"", true), "");
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  vigem_link_send(link, r);
  vigem_link_send(link, r);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(host_vigem().reports.size(), 2u);
  EXPECT_EQ(host_vigem().reports[1].lx, 5);
  host_vigem().calls.clear();
  vigem_link_close(link);
  EXPECT_EQ(host_vigem().calls, (std::vector<std::string>{"vigem_target_remove", "vigem_target_free",
                                                          "vigem_disconnect", "vigem_free", "free_library"}));
  EXPECT_EQ(link.client, nullptr);
  EXPECT_EQ(link.module, nullptr);
  vigem_link_send(link, r);
  EXPECT_EQ(host_vigem().reports.size(), 2u);
}

TEST_F(ReportpadVigemLink, CloseAfterAPartialOpenReleasesWhatExists) {
  // With connect failing, no target is ever allocated, so close skips the target calls and still
  // disconnects and frees the client and the library.
  host_vigem().connect_status = 1;
  open(u"", false);
  host_vigem().calls.clear();
  vigem_link_close(link);
  EXPECT_EQ(host_vigem().calls, (std::vector<std::string>{"vigem_disconnect", "vigem_free", "free_library"}));
}

}  // namespace
