/*
 * Tests the ViGEm client wrapper against the recording platform layer reached through
 * host_vigem(). That layer logs each library and entry-point call as a string in calls, and holds
 * the files, loadable modules and folder listings the DLL search sees. It also carries switches
 * that make single steps fail. SetUp resets it and sets the exe folder, so each test starts with
 * no files and a known search root. The tests cover the DLL search order, vigem_start's fixed
 * sequence of alloc, connect, x360 alloc and add, how far start gets when a step fails, report
 * submission, and vigem_stop's teardown.
 */
#include "core/virtual_pad.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <iostream>
#include <string>
#include <utility>

#include "platform/vigem_host.h"

namespace {

using Calls = std::vector<std::string>;

// The calls a successful vigem_start makes after loading, in order. StartFailures compares a
// prefix of this list.
const Calls kStartCalls = {"vigem_alloc", "vigem_connect", "vigem_target_x360_alloc", "vigem_target_add"};

// Compile-time check of the report layout: lt follows a two-byte buttons field, lx is at 4, and ry
// is six bytes after lx, three 16-bit axes later.
static_assert(offsetof(X360Report, lt) == 2 && offsetof(X360Report, lx) == 4 && offsetof(X360Report, ry) == 10);

class VirtualPadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_vigem_reset();
    host_vigem().exe_dir = u"C:\\feed";
  }
  // A loadable library file at `path`.
  void place_dll(const WideString& path) {
    // A file must be in both sets: files lets the search find it, and loadable lets the load
    // succeed. StartFailures clears one or the other to test each failure.
    host_vigem().files.insert(path);
    host_vigem().loadable.insert(path);
  }
  // Runs vigem_start; its stderr output.
  std::string start(VigemApi& api, const WideString& option, bool expect) {
    ::testing::internal::CaptureStderr();
    // The outcome is asserted inside the helper. stderr is captured only around this call, so
    // output from other steps does not mix in.
    EXPECT_EQ(vigem_start(api, option), expect);
    return ::testing::internal::GetCapturedStderr();
  }
  // The log without its leading load entry, leaving only entry-point calls to compare with
  // kStartCalls. rfind at position 0 tests for the prefix.
  Calls calls_after_load() const {
    Calls c = host_vigem().calls;
    if (!c.empty() && c.front().rfind("load ", 0) == 0) c.erase(c.begin());
    return c;
  }
};

// Search order, highest first: an existing option path, the exe folder, Store Python's LocalCache
// packages, then per-user Python installs in listing order. The bare file name comes last, and
// only when a copy sits in the system folder. A missing option path falls through instead of
// failing, and a bare option name resolves in the working folder.
TEST_F(VirtualPadTest, CandidateOrder) {
  HostVigem& h = host_vigem();
  h.local_app_data = u"C:\\Users\\u\\AppData\\Local";
  const WideString store = u"C:\\Users\\u\\AppData\\Local\\Packages";
  // listings maps a wildcard pattern to the folder names the platform returns for it.
  h.listings[store + u"\\PythonSoftwareFoundation.Python.*"] = {u"PythonSoftwareFoundation.Python.3.12_q"};
  const WideString cache = store + u"\\PythonSoftwareFoundation.Python.3.12_q\\LocalCache\\local-packages";
  h.listings[cache + u"\\Python*"] = {u"Python312"};
  const WideString programs = u"C:\\Users\\u\\AppData\\Local\\Programs\\Python";
  h.listings[programs + u"\\Python*"] = {u"Python311", u"Python313"};
  const WideString tail = u"\\vgamepad\\win\\vigem\\client\\x64\\ViGEmClient.dll";
  const WideString store_dll = cache + u"\\Python312\\site-packages" + tail;
  const WideString user_dll = programs + u"\\Python313\\Lib\\site-packages" + tail;

  std::vector<WideString> found;
  add_python_vigem_candidates(found);
  // Candidates are listed whether or not the DLL exists there; no file has been placed yet.
  EXPECT_EQ(found, (std::vector<WideString>{store_dll, programs + u"\\Python311\\Lib\\site-packages" + tail, user_dll}));

  EXPECT_EQ(find_vigem_dll(u""), u"");
  h.files.insert(u"C:\\Windows\\system32\\ViGEmClient.dll");
  // With only the system folder holding a copy, the result is the bare name, not the full system
  // path.
  EXPECT_EQ(find_vigem_dll(u""), u"ViGEmClient.dll") << "the bare name only as the last resort";
  h.files.insert(user_dll);
  EXPECT_EQ(find_vigem_dll(u""), user_dll);
  h.files.insert(store_dll);
  EXPECT_EQ(find_vigem_dll(u""), store_dll);
  h.files.insert(u"C:\\feed\\ViGEmClient.dll");
  EXPECT_EQ(find_vigem_dll(u""), u"C:\\feed\\ViGEmClient.dll");
  EXPECT_EQ(find_vigem_dll(u"D:\\missing.dll"), u"C:\\feed\\ViGEmClient.dll") << "a missing option path falls back";
  h.files.insert(u"D:\\x.dll");
  EXPECT_EQ(find_vigem_dll(u"D:\\x.dll"), u"D:\\x.dll");
  h.files.insert(u"C:\\work\\mypad.dll");
  EXPECT_EQ(find_vigem_dll(u"mypad.dll"), u"C:\\work\\mypad.dll") << "a bare option name is the file of the working folder";
}

// Clearing both folders, with no listings set, leaves no candidate at all.
TEST_F(VirtualPadTest, NoExeFolderNoEnvironment) {
  host_vigem().exe_dir.clear();
  host_vigem().system_dir.clear();
  EXPECT_EQ(find_vigem_dll(u""), u"");
}

// Submitting before start and after stop makes no call. In between, one update carries the report
// unchanged, extreme values such as ry of -32768 included. Stop then removes and frees the target,
// disconnects and frees the client, and frees the library.
TEST_F(VirtualPadTest, StartSubmitStop) {
  place_dll(u"C:\\feed\\ViGEmClient.dll");
  VigemApi api;
  vigem_submit(api, X360Report{});
  EXPECT_TRUE(host_vigem().calls.empty()) << "nothing before the start";
  EXPECT_EQ(start(api, u"", true), "");
  EXPECT_TRUE(api.ready);
  X360Report r;
  r.buttons = 0x1001;
  r.lt = 255;
  r.ry = -32768;
  vigem_submit(api, r);
  vigem_stop(api);
  vigem_submit(api, r);
  Calls expected = {"load C:\\feed\\ViGEmClient.dll"};
  expected.insert(expected.end(), kStartCalls.begin(), kStartCalls.end());
  expected.insert(expected.end(), {"vigem_target_x360_update", "vigem_target_remove", "vigem_target_free",
                                   "vigem_disconnect", "vigem_free", "free_library"});
  EXPECT_EQ(host_vigem().calls, expected);
  ASSERT_EQ(host_vigem().reports.size(), 1u);
  EXPECT_EQ(host_vigem().reports[0].buttons, 0x1001);
  EXPECT_EQ(host_vigem().reports[0].ry, -32768);
  EXPECT_FALSE(api.ready);
  EXPECT_EQ(api.module, nullptr);
  // Stop also clears the entry points, which is why the submit after it makes no call.
  EXPECT_EQ(api.entry.vigem_target_x360_update, nullptr);
}

// Each row breaks one step. calls counts how many of kStartCalls ran, the failing one included; a
// failing connect still shows vigem_alloc and vigem_connect (2). Status codes print in lower-case
// hex. A missing file, a failed load and a missing export make no entry-point call, and a missing
// export gives the load failure message.
TEST_F(VirtualPadTest, StartFailures) {
  struct Case {
    const char* name;
    void (*arrange)(HostVigem&);
    std::string message;
    size_t calls;  // entry-point calls made
  } cases[] = {
      {"not found", [](HostVigem& h) { h.files.clear(); },
       "ViGEmClient.dll not found. Provide --vigem-dll=PATH or place it next to the exe.\n", 0},
      {"load fails", [](HostVigem& h) { h.loadable.clear(); }, "Failed to load ViGEmClient.dll.\n", 0},
      {"missing export", [](HostVigem& h) { h.missing_exports.insert("vigem_target_remove"); },
       "Failed to load ViGEmClient.dll.\n", 0},
      {"alloc", [](HostVigem& h) { h.alloc_fails = true; }, "vigem_alloc failed.\n", 1},
      {"connect", [](HostVigem& h) { h.connect_status = 0xABC; }, "vigem_connect failed: 0xabc\n", 2},
      {"target alloc", [](HostVigem& h) { h.target_alloc_fails = true; }, "vigem_target_x360_alloc failed.\n", 3},
      {"add", [](HostVigem& h) { h.add_status = 0xE0000001; }, "vigem_target_add failed: 0xe0000001\n", 4},
  };
  for (const auto& c : cases) {
    // SetUp runs once per test, so each row resets the host itself.
    host_vigem_reset();
    host_vigem().exe_dir = u"C:\\feed";
    place_dll(u"C:\\feed\\ViGEmClient.dll");
    c.arrange(host_vigem());
    VigemApi api;
    EXPECT_EQ(start(api, u"", false), c.message) << c.name;
    EXPECT_FALSE(api.ready);
    Calls made = calls_after_load();
    // A trailing library free is tolerated, so the check covers only the start sequence.
    if (!made.empty() && made.back() == "free_library") made.pop_back();
    EXPECT_EQ(made, Calls(kStartCalls.begin(), kStartCalls.begin() + static_cast<long>(c.calls))) << c.name;
  }
}

// With one export missing, vigem_load frees the module and nulls every entry point, not only the
// missing one.
TEST_F(VirtualPadTest, MissingExportUnloadsAndClearsEntryPoints) {
  place_dll(u"C:\\feed\\ViGEmClient.dll");
  host_vigem().missing_exports.insert("vigem_target_x360_update");
  VigemApi api;
  EXPECT_FALSE(vigem_load(api, u"C:\\feed\\ViGEmClient.dll"));
  EXPECT_EQ(host_vigem().calls.back(), "free_library");
  EXPECT_EQ(api.module, nullptr);
  EXPECT_EQ(api.entry.vigem_alloc, nullptr);
  EXPECT_EQ(api.entry.vigem_target_remove, nullptr);
}

// The one lookup both library clients use: each export by its own name, a
// missing one left null and reported, the others still set.
TEST_F(VirtualPadTest, EntryPointsResolvedByName) {
  // The empty name means none missing. Each other row removes one export, and all the rest must
  // still resolve.
  const std::string names[] = {"",  // none missing
                               "vigem_alloc",
                               "vigem_free",
                               "vigem_connect",
                               "vigem_disconnect",
                               "vigem_target_x360_alloc",
                               "vigem_target_free",
                               "vigem_target_add",
                               "vigem_target_remove",
                               "vigem_target_x360_update"};
  for (const std::string& missing : names) {
    host_vigem_reset();
    // Loaded by bare name through platform_load_library directly, without the DLL search.
    host_vigem().loadable = {u"ViGEmClient.dll"};
    if (!missing.empty()) host_vigem().missing_exports = {missing};
    void* module = platform_load_library(u"ViGEmClient.dll");
    ASSERT_NE(module, nullptr);
    VigemEntryPoints e;
    // The result must be true only when all nine exports resolve.
    EXPECT_EQ(resolve_vigem_entry_points(module, e), missing.empty()) << missing;
    const std::pair<std::string, bool> found[] = {
        {"vigem_alloc", e.vigem_alloc != nullptr},
        {"vigem_free", e.vigem_free != nullptr},
        {"vigem_connect", e.vigem_connect != nullptr},
        {"vigem_disconnect", e.vigem_disconnect != nullptr},
        {"vigem_target_x360_alloc", e.vigem_target_x360_alloc != nullptr},
        {"vigem_target_free", e.vigem_target_free != nullptr},
        {"vigem_target_add", e.vigem_target_add != nullptr},
        {"vigem_target_remove", e.vigem_target_remove != nullptr},
        {"vigem_target_x360_update", e.vigem_target_x360_update != nullptr},
    };
    for (const auto& [name, present] : found) EXPECT_EQ(present, name != missing) << name;
  }
}

// A second load while a module is held returns true without loading the other path; the log keeps
// the single first load.
TEST_F(VirtualPadTest, SecondLoadKeepsTheModule) {
  place_dll(u"C:\\feed\\ViGEmClient.dll");
  VigemApi api;
  EXPECT_TRUE(vigem_load(api, u"C:\\feed\\ViGEmClient.dll"));
  EXPECT_TRUE(vigem_load(api, u"C:\\other.dll"));
  EXPECT_EQ(host_vigem().calls.size(), 1u);
}

// A failed update is printed once, yet the wrapper stays ready and every report still reaches the
// library: three in total, one before the failure. Printing 255 afterwards shows the hex
// formatting used for the status did not stay on std::cerr.
TEST_F(VirtualPadTest, UpdateFailurePrintedOnce) {
  place_dll(u"C:\\feed\\ViGEmClient.dll");
  VigemApi api;
  start(api, u"", true);
  vigem_submit(api, X360Report{});
  host_vigem().update_status = 0xABC;
  ::testing::internal::CaptureStderr();
  vigem_submit(api, X360Report{});
  vigem_submit(api, X360Report{});
  std::cerr << 255;
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "vigem_target_x360_update failed: 0xabc\n255")
      << "printed once, and the stream is back to decimal";
  EXPECT_TRUE(api.ready);
  EXPECT_EQ(host_vigem().reports.size(), 3u);
}

// A failed connect leaves a client but no target. Stop then disconnects and frees the client and
// the library without target calls, and a second stop calls nothing.
TEST_F(VirtualPadTest, StopWithClientButNoTarget) {
  place_dll(u"C:\\feed\\ViGEmClient.dll");
  host_vigem().connect_status = 1;
  VigemApi api;
  start(api, u"", false);
  // Clearing the log leaves only the calls stop makes.
  host_vigem().calls.clear();
  vigem_stop(api);
  EXPECT_EQ(host_vigem().calls, (Calls{"vigem_disconnect", "vigem_free", "free_library"}));
  vigem_stop(api);
  EXPECT_EQ(host_vigem().calls.size(), 3u) << "a second stop finds nothing to remove";
}

}  // namespace
