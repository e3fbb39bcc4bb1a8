// Watches virtual keys system-wide for the end-to-end tests: prints
// "VK down" and "VK up" on each change of GetAsyncKeyState, flushed, until
// the time given has passed.
//
// key_watch.exe SECONDS VK [VK...]   (VK in C notation, e.g. 0x41)
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <vector>

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fputs("usage: key_watch SECONDS VK [VK...]\n", stderr);
    return 2;
  }
  const DWORD end = GetTickCount() + static_cast<DWORD>(_wtoi(argv[1])) * 1000;
  std::vector<int> keys;
  std::vector<bool> down;
  for (int i = 2; i < argc; ++i) {
    keys.push_back(static_cast<int>(wcstol(argv[i], nullptr, 0)));
    down.push_back(false);
  }
  std::puts("watching");
  std::fflush(stdout);
  while (static_cast<LONG>(end - GetTickCount()) > 0) {
    for (size_t i = 0; i < keys.size(); ++i) {
      const bool now = (GetAsyncKeyState(keys[i]) & 0x8000) != 0;
      if (now == down[i]) continue;
      down[i] = now;
      std::printf("0x%02x %s\n", keys[i], now ? "down" : "up");
      std::fflush(stdout);
    }
    Sleep(2);
  }
  return 0;
}
