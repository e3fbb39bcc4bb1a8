/*
 * Parses hub I/O control records by copying them out of raw buffers with memcpy, so no alignment
 * or windows.h is needed: the interrupt pipe intervals of a connection record, the speed code from
 * version 2 flags, the driver key name and a hub's port count. The buffer readers check the size
 * before reading and give an empty or zero result for a buffer that is too short.
 */
#include "setup/HubLayout.h"

#include <algorithm>
#include <cstring>

using namespace usbioctl;

THubPipeSummary SummarizePipes(const uint8_t* buffer, size_t size) {
  THubPipeSummary s;
  if (size < sizeof(USB_NODE_CONNECTION_INFORMATION_EX)) return s;
  USB_NODE_CONNECTION_INFORMATION_EX head;
  std::memcpy(&head, buffer, sizeof head);
  const size_t room = (size - sizeof head) / sizeof(USB_PIPE_INFO);
  // Takes the smallest of the pipes the driver claims, the entries that fit after the 35-byte
  // header, and MaxPipes; e.g. size 365 with 40 claimed pipes gives room (365-35)/11 = 30, so
  // count 30.
  const size_t count = std::min<size_t>({head.NumberOfOpenPipes, room, MaxPipes});
  for (size_t i = 0; i < count; ++i) {
    USB_PIPE_INFO pipe;
    std::memcpy(&pipe, buffer + sizeof head + i * sizeof pipe, sizeof pipe);
    if ((pipe.EndpointDescriptor.bmAttributes & 3) != 3) continue;
    s.HasInterrupt = true;
    const uint8_t interval = pipe.EndpointDescriptor.bInterval;
    // A zero bInterval still marks the device as having interrupt pipes but is left out of the
    // range, so MinInterval stays 0 when every interval is zero.
    if (interval == 0) continue;
    if (s.MinInterval == 0 || s.MinInterval > interval) s.MinInterval = interval;
    if (interval > s.MaxInterval) s.MaxInterval = interval;
  }
  return s;
}

uint8_t SpeedFromV2Flags(uint8_t exSpeed, uint32_t flags) {
  if (flags & FlagSuperSpeedPlusOrHigher) return SpeedSuperPlus;
  if (flags & FlagSuperSpeedOrHigher) return SpeedSuper;
  return exSpeed;
}

std::string DriverKeyFromRecord(const uint8_t* buffer, size_t size) {
  constexpr size_t nameAt = offsetof(USB_NODE_CONNECTION_DRIVERKEY_NAME, DriverKeyName);
  std::string key;
  // Reads 16-bit little-endian units from the name's offset while a whole unit fits, so an odd
  // trailing byte is ignored.
  for (size_t at = nameAt; at + 2 <= size; at += 2) {
    const unsigned unit = buffer[at] | (buffer[at + 1] << 8);
    if (unit == 0) break;
    // Driver keys are a class GUID and a number: plain ASCII.
    key.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }
  return key;
}

unsigned HubPortCount(const uint8_t* buffer, size_t size) {
  if (size < sizeof(USB_NODE_INFORMATION)) return 0;
  USB_NODE_INFORMATION node;
  std::memcpy(&node, buffer, sizeof node);
  return node.NodeType == UsbHub ? node.HubDescriptor.bNumberOfPorts : 0;
}
