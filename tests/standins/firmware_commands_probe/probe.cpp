// firmware_commands_probe FWCMD_PATH SECONDS
// Calls the firmware-command poll once a millisecond on OUT pipe 0x02, as
// the feeder's read loop does, and prints "pass N" every 100 ms so a test
// sees whether the loop keeps going.
#include <windows.h>

#include <cstdio>

#include "bulkpad_feeder/firmware_commands.h"
#include "core/win_conv.h"
#include "core/win_text.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  FirmwareCommandFile file;
  file.path = from_wchar(argv[1]);
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(win_wtoi(from_wchar(argv[2]))) * 1000;
  void* const usb_interface = reinterpret_cast<void*>(static_cast<uintptr_t>(0x1000));
  ULONGLONG next_line = 0;
  for (unsigned passes = 0; GetTickCount64() < end; ++passes) {
    poll_firmware_commands(file, usb_interface, 0x02);
    if (GetTickCount64() >= next_line) {
      std::printf("pass %u\n", passes);
      std::fflush(stdout);
      next_line = GetTickCount64() + 100;
    }
    Sleep(1);
  }
  std::printf("done\n");
  return 0;
}
