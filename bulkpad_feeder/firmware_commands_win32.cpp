#include <windows.h>
// windows.h first: winusb.h needs its types.
#include <winusb.h>

#include <cstdio>

#include "bulkpad_feeder/firmware_commands.h"
#include "core/win_text.h"

namespace {

struct OutPipe {
  WINUSB_INTERFACE_HANDLE usb_interface;
  UCHAR id;
};

// Synchronous: the command has completed (or timed out) before the next
// line is handled. Only a time-out is acted on: the pad is not draining.
bool write_out_pipe(void* context, const uint8_t* bytes, uint32_t size) {
  const OutPipe& pipe = *static_cast<const OutPipe*>(context);
  UCHAR buffer[3] = {};
  CopyMemory(buffer, bytes, size);
  ULONG transferred = 0;
  if (WinUsb_WritePipe(pipe.usb_interface, pipe.id, buffer, size, &transferred, nullptr)) return true;
  return GetLastError() != ERROR_SEM_TIMEOUT;
}

void set_out_timeout(FirmwareCommandFile& file, const OutPipe& pipe) {
  if (file.timed_interface == pipe.usb_interface && file.timed_pipe == pipe.id) return;
  ULONG timeout_ms = kFirmwareOutTimeoutMs;
  WinUsb_SetPipePolicy(pipe.usb_interface, pipe.id, PIPE_TRANSFER_TIMEOUT, sizeof timeout_ms, &timeout_ms);
  file.timed_interface = pipe.usb_interface;
  file.timed_pipe = pipe.id;
}

}  // namespace

bool read_file_head(const WideString& path, size_t max_bytes, std::string& bytes) {
  bytes.clear();
  FILE* f = _wfopen(as_wchar(path), L"rb");
  if (!f) return false;
  bytes.resize(max_bytes);
  bytes.resize(std::fread(bytes.data(), 1, max_bytes, f));
  std::fclose(f);
  return true;
}

void poll_firmware_commands(FirmwareCommandFile& file, void* usb_interface, uint8_t out_pipe) {
  if (usb_interface == nullptr || out_pipe == 0 || file.path.empty()) return;
  OutPipe pipe{usb_interface, out_pipe};
  set_out_timeout(file, pipe);
  poll_firmware_command_file(file, write_out_pipe, &pipe);
}
