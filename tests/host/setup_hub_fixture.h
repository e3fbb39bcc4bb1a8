// Builds USB_NODE_CONNECTION_INFORMATION_EX records for the hub tests: the
// fixed part with a speed and a claimed pipe count, then the pipe entries.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "setup/HubLayout.h"

struct TPipeEntry {
  uint8_t attributes;
  uint8_t interval;
};

// `size` 0: exactly the fixed part and the given pipes.
inline std::vector<uint8_t> ConnectionRecord(uint8_t speed, uint32_t claimedPipes, const std::vector<TPipeEntry>& pipes,
                                             size_t size = 0) {
  using namespace usbioctl;
  const size_t natural = sizeof(USB_NODE_CONNECTION_INFORMATION_EX) + pipes.size() * sizeof(USB_PIPE_INFO);
  std::vector<uint8_t> buf(size ? size : natural, 0);
  USB_NODE_CONNECTION_INFORMATION_EX head{};
  head.ConnectionIndex = 1;
  head.Speed = speed;
  head.NumberOfOpenPipes = claimedPipes;
  std::memcpy(buf.data(), &head, sizeof head);
  for (size_t i = 0; i < pipes.size(); ++i) {
    USB_PIPE_INFO pipe{};
    pipe.EndpointDescriptor.bLength = 7;
    pipe.EndpointDescriptor.bDescriptorType = 5;
    pipe.EndpointDescriptor.bmAttributes = pipes[i].attributes;
    pipe.EndpointDescriptor.bInterval = pipes[i].interval;
    const size_t at = sizeof head + i * sizeof pipe;
    if (at + sizeof pipe <= buf.size()) std::memcpy(buf.data() + at, &pipe, sizeof pipe);
  }
  return buf;
}
