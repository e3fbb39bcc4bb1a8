// Test control of the host's device finders: each returns the path set
// here and records what it was asked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/wide_text.h"

struct HostUsbDiscovery {
  WideString guid_path, vid_pid_path, instance_path;
  std::vector<std::string> calls;  // "guid {...}", "vid_pid 1234 5678 -1", "instance ID", "list 0 0 -1 0"
};

HostUsbDiscovery& host_usb_discovery();  // reset by assigning {}
