// Host stand-in of usb_discovery_win32.cpp: recording finders.
#include <cstdio>

#include "bulkpad_feeder/usb_discovery.h"
#include "platform/host_usb_discovery.h"

// One function-local static record serves all four finders for the whole process; each call
// appends to its calls list and nothing here clears it, so a test sees lines left by earlier
// calls.
HostUsbDiscovery& host_usb_discovery() {
  static HostUsbDiscovery state;
  return state;
}

WideString find_path_by_guid(const Guid& guid) {
  char text[64];
  // Only data4[0] and data4[1] go into the text, so two GUIDs that differ only in data4[2..7]
  // record the same line; the longest text is 28 characters and fits in 64.
  std::snprintf(text, sizeof text, "guid %08X-%04X-%04X-%02X%02X", guid.data1, guid.data2, guid.data3, guid.data4[0],
                guid.data4[1]);
  host_usb_discovery().calls.push_back(text);
  return host_usb_discovery().guid_path;
}

WideString find_path_by_vid_pid(uint16_t vid, uint16_t pid, int32_t mi) {
  char text[64];
  std::snprintf(text, sizeof text, "vid_pid %04X %04X %d", vid, pid, mi);
  host_usb_discovery().calls.push_back(text);
  return host_usb_discovery().vid_pid_path;
}

WideString find_path_by_instance_id(const WideString& instance_id) {
  host_usb_discovery().calls.push_back("instance " + utf16_to_utf8(instance_id));
  return host_usb_discovery().instance_path;
}

// Only records its arguments; filter prints as 1 or 0, so vid 0x054C, pid 0x0CE6, mi -1, filter
// true gives "list 054C 0CE6 -1 1".
void list_usb_devices(uint16_t vid, uint16_t pid, int32_t mi, bool filter) {
  char text[64];
  std::snprintf(text, sizeof text, "list %04X %04X %d %d", vid, pid, mi, filter ? 1 : 0);
  host_usb_discovery().calls.push_back(text);
}
