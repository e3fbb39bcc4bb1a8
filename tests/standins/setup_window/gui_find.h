// Finding Setup's window, its controls and its message boxes from another
// process, with time-outs instead of fixed pauses.
#pragma once

#include <windows.h>

#include <string>

HWND FindForm();
// A descendant of the form by window class and (when not empty) caption.
HWND FindControl(const std::string& className, const std::string& caption);
HWND FindComboByIndex(int index);  // 0: the filter box, 1: the rate box
// A message box ("#32770") of the process with that caption.
HWND FindBox(const std::string& caption);
std::string TextOf(HWND window);
// The box's message text.
std::string BoxText(HWND box);
// Polls `probe` every 20 ms until it gives a window or `seconds` pass.
template <typename Probe>
HWND WaitFor(double seconds, Probe probe) {
  const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
  for (;;) {
    if (HWND found = probe()) return found;
    if (GetTickCount64() >= end) return nullptr;
    Sleep(20);
  }
}
