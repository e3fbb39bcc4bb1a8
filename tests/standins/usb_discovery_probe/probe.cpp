// usb_discovery_probe [--list-usb] [GUID] [--vid N] [--pid N] [--mi N]
//                     [--instance-id ID] [--device-path PATH]
// Finds the device as the feeder would and prints "path=<path>" on standard
// output (exit 0), or the feeder's error line on standard error (exit 1);
// with --list-usb prints the listing instead.
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "bulkpad_feeder/usb_discovery.h"
#include "core/win_conv.h"
#include "core/win_text.h"

namespace {

uint16_t number(const wchar_t* text) {
  return static_cast<uint16_t>(win_wcstoul(from_wchar(text), 0));
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  DeviceChoice choice;
  bool list = false;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == L"--list-usb") {
      list = true;
    } else if (arg == L"--vid" && has_value) {
      choice.vid = number(argv[++i]);
      choice.vid_given = true;
    } else if (arg == L"--pid" && has_value) {
      choice.pid = number(argv[++i]);
      choice.pid_given = true;
    } else if (arg == L"--mi" && has_value) {
      choice.mi = number(argv[++i]);
    } else if (arg == L"--instance-id" && has_value) {
      choice.instance_id = from_wchar(argv[++i]);
    } else if (arg == L"--device-path" && has_value) {
      choice.device_path = from_wchar(argv[++i]);
    } else {
      choice.guid_text = from_wchar(argv[i]);
    }
  }
  if (list) {
    list_usb_for_choice(choice);
    return 0;
  }
  WideString path;
  if (const char* error = choose_device_path(choice, path)) {
    std::cerr << error;
    return 1;
  }
  std::printf("path=%s\n", utf16_to_utf8(path).c_str());
  return 0;
}
