/*
 * Windows versions of the path, environment and library-loading helpers. Each one asks the Win32
 * API to fill a buffer and converts the wchar_t text to WideString through the win_text helpers.
 * Each gives an empty string or null when the API call fails. platform_load_library makes a path
 * with a separator absolute through full_path before loading it. The other two library functions
 * take the opaque module pointer it returns.
 */
#include <windows.h>

#include "core/virtual_pad.h"
#include "core/win_text.h"

namespace {

// Owns a FindFirstFileW search handle.
struct FindHandle {
  // INVALID_HANDLE_VALUE marks an empty holder, so the destructor closes only a handle that
  // FindFirstFileW actually opened.
  HANDLE h = INVALID_HANDLE_VALUE;
  ~FindHandle() {
    if (h != INVALID_HANDLE_VALUE) FindClose(h);
  }
};

}  // namespace

WideString full_path(const WideString& path) {
  // A first call with size zero returns the length needed, counting the terminating NUL, so buf
  // can be sized before the real call.
  const DWORD needed = GetFullPathNameW(as_wchar(path), 0, nullptr, nullptr);
  if (needed == 0) return {};
  std::wstring buf(needed, L'\0');
  const DWORD got = GetFullPathNameW(as_wchar(path), needed, buf.data(), nullptr);
  // On success the second call returns the length without the NUL. A result of needed or more
  // means the buffer was too small, and that gives an empty result like a failure does.
  if (got == 0 || got >= needed) return {};
  buf.resize(got);
  return from_wchar(buf.c_str());
}

WideString read_env_var(WideView name) {
  const std::wstring n = to_wstring(name);
  // An unset variable gives 0 here. An empty value passes this check but gives 0 from the second
  // call, so both cases come back as an empty string.
  const DWORD needed = GetEnvironmentVariableW(n.c_str(), nullptr, 0);
  if (needed == 0) return {};
  std::wstring buf(needed, L'\0');
  const DWORD got = GetEnvironmentVariableW(n.c_str(), buf.data(), needed);
  if (got == 0 || got >= needed) return {};
  buf.resize(got);
  return from_wchar(buf.c_str());
}

WideString exe_directory() {
  wchar_t buf[MAX_PATH];
  const DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  // n == MAX_PATH means the name was cut short, so a module path that long gives an empty result
  // rather than a cut one.
  if (n == 0 || n >= MAX_PATH) return {};
  WideString path = from_wchar(buf);
  // Either separator is accepted and the result has no trailing separator; for example,
  // C:\app\pad.exe gives C:\app.
  const size_t cut = path.find_last_of(u"\\/");
  if (cut == WideString::npos) return {};
  return path.substr(0, cut);
}

WideString system_directory() {
  wchar_t buf[MAX_PATH];
  const UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return {};
  return from_wchar(buf);
}

bool is_regular_file(const WideString& path) {
  const DWORD attrs = GetFileAttributesW(as_wchar(path));
  return attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

std::vector<WideString> list_matching_directories(const WideString& pattern) {
  std::vector<WideString> names;
  WIN32_FIND_DATAW data{};
  // FindHandle closes the search handle on every return, including the early one below.
  FindHandle find{FindFirstFileW(as_wchar(pattern), &data)};
  if (find.h == INVALID_HANDLE_VALUE) return names;
  do {
    // Only directories are kept, as bare names without the pattern's directory part.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) names.push_back(from_wchar(data.cFileName));
  } while (FindNextFileW(find.h, &data));
  return names;
}

void* platform_load_library(const WideString& path) {
  // A bare name with no separator or drive colon is searched for only in the application directory
  // and System32.
  if (path.find_first_of(u"\\/:") == WideString::npos) {
    return LoadLibraryExW(as_wchar(path), nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR needs an absolute path, so a relative one is made full first.
  // The DLL's dependencies are then searched in its own directory and System32.
  const WideString full = full_path(path);
  if (full.empty()) return nullptr;
  return LoadLibraryExW(as_wchar(full), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

VigemProc platform_library_symbol(void* module, const char* name) {
  return reinterpret_cast<VigemProc>(GetProcAddress(static_cast<HMODULE>(module), name));
}

void platform_free_library(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
