// Remaps file bytes: never a crash; every entry the parse sets is complete
// (a button entry has a valid target, a key entry keys, a mouse entry a name).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/button_mapping.h"
#include "core/config_files.h"
#include "platform/input_recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RemapTable table;
  parse_remaps(table, std::string_view(reinterpret_cast<const char*>(data), size));
  for (const auto& e : table.entries) {
    if (e.kind < kRemapNone || e.kind > kRemapMouse) std::abort();
    if (e.kind == kRemapButton && (e.target < 0 || e.target >= static_cast<ButtonId>(kButtonCount))) std::abort();
    if (e.kind == kRemapKeys && e.keys.empty()) std::abort();
    if (e.kind == kRemapMouse && e.mouse.empty()) std::abort();
  }
  ButtonStates src{}, dst{};
  src.fill(1);
  apply_remaps(table, src, dst);
  host_clear_input();  // the recorder would otherwise grow with every input
  return 0;
}
