/*
 * Captures a screen rectangle into a 32-bit top-down DIB section and keeps the pixels as
 * 0x00RRGGBB. It can write them out as a minimal PNG built by hand with zlib's compress2 and
 * crc32, or count dark pixels per band of rows. CaptureScreen returns empty pixels for a
 * zero-sized area or a failed blit; SavePng then returns false and InkPerBand an empty list.
 */
#include "gui_pixels.h"

#include <zlib.h>

#include <cstdio>

TScreenPixels CaptureScreen(const RECT& area) {
  TScreenPixels pixels;
  const int w = area.right - area.left, h = area.bottom - area.top;
  if (w <= 0 || h <= 0) return pixels;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  // A negative height makes the DIB top-down, so row 0 is the rectangle's top, as At expects.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (BitBlt(memory, 0, 0, w, h, screen, area.left, area.top, SRCCOPY)) {
      // GDI may batch the blit; flushing makes sure bits holds the pixels before they are copied.
      GdiFlush();
      pixels.Width = w;
      pixels.Height = h;
      const auto* p = static_cast<const uint32_t*>(bits);
      pixels.Bgrx.assign(p, p + static_cast<size_t>(w) * static_cast<size_t>(h));
      // The top byte is cleared so pixels compare equal to 0x00RRGGBB constants.
      for (uint32_t& px : pixels.Bgrx) px &= 0xFFFFFF;
    }
    // The old bitmap is selected back first, since a bitmap still selected into a DC cannot be
    // deleted.
    SelectObject(memory, old);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

namespace {

void PutBig32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void Chunk(std::string& out, const char* type, const std::string& data) {
  PutBig32(out, static_cast<uint32_t>(data.size()));
  // The CRC covers the type and the data but not the length, as PNG chunks require.
  const std::string typed = std::string(type, 4) + data;
  out += typed;
  PutBig32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                            static_cast<uInt>(typed.size()))));
}

}  // namespace

bool SavePng(const TScreenPixels& pixels, const std::string& path) {
  if (pixels.Width <= 0 || pixels.Height <= 0) return false;
  std::string raw;
  raw.reserve(static_cast<size_t>(pixels.Height) * (1 + 3 * static_cast<size_t>(pixels.Width)));
  for (int y = 0; y < pixels.Height; ++y) {
    // Each scanline starts with filter type 0, so raw holds Height*(1+3*Width) bytes; e.g. 2x2
    // pixels give 14 bytes.
    raw.push_back('\0');  // no filter
    for (int x = 0; x < pixels.Width; ++x) {
      const uint32_t px = pixels.At(x, y);
      // 0x00RRGGBB is split into R, G, B bytes, the order PNG's RGB expects.
      raw.push_back(static_cast<char>((px >> 16) & 0xFF));
      raw.push_back(static_cast<char>((px >> 8) & 0xFF));
      raw.push_back(static_cast<char>(px & 0xFF));
    }
  }
  // compressBound gives the largest possible output; compress2 updates size to the actual length,
  // and the buffer is cut to it.
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
                static_cast<uLong>(raw.size()), 9) != Z_OK)
    return false;
  packed.resize(size);
  std::string header;
  PutBig32(header, static_cast<uint32_t>(pixels.Width));
  PutBig32(header, static_cast<uint32_t>(pixels.Height));
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
  std::string png("\x89PNG\r\n\x1A\n", 8);
  Chunk(png, "IHDR", header);
  Chunk(png, "IDAT", packed);
  Chunk(png, "IEND", "");
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(png.data(), 1, png.size(), f) == png.size();
  // A failed close also counts as failure, since buffered bytes are written at close.
  return std::fclose(f) == 0 && written;
}

bool IsInk(uint32_t pixel) {
  const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  // Dark means a channel sum below 288, an average under 96; e.g. 0x505050 sums to 240 and is ink,
  // while 0x808080 sums to 384 and is not.
  return r + g + b < 3 * 96;
}

std::vector<int> InkPerBand(const TScreenPixels& pixels, int bandHeight) {
  std::vector<int> bands;
  if (bandHeight <= 0) return bands;
  for (int top = 0; top < pixels.Height; top += bandHeight) {
    int ink = 0;
    // The last band may be shorter; e.g. Height 25 with bands of 10 gives three bands, the last of
    // 5 rows.
    for (int y = top; y < top + bandHeight && y < pixels.Height; ++y)
      for (int x = 0; x < pixels.Width; ++x) ink += IsInk(pixels.At(x, y)) ? 1 : 0;
    bands.push_back(ink);
  }
  return bands;
}
