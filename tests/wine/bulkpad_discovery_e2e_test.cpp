// The feeder finds its pad through the system's device lists and streams
// from it. Wine's interface path of a fake device (\\?\usb#...) opens the
// file of that name in the prefix's device folder; the test writes the pad
// pipe's name into it, and the stand-in winusb.dll reads from that pipe.
// Vendor 0xD160 is this file's own, so the fake devices meet no other test's.
#include <gtest/gtest.h>

#include <filesystem>

#include "bulkpad_bench.h"
#include "fake_usb_devices.h"

namespace {

using namespace bulkpad_bench;

// The device file that Wine opens for the device's interface path.
struct DeviceFile {
  std::string path;
  DeviceFile(const FakeDevice& device, const std::string& pipe)
      : path(wine_prefix() + "/dosdevices/" + wine_path(device).substr(4)) {
    write_text_file(path, pipe_path(pipe));
  }
  ~DeviceFile() { std::filesystem::remove(path); }
};

std::string wide_lines(const std::string& raw) {
  std::string out = wide_output_to_utf8(raw);
  out.erase(std::remove(out.begin(), out.end(), '\r'), out.end());
  return out;
}

// Starts the feeder with `args` on a pad that plays a few packets, and
// stops it once they have been counted.
WineResult stream_from(const Bench& b, const std::string& pipe, const std::vector<std::string>& args) {
  StreamingFeeder s(b, pipe, "sleep 200\ndata " + hex(run_of(1, 5)) + "\n", args, false);
  EXPECT_TRUE(s.started) << wine_read_err(s.feeder);
  EXPECT_TRUE(wine_wait_for_text(s.pad, 10.0, "played"));
  EXPECT_TRUE(wait_for_more_stats(s.feeder, 2, 10.0));
  return s.stop();
}

double total_packets(const std::string& out) {
  double n = 0;
  for (const StatsLine& s : stats_lines(out)) n += s.pps;
  return n;
}

TEST(BulkpadDiscovery, GuidChoiceStreamsFromTheClassInterface) {
  Bench b("bulkpad_discovery_guid");
  const FakeDevice device{R"(USB\VID_D160&PID_0001\PADG1)", "{d1600001-0000-4000-8000-00000000d160}"};
  ASSERT_NO_FATAL_FAILURE(register_devices(b.dir, {device}));
  const std::string pipe = pipe_name("disc-guid");
  DeviceFile file(device, pipe);
  const WineResult r = stream_from(b, pipe, {"{D1600001-0000-4000-8000-00000000D160}", "--no-gamepad"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_GT(total_packets(r.out), 0.0) << r.out;
  EXPECT_EQ(read_text_file(b.log).rfind("device file names a pipe\ninitialize\n", 0), 0u);
}

TEST(BulkpadDiscovery, VidPidMiChoiceOpensTheNamedInterfaceOnly) {
  Bench b("bulkpad_discovery_vid_pid");
  const FakeDevice mi0{R"(USB\VID_D160&PID_0002&MI_00\PADV1)"};
  const FakeDevice mi2{R"(USB\VID_D160&PID_0002&MI_02\PADV2)"};
  // Its serial number spells the wanted ids; only the hardware-id part counts.
  const FakeDevice decoy{R"(USB\VID_D161&PID_0002\VID_D160&PID_0002&MI_02)"};
  ASSERT_NO_FATAL_FAILURE(register_devices(b.dir, {decoy, mi0, mi2}));
  const std::string pipe = pipe_name("disc-vidpid");
  DeviceFile file(mi2, pipe);  // the other two have no device file: opening them fails
  const WineResult r =
      stream_from(b, pipe, {"--vid", "0xD160", "--pid", "0x0002", "--mi", "0x02", "--no-gamepad"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_GT(total_packets(r.out), 0.0) << r.out;

  // Without --mi the first interface in the system's order is taken: MI_00,
  // which has no device file here.
  const WineResult any = wine_run(b.feeder({"--vid", "0xD160", "--pid", "0x0002", "--no-gamepad"}));
  EXPECT_EQ(any.exit_code, 1);
  EXPECT_EQ(any.err.rfind("CreateFile failed: ", 0), 0u) << any.err;
}

TEST(BulkpadDiscovery, ListUsbPrintsThePresentInterfaces) {
  Bench b("bulkpad_discovery_list");
  const FakeDevice a{R"(USB\VID_D160&PID_0003\PADL1)"};
  const FakeDevice a_mi1{R"(USB\VID_D160&PID_0003&MI_01\PADL2)"};
  const FakeDevice other{R"(USB\VID_D160&PID_0004\PADL3)"};
  ASSERT_NO_FATAL_FAILURE(register_devices(b.dir, {a, a_mi1, other}));

  const WineResult all = wine_run(b.feeder({"--list-usb"}));
  EXPECT_EQ(all.exit_code, 0) << all.err;
  for (const FakeDevice& d : {a, a_mi1, other}) {
    EXPECT_NE(wide_lines(all.out).find(wine_path(d) + "\n"), std::string::npos) << wine_path(d);
  }
  const WineResult filtered = wine_run(b.feeder({"--list-usb", "--vid", "0xD160", "--pid", "0x0003", "--mi", "1"}));
  EXPECT_EQ(filtered.exit_code, 0);
  EXPECT_EQ(wide_lines(filtered.out), wine_path(a_mi1) + "\n");
  EXPECT_EQ(read_text_file(b.log), "") << "no device is opened";
}

TEST(BulkpadDiscovery, InstanceIdChoiceStreamsFromTheInstancesInterface) {
  const std::filesystem::path cfgmgr32 = win64_dir() + "/tests/standins/cfgmgr32/cfgmgr32.dll";
  // The win64 build always makes it: its absence is a broken build, not a
  // reason to skip.
  ASSERT_TRUE(std::filesystem::exists(cfgmgr32)) << "needs the stand-in " << cfgmgr32;
  Bench b("bulkpad_discovery_instance");
  std::filesystem::copy_file(cfgmgr32, b.path("cfgmgr32.dll"));
  b.env[0] = {"WINEDLLOVERRIDES", "winusb,cfgmgr32=n"};
  const FakeDevice device{R"(USB\VID_D160&PID_0005&MI_01\PADI1)"};
  ASSERT_NO_FATAL_FAILURE(register_devices(b.dir, {device}));
  const std::string pipe = pipe_name("disc-instance");
  DeviceFile file(device, pipe);
  const WineResult r = stream_from(b, pipe, {"--instance-id", device.instance_id, "--no-gamepad"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_GT(total_packets(r.out), 0.0) << r.out;

  // With the CM calls present the VID/PID search takes the instance's own
  // interface in its first phase.
  const WineResult by_ids = stream_from(b, pipe, {"--vid", "0xD160", "--pid", "0x0005", "--mi", "1", "--no-gamepad"});
  EXPECT_EQ(by_ids.exit_code, 0) << by_ids.err;
  EXPECT_GT(total_packets(by_ids.out), 0.0) << by_ids.out;

  const WineResult none = wine_run(b.feeder({"--instance-id", R"(USB\VID_D160&PID_00FF\NONE)"}));
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.err, "No device found for instance id.\r\n");
}

}  // namespace
