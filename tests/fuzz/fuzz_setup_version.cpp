// Driver files are outside bytes: the PE resource walk and the version block
// parser must stay inside whatever they are given.
#include <cstddef>
#include <cstdint>
#include <string>

#include "setup/VersionBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As a whole image, and as a bare version block.
  const std::string block = FindVersionResource(data, size);
  QueryFileVersion(reinterpret_cast<const uint8_t*>(block.data()), block.size());
  QueryFileVersion(data, size);
  return 0;
}
