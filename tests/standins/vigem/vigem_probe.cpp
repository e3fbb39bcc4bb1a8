// Drives the virtual-pad client against a library the way a feeder does:
// start (optionally with --vigem-dll=PATH), submit --reports=N reports whose
// fields count up, stop. Exit 1 when the start fails.
#include <cstdio>
#include <cwchar>
#include <string>

#include "core/virtual_pad.h"
#include "core/win_text.h"

int wmain(int argc, wchar_t** argv) {
  WideString option;
  int reports = 3;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg.rfind(L"--vigem-dll=", 0) == 0) option = from_wchar(arg.c_str() + 12);
    if (arg.rfind(L"--reports=", 0) == 0) reports = static_cast<int>(std::wcstol(arg.c_str() + 10, nullptr, 10));
  }
  VigemApi api;
  if (!vigem_start(api, option)) return 1;
  std::printf("pad ready\n");
  std::fflush(stdout);
  for (int i = 0; i < reports; ++i) {
    X360Report r;
    r.buttons = static_cast<uint16_t>(0x1000 + i);
    r.lt = static_cast<uint8_t>(i);
    r.rt = 255;
    r.lx = static_cast<int16_t>(-32768 + i);
    r.ly = 32767;
    r.rx = static_cast<int16_t>(i);
    r.ry = -1;
    vigem_submit(api, r);
  }
  vigem_stop(api);
  std::printf("pad removed\n");
  return 0;
}
