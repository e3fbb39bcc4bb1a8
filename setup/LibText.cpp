/*
 * Platform-free string rules for the Windows helpers: bInterval range text, driver path
 * normalization and absolutizing, folder splitting and joining, and trimming of system messages.
 * No function touches the file system; results depend only on the arguments.
 */
#include "setup/LibText.h"

#include "setup/DevRules.h"

std::string RangeText(unsigned a, unsigned b) {
  if (a == 0 && b == 0) return std::string();
  if (a == b) return std::to_string(a);
  return std::to_string(a) + " - " + std::to_string(b);
}

std::string NormalizeDriverPath(const std::string& path) {
  static const std::string systemRoot = "\\SYSTEMROOT\\";
  if (path.empty()) return path;
  // No backslash or colon means a bare file name: "x.sys" becomes "System32\DRIVERS\x.sys".
  if (path.find_first_of("\\:") == std::string::npos) return "System32\\DRIVERS\\" + path;
  // Case-insensitive prefix compare; "\SystemRoot\System32\x.sys" gives "System32\x.sys".
  if (UpperAscii(path.substr(0, systemRoot.size())) == systemRoot) return path.substr(systemRoot.size());
  if (path.compare(0, 4, "\\??\\") == 0) return path.substr(4);
  return path;
}

std::string DriverFullPathFor(const std::string& path, const std::string& windowsDir) {
  const std::string normalized = NormalizeDriverPath(path);
  if (!normalized.empty() && normalized.find(':') == std::string::npos && normalized[0] != '\\')
    return windowsDir + "\\" + normalized;
  return normalized;
}

std::string FolderOfPath(const std::string& path) {
  const size_t slash = path.rfind('\\');
  if (slash == std::string::npos) return std::string();
  // "C:\x.sys" keeps "C:\" so a root stays a usable folder; "C:\a\b" gives "C:\a".
  const bool driveRoot = slash == 2 && path[1] == ':';
  return path.substr(0, driveRoot ? slash + 1 : slash);
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '\\') return folder + name;
  return folder + "\\" + name;
}

std::string TrimSystemMessage(const char* text, size_t length) {
  while (length > 0) {
    const auto last = static_cast<unsigned char>(text[length - 1]);
    // Drops trailing bytes at or below 0x20, such as spaces, CR and LF, and periods, stopping at
    // the first other byte.
    if (last >= 0x21 && last != '.') break;
    --length;
  }
  return std::string(text, length);
}
