// What Setup's window shows on the screen, read back by the GUI driver: a
// rectangle of the screen as pixels, saved as a PNG file for a reviewer, and
// the dark ("ink") pixels per band of rows, which tell drawn text from empty
// cells.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

struct TScreenPixels {
  int Width = 0, Height = 0;
  std::vector<uint32_t> Bgrx;  // top-down rows, 0x00RRGGBB
  uint32_t At(int x, int y) const {
    return Bgrx[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
  }
};

// The screen's pixels in that rectangle (screen coordinates); empty when
// the screen cannot be read.
TScreenPixels CaptureScreen(const RECT& area);

// An 8-bit RGB PNG of the pixels; false when the file cannot be written.
bool SavePng(const TScreenPixels& pixels, const std::string& path);

// Pixels darker than the grid lines and the cell colours: text.
bool IsInk(uint32_t pixel);

// The ink pixels of each band of `bandHeight` rows, from the top.
std::vector<int> InkPerBand(const TScreenPixels& pixels, int bandHeight);
