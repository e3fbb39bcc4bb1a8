// Message boxes, WOW64 detection and redirection, the clipboard and system
// error texts.
#include <cstring>
#include <vector>

#include "setup/DevInfo.h"
#include "setup/LibHelper.h"

namespace {

// Closes the clipboard at scope end, also when a put throws; the caller must have opened it.
class TClipboardOpen {
 public:
  ~TClipboardOpen() { CloseClipboard(); }
};

void PutGlobal(UINT format, const void* bytes, size_t count, bool raise) {
  HGLOBAL block = AllocGlobalCopy(bytes, count);
  // On success the clipboard owns the block; on failure it is freed here, while SetClipboardData's
  // error is kept for the raise.
  if (SetClipboardData(format, block)) return;
  const DWORD error = GetLastError();
  GlobalFree(block);
  if (!raise) return;
  SetLastError(error);
  RaiseLastOSError();
}

}  // namespace

[[noreturn]] void RaiseLastOSError() {
  const DWORD code = GetLastError();
  // The code is read first, because building the message text can change the last error.
  throw EOSError(code, "System Error.  Code: " + std::to_string(code) + ".\r\n" + SystemErrorText(code));
}

bool AskUser(HWND owner, const std::string& text, bool warning, bool defaultYes) {
  const UINT icon = warning ? MB_ICONWARNING : MB_ICONINFORMATION;
  const UINT flags = icon | MB_YESNO | (defaultYes ? 0u : MB_DEFBUTTON2);
  // Returns true when the user picks No; with defaultYes false, No is the default button.
  return MessageBoxA(owner, text.c_str(), warning ? WarningCaption : InformationCaption, flags) == IDNO;
}

bool ShowInfo(HWND owner, const std::string& text, bool warning) {
  MessageBoxA(owner, text.c_str(), warning ? WarningCaption : InformationCaption,
              (warning ? MB_ICONWARNING : MB_ICONINFORMATION) | MB_OK);
  return true;
}

bool IsWow64() {
  const auto isWow64Process = SystemProc<decltype(&::IsWow64Process)>("kernel32.dll", "IsWow64Process");
  BOOL wow64 = FALSE;
  // False when the function is missing, the call fails or the process is not under WOW64.
  return isWow64Process && isWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

std::string GetProgramFolder() {
  std::vector<char> path(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return std::string();
    // A path that filled the buffer may have been cut: ask again with more room.
    if (length < path.size()) return FolderOfPath(std::string(path.data(), length));
    path.resize(path.size() * 2);
  }
}

BOOL DisableWow64Redirection(PVOID& cookie) {
  cookie = nullptr;
  const auto disable =
      SystemProc<decltype(&::Wow64DisableWow64FsRedirection)>("kernel32.dll", "Wow64DisableWow64FsRedirection");
  // Returns -1 when the system lacks the function, a value distinct from TRUE and FALSE; the
  // cookie then stays null.
  return disable ? disable(&cookie) : static_cast<BOOL>(-1);
}

BOOL RevertWow64Redirection(PVOID cookie) {
  const auto revert =
      SystemProc<decltype(&::Wow64RevertWow64FsRedirection)>("kernel32.dll", "Wow64RevertWow64FsRedirection");
  return revert ? revert(cookie) : static_cast<BOOL>(-1);
}

HGLOBAL AllocGlobalCopy(const void* source, size_t count) {
  // Throws EOSError when the allocation or the lock fails; the block is freed before the raise
  // while the error code is kept.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, count);
  if (!block) RaiseLastOSError();
  void* target = GlobalLock(block);
  if (!target) {
    const DWORD error = GetLastError();
    GlobalFree(block);
    SetLastError(error);
    RaiseLastOSError();
  }
  std::memcpy(target, source, count);
  GlobalUnlock(block);
  return block;
}

void PutUnicodeText(const std::string& text) {
  const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  // One unit more than converted leaves a terminating NUL; an empty or failed conversion puts only
  // the NUL.
  std::vector<wchar_t> wide(static_cast<size_t>(units > 0 ? units : 0) + 1, L'\0');
  if (units > 0) MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
  // Failure raises only on NT platforms; elsewhere a failed Unicode put is ignored.
  PutGlobal(CF_UNICODETEXT, wide.data(), wide.size() * sizeof(wchar_t), IsNtPlatform());
}

void PutAnsiText(const std::string& text) { PutGlobal(CF_TEXT, text.c_str(), text.size() + 1, true); }

bool CopyTextToClipboard(HWND owner, const std::string& text) {
  if (text.empty() || !OpenClipboard(owner)) return false;
  TClipboardOpen open;
  EmptyClipboard();
  // Both formats are put, the platform's native one first; the ANSI put raises on failure either
  // way.
  if (IsNtPlatform()) {
    PutUnicodeText(text);
    PutAnsiText(text);
  } else {
    PutAnsiText(text);
    PutUnicodeText(text);
  }
  return true;
}

std::string FormatSystemMessage(DWORD code, DWORD language) {
  std::vector<char> buffer(0x8000, '\0');
  // Wine refuses a size of 0x8000 or more (Windows allows 64K): one byte
  // less costs nothing, no system message comes near it.
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                                      language, buffer.data(), static_cast<DWORD>(buffer.size() - 1), nullptr);
  // FormatMessage returns 0 on failure, which gives an empty text.
  return TrimSystemMessage(buffer.data(), length < buffer.size() ? length : 0);
}

std::string SystemErrorText(DWORD code) {
  const std::string text = FormatSystemMessage(code, 0);
  // Language 0 lets the system choose; when that yields nothing, it retries with 1033, US English.
  return text.empty() ? FormatSystemMessage(code, 1033) : text;
}
