// Setup's device model on a fake device tree in a private Wine prefix: the
// nine filters, parents, controllers and names, the hub query answered by the
// stand-in hub driver, the rate override and LowerFilters in the real
// registry, the restart request and the exception messages of failing steps.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "setup_e2e_hub.h"

using namespace setup_e2e;
using namespace usbioctl;

namespace {

// Created once for the suite and shared by every test, so a test that changes the tree (NoEx, a
// rate, a filter, imported devices) puts it back before it ends; otherwise later tests would see
// the change.
TSetupBench* bench = nullptr;

class SetupDevices : public ::testing::Test {
 protected:
  // SetUpDeviceTree reports failure as a non-empty message, so the empty string means the whole
  // fake tree is in place; the assert stops the suite's setup otherwise.
  static void SetUpTestSuite() {
    bench = new TSetupBench("setup-devices");
    ASSERT_EQ(SetUpDeviceTree(*bench), "");
  }
  static void TearDownTestSuite() {
    delete bench;
    bench = nullptr;
  }
  // Builds one probe command: Show(5, Mouse, {"name"}) sends {"show", "5", Mouse, "name"}; fields
  // is taken by value, so the caller's list is left as it was.
  static TProbeOutput Show(int filter, const std::string& id, std::vector<std::string> fields) {
    fields.insert(fields.begin(), {"show", std::to_string(filter), id});
    return bench->Probe(fields);
  }
};

// One expected list per filter index 0 to 8, in enumeration order: the vectors are compared whole,
// so both order and membership count.
TEST_F(SetupDevices, EnumerationUnderEachFilter) {
  const std::vector<std::vector<std::string>> expected = {
      {Mouse},                                                      // Mice
      {Keyboard, Composite},                                        // Keyboards
      {Composite},                                                  // Game Controllers
      {Mouse, Keyboard, Composite},                                 // HIDs
      {Mouse, Keyboard, Problem, OffHub},                           // with Interrupts
      {Mouse, Keyboard, Composite, Problem, OffHub},                // USB
      {Mouse, Keyboard, Composite, Problem, OffHub, NoInterface},  // All: hubs and composite functions dropped
      {Keyboard},                                                   // with POLLFLT
      {Problem},                                                    // with Problem
  };
  // Indices 0 to 8 are the known filters; 9 is rejected as shown in the next test.
  for (int filter = 0; filter < 9; ++filter) {
    const TProbeOutput out = bench->Probe({"list", std::to_string(filter)});
    EXPECT_EQ(out.all("dev"), expected[filter]) << "filter " << filter << "\n" << out.raw;
  }
}

// Five commands chained with "+" in one probe; every failing one adds an "error" line in order,
// and only the last getdevice succeeds.
TEST_F(SetupDevices, UnknownFilterAndBadIndexRaiseTheirMessages) {
  const TProbeOutput out = bench->Probe({"list", "9", "+", "list", "-1", "+", "getdevice", "5", "-1", "+",
                                         "getdevice", "5", "5", "+", "getdevice", "8", "0"});
  // The message shows the index plus one: -1 gives GetDevice(0), and 5 gives GetDevice(6), one
  // past the five devices of filter 5.
  EXPECT_EQ(out.all("error"), (std::vector<std::string>{"Unknown Filter", "Unknown Filter",
                                                        "TDeviceList.GetDevice(0) from 5",
                                                        "TDeviceList.GetDevice(6) from 5"}))
      << out.raw;
  // Filter 8 lists only Problem, so index 0 there is Problem.
  EXPECT_EQ(out["dev"], Problem);
}

TEST_F(SetupDevices, ParentsControllersAndNames) {
  // children is the names of the device's children joined with "; "; problem is "1" only for the
  // device with a problem code.
  struct Case {
    int filter;
    std::string id, name, children, parent, controller, problem;
  } cases[] = {
      {5, Mouse, "USB Input Device - Padfeed Test Mouse", "HID-compliant mouse", RootHub, Controller, "0"},
      {5, Keyboard, "Test Keyboard", "HID Keyboard Device", RootHub, Controller, "0"},
      {5, Composite, "USB Composite Device", "HID-compliant game controller; USB Keyboard Function", RootHub,
       Controller, "0"},
      {5, Problem, " - Broken Pad", "", RootHub, Controller, "1"},
      // No host-controller interface above it: the first ancestor that is
      // neither a USB devnode nor a hub.
      {5, OffHub, "Off-hub Device", "", RootComplex, RootComplex, "0"},
      {6, NoInterface, "Interface-less Function", "", RootHub, Controller, "0"},
  };
  for (const Case& c : cases) {
    const TProbeOutput out = Show(c.filter, c.id, {"name", "children", "parent", "controller", "problem"});
    EXPECT_EQ(out["name"], c.name) << c.id;
    EXPECT_EQ(out["children"], c.children) << c.id;
    EXPECT_EQ(out["parent"], c.parent) << c.id;
    EXPECT_EQ(out["controller"], c.controller) << c.id;
    EXPECT_EQ(out["problem"], c.problem) << c.id;
  }
  // "known" is asked here and for OffHub only: it depends on the controller's service, not on the
  // device.
  const TProbeOutput out = Show(5, Mouse, {"service", "controllername", "known"});
  EXPECT_EQ(out["service"], "HidUsb");
  EXPECT_EQ(out["controllername"], "Test xHCI Host Controller");
  EXPECT_EQ(out["known"], "1") << "the controller's service usbxhci is known in any case";
  EXPECT_EQ(Show(5, OffHub, {"known"})["known"], "0") << "pci is no USB controller driver";
}

TEST_F(SetupDevices, HubQueryThroughTheStandInHubDriver) {
  // speed 255 marks a device for which the hub query found nothing; range is empty where no
  // interrupt interval range was read, and high and low are the speed flags as "1" or "0".
  struct Case {
    std::string id, interrupt, speed, range, high, low;
  } cases[] = {
      {Mouse, "1", "0", "10", "0", "1"},
      {Keyboard, "1", "1", "2 - 8", "0", "0"},  // the 31st pipe (bInterval 1) is not read
      {Composite, "0", "4", "", "1", "0"},      // V2 flags 5: SuperSpeedPlus
      {Problem, "1", "255", "", "1", "0"},      // its port has no connection record
      {OffHub, "1", "255", "", "1", "0"},       // its parent is no hub
  };
  for (const Case& c : cases) {
    const TProbeOutput out = Show(5, c.id, {"interrupt", "speed", "range", "high", "low"});
    EXPECT_EQ(out["interrupt"], c.interrupt) << c.id << "\n" << out.raw;
    EXPECT_EQ(out["speed"], c.speed) << c.id;
    EXPECT_EQ(out["range"], c.range) << c.id;
    EXPECT_EQ(out["high"], c.high) << c.id;
    EXPECT_EQ(out["low"], c.low) << c.id;
  }
}

TEST_F(SetupDevices, HubWithoutTheExControlFallsBackToTheLowSpeedFlag) {
  // The switch is set for the three reads only and cleared before any check, so a failing
  // expectation cannot leave the hub without the _EX control for later tests.
  ASSERT_TRUE(bench->Reg("add 'HKLM\\Software\\PadfeedStandins\\Hub' /v NoEx /t REG_DWORD /d 1 /f"));
  const TProbeOutput mouse = Show(5, Mouse, {"speed", "range"});
  const TProbeOutput keyboard = Show(5, Keyboard, {"speed"});
  const TProbeOutput composite = Show(5, Composite, {"speed"});
  EXPECT_TRUE(bench->Reg("add 'HKLM\\Software\\PadfeedStandins\\Hub' /v NoEx /t REG_DWORD /d 0 /f"));
  EXPECT_EQ(mouse["speed"], "0");
  EXPECT_EQ(mouse["range"], "10");
  EXPECT_EQ(keyboard["speed"], "1");
  EXPECT_EQ(composite["speed"], "1") << "high speed cannot be told apart without the _EX control";
}

TEST_F(SetupDevices, RateOverrideInTheDriverKey) {
  // index is the rate choice written, raw the value then stored in the driver key, text the rate
  // the device shows.
  struct Case {
    std::string id, index, raw, text;
  } cases[] = {
      {Mouse, "3", "4", "250"},     // low speed: milliseconds
      {Mouse, "9", "32", "31"},     // above 6 counts as 6
      {Composite, "3", "3", "2000"},  // SuperSpeedPlus: the high-speed exponent
      {Composite, "6", "6", "250"},
  };
  for (const Case& c : cases) {
    // The write and the read-back run in one probe, so each row sees its own write.
    const TProbeOutput out = bench->Probe({"setrate", "5", c.id, c.index, "+", "show", "5", c.id, "raw",
                                           "rateindex", "ratetext"});
    EXPECT_EQ(out["raw"], c.raw) << c.id << " " << c.index;
    EXPECT_EQ(out["ratetext"], c.text) << c.id << " " << c.index;
  }
  // The last Mouse row stored 32, which reg query prints as 0x20; this reads the Mouse's driver
  // key directly to see the type and value really written.
  const std::string query = bench->ShellOut("wine64 reg query '" + HidClassKey + "0901' /v bInterval");
  EXPECT_NE(query.find("REG_DWORD"), std::string::npos) << query;
  EXPECT_NE(query.find("0x20"), std::string::npos) << query;
  // A stored 3 below high speed reads as index 3 ("250"); 40 as index 6.
  EXPECT_EQ(bench->Probe({"setraw", "5", Mouse, "3", "+", "show", "5", Mouse, "rateindex", "ratetext"})["ratetext"], "250");
  EXPECT_EQ(bench->Probe({"setraw", "5", Mouse, "40", "+", "show", "5", Mouse, "rateindex"})["rateindex"], "6");
  // Index 0 deletes the value.
  bench->Probe({"setrate", "5", Mouse, "0"});
  // After index 0 the query output no longer names bInterval at all.
  EXPECT_EQ(bench->ShellOut("wine64 reg query '" + HidClassKey + "0901' /v bInterval").find("bInterval"),
            std::string::npos);
  // A value of 2 bytes is no override.
  ASSERT_TRUE(bench->Reg("add '" + HidClassKey + "0901' /v bInterval /t REG_BINARY /d 0300 /f"));
  // Written as REG_BINARY 0300, two bytes, so it is not read as a stored rate and the text falls
  // back to Default.
  EXPECT_EQ(Show(5, Mouse, {"raw", "ratetext"})["ratetext"], "Default");
}

TEST_F(SetupDevices, LowerFiltersEditedInTheRegistry) {
  struct Step {
    // on is "1" to add pollflt and "0" to remove it; filters is the resulting list joined with
    // commas.
    std::string id, on, filters;
  } steps[] = {
      {Keyboard, "1", "kbdfilt,PollFlt"},  // present in another case: nothing moves
      {Keyboard, "0", "kbdfilt"},          // every case variant removed
      {Keyboard, "1", "pollflt,kbdfilt"},  // added at the front
      {Mouse, "1", "pollflt"},             // no value yet: an empty list
      {Mouse, "0", ""},
  };
  for (const Step& s : steps) {
    const TProbeOutput out = bench->Probe({"setfilter", "5", s.id, s.on, "+", "show", "5", s.id, "filters",
                                           "pollfilter"});
    // Every step must report a successful write, the removal that empties the list included.
    EXPECT_EQ(out["written"], "1") << s.id;
    EXPECT_EQ(out["filters"], s.filters) << s.id << " on=" << s.on;
    EXPECT_EQ(out["pollfilter"], s.on) << s.id;
  }
  const std::string mouseKey = "HKLM\\SYSTEM\\CurrentControlSet\\Enum\\" + Mouse;
  // Windows removes the property; Wine keeps an empty value. Either way no
  // entry is left.
  const std::string query = bench->ShellOut("wine64 reg query '" + mouseKey + "' /v LowerFilters");
  // type + 12 skips the 12 characters of "REG_MULTI_SZ"; anything but spaces or line ends after it
  // would be an entry left behind.
  const size_t type = query.find("REG_MULTI_SZ");
  if (type != std::string::npos) {
    EXPECT_EQ(query.find_first_not_of(" \r\n", type + 12), std::string::npos) << query;
  }
}

TEST_F(SetupDevices, LowerFiltersLongerThanTheFirstBufferKeepEveryEntry) {
  std::string many;
  std::vector<std::string> names;
  // Seventy names of 13 characters each, "longfilter100" to "longfilter169", given to MultiSz
  // separated by "|".
  for (int i = 0; i < 70; ++i) {
    names.push_back("longfilter" + std::to_string(100 + i));
    many += (i ? "|" : "") + names.back();
  }
  std::string expected = "pollflt";
  for (const std::string& n : names) expected += "," + n;
  std::ostringstream reg;
  reg << "Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\"
      << Composite << "]\n\"LowerFilters\"=" << MultiSz(many) << "\n";
  ASSERT_TRUE(bench->ImportReg("many.reg", reg.str()));
  // Before the add the list lacks "pollflt," (8 characters): 70 × 13 + 69 commas = 979, which is
  // 987 − 8.
  ASSERT_EQ(Show(5, Composite, {"filters"})["filters"].size(), expected.size() - 8) << "imported";
  const TProbeOutput out = bench->Probe({"setfilter", "5", Composite, "1", "+", "show", "5", Composite, "filters"});
  EXPECT_EQ(out["filters"], expected);
  // pollflt is taken back out; the imported long entries stay on Composite.
  bench->Probe({"setfilter", "5", Composite, "0"});
}

TEST_F(SetupDevices, UnreadableLowerFiltersAreNeverOverwritten) {
  // Read once before any case; the last check compares against it, so none of the failed reads may
  // alter the real list.
  const std::string before = Show(5, Keyboard, {"filters"})["filters"];
  ASSERT_NE(before, "");
  struct Case {
    const char* what;
    std::string on, error, written, writes;
  } cases[] = {
      {"access denied: refused", "0", "5", "0", "0"},
      {"access denied, adding: refused", "1", "5", "0", "0"},
      {"property absent: an empty list gets the entry", "1", "13", "1", "1"},
      {"property absent, removing: nothing to write", "0", "13", "1", "0"},
  };
  for (const Case& c : cases) {
    // setfilter-failread makes the read of LowerFilters fail with the given code; "written" and
    // "writes" are checked only after the probe reports recording as 1.
    const TProbeOutput out = bench->Probe({"setfilter-failread", "5", Keyboard, c.on, c.error});
    ASSERT_EQ(out["recording"], "1") << out.raw;
    EXPECT_EQ(out["written"], c.written) << c.what;
    EXPECT_EQ(out["writes"], c.writes) << c.what;
  }
  EXPECT_EQ(Show(5, Keyboard, {"filters"})["filters"], before);
}

TEST_F(SetupDevices, StandInInterfaceListsFromTheRegistry) {
  // The well-known device interface class GUID of USB devices; the tree registers five such links.
  const std::string usbDevice = "{a5dcbf10-6530-11d2-901f-00c04fb951ed}";
  const TProbeOutput all = bench->Probe({"ifacelist", usbDevice});
  EXPECT_EQ(all.all("link").size(), 5u) << all.raw;
  // Filtered by device, Keyboard has one USB link, the root hub one hub link, and Mouse none under
  // the hub class, so two links in all.
  const TProbeOutput one = bench->Probe({"ifacelist", usbDevice, Keyboard, "+", "ifacelist", HubGuid, RootHub, "+",
                                         "ifacelist", HubGuid, Mouse});
  // Wine's SetupAPI rewrites the links in lower case when it enumerates.
  std::vector<std::string> links = one.all("link");
  // Both sides are compared in lower case, so the registry's case does not matter.
  for (std::string& l : links)
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(links, (std::vector<std::string>{"\\\\?\\usb#vid_f00d&pid_0002#k1#" + usbDevice,
                                             "\\\\?\\usb#root_hub30#pf2#" + HubGuid}))
      << one.raw;
}

TEST_F(SetupDevices, RestartAsksForAPropertyChange) {
  const TProbeOutput out = bench->Probe({"restart", "5", Mouse});
  // The probe records the class-install calls instead of only their result; recording must be "1"
  // for the counts below to mean anything.
  ASSERT_EQ(out["recording"], "1") << out.raw;
  EXPECT_EQ(out["setparams"], "1");
  EXPECT_EQ(out["size"], "20");  // sizeof(SP_PROPCHANGE_PARAMS)
  EXPECT_EQ(out["calls"], "1");
  EXPECT_EQ(out["installfunction"], "18");
  EXPECT_EQ(out["function"], "18");     // DIF_PROPERTYCHANGE
  EXPECT_EQ(out["statechange"], "3");   // DICS_PROPCHANGE
  EXPECT_EQ(out["scope"], "2");         // DICS_FLAG_CONFIGSPECIFIC
  EXPECT_EQ(out["profile"], "0");
}

TEST_F(SetupDevices, FailingLookupsRaiseTheStepName) {
  // A USB device whose parent is gone, and a function whose parent is gone.
  const std::string orphan = "USB\\VID_F00D&PID_00E1\\E1";
  const std::string lost = "USB\\VID_F00D&PID_00E2\\E2";
  const std::string usbClass = "ClassGUID {36fc9e60-c465-11cf-8056-444553540000}\n";
  // A blank line ends one device's block in the tree text given to DeviceTreeReg.
  const std::string tree = "device " + orphan + "\n" + usbClass + "DeviceDesc Orphan\nParent USB\\GONE\\1\niface " +
                           "{a5dcbf10-6530-11d2-901f-00c04fb951ed}\n\ndevice " + lost + "\n" + usbClass +
                           "DeviceDesc Lost Function\nParent USB\\GONE\\2\n";
  ASSERT_TRUE(bench->ImportReg("orphans.reg", DeviceTreeReg(tree)));
  // "interrupt" is asked twice: the first read raises from the parent lookup, the second reads the
  // value the query stored anyway.
  const TProbeOutput dev = Show(5, orphan, {"parent", "controller", "interrupt", "interrupt", "speed"});
  const TProbeOutput all = bench->Probe({"list", "6"});
  const TProbeOutput interrupts = bench->Probe({"list", "4"});
  // Removed before any check, so a failing expectation leaves no broken devices in the shared
  // tree; the last check confirms it.
  bench->RemoveUsbDevice(orphan);
  bench->RemoveUsbDevice(lost);
  EXPECT_EQ(dev["parent"], "error:GetParentDevice.FindDevInfo");
  EXPECT_EQ(dev["controller"], "error:GetControllerDevice.FindDevInfo");
  // The hub query stores its result even when the parent lookup raises.
  EXPECT_EQ(dev.all("interrupt"), (std::vector<std::string>{"error:GetParentDevice.FindDevInfo", "1"}));
  EXPECT_EQ(dev["speed"], "255");
  EXPECT_EQ(all["error"], "GetParentDevice.FindDevInfo") << "the USB rule asks the function's parent";
  // The list raised before it could report a count, so none was printed.
  EXPECT_EQ(all["count"], "(absent)");
  EXPECT_EQ(interrupts["error"], "GetParentDevice.FindDevInfo");
  // Six devices again under filter 6, as in the first test.
  EXPECT_EQ(bench->Probe({"list", "6"})["count"], "6") << "tree restored";
}

}  // namespace
