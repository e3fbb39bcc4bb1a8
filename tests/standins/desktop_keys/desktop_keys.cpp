// Ctrl+C for programs that poll the global key state, confined to a desktop
// of the test's own, so that the keys reach no other program of the run.
//
// desktop_keys.exe run DESKTOP PROGRAM [ARGS...]  runs PROGRAM on DESKTOP
//   (made when missing) with this program's standard handles; its exit code.
// desktop_keys.exe ctrl-c DESKTOP  holds Ctrl and C on DESKTOP for 500 ms.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

std::wstring quoted(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  for (wchar_t c : arg) {
    if (c == L'"') out += L'\\';
    out += c;
  }
  return out + L"\"";
}

int run(const std::wstring& desktop, int argc, wchar_t** argv) {
  if (!CreateDesktopW(desktop.c_str(), nullptr, nullptr, 0, GENERIC_ALL, nullptr)) return 120;
  std::wstring command;
  for (int i = 0; i < argc; ++i) command += (i ? L" " : L"") + quoted(argv[i]);
  std::wstring station_desktop = L"WinSta0\\" + desktop;
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.lpDesktop = station_desktop.data();
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) return 121;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 122;
  GetExitCodeProcess(pi.hProcess, &code);
  return static_cast<int>(code);
}

void key(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  SendInput(1, &in, sizeof in);
}

int ctrl_c(const std::wstring& desktop) {
  HDESK d = OpenDesktopW(desktop.c_str(), 0, FALSE, GENERIC_ALL);
  if (!d || !SetThreadDesktop(d)) return 1;
  key(VK_CONTROL, false);
  key('C', false);
  Sleep(500);
  key('C', true);
  key(VK_CONTROL, true);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 4 && std::wstring(argv[1]) == L"run") return run(argv[2], argc - 3, argv + 3);
  if (argc == 3 && std::wstring(argv[1]) == L"ctrl-c") return ctrl_c(argv[2]);
  std::fputs("usage: desktop_keys run DESKTOP PROGRAM [ARGS...] | ctrl-c DESKTOP\n", stderr);
  return 2;
}
