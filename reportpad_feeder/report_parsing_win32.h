// The reader thread of reportpad_feeder: one overlapped read at a time on
// the HID device, each completed report parsed and published.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "reportpad_feeder/report_parsing.h"

namespace reportpad {

struct ReaderClosure {
  std::atomic<bool>& stop;
  OVERLAPPED& overlapped;  // hEvent: manual reset, not signalled
  HANDLE& device;
  std::vector<uint8_t>& buffer;  // the input report length, at least 8
  HidDeviceInfo& info;
  std::mutex& mutex;
  ControllerState& latest;
  bool& has_state;
  std::atomic<bool>& new_data;
  std::atomic<uint64_t>& in_count;
};

ReaderClosure make_reader_closure(std::atomic<bool>& stop, OVERLAPPED& overlapped, HANDLE& device,
                                  std::vector<uint8_t>& buffer, HidDeviceInfo& info, std::mutex& mutex,
                                  ControllerState& latest, bool& has_state, std::atomic<bool>& new_data,
                                  std::atomic<uint64_t>& in_count);

// Returns at the first cycle that sees `stop`, with no read of its own
// pending.
void reader_loop(ReaderClosure c);

}  // namespace reportpad
