// Device model commands: list F | show F ID field... | getdevice F INDEX |
// setrate F ID INDEX | setraw F ID VALUE | setfilter F ID 0/1 | restart F ID |
// setfilter-failread F ID 0/1 ERROR (the filter list read fails with ERROR)
#include <cstdlib>
#include <functional>
#include <map>

#include "probe.h"
#include "probe_record.h"
#include "setup/DevHelper.h"
#include "setup/DevInfo.h"
#include "setup/USBIOCtl.h"
#include "setup/LibHelper.h"

namespace {

// Base 0 accepts "0x10" as 16 and "010" as 8. Text that is not a number gives 0.
int Number(const std::string& s) { return static_cast<int>(std::strtol(s.c_str(), nullptr, 0)); }

// Compares InstanceId exactly, so case matters. Throws when no device matches, and
// RunDeviceCommand lets the exception pass to its caller.
TDevice& Find(const TDeviceList& list, const std::string& id) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.GetDevice(i)->InstanceId == id) return *list.GetDevice(i);
  throw std::runtime_error("no device " + id);
}

std::string Flag(bool b) { return b ? "1" : "0"; }

using TField = std::function<std::string(TDevice&)>;

// The map is built once, on first use. Its keys are the field names that "show" accepts.
const std::map<std::string, TField>& Fields() {
  static const std::map<std::string, TField> fields = {
      {"name", [](TDevice& d) { return d.GetDisplayName(); }},
      {"children", [](TDevice& d) { return d.GetChildNames(); }},
      {"problem", [](TDevice& d) { return Flag(d.HasProblem()); }},
      {"parent", [](TDevice& d) { return d.GetParentDevice()->InstanceId; }},
      {"controller", [](TDevice& d) { return d.GetControllerDevice()->InstanceId; }},
      {"controllername", [](TDevice& d) { return d.GetControllerDevice()->GetDisplayName(); }},
      {"service", [](TDevice& d) { return d.GetDriverService(); }},
      {"usb", [](TDevice& d) { return Flag(d.IsUsbDevice()); }},
      {"hub", [](TDevice& d) { return Flag(d.IsHub()); }},
      {"interrupt", [](TDevice& d) { return Flag(d.QueryHubConnection()); }},
      {"speed", [](TDevice& d) { return std::to_string(d.GetBusSpeed()); }},
      {"range", [](TDevice& d) { return RangeText(d.GetMinBInterval(), d.GetMaxBInterval()); }},
      {"high", [](TDevice& d) { return Flag(d.IsHighSpeed()); }},
      {"low", [](TDevice& d) { return Flag(d.IsLowSpeed()); }},
      {"known", [](TDevice& d) { return Flag(d.IsKnownController()); }},
      {"hubpath", [](TDevice& d) {
         // Looks up the hub interface path of the device's parent, not of the device itself.
         return GetDeviceInterfacePath(d.GetParentDevice()->InstanceId, GUID_DEVINTERFACE_USB_HUB);
       }},
      {"raw", [](TDevice& d) { return std::to_string(d.ReadRateOverride()); }},
      {"rateindex", [](TDevice& d) { return std::to_string(d.GetRateIndex()); }},
      {"ratetext", [](TDevice& d) { return d.GetRateText(); }},
      {"filters", [](TDevice& d) { return d.GetLowerFiltersText(); }},
      {"pollfilter", [](TDevice& d) { return Flag(d.HasPollFilter()); }},
  };
  return fields;
}

// Emits one line per requested field, in order, and repeats duplicates. An unknown name gives "?".
// A getter that throws gives "error:" plus its message, and the remaining fields still print.
void Show(TDevice& device, const TArgs& fields) {
  for (const std::string& f : fields) {
    const auto it = Fields().find(f);
    if (it == Fields().end()) {
      Emit(f, "?");
      continue;
    }
    try {
      Emit(f, it->second(device));
    } catch (const std::exception& e) {
      Emit(f, std::string("error:") + e.what());
    }
  }
}

}  // namespace

// arity is a minimum count, and extra arguments are allowed. "show 0 ID name hub" passes with 2
// required and prints name= and hub=. Returns false only for an unknown command; too few arguments
// throw.
bool RunDeviceCommand(const std::string& command, const TArgs& args) {
  static const std::map<std::string, size_t> arity = {{"list", 1},    {"show", 2},      {"getdevice", 2},
                                                      {"setrate", 3}, {"setraw", 3},    {"setfilter", 3},
                                                      {"restart", 2},
                                                      {"setfilter-failread", 4}};
  const auto it = arity.find(command);
  if (it == arity.end()) return false;
  if (args.size() < it->second) throw std::runtime_error("too few arguments");
  // The device list is enumerated anew for every command, with args[0] read by Number.
  TDeviceList list(Number(args[0]));
  if (command == "list") {
    Emit("count", static_cast<unsigned long>(list.Count()));
    for (int i = 0; i < list.Count(); ++i) Emit("dev", list.GetDevice(i)->InstanceId);
  } else if (command == "getdevice") {
    // The index reaches GetDevice unchecked.
    Emit("dev", list.GetDevice(Number(args[1]))->InstanceId);
  } else if (command == "show") {
    Show(Find(list, args[1]), TArgs(args.begin() + 2, args.end()));
  } else if (command == "setrate") {
    Find(list, args[1]).SetRateIndex(static_cast<uint32_t>(Number(args[2])));
  } else if (command == "setraw") {
    Find(list, args[1]).WriteRateOverride(static_cast<uint32_t>(Number(args[2])));
  } else if (command == "setfilter-failread") {
    // The read failure is armed before SetPollFilter, so the filter-list read inside it fails with
    // the given error. "writes" then counts the writes SetPollFilter made despite that failure.
    Emit("recording", Flag(FailLowerFilterReads(static_cast<DWORD>(Number(args[3])))));
    Emit("written", Flag(Find(list, args[1]).SetPollFilter(Number(args[2]) != 0)));
    Emit("writes", static_cast<unsigned long>(LowerFilterWrites()));
  } else if (command == "setfilter") {
    Emit("written", Flag(Find(list, args[1]).SetPollFilter(Number(args[2]) != 0)));
  } else if (command == "restart") {
    // Recording is turned on before RestartDevice so the record captures that call.
    Emit("recording", Flag(RecordRestartCalls()));
    Find(list, args[1]).RestartDevice();
    const TRestartRecord& r = RestartRecord();
    Emit("setparams", static_cast<unsigned long>(r.setParamsCalls));
    Emit("size", r.paramsSize);
    Emit("function", r.params.ClassInstallHeader.InstallFunction);
    Emit("statechange", r.params.StateChange);
    Emit("scope", r.params.Scope);
    Emit("profile", r.params.HwProfile);
    Emit("calls", static_cast<unsigned long>(r.callInstallerCalls));
    Emit("installfunction", r.installFunction);
  }
  // setrate and setraw print nothing and still report the command as known.
  return true;
}
