// The handlers that change something: the filter entry after its checks and
// questions, the rate override, the service's installation and the restart.
#include <windows.h>
#include <shellapi.h>

#include <commctrl.h>

#include <cstdio>
#include <vector>

#include "setup/FormRules.h"
#include "setup/LibHelper.h"
#include "setup/SetupF.h"

namespace {

constexpr const char* ServiceName = "pollflt";
// Codes of a failed test start that get a word of their own.
constexpr DWORD ErrorInvalidImageHash = 577;
constexpr DWORD ErrorBadExeFormat = 193;
constexpr const char* HelperProgram = "KIVA64.EXE";

constexpr const char* ServiceDisabledText =
    "Filter driver service (pollflt) is disabled or not installed, continue Setup?\r\nHint: Don't forget to "
    "[Install Service] one time before anything else.";
constexpr const char* LoadErrorFormat =
    "Error trying to test loading of filter service: %d\r\n%sSomething (Windows 10+ x64 with Secure Boot, "
    "antivirus, protection/anticheat engine, broken installation of service, absent or wrong "
    "%s\\system32\\drivers\\pollflt.sys, pollflt.sys from pollfltN.zip without Test Mode on x64 (Err #577), "
    "enforced kernel code loading policy, enabled Memory Integrity (Err #193), etc.) prevents filter service from "
    "running.\r\nDevice will STOP FUNCTIONING after [Restart] with high probability, continue Setup?";
constexpr const char* ProblemText = "It is not good idea to set up filter for device with problem, continue Setup?";
constexpr const char* NoInterruptText =
    "Filter driver is probably useless for this device (without Interrupt Pipes), continue Setup?";
constexpr const char* UnknownControllerText =
    "\" is unknown, some overclocking (to higher USB Speed Class) is probably impossible, continue Setup?\r\n"
    "Hint: If you really want this overclocking and have other USB Controllers in your system then try to use them.";
constexpr const char* SignatureText =
    "You have to use POLLFLT.SYS with valid public signature or setup Test Mode on this system.";
constexpr const char* MemoryIntegrityText =
    "Patching versions of POLLFLT.SYS are supported only for systems with DISABLED Memory Integrity.\r\nUse NoPatch "
    "Version of POLLFLT.SYS or Disable Memory Integrity.";
constexpr const char* OverclockText =
    "Overclocking to higher USB Speed Class(*), change rate?\r\nNotes:\r\n(*) You have to use recent(**) Patching "
    "version of POLLFLT.SYS or recent(**) standalone POLLFLTP.SYS Patcher in most(***) cases\r\n(**) Recent for "
    "your OS. See manual which OSes and they versions are supported\r\n(***) Examples of exception are MS Drivers "
    "for OHCI and UHCI Controllers in Windows 2000 or VIA Drivers for xHCI Controllers";
constexpr const char* UnreadableFiltersText =
    "The LowerFilters list of this device could not be read, so it was left unchanged.";
constexpr const char* DeviceGoneText = "The device is no longer in the list, so nothing was changed.";

// The format is run twice: the first time with no buffer, to measure the length, and the second
// time to fill a buffer one byte longer for the terminator. A negative length leaves only the
// terminator, and the result is empty.
std::string LoadErrorQuestion(DWORD code, const std::string& systemText, const std::string& windowsDir) {
  const int length = std::snprintf(nullptr, 0, LoadErrorFormat, static_cast<int>(code), systemText.c_str(),
                                   windowsDir.c_str());
  std::vector<char> text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  std::snprintf(text.data(), text.size(), LoadErrorFormat, static_cast<int>(code), systemText.c_str(),
                windowsDir.c_str());
  return text.data();
}

}  // namespace

// Only one device action runs at a time, so the boxes of one action keep the others out.
// FChangedInAction is reset so that only device changes reported during this action make
// FindActionDeviceAgain rebuild the list. FActionDevices is dropped only after the action returns,
// so a re-found device stays valid while the action's boxes run. A pending refresh has its own
// Guard, so it runs even when the action raised.
void TfrmSetup::RunDeviceAction(void (TfrmSetup::*action)()) {
  // One at a time: the boxes of one action keep the others out.
  if (FInDeviceAction) return;
  FInDeviceAction = true;
  FChangedInAction = false;
  Guard([&] { (this->*action)(); });
  FInDeviceAction = false;
  FActionDevices.reset();
  if (FRefreshPending) {
    FRefreshPending = false;
    Guard([&] { RefreshDeviceList(); });
  }
}

// AskUser is asked first, and the && stops there when it returns true: that ends the action and no
// list is rebuilt. Only when AskUser returns false is the device looked up again.
bool TfrmSetup::AskAboutDevice(TDevice*& device, const std::string& text, bool warning, bool defaultYes) {
  return !AskUser(FHandle, text, warning, defaultYes) && FindActionDeviceAgain(device);
}

// This runs only when a device change was seen since the last look. The flag is then cleared, so a
// second box with no change between reuses the same device.
bool TfrmSetup::FindActionDeviceAgain(TDevice*& device) {
  if (!FChangedInAction) return true;
  FChangedInAction = false;
  const std::string id = device->InstanceId;
  // The fresh list is built for the kind picked in cbDevices. It is kept in FActionDevices only
  // after the id is found, so the returned pointer lives in the list that the action owns until
  // RunDeviceAction resets it.
  auto fresh = std::make_unique<TDeviceList>(ComboItemIndex(cbDevices));
  const int index = FindDeviceIndex(*fresh, id);
  if (index < 0) {
    ShowInfo(FHandle, DeviceGoneText, true);
    return false;
  }
  device = fresh->GetDevice(index);
  FActionDevices = std::move(fresh);
  return true;
}

// Turning the filter on must pass every check and question first. Turning it off writes at once.
// FilterChecksPass may swap `device` for its re-found copy, and the write then uses that copy.
void TfrmSetup::cbFilterClick() {
  if (FUpdating) return;
  TDevice* device = GetSelectedDevice();
  const bool on = IsChecked(cbFilter);
  if (on && !FilterChecksPass(device)) {
    UncheckFilter();
    return;
  }
  if (!device->SetPollFilter(on)) {
    // Nothing was written: the box shows the device's list as it stands.
    ShowInfo(FHandle, UnreadableFiltersText, true);
    ShowDeviceSettings(GetSelectedRow());
  }
  dgDevices.Repaint();
}

// Under TUpdating, cbFilterClick stands aside for this change made by the window itself.
void TfrmSetup::UncheckFilter() {
  TUpdating updating(FUpdating);
  SetChecked(cbFilter, false);
}

// The service questions come first and are asked only on NT. Each later check asks about the
// device the earlier questions left in `device`. The first declined question, or the first device
// found gone, ends the checks with false.
bool TfrmSetup::FilterChecksPass(TDevice*& device) {
  const bool nt = IsNtPlatform();
  if (nt && !IsServiceEnabled(ServiceName) && !AskAboutDevice(device, ServiceDisabledText, true, false))
    return false;
  // ExplainLoadError may show its own box first. It restores the thread's last error afterwards,
  // so GetLastError here still gives the failed test's code.
  if (nt && !TestServiceLoading(ServiceName, true)) {
    ExplainLoadError();
    const DWORD code = GetLastError();
    const std::string systemText = LastErrorText();
    if (!AskAboutDevice(device, LoadErrorQuestion(code, systemText, GetWindowsDir()), true, false)) return false;
  }
  if (device->HasProblem() && !AskAboutDevice(device, ProblemText, true, false)) return false;
  if (!device->QueryHubConnection() && !AskAboutDevice(device, NoInterruptText, false, false)) return false;
  if (!device->IsKnownController()) {
    // The controller's driver service name is put inside the quote that UnknownControllerText
    // closes. For a service xyz, the text reads: Controller Driver "xyz" is unknown, ...
    const std::string text =
        "Controller Driver \"" + device->GetControllerDevice()->GetDriverService() + UnknownControllerText;
    if (!AskAboutDevice(device, text, false, false)) return false;
  }
  return true;
}

// Only the two codes named above get an extra box. Showing a box can overwrite the thread's last
// error, so the code is put back for the caller.
bool TfrmSetup::ExplainLoadError() {
  const DWORD code = GetLastError();
  if (code == ErrorInvalidImageHash) ShowInfo(FHandle, SignatureText, true);
  if (code == ErrorBadExeFormat) ShowInfo(FHandle, MemoryIntegrityText, true);
  SetLastError(code);
  return true;
}

// The system text is quoted and ends with a line break, so it stands on its own line in the
// load-error question. When there is no text, that %s adds nothing.
std::string TfrmSetup::LastErrorText() const {
  const std::string text = SystemErrorText(GetLastError());
  return text.empty() ? std::string() : "\"" + text + "\"\r\n";
}

// A negative index means no item is selected, and nothing is written.
void TfrmSetup::cbRateClick() {
  if (FUpdating) return;
  TDevice* device = GetSelectedDevice();
  const int choice = ComboItemIndex(cbRate);
  if (choice < 0) return;
  // The overclock question is asked only on NT, for a low-speed device moving to rate 1–3 from a
  // stored 0 or 4 and up. From stored 0 to 2 it asks; from stored 2 to 3 it does not. This
  // question defaults to yes.
  if (IsNtPlatform() && device->IsLowSpeed() && choice >= 1 && choice <= 3) {
    const uint32_t stored = device->GetRateIndex();
    if ((stored == 0 || stored >= 4) && !AskAboutDevice(device, OverclockText, false, true)) {
      TUpdating updating(FUpdating);
      // When the question is declined, the box goes back to the stored rate. TUpdating keeps that
      // from coming back here as a new choice.
      ComboSetItemIndex(cbRate, static_cast<int>(stored));
      return;
    }
  }
  device->SetRateIndex(static_cast<uint32_t>(choice));
  dgDevices.Repaint();
}

// Setup runs with administrator rights: the helper program and the INF files
// are taken by full path from its own folder, never from the current one.
void TfrmSetup::StartFromProgramFolder(const char* verb, const std::string& file, const std::string& parameters) {
  // The folder serves both to build the file's full path and as the started program's working
  // directory. Empty parameters are passed as null.
  const std::string folder = GetProgramFolder();
  ShellExecuteA(FHandle, verb, PathInFolder(folder, file).c_str(), parameters.empty() ? nullptr : parameters.c_str(),
                folder.c_str(), SW_SHOW);
}

void TfrmSetup::btnInstallClick() {
  // Tag 0 installs. After a right click has set it to 1, InfFileName chooses by that tag and by
  // whether Windows is 8.1 or later. Under WOW64 the helper program gets the INF in its
  // parameters; otherwise the INF's own "install" verb runs.
  const std::string inf = InfFileName(btnInstallTag, FWin81OrLater);
  if (IsWow64())
    StartFromProgramFolder(nullptr, HelperProgram, InstallHelperParameters(inf));
  else
    StartFromProgramFolder("install", inf, "");
}

void TfrmSetup::btnInstallMouseUp() {
  // This happens once only: the cleared flag keeps later right clicks from prefixing "Un" again.
  btnInstallMouseUpSet = false;
  btnInstallTag = 1;
  SetCaption(btnInstall, "Un" + GetCaption(btnInstall));
  FHints.Change(btnInstall,
                "Delete driver files and uninstall driver service (need POLLFLTU.INF to be in the program's folder).");
}

LRESULT CALLBACK TfrmSetup::InstallButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                              DWORD_PTR data) {
  (void)id;
  // `data` is the `this` that CreateFoot gave to SetWindowSubclass. Each message still goes on to
  // DefSubclassProc, so the button's normal handling is kept.
  auto* form = reinterpret_cast<TfrmSetup*>(data);
  if (message == WM_RBUTTONUP && form->btnInstallMouseUpSet) form->Guard([&] { form->btnInstallMouseUp(); });
  return DefSubclassProc(window, message, wParam, lParam);
}

void TfrmSetup::btnApplyClick() {
  TDevice* device = GetSelectedDevice();
  if (IsWow64())
    StartFromProgramFolder(nullptr, HelperProgram, RestartHelperParameters(device->InstanceId));
  else
    device->RestartDevice();
  // The restart starts the device-change wait. ApplyTimer then sets the timer and disables the
  // device controls while the wait runs.
  FWait.RestartRequested();
  ApplyTimer();
}
