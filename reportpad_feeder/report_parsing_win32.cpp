#include "reportpad_feeder/report_parsing_win32.h"

extern "C" {
#include <hidsdi.h>
}

#include "reportpad_feeder/sample_handoff.h"

namespace reportpad {

namespace {
constexpr DWORD kReadWaitMs = 100;
}

bool hid_read_usage_value(void* preparsed, uint16_t usage_page, uint16_t usage, const uint8_t* report,
                          size_t length, uint32_t& value) {
  ULONG v = 0;
  const NTSTATUS status =
      HidP_GetUsageValue(HidP_Input, usage_page, 0, usage, &v, static_cast<PHIDP_PREPARSED_DATA>(preparsed),
                         reinterpret_cast<PCHAR>(const_cast<uint8_t*>(report)), static_cast<ULONG>(length));
  if (status != HIDP_STATUS_SUCCESS) return false;
  value = v;
  return true;
}

bool hid_read_usages(void* preparsed, uint16_t usage_page, uint16_t* usages, uint32_t& count, const uint8_t* report,
                     size_t length) {
  ULONG n = count;
  const NTSTATUS status =
      HidP_GetUsages(HidP_Input, usage_page, 0, usages, &n, static_cast<PHIDP_PREPARSED_DATA>(preparsed),
                     reinterpret_cast<PCHAR>(const_cast<uint8_t*>(report)), static_cast<ULONG>(length));
  if (status != HIDP_STATUS_SUCCESS) return false;
  count = n;
  return true;
}

uint32_t hid_max_usage_list_length(void* preparsed, uint16_t usage_page) {
  return HidP_MaxUsageListLength(HidP_Input, usage_page, static_cast<PHIDP_PREPARSED_DATA>(preparsed));
}

ReaderClosure make_reader_closure(std::atomic<bool>& stop, OVERLAPPED& overlapped, HANDLE& device,
                                  std::vector<uint8_t>& buffer, HidDeviceInfo& info, std::mutex& mutex,
                                  ControllerState& latest, bool& has_state, std::atomic<bool>& new_data,
                                  std::atomic<uint64_t>& in_count) {
  return ReaderClosure{stop, overlapped, device, buffer, info, mutex, latest, has_state, new_data, in_count};
}

namespace {

// One read: the byte count of a completed report, 0 for none.
DWORD read_one_report(ReaderClosure& c) {
  DWORD n = 0;
  ResetEvent(c.overlapped.hEvent);
  if (ReadFile(c.device, c.buffer.data(), static_cast<DWORD>(c.buffer.size()), &n, &c.overlapped)) return n;
  if (GetLastError() != ERROR_IO_PENDING) {
    Sleep(1);
    return 0;
  }
  if (WaitForSingleObject(c.overlapped.hEvent, kReadWaitMs) != WAIT_OBJECT_0) {
    // The cancelled read must be finished with the buffer before the next.
    CancelIo(c.device);
    GetOverlappedResult(c.device, &c.overlapped, &n, TRUE);
    return 0;
  }
  if (!GetOverlappedResult(c.device, &c.overlapped, &n, FALSE)) return 0;
  return n;
}

}  // namespace

void reader_loop(ReaderClosure c) {
  while (!c.stop.load()) {
    const DWORD n = read_one_report(c);
    if (n == 0) continue;
    ControllerState state;
    if (!parse_report(c.info, c.info.kind, c.buffer.data(), n, state)) continue;
    publish_under_lock(c.mutex, c.latest, c.has_state, c.new_data, c.in_count, state);
  }
}

}  // namespace reportpad
