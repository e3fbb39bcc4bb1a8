// A small PNG reader for the logo: 8-bit RGBA, not interlaced, the image
// data inflated with zlib. Every length, CRC and size is checked before it
// is used: the bytes come from outside the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TPngImage {
  uint32_t Width = 0;
  uint32_t Height = 0;
  std::vector<uint8_t> Rgba;  // 4 bytes per pixel, rows top-down
};

// Larger images are refused rather than allocated (the logo has 1 M pixels).
constexpr uint64_t MaxPngPixels = uint64_t{4} << 20;

// Empty on success; otherwise why the bytes are no image this reader takes,
// and `image` is left empty.
std::string DecodePng(const uint8_t* data, size_t size, TPngImage& image);
