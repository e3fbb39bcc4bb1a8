// Device discovery under Wine: fake USB devices written into the prefix's
// registry are what Wine's SetupDi calls enumerate. Wine builds each
// interface path from the instance id (\\?\usb#vid_..&pid_..#serial#{guid},
// lower case). Every test uses its own VID/PID pairs (vendor 0xD15C) because
// all tests of a run share one prefix; the keys are fixed so a rerun in the
// same prefix rewrites them unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fake_usb_devices.h"
#include "wine_runner.h"

namespace fs = std::filesystem;

namespace {

class UsbDiscoveryE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    // The folder is named after the running test, so tests of one run keep apart files; an ASSERT
    // here stops the test at once when the win64 build has no probe.
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir_ = make_test_dir("usb_discovery_" + name);
    const fs::path probe = fs::path(win64_dir()) / "tests/standins/usb_discovery_probe/usb_discovery_probe.exe";
    ASSERT_TRUE(fs::exists(probe)) << probe;
    fs::copy_file(probe, fs::path(dir_) / "usb_discovery_probe.exe");
  }

  // Uses the stand-in cfgmgr32.dll for the CM_* calls that Wine lacks; false
  // when the win64 build lacks it (a broken build: the test fails).
  bool use_cfgmgr32_standin() {
    const fs::path dll = fs::path(win64_dir()) / "tests/standins/cfgmgr32/cfgmgr32.dll";
    if (!fs::exists(dll)) return false;
    fs::copy_file(dll, fs::path(dir_) / "cfgmgr32.dll");
    env_.push_back({"WINEDLLOVERRIDES", "cfgmgr32=n"});
    return true;
  }

  WineResult probe(const std::vector<std::string>& args) {
    // Runs in the test's folder with a 60 second limit and the gathered environment.
    WineCommand cmd{dir_ + "/usb_discovery_probe.exe", args, env_, dir_, 60.0};
    WineResult r = wine_run(cmd);
    // The probe's output is turned into UTF-8 before any comparison.
    r.out = wide_output_to_utf8(r.out);
    // Text-mode streams end lines in CR LF.
    for (std::string* text : {&r.out, &r.err}) text->erase(std::remove(text->begin(), text->end(), '\r'), text->end());
    return r;
  }

  std::string dir_;
  std::vector<std::pair<std::string, std::string>> env_;
};

// Splits on '\n' only; "a\nb\n" gives {"a","b"}, with no empty entry after the last newline, and
// empty text gives an empty vector.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Whole-line match: a path that is only a prefix of a listed line does not count.
bool has_line(const std::string& text, const std::string& line) {
  const std::vector<std::string> all = lines(text);
  return std::find(all.begin(), all.end(), line) != all.end();
}

TEST_F(UsbDiscoveryE2e, ListingShowsInterfacesAndFiltersOnTheHardwareIdOnly) {
  const FakeDevice whole{R"(USB\VID_D15C&PID_0101\LST1)"};
  const FakeDevice iface1{R"(USB\VID_D15C&PID_0101&MI_01\LST2)"};
  const FakeDevice other_pid{R"(USB\VID_D15C&PID_0102\LST3)"};
  // Vendor D15D, but its serial spells the filtered VID, PID and MI, so a filter that searched the
  // whole path would wrongly pick it up.
  const FakeDevice serial_spells_it{R"(USB\VID_D15D&PID_0101\VID_D15C&PID_0101&MI_01)"};
  ASSERT_NO_FATAL_FAILURE(register_devices(dir_, {whole, iface1, other_pid, serial_spells_it}));

  const WineResult all = probe({"--list-usb"});
  ASSERT_EQ(all.exit_code, 0) << all.err;
  for (const FakeDevice& d : {whole, iface1, other_pid, serial_spells_it}) {
    EXPECT_TRUE(has_line(all.out, wine_path(d))) << wine_path(d) << "\n" << all.out;
  }

  const WineResult vid_pid = probe({"--list-usb", "--vid", "0xD15C", "--pid", "0x0101"});
  EXPECT_EQ(vid_pid.exit_code, 0);
  // Exact vector equality checks the order as well as the set: the whole device before its
  // interface, and no other device.
  EXPECT_EQ(lines(vid_pid.out), (std::vector<std::string>{wine_path(whole), wine_path(iface1)}));

  const WineResult with_mi = probe({"--list-usb", "--vid", "0xD15C", "--pid", "0x0101", "--mi", "1"});
  EXPECT_EQ(lines(with_mi.out), std::vector<std::string>{wine_path(iface1)});

  // With --vid alone both the other PID and the D15D device appear, and stderr stays empty.
  const WineResult vid_only = probe({"--list-usb", "--vid", "0xD15C"});
  EXPECT_TRUE(has_line(vid_only.out, wine_path(other_pid))) << vid_only.out;
  EXPECT_TRUE(has_line(vid_only.out, wine_path(serial_spells_it))) << vid_only.out;
  EXPECT_EQ(vid_only.err, "");
}

TEST_F(UsbDiscoveryE2e, VidPidChoiceTakesTheFirstMatchAndHonoursMi) {
  const FakeDevice mi0{R"(USB\VID_D15C&PID_0201&MI_00\VP1)"};
  const FakeDevice mi3{R"(USB\VID_D15C&PID_0201&MI_03\VP2)"};
  const FakeDevice serial_spells_it{R"(USB\VID_D15E&PID_0201\VID_D15C&PID_0202)"};
  // Sorts first but has no interface: the search must go on to the next.
  const FakeDevice no_interface{R"(USB\VID_D15C&PID_0203\A_NOIF)", ""};
  const FakeDevice with_interface{R"(USB\VID_D15C&PID_0203\B_IF)"};
  ASSERT_NO_FATAL_FAILURE(register_devices(dir_, {mi0, mi3, serial_spells_it, no_interface, with_interface}));

  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;
    std::string err;
  };
  // The error text names the keys given: with --mi it says VID/PID/MI. PID 0202 appears only in a
  // serial, so it finds nothing.
  const std::vector<Case> cases = {
      {{"--vid", "0xD15C", "--pid", "0x0201"}, 0, "path=" + wine_path(mi0) + "\n", ""},
      {{"--vid", "0xD15C", "--pid", "0x0201", "--mi", "3"}, 0, "path=" + wine_path(mi3) + "\n", ""},
      {{"--vid", "0xD15C", "--pid", "0x0201", "--mi", "4"}, 1, "", "No device found for VID/PID/MI.\n"},
      {{"--vid", "0xD15C", "--pid", "0x0202"}, 1, "", "No device found for VID/PID.\n"},
      {{"--vid", "0xD15C", "--pid", "0x0203"}, 0, "path=" + wine_path(with_interface) + "\n", ""},
  };
  for (const Case& c : cases) {
    const WineResult r = probe(c.args);
    // args[3] is the PID value, which labels the failing case; every case has at least four args.
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[3];
    EXPECT_EQ(r.out, c.out) << c.args[3];
    EXPECT_EQ(r.err, c.err) << c.args[3];
  }
}

TEST_F(UsbDiscoveryE2e, GuidChoiceFindsTheClassInterface) {
  const std::string klass = "{d15c0301-0000-4000-8000-00000000d15c}";
  const FakeDevice device{R"(USB\VID_D15C&PID_0301\G1)", klass};
  ASSERT_NO_FATAL_FAILURE(register_devices(dir_, {device}));

  // Upper-case argument against a lower-case class: the GUID match ignores case.
  const WineResult found = probe({"{D15C0301-0000-4000-8000-00000000D15C}"});
  EXPECT_EQ(found.exit_code, 0) << found.err;
  EXPECT_EQ(found.out, "path=" + wine_path(device) + "\n");

  const WineResult none = probe({"{d15c0302-0000-4000-8000-00000000d15c}"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.err, "No device found for GUID.\n");

  // The same GUID without braces is refused as unparsable rather than looked up.
  const WineResult invalid = probe({"d15c0301-0000-4000-8000-00000000d15c"});
  EXPECT_EQ(invalid.exit_code, 1);
  EXPECT_EQ(invalid.err, "Invalid GUID string.\n");
}

TEST_F(UsbDiscoveryE2e, DevicePathIsTakenAsTyped) {
  // The path is printed unchecked although no such device exists, and it wins over the --vid and
  // --pid also given.
  const WineResult r = probe({"--device-path", R"(\\?\no#such#device)", "--vid", "1", "--pid", "2"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "path=\\\\?\\no#such#device\n");
}

TEST_F(UsbDiscoveryE2e, InstanceIdChoiceAsksForTheInstancesInterface) {
  ASSERT_TRUE(use_cfgmgr32_standin()) << "needs the stand-in cfgmgr32.dll (CM_Get_Device_Interface_List*)";
  const FakeDevice device{R"(USB\VID_D15C&PID_0401&MI_00\IID1)"};
  // Registered without an interface: its id fails exactly like an id that is not registered at
  // all.
  const FakeDevice bare{R"(USB\VID_D15C&PID_0402\IID2)", ""};
  ASSERT_NO_FATAL_FAILURE(register_devices(dir_, {device, bare}));

  const WineResult found = probe({"--instance-id", device.instance_id});
  EXPECT_EQ(found.exit_code, 0) << found.err;
  // The output is lower-cased before comparison, so the case of the path the CM calls return is
  // not checked.
  EXPECT_EQ(lower(found.out), "path=" + wine_path(device) + "\n");

  for (const std::string& id : {bare.instance_id, std::string(R"(USB\VID_D15C&PID_04FF\NONE)")}) {
    const WineResult none = probe({"--instance-id", id});
    EXPECT_EQ(none.exit_code, 1) << id;
    EXPECT_EQ(none.err, "No device found for instance id.\n") << id;
  }

  // With the CM calls present the VID/PID search takes the instance's own
  // interface in its first phase.
  const WineResult by_ids = probe({"--vid", "0xD15C", "--pid", "0x0401", "--mi", "0"});
  EXPECT_EQ(by_ids.exit_code, 0) << by_ids.err;
  EXPECT_EQ(lower(by_ids.out), "path=" + wine_path(device) + "\n");
}

}  // namespace
