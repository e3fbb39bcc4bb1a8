// Service, driver-file and system commands, and the test's own service setup:
// svc-install NAME PATH START | svc-delete NAME | svc NAME |
// svc-test NAME STOPAFTER | svc-loading NAME STOPAFTER | version PATH |
// driverversion PATH | fullpath PATH | opendriver PATH | sysmsg CODE |
// clip TEXT|hex:BYTES | ask WARNING DEFAULTYES | info WARNING | wow64 |
// ifacelist GUID [DEVICE-ID]
#include <windows.h>

#include <cfgmgr32.h>
#include <objbase.h>

#include <cstdlib>
#include <cwchar>
#include <vector>

#include "probe.h"
#include "setup/LibHelper.h"
#include "setup/WinHandles.h"

namespace {

// Base 0 accepts decimal, 0x-prefixed hex and leading-0 octal; text that is not a number gives 0.
unsigned long Number(const std::string& s) { return std::strtoul(s.c_str(), nullptr, 0); }

// "hex:4142" gives the bytes themselves: the command line would convert
// them through the code page.
std::string FromHex(const std::string& arg) {
  if (arg.rfind("hex:", 0) != 0) return arg;
  std::string bytes;
  // Two hex digits make one byte; an odd trailing digit is dropped, e.g. "hex:414" gives the
  // single byte 0x41.
  for (size_t i = 4; i + 1 < arg.size(); i += 2)
    bytes.push_back(static_cast<char>(std::strtoul(arg.substr(i, 2).c_str(), nullptr, 16)));
  return bytes;
}

void InstallService(const TArgs& args) {
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  // Arguments are NAME, binary PATH and START type; NAME also serves as the display name, and the
  // service is a kernel driver whose load errors are ignored.
  TServiceHandle service(CreateServiceA(manager.Get(), args[0].c_str(), args[0].c_str(), SERVICE_ALL_ACCESS,
                                        SERVICE_KERNEL_DRIVER, static_cast<DWORD>(Number(args[2])),
                                        SERVICE_ERROR_IGNORE, args[1].c_str(), nullptr, nullptr, nullptr, nullptr,
                                        nullptr));
  // Prints 0 on success, otherwise CreateService's error code.
  Emit("installed", service.Get() ? 0ul : GetLastError());
}

void DeleteService(const TArgs& args) {
  TServiceHandle manager(OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
  TServiceHandle service(OpenServiceA(manager.Get(), args[0].c_str(), SERVICE_ALL_ACCESS));
  SERVICE_STATUS status{};
  // The stop's result is not checked; only the deletion's outcome is printed.
  ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
  Emit("deleted", DeleteService(service.Get()) ? 1ul : 0ul);
}

void ServiceState(const std::string& name) {
  Emit("enabled", IsServiceEnabled(name) ? 1ul : 0ul);
  Emit("running", IsServiceRunning(name) ? 1ul : 0ul);
  Emit("binary", GetServiceBinary(name));
}

std::string ClipboardText(UINT format) {
  HANDLE data = GetClipboardData(format);
  const void* p = data ? GlobalLock(data) : nullptr;
  if (!p) return "(none)";
  std::string text;
  if (format == CF_UNICODETEXT) {
    // GlobalSize counts bytes of the whole block, so the printed units are its capacity; the copy
    // stops at the first NUL, and non-ASCII units become '?'.
    const SIZE_T units = GlobalSize(data) / 2;
    const auto* w = static_cast<const wchar_t*>(p);
    text = "units:" + std::to_string(units) + ":";
    for (SIZE_T i = 0; i < units && w[i]; ++i) text.push_back(w[i] < 0x80 ? static_cast<char>(w[i]) : '?');
  } else {
    text = static_cast<const char*>(p);
  }
  GlobalUnlock(data);
  return text;
}

void Clipboard(const std::string& text) {
  // A message-only window gives the clipboard an owner without showing anything.
  HWND owner = CreateWindowExA(0, "STATIC", "probe", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  Emit("owner", owner ? 1ul : 0ul);
  Emit("acp", GetACP());
  Emit("copied", CopyTextToClipboard(owner, text) ? 1ul : 0ul);
  if (!OpenClipboard(owner)) {
    Emit("reopen", GetLastError());
    return;
  }
  // Both formats are read back, with the active code page printed above, so a test can compare the
  // 8-bit text with its UTF-16 form.
  Emit("text", ClipboardText(CF_TEXT));
  Emit("unicode", ClipboardText(CF_UNICODETEXT));
  CloseClipboard();
  if (owner) DestroyWindow(owner);
}

// Answers the message box as a user pressing Enter would: with its default
// button. Records which button that was.
struct TBoxAnswer {
  const char* caption;
  int defaultId = 0;
};

BOOL CALLBACK FindDefaultButton(HWND child, LPARAM param) {
  // The low four style bits hold the button type. Returning FALSE stops the enumeration at the
  // first default button.
  if ((GetWindowLongA(child, GWL_STYLE) & 0x0F) != BS_DEFPUSHBUTTON) return TRUE;
  *reinterpret_cast<int*>(param) = GetDlgCtrlID(child);
  return FALSE;
}

DWORD WINAPI PressEnter(void* param) {
  auto* answer = static_cast<TBoxAnswer*>(param);
  // Up to 500 tries 10 ms apart, about five seconds, for the box to appear; the Sleep also runs
  // after each try that continues.
  for (int i = 0; i < 500; ++i, Sleep(10)) {
    // #32770 is the dialog class message boxes use; the caption picks the right one.
    HWND box = FindWindowA("#32770", answer->caption);
    if (!box) continue;
    // The box sets its default button after it appears, later on a busy
    // machine: look until one is there.
    for (int k = 0; k < 500 && answer->defaultId == 0; ++k) {
      Sleep(10);
      EnumChildWindows(box, FindDefaultButton, reinterpret_cast<LPARAM>(&answer->defaultId));
    }
    // If no default button turned up within about five more seconds, returns 1 without clicking
    // and leaves the box open.
    if (answer->defaultId == 0) return 1;
    // A posted BN_CLICKED carrying the default button's ID acts as pressing it.
    PostMessageA(box, WM_COMMAND, MAKEWPARAM(answer->defaultId, BN_CLICKED), 0);
    return 0;
  }
  return 1;
}

void Ask(bool warning, bool defaultYes, bool info) {
  TBoxAnswer answer{warning ? WarningCaption : InformationCaption};
  // The presser runs alongside the box call below and finds the box by the caption chosen above.
  HANDLE presser = CreateThread(nullptr, 0, PressEnter, &answer, 0, nullptr);
  const bool result = info ? ShowInfo(nullptr, "Probe question?", warning)
                           : AskUser(nullptr, "Probe question?", warning, defaultYes);
  // Waits up to 10 s for the presser to finish before defaultId is read.
  WaitForSingleObject(presser, 10000);
  CloseHandle(presser);
  Emit("defaultbutton", static_cast<unsigned long>(answer.defaultId));
  Emit("result", result ? 1ul : 0ul);
}

// The configuration manager's interface list (the stand-in's, under Wine).
void InterfaceList(const std::string& guidText, const std::string& deviceId) {
  GUID guid{};
  // Widened char by char, so only ASCII GUID text converts; CLSIDFromString expects the braced
  // form.
  std::wstring wideGuid(guidText.begin(), guidText.end());
  if (CLSIDFromString(wideGuid.c_str(), &guid) != S_OK) {
    Emit("guid", "bad");
    return;
  }
  std::wstring id(deviceId.begin(), deviceId.end());
  // An empty device ID passes null, asking for the interfaces of every device.
  wchar_t* idArg = deviceId.empty() ? nullptr : id.data();
  ULONG units = 0;
  if (CM_Get_Device_Interface_List_SizeW(&units, &guid, idArg, CM_GET_DEVICE_INTERFACE_LIST_PRESENT) != CR_SUCCESS) {
    Emit("size", "failed");
    return;
  }
  // The size is in wchar_t units and includes the list's closing double NUL.
  std::vector<wchar_t> list(units, L'\0');
  if (CM_Get_Device_Interface_ListW(&guid, idArg, list.data(), units, CM_GET_DEVICE_INTERFACE_LIST_PRESENT) !=
      CR_SUCCESS) {
    Emit("list", "failed");
    return;
  }
  // Walks the multi-string: each entry ends in NUL, an empty entry ends the list, and the bound
  // stops at the buffer's end. Each link is narrowed char by char.
  for (const wchar_t* p = list.data(); p < list.data() + units && *p; p += wcslen(p) + 1)
    Emit("link", std::string(p, p + wcslen(p)));
}

}  // namespace

bool RunSystemCommand(const std::string& command, const TArgs& args) {
  // Missing arguments become empty strings; svc-install and ask instead need their counts, and
  // without them fall through to unknown.
  const std::string a0 = args.empty() ? std::string() : args[0];
  const std::string a1 = args.size() > 1 ? args[1] : std::string();
  if (command == "svc-install" && args.size() >= 3) {
    InstallService(args);
  } else if (command == "svc-delete") {
    DeleteService(args);
  } else if (command == "svc") {
    ServiceState(a0);
  } else if (command == "svc-test" || command == "svc-loading") {
    // Cleared first so lasterror shows only what the test call set.
    SetLastError(0);
    const bool ok = command == "svc-test" ? TestStartService(a0, Number(a1) != 0)
                                          : TestServiceLoading(a0, Number(a1) != 0);
    const DWORD error = GetLastError();
    Emit("result", ok ? 1ul : 0ul);
    Emit("lasterror", error);
    // The running state is read 200 ms after the call returns.
    Sleep(200);
    Emit("running", IsServiceRunning(a0) ? 1ul : 0ul);
  } else if (command == "version") {
    Emit("version", GetFileVersionText(a0));
  } else if (command == "driverversion") {
    Emit("version", GetDriverFileVersion(a0));
  } else if (command == "fullpath") {
    Emit("fullpath", GetDriverFullPath(a0));
  } else if (command == "opendriver") {
    char before[MAX_PATH] = {}, after[MAX_PATH] = {};
    // The working directory is compared around the open to show whether OpenDriverFile changes it.
    GetCurrentDirectoryA(MAX_PATH, before);
    TFileHandle file(OpenDriverFile(a0));
    GetCurrentDirectoryA(MAX_PATH, after);
    Emit("opened", file.Valid() ? 1ul : 0ul);
    Emit("cwdkept", lstrcmpA(before, after) == 0 ? 1ul : 0ul);
  } else if (command == "sysmsg") {
    Emit("text", SystemErrorText(static_cast<DWORD>(Number(a0))));
  } else if (command == "clip") {
    Clipboard(FromHex(a0));
  } else if (command == "ask" && args.size() >= 2) {
    Ask(Number(a0) != 0, Number(a1) != 0, false);
  } else if (command == "info") {
    Ask(Number(a0) != 0, false, true);
  } else if (command == "ifacelist") {
    InterfaceList(a0, a1);
  } else if (command == "wow64") {
    Emit("wow64", IsWow64() ? 1ul : 0ul);
  } else {
    return false;
  }
  return true;
}
