// Kbm file bytes: never a crash, and the sensitivity always stays finite.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/config_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  KbmSettings settings;
  parse_kbm_settings(settings, std::string_view(reinterpret_cast<const char*>(data), size));
  if (!std::isfinite(settings.sensitivity)) std::abort();
  return 0;
}
