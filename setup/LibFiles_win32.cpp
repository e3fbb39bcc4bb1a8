// Driver files: where a service's binary lies and which FileVersion it has.
// File access runs from the Windows directory with WOW64 redirection off, so
// that a 32-bit process reaches the real system directory; redirection is
// back on before any library is loaded or the call returns.
#include <vector>

#include "setup/LibHelper.h"
#include "setup/VersionBlock.h"
#include "setup/WinHandles.h"

namespace {

// Files over 64 MiB, or empty, are not read; ReadWholeFile gives an empty string for them.
constexpr DWORD MaxDriverFileSize = 64u << 20;

// Current directory saved and restored, redirection switched off and back on,
// however the file access ends.
class TDriverFileEnvironment {
 public:
  // Saves the current directory, moves to the Windows directory so relative paths such as
  // System32\DRIVERS\x.sys resolve there, then turns redirection off; the destructor undoes both
  // in reverse order.
  TDriverFileEnvironment() {
    const DWORD size = GetCurrentDirectoryA(0, nullptr);
    FSavedDir.assign(size, '\0');
    // The first call with no buffer returns the size including the NUL; if either call fails, the
    // directory is not restored later.
    if (size == 0 || GetCurrentDirectoryA(size, FSavedDir.data()) == 0) FSavedDir.clear();
    SetCurrentDirectoryA(GetWindowsDir().c_str());
    DisableWow64Redirection(FCookie);
  }
  ~TDriverFileEnvironment() {
    RevertWow64Redirection(FCookie);
    if (!FSavedDir.empty()) SetCurrentDirectoryA(FSavedDir.data());
  }
  TDriverFileEnvironment(const TDriverFileEnvironment&) = delete;
  TDriverFileEnvironment& operator=(const TDriverFileEnvironment&) = delete;

 private:
  std::vector<char> FSavedDir;
  PVOID FCookie = nullptr;
};

HANDLE OpenForRead(const std::string& path) {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                     nullptr);
}

std::string ReadWholeFile(const std::string& path) {
  TFileHandle file(OpenForRead(path));
  if (!file.Valid()) return std::string();
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart <= 0 || size.QuadPart > MaxDriverFileSize)
    return std::string();
  std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return std::string();
  // Keeps only the bytes actually read, which may be fewer than the reported size.
  bytes.resize(read);
  return bytes;
}

std::string WideToAnsi(const std::u16string& text) {
  if (text.empty()) return std::string();
  const auto* wide = reinterpret_cast<const wchar_t*>(text.data());
  const int units = static_cast<int>(text.size());
  // Two passes: the first measures the ANSI length, the second converts into a buffer of that
  // size; no NUL is added because the input length is given.
  const int bytes = WideCharToMultiByte(CP_ACP, 0, wide, units, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide, units, out.data(), bytes, nullptr, nullptr);
  return out;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

}  // namespace

std::string GetWindowsDir() {
  char dir[MAX_PATH + 1] = {};
  const UINT length = GetWindowsDirectoryA(dir, sizeof dir);
  return length > 0 && length < sizeof dir ? std::string(dir, length) : std::string();
}

HANDLE OpenDriverFile(const std::string& path) {
  const std::string normalized = NormalizeDriverPath(path);
  TDriverFileEnvironment environment;
  // The environment's destructor runs before the handle reaches the caller, so redirection is back
  // on and the directory restored while the handle stays open.
  return OpenForRead(normalized);
}

std::string GetDriverFullPath(const std::string& path) { return DriverFullPathFor(path, GetWindowsDir()); }

std::string GetDriverFileVersion(const std::string& path) {
  const std::string normalized = NormalizeDriverPath(path);
  std::string image;
  {
    // The inner scope ends the environment before version parsing and the fallback, which loads a
    // library.
    TDriverFileEnvironment environment;
    image = ReadWholeFile(normalized);
  }
  // First tries the version resource found in the file's raw bytes; an empty result, from an
  // unreadable file or a missing resource, falls back to the version API on the absolute path.
  const std::string version = QueryFileVersionString(FindVersionResource(Bytes(image), image.size()));
  // The version functions load a library: only with redirection on, by the
  // absolute path the file has in the Windows directory.
  return version.empty() ? FileVersionFromVersionApi(GetDriverFullPath(path)) : version;
}

// Same order as for drivers, but without path normalization or the redirection environment.
std::string GetFileVersionText(const std::string& path) {
  const std::string version = FileVersionFromResource(path);
  return version.empty() ? FileVersionFromVersionApi(path) : version;
}

std::string LoadVersionResource(const std::string& path) {
  const std::string image = ReadWholeFile(path);
  return FindVersionResource(Bytes(image), image.size());
}

std::string LoadFileVersionInfo(const std::string& path) {
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
  // A size of 0 means the file has no version information or could not be read.
  if (size == 0) return std::string();
  std::string block(size, '\0');
  if (!GetFileVersionInfoA(path.c_str(), 0, size, block.data())) return std::string();
  return block;
}

std::string QueryFileVersionString(const std::string& block) {
  return WideToAnsi(QueryFileVersion(Bytes(block), block.size()));
}

// Any exception from reading or parsing becomes an empty string, so the caller can try the next
// source.
std::string FileVersionFromResource(const std::string& path) {
  try {
    return QueryFileVersionString(LoadVersionResource(path));
  } catch (...) {
    return std::string();
  }
}

std::string FileVersionFromVersionApi(const std::string& path) {
  try {
    return QueryFileVersionString(LoadFileVersionInfo(path));
  } catch (...) {
    return std::string();
  }
}
