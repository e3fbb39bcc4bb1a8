// The logo's PNG reader on arbitrary bytes: it must refuse or decode, never
// read outside the input, and a decoded image must hold exactly its pixels.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "setup/PngImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPngImage image;
  const std::string error = DecodePng(data, size, image);
  if (error.empty() && image.Rgba.size() != size_t{image.Width} * image.Height * 4) std::abort();
  if (!error.empty() && !image.Rgba.empty()) std::abort();
  return 0;
}
