/*
 * Binds the reader thread to Windows: thin wrappers over the HidP calls for input reports in link
 * collection 0, and OverlappedRead, which lets read_one_report drive ReadFile, wait, cancel and
 * GetOverlappedResult on the closure's one OVERLAPPED and buffer. reader_loop repeats that read
 * until stop is set, parses each report that has bytes with parse_report, and publishes it under
 * the hand-off mutex. The closure holds only references, so everything it names must outlive
 * reader_loop.
 */
#include "reportpad_feeder/report_parsing_win32.h"

extern "C" {
#include <hidsdi.h>
}

#include "reportpad_feeder/sample_handoff.h"

namespace reportpad {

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
  // HidP_GetUsages takes the count as capacity in and length out; `count` changes only on success,
  // so a failure leaves the caller's capacity as it was.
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

// The reader's overlapped read on the device, for read_one_report.
struct OverlappedRead {
  ReaderClosure& c;

  ReadStart start(uint32_t& n) {
    DWORD got = 0;
    // The event is manual reset, so a signal left from the previous read would otherwise make
    // wait() return true at once for a read still pending.
    ResetEvent(c.overlapped.hEvent);
    if (ReadFile(c.device, c.buffer.data(), static_cast<DWORD>(c.buffer.size()), &got, &c.overlapped)) {
      n = got;
      return ReadStart::completed;
    }
    // Any error but ERROR_IO_PENDING is a failed start; read_one_report then sleeps 1 ms, so a
    // lost device does not spin the loop.
    return GetLastError() == ERROR_IO_PENDING ? ReadStart::pending : ReadStart::failed;
  }
  bool wait(uint32_t ms) { return WaitForSingleObject(c.overlapped.hEvent, ms) == WAIT_OBJECT_0; }
  // The read named by its OVERLAPPED, as the main thread names it at a stop.
  void cancel() { CancelIoEx(c.device, &c.overlapped); }
  bool collect(bool wait, uint32_t& n) {
    DWORD got = 0;
    // With `wait` true this blocks until the cancelled read has finished with the buffer; a
    // cancelled read returns false and yields no report.
    if (!GetOverlappedResult(c.device, &c.overlapped, &got, wait ? TRUE : FALSE)) return false;
    n = got;
    return true;
  }
  void sleep_1ms() { Sleep(1); }
};

}  // namespace

void reader_loop(ReaderClosure c) {
  OverlappedRead io{c};
  // A pending read times out after kReadWaitMs, so a set stop is seen within about 100 ms plus the
  // cancel.
  while (!c.stop.load()) {
    const uint32_t n = read_one_report(io);
    if (n == 0) continue;
    ControllerState state;
    if (!parse_report(c.info, c.info.kind, c.buffer.data(), n, state)) continue;
    publish_under_lock(c.mutex, c.latest, c.has_state, c.new_data, c.in_count, state);
  }
}

}  // namespace reportpad
