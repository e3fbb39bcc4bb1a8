// Instance ids, device paths and GUID text come from the system and the
// command line: any 16-bit text must parse or fail cleanly, and a parsed id
// must match the values it parsed to.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "bulkpad_feeder/usb_discovery.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WideString text;
  for (size_t i = 0; i + 1 < size; i += 2) text.push_back(static_cast<WideChar>(data[i] | (data[i + 1] << 8)));

  uint16_t vid = 0, pid = 0;
  int32_t mi = -1;
  if (parse_usb_instance_ids(text, vid, pid, mi)) {
    if (!instance_id_matches(text, {vid, pid, mi}) || !instance_id_matches(text, {vid, pid, -1})) std::abort();
  }
  const UsbMatch want{0xCAFE, 0x4030, size % 2 ? 2 : -1};
  const bool path_match = device_path_matches(text, want);
  if (path_match && device_path_hardware_part(text).empty()) std::abort();
  Guid guid;
  if (parse_guid_string(text, guid) && text.size() != 38) std::abort();
  if (to_upper_wide(text).size() != text.size()) std::abort();
  int32_t field = 0;
  parse_hex_field(text, size % 7, size % 5, field);
  return 0;
}
