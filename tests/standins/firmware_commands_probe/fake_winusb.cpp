// A pad's OUT pipe as WinUSB shows it, for the firmware-command probe:
// every write is logged as one line of hex bytes to FWPROBE_OUT_LOG. With
// FWPROBE_STALL=1 the pad never drains the pipe: a write completes only by
// the pipe's transfer time-out (ERROR_SEM_TIMEOUT), and with no time-out
// set it never completes, as on a real device.
#include <windows.h>

#include <cstdio>

namespace {

ULONG g_timeout_ms[256] = {};

void log_line(const char* text) {
  char path[MAX_PATH];
  if (!GetEnvironmentVariableA("FWPROBE_OUT_LOG", path, MAX_PATH)) return;
  if (FILE* f = std::fopen(path, "ab")) {
    std::fputs(text, f);
    std::fclose(f);
  }
}

bool stalled() {
  char value[8];
  return GetEnvironmentVariableA("FWPROBE_STALL", value, sizeof value) && value[0] == '1';
}

}  // namespace

extern "C" BOOL WINAPI WinUsb_SetPipePolicy(void* iface, UCHAR pipe, ULONG policy, ULONG length, void* value) {
  if (!iface || !value || length != sizeof(ULONG)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const ULONG v = *static_cast<const ULONG*>(value);
  if (policy == 3) g_timeout_ms[pipe] = v;  // PIPE_TRANSFER_TIMEOUT
  char line[64];
  std::snprintf(line, sizeof line, "policy pipe=%02x type=%lu value=%lu\n", pipe, policy, v);
  log_line(line);
  return TRUE;
}

extern "C" BOOL WINAPI WinUsb_WritePipe(void* iface, UCHAR pipe, UCHAR* buffer, ULONG length, ULONG* transferred,
                                        OVERLAPPED*) {
  if (!iface || (!buffer && length)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (stalled()) {
    Sleep(g_timeout_ms[pipe] ? g_timeout_ms[pipe] : INFINITE);
    log_line("write timed out\n");
    if (transferred) *transferred = 0;
    SetLastError(ERROR_SEM_TIMEOUT);
    return FALSE;
  }
  char line[8 + 3 * 64] = "write";
  size_t at = 5;
  for (ULONG i = 0; i < length && i < 64; ++i) at += std::snprintf(line + at, sizeof line - at, " %02x", buffer[i]);
  std::snprintf(line + at, sizeof line - at, "\n");
  log_line(line);
  if (transferred) *transferred = length;
  return TRUE;
}
