/*
 * Wraps the performance counter and the start of an overlapped WinUSB read into a slot, whose
 * event signals when that read completes.
 */
#include "bulkpad_feeder/pipe_io_win32.h"

#include <cstdio>

int64_t qpc_now() {
  LARGE_INTEGER v{};
  QueryPerformanceCounter(&v);
  return v.QuadPart;
}

int64_t qpc_frequency() {
  LARGE_INTEGER v{};
  QueryPerformanceFrequency(&v);
  return v.QuadPart;
}

bool submit_read(WINUSB_INTERFACE_HANDLE winusb, uint8_t pipe, ReadSlot& slot) {
  // The event is reset before submitting, so a signal left from the previous read cannot look like
  // this read's completion.
  ResetEvent(slot.event);
  slot.overlapped = OVERLAPPED{};
  slot.overlapped.hEvent = slot.event;
  // An immediate success and ERROR_IO_PENDING both count as started; the result is collected later
  // through the slot's overlapped record.
  if (WinUsb_ReadPipe(winusb, pipe, slot.buffer.data(), static_cast<ULONG>(slot.buffer.size()), nullptr,
                      &slot.overlapped) ||
      GetLastError() == ERROR_IO_PENDING) {
    slot.pending = true;
    return true;
  }
  std::fprintf(stderr, "WinUsb_ReadPipe failed: %lu\n", GetLastError());
  std::fflush(stderr);
  return false;
}
