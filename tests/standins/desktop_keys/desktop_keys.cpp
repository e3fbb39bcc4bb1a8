// Ctrl+C for programs that poll the global key state, confined to a desktop
// of the test's own, so that the keys reach no other program of the run.
//
// desktop_keys.exe run DESKTOP PROGRAM [ARGS...]  runs PROGRAM on DESKTOP
//   (made when missing) with this program's standard handles; its exit code.
// desktop_keys.exe ctrl-c DESKTOP  holds Ctrl and C on DESKTOP for 500 ms.
// desktop_keys.exe keys DESKTOP STEP...  plays key steps on DESKTOP: VK+
//   presses the key VK (C notation, e.g. 0x43), VK- releases it, wMS waits.
#include <windows.h>

#include <cstdio>
#include <cwchar>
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

bool enter_desktop(const std::wstring& desktop) {
  HDESK d = OpenDesktopW(desktop.c_str(), 0, FALSE, GENERIC_ALL);
  return d && SetThreadDesktop(d);
}

int ctrl_c(const std::wstring& desktop) {
  if (!enter_desktop(desktop)) return 1;
  key(VK_CONTROL, false);
  key('C', false);
  Sleep(500);
  key('C', true);
  key(VK_CONTROL, true);
  return 0;
}

int play_keys(const std::wstring& desktop, int argc, wchar_t** argv) {
  if (!enter_desktop(desktop)) return 1;
  for (int i = 0; i < argc; ++i) {
    const std::wstring step = argv[i];
    wchar_t* end = nullptr;
    if (step.size() > 1 && step[0] == L'w') {
      Sleep(static_cast<DWORD>(wcstoul(step.c_str() + 1, &end, 10)));
      continue;
    }
    const auto vk = static_cast<WORD>(wcstoul(step.c_str(), &end, 0));
    if (vk == 0 || !end || (*end != L'+' && *end != L'-')) return 3;
    key(vk, *end == L'-');
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc >= 4 && std::wstring(argv[1]) == L"run") return run(argv[2], argc - 3, argv + 3);
  if (argc == 3 && std::wstring(argv[1]) == L"ctrl-c") return ctrl_c(argv[2]);
  if (argc >= 3 && std::wstring(argv[1]) == L"keys") return play_keys(argv[2], argc - 3, argv + 3);
  std::fputs("usage: desktop_keys run DESKTOP PROGRAM [ARGS...] | ctrl-c DESKTOP | keys DESKTOP STEP...\n", stderr);
  return 2;
}
