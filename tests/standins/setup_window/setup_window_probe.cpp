// Setup's window as the 32-bit program runs on 64-bit Windows (under WOW64),
// for the tests on a 64-bit Wine, where no 32-bit program runs: the window's
// own code with imports replaced. IsWow64Process answers TRUE (unless
// PADFEED_WOW64 is 0), and every ShellExecuteA call is appended to
// shellexecute.log beside the program; a web address is only recorded,
// anything else is then started as asked.
// With PADFEED_LOWERFILTERS_ERROR set, reads of a device's LowerFilters
// fail with that error code; with PADFEED_START_SERVICE_ERROR, so does every
// service start.
#include <windows.h>
#include <setupapi.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "../setup_probe/import_patch.h"
#include "setup/SetupF.h"

namespace {

using TGetProcAddress = FARPROC(WINAPI*)(HMODULE, LPCSTR);
using TShellExecuteA = HINSTANCE(WINAPI*)(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT);
TGetProcAddress g_getProcAddress = nullptr;
TShellExecuteA g_shellExecute = nullptr;

BOOL WINAPI UnderWow64(HANDLE, PBOOL wow64) {
  *wow64 = TRUE;
  return TRUE;
}

FARPROC WINAPI LookUp(HMODULE module, LPCSTR name) {
  const bool byName = reinterpret_cast<ULONG_PTR>(name) > 0xFFFF;
  if (byName && std::string(name) == "IsWow64Process")
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(UnderWow64));
  return g_getProcAddress(module, name);
}

std::string Text(LPCSTR s) { return s ? s : "(null)"; }

HINSTANCE WINAPI RecordShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                    INT show) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string log = path;
  log = log.substr(0, log.find_last_of('\\') + 1) + "shellexecute.log";
  if (FILE* f = std::fopen(log.c_str(), "ab")) {
    std::fprintf(f, "shell=%s|%s|%s|%s|%d\n", Text(verb).c_str(), Text(file).c_str(), Text(parameters).c_str(),
                 Text(directory).c_str(), show);
    std::fclose(f);
  }
  if (Text(file).rfind("http", 0) == 0) return reinterpret_cast<HINSTANCE>(static_cast<INT_PTR>(33));
  return g_shellExecute(owner, verb, file, parameters, directory, show);
}

using TGetProperty = BOOL(WINAPI*)(HDEVINFO, PSP_DEVINFO_DATA, DWORD, PDWORD, PBYTE, DWORD, PDWORD);
TGetProperty g_getProperty = nullptr;
DWORD g_filterError = 0;

BOOL WINAPI FailingGetProperty(HDEVINFO set, PSP_DEVINFO_DATA element, DWORD property, PDWORD type, PBYTE buffer,
                               DWORD size, PDWORD required) {
  if (property != SPDRP_LOWERFILTERS) return g_getProperty(set, element, property, type, buffer, size, required);
  SetLastError(g_filterError);
  return FALSE;
}

DWORD g_startError = 0;

BOOL WINAPI FailingStartService(SC_HANDLE, DWORD, LPCSTR*) {
  SetLastError(g_startError);
  return FALSE;
}

template <typename Fn>
void* Entry(Fn fn) {
  return reinterpret_cast<void*>(fn);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  void* original = nullptr;
  const char* wow64 = std::getenv("PADFEED_WOW64");
  if (!wow64 || std::string(wow64) != "0") {
    if (!PatchImport("kernel32.dll", "GetProcAddress", Entry(LookUp), &original)) return 90;
    g_getProcAddress = reinterpret_cast<TGetProcAddress>(original);
  }
  if (!PatchImport("shell32.dll", "ShellExecuteA", Entry(RecordShellExecute), &original)) return 91;
  g_shellExecute = reinterpret_cast<TShellExecuteA>(original);
  if (const char* error = std::getenv("PADFEED_LOWERFILTERS_ERROR")) {
    g_filterError = static_cast<DWORD>(std::strtoul(error, nullptr, 10));
    if (!PatchImport("setupapi.dll", "SetupDiGetDeviceRegistryPropertyA", Entry(FailingGetProperty), &original))
      return 92;
    g_getProperty = reinterpret_cast<TGetProperty>(original);
  }
  if (const char* error = std::getenv("PADFEED_START_SERVICE_ERROR")) {
    g_startError = static_cast<DWORD>(std::strtoul(error, nullptr, 10));
    if (!PatchImport("advapi32.dll", "StartServiceA", Entry(FailingStartService))) return 93;
  }
  return RunSetup(instance, __argc, __argv);
}
