// Stand-in winusb.dll for the end-to-end tests.
//
// The device is the handle CreateFileW opened: a message-mode named pipe
// served by pad_pipe_server.exe, or a plain file (a device that is never
// read, or one whose text names the pad's pipe, see pipe_named_by_file).
// Writes are logged; PADFEED_WINUSB_OUT_STALL makes the OUT pipe never drain.
//
// Every read and write names its pipe in the log. Like WinUSB, the stand-in
// refuses a read on a pipe that is not an IN pipe of the interface, and a
// write on one that is not an OUT pipe of it, with ERROR_INVALID_PARAMETER.
//
// Every pipe message carries a one-byte tag that this DLL strips when the
// read is collected: 'D' data follows, 'Z' a zero-length transfer, 'E' an
// error completion with the 32-bit error code that follows. Reads pass
// straight through as overlapped ReadFile on the device handle, so their
// completion, ordering and cancellation (CancelIoEx, error 995) are the
// system's own.
#include <windows.h>
#include <winusb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Interface {
  HANDLE device = INVALID_HANDLE_VALUE;
  HANDLE owned_pipe = INVALID_HANDLE_VALUE;  // the pad's pipe, when the device file named it
  USB_INTERFACE_DESCRIPTOR descriptor{};
  std::vector<WINUSB_PIPE_INFORMATION> pipes;
  std::mutex mutex;
  std::map<const OVERLAPPED*, PUCHAR> buffers;  // reads in flight
  std::map<UCHAR, ULONG> transfer_timeout_ms;     // PIPE_TRANSFER_TIMEOUT per pipe
};

std::mutex log_mutex;

void log_line(const std::string& line) {
  const char* path = std::getenv("PADFEED_WINUSB_LOG");
  if (!path || !*path) return;
  std::lock_guard<std::mutex> lock(log_mutex);
  if (FILE* f = std::fopen(path, "ab")) {
    std::fputs((line + "\n").c_str(), f);
    std::fclose(f);
  }
}

std::string hex_byte(unsigned v) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02x", v & 0xFF);
  return text;
}

// Lines: "interface CLASS SUBCLASS PROTOCOL [ENDPOINTS]" and
// "pipe ID TYPE MAX_PACKET INTERVAL" (numbers in C notation).
void load_script(Interface& iface) {
  iface.descriptor.bLength = sizeof(USB_INTERFACE_DESCRIPTOR);
  iface.descriptor.bDescriptorType = 4;
  const char* path = std::getenv("PADFEED_WINUSB_SCRIPT");
  FILE* f = path ? std::fopen(path, "r") : nullptr;
  if (!f) return;
  bool endpoints_given = false;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    int a = 0, b = 0, c = 0, d = 0;
    int n = std::sscanf(line, "interface %i %i %i %i", &a, &b, &c, &d);
    if (n >= 3) {
      iface.descriptor.bInterfaceClass = static_cast<UCHAR>(a);
      iface.descriptor.bInterfaceSubClass = static_cast<UCHAR>(b);
      iface.descriptor.bInterfaceProtocol = static_cast<UCHAR>(c);
      if (n == 4) {
        iface.descriptor.bNumEndpoints = static_cast<UCHAR>(d);
        endpoints_given = true;
      }
      continue;
    }
    if (std::sscanf(line, "pipe %i %i %i %i", &a, &b, &c, &d) == 4) {
      WINUSB_PIPE_INFORMATION p{};
      p.PipeId = static_cast<UCHAR>(a);
      p.PipeType = static_cast<USBD_PIPE_TYPE>(b);
      p.MaximumPacketSize = static_cast<USHORT>(c);
      p.Interval = static_cast<UCHAR>(d);
      iface.pipes.push_back(p);
    }
  }
  std::fclose(f);
  if (!endpoints_given) iface.descriptor.bNumEndpoints = static_cast<UCHAR>(iface.pipes.size());
}

// A device that the program found through the system's device lists opens
// as a plain file that the test left in the prefix's device folder (Wine
// builds the interface path from the instance id, so it cannot be the pad's
// pipe). Its text names the pipe, which the stand-in then reads from.
HANDLE pipe_named_by_file(HANDLE device) {
  if (GetFileType(device) != FILE_TYPE_DISK) return INVALID_HANDLE_VALUE;
  char text[MAX_PATH] = {};
  OVERLAPPED ov{};
  ov.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD n = 0;
  const bool read = (ReadFile(device, text, sizeof text - 1, nullptr, &ov) || GetLastError() == ERROR_IO_PENDING) &&
                    GetOverlappedResult(device, &ov, &n, TRUE);
  CloseHandle(ov.hEvent);
  if (!read) return INVALID_HANDLE_VALUE;
  std::string name(text, n);
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  if (name.rfind("\\\\.\\pipe\\", 0) != 0) return INVALID_HANDLE_VALUE;
  return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_FLAG_OVERLAPPED,
                     nullptr);
}

Interface* as_interface(WINUSB_INTERFACE_HANDLE h) { return static_cast<Interface*>(h); }

// A transfer goes only to a pipe the interface lists, in that pipe's
// direction (bit 7 of the id set: IN).
bool pipe_accepts(const Interface& iface, UCHAR pipe, bool in) {
  if (((pipe & 0x80) != 0) != in) return false;
  for (const WINUSB_PIPE_INFORMATION& p : iface.pipes) {
    if (p.PipeId == pipe) return true;
  }
  return false;
}

// With PADFEED_WINUSB_OUT_STALL set the pad never drains its OUT endpoint:
// a write ends only by the pipe's transfer time-out, or never.
bool out_write_stalls(Interface& iface, UCHAR pipe) {
  const char* stall = std::getenv("PADFEED_WINUSB_OUT_STALL");
  if (!stall || !*stall) return false;
  ULONG timeout_ms = 0;
  {
    std::lock_guard<std::mutex> lock(iface.mutex);
    timeout_ms = iface.transfer_timeout_ms[pipe];
  }
  Sleep(timeout_ms == 0 ? INFINITE : timeout_ms);
  return true;
}

}  // namespace

extern "C" {

WINBOOL WINAPI WinUsb_Initialize(HANDLE device, PWINUSB_INTERFACE_HANDLE out) {
  if (device == INVALID_HANDLE_VALUE || !out) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  auto* iface = new Interface;
  iface->device = device;
  iface->owned_pipe = pipe_named_by_file(device);
  if (iface->owned_pipe != INVALID_HANDLE_VALUE) {
    iface->device = iface->owned_pipe;
    log_line("device file names a pipe");
  }
  DWORD mode = PIPE_READMODE_MESSAGE;
  SetNamedPipeHandleState(iface->device, &mode, nullptr, nullptr);  // fails harmlessly on a plain file
  load_script(*iface);
  *out = iface;
  log_line("initialize");
  return TRUE;
}

WINBOOL WINAPI WinUsb_Free(WINUSB_INTERFACE_HANDLE h) {
  log_line("free");
  Interface* iface = as_interface(h);
  if (iface->owned_pipe != INVALID_HANDLE_VALUE) CloseHandle(iface->owned_pipe);
  delete iface;
  return TRUE;
}

WINBOOL WINAPI WinUsb_QueryInterfaceSettings(WINUSB_INTERFACE_HANDLE h, UCHAR alt,
                                             PUSB_INTERFACE_DESCRIPTOR desc) {
  if (alt != 0) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  *desc = as_interface(h)->descriptor;
  return TRUE;
}

WINBOOL WINAPI WinUsb_QueryPipe(WINUSB_INTERFACE_HANDLE h, UCHAR alt, UCHAR index,
                                PWINUSB_PIPE_INFORMATION info) {
  Interface* iface = as_interface(h);
  if (alt != 0 || index >= iface->pipes.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  *info = iface->pipes[index];
  return TRUE;
}

WINBOOL WINAPI WinUsb_SetPipePolicy(WINUSB_INTERFACE_HANDLE h, UCHAR pipe, ULONG policy, ULONG length,
                                    PVOID value) {
  ULONG v = 0;
  std::memcpy(&v, value, length < sizeof v ? length : sizeof v);
  if (policy == PIPE_TRANSFER_TIMEOUT) {
    std::lock_guard<std::mutex> lock(as_interface(h)->mutex);
    as_interface(h)->transfer_timeout_ms[pipe] = v;
  }
  log_line("policy pipe=" + hex_byte(pipe) + " type=" + std::to_string(policy) + " length=" +
           std::to_string(length) + " value=" + std::to_string(v));
  return TRUE;
}

WINBOOL WINAPI WinUsb_GetPipePolicy(WINUSB_INTERFACE_HANDLE, UCHAR, ULONG, PULONG, PVOID) {
  SetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

WINBOOL WINAPI WinUsb_ReadPipe(WINUSB_INTERFACE_HANDLE h, UCHAR pipe, PUCHAR buffer, ULONG length, PULONG,
                               LPOVERLAPPED ov) {
  Interface* iface = as_interface(h);
  if (!pipe_accepts(*iface, pipe, true)) {
    log_line("read pipe=" + hex_byte(pipe) + " refused");
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  log_line("read pipe=" + hex_byte(pipe));
  if (!ov) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(iface->mutex);
    iface->buffers[ov] = buffer;
  }
  return ReadFile(iface->device, buffer, length, nullptr, ov);
}

WINBOOL WINAPI WinUsb_GetOverlappedResult(WINUSB_INTERFACE_HANDLE h, LPOVERLAPPED ov, LPDWORD transferred,
                                          WINBOOL wait) {
  Interface* iface = as_interface(h);
  DWORD n = 0;
  const WINBOOL ok = GetOverlappedResult(iface->device, ov, &n, wait);
  const DWORD error = GetLastError();
  PUCHAR buffer = nullptr;
  {
    std::lock_guard<std::mutex> lock(iface->mutex);
    auto it = iface->buffers.find(ov);
    if (it != iface->buffers.end()) buffer = it->second;
    if (ok || error != ERROR_IO_INCOMPLETE) iface->buffers.erase(ov);
  }
  if (!ok) {
    SetLastError(error);
    return FALSE;
  }
  *transferred = 0;
  if (n == 0 || !buffer) return TRUE;
  const UCHAR tag = buffer[0];
  if (tag == 'E') {
    DWORD code = ERROR_GEN_FAILURE;
    if (n >= 5) std::memcpy(&code, buffer + 1, 4);
    SetLastError(code);
    return FALSE;
  }
  if (tag == 'D') {
    std::memmove(buffer, buffer + 1, n - 1);
    *transferred = n - 1;
  }
  return TRUE;
}

WINBOOL WINAPI WinUsb_WritePipe(WINUSB_INTERFACE_HANDLE h, UCHAR pipe, PUCHAR buffer, ULONG length,
                                PULONG transferred, LPOVERLAPPED ov) {
  std::string line = "write pipe=" + hex_byte(pipe) + " bytes=";
  for (ULONG i = 0; i < length; ++i) line += hex_byte(buffer[i]).substr(2);
  if (!pipe_accepts(*as_interface(h), pipe, false)) {
    log_line(line + " refused");
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (out_write_stalls(*as_interface(h), pipe)) {
    log_line(line + " timed out");
    SetLastError(ERROR_SEM_TIMEOUT);
    return FALSE;
  }
  log_line(line);
  if (transferred) *transferred = length;
  if (ov) {
    ov->Internal = 0;
    ov->InternalHigh = length;
    if (ov->hEvent) SetEvent(ov->hEvent);
  }
  return TRUE;
}

WINBOOL WINAPI WinUsb_ResetPipe(WINUSB_INTERFACE_HANDLE, UCHAR pipe) {
  log_line("reset pipe=" + hex_byte(pipe));
  return TRUE;
}

WINBOOL WINAPI WinUsb_AbortPipe(WINUSB_INTERFACE_HANDLE h, UCHAR pipe) {
  log_line("abort pipe=" + hex_byte(pipe));
  CancelIoEx(as_interface(h)->device, nullptr);
  return TRUE;
}

WINBOOL WINAPI WinUsb_FlushPipe(WINUSB_INTERFACE_HANDLE, UCHAR) { return TRUE; }

}  // extern "C"
