// The IN pipe's overlapped reads and the performance counter (Windows only).
#pragma once

#include <windows.h>
#include <winusb.h>

#include <cstdint>
#include <vector>

#include "bulkpad_feeder/pipe_io.h"

struct ReadSlot {
  OVERLAPPED overlapped{};
  HANDLE event = nullptr;  // manual reset, owned
  std::vector<uint8_t> buffer = std::vector<uint8_t>(kReadBufferSize, 0);
  bool pending = false;  // submitted and not yet collected
};

int64_t qpc_now();
int64_t qpc_frequency();

// Resets the event and starts a read of the whole buffer; false (after its
// message on standard error) when the read could not be started.
bool submit_read(WINUSB_INTERFACE_HANDLE winusb, uint8_t pipe, ReadSlot& slot);
