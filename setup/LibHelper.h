// Setup's helpers outside the device model: the filter service in the
// service control manager, driver files and their versions, WOW64 file-system
// redirection, message boxes, the clipboard, system error texts. Windows
// only; 8-bit strings in the ANSI code page. Keeps no state of its own.
#pragma once

#include <windows.h>
#include <winsvc.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "setup/LibText.h"

// A failed Windows call: its error code and the system's text for it.
class EOSError : public std::runtime_error {
 public:
  EOSError(DWORD code, const std::string& message) : std::runtime_error(message), Code(code) {}
  DWORD Code;
};
[[noreturn]] void RaiseLastOSError();

struct TFreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using TServiceConfig = std::unique_ptr<QUERY_SERVICE_CONFIGA, TFreeDeleter>;

// --- service ------------------------------------------------------------------
TServiceConfig GetServiceConfig(const std::string& name);
bool IsServiceEnabled(const std::string& name);
bool IsServiceRunning(const std::string& name);
// Leaves the failing call's code as the thread's last error when false.
bool TestStartService(const std::string& name, bool stopAfter);
bool TestServiceLoading(const std::string& name, bool stopAfter);
std::string GetServiceBinary(const std::string& name);

// --- driver files ---------------------------------------------------------------
std::string GetWindowsDir();
HANDLE OpenDriverFile(const std::string& path);
std::string GetDriverFullPath(const std::string& path);
std::string GetDriverFileVersion(const std::string& path);
std::string GetFileVersionText(const std::string& path);
std::string LoadVersionResource(const std::string& path);
std::string LoadFileVersionInfo(const std::string& path);
std::string QueryFileVersionString(const std::string& block);
std::string FileVersionFromResource(const std::string& path);
std::string FileVersionFromVersionApi(const std::string& path);

// --- system ---------------------------------------------------------------------
// A function of an already loaded system DLL, looked up by name at run time
// because older systems lack it; null when missing. `Fn` is the type of the
// headers' own declaration, decltype(&Function) (which takes no import), so
// the calling convention and the parameters cannot differ from the real
// ones: a mismatch would break the stack of the 32-bit program only.
template <typename Fn>
Fn SystemProc(const char* module, const char* name) {
  static_assert(std::is_pointer_v<Fn> && std::is_function_v<std::remove_pointer_t<Fn>>);
  HMODULE loaded = GetModuleHandleA(module);
  // FARPROC names no signature: the one conversion, through the generic
  // function type, happens here.
  return loaded ? reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(loaded, name))) : nullptr;
}

constexpr const char* WarningCaption = " Warning !!!";
constexpr const char* InformationCaption = " Information";
bool AskUser(HWND owner, const std::string& text, bool warning, bool defaultYes);
bool ShowInfo(HWND owner, const std::string& text, bool warning);
bool IsWow64();
// The folder Setup.exe was started from.
std::string GetProgramFolder();
BOOL DisableWow64Redirection(PVOID& cookie);
BOOL RevertWow64Redirection(PVOID cookie);
HGLOBAL AllocGlobalCopy(const void* source, size_t count);
void PutUnicodeText(const std::string& text);
void PutAnsiText(const std::string& text);
bool CopyTextToClipboard(HWND owner, const std::string& text);
std::string FormatSystemMessage(DWORD code, DWORD language);
std::string SystemErrorText(DWORD code);
