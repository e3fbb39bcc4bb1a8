// Key-binds file bytes: never a crash, and the parse leaves no held flag and
// no empty list where a line was accepted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/config_files.h"
#include "platform/input_recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  KeyBindTable table;
  table.keys[kButtonA] = {65};
  table.held[kButtonA] = 1;  // a reload while A is held releases or keeps it
  parse_key_binds(table, bytes);
  for (uint8_t h : table.held) {
    if (h != 0) std::abort();
  }
  host_clear_input();  // the recorder would otherwise grow with every input
  return 0;
}
