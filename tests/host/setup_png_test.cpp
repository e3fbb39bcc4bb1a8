// The logo's PNG reader: every row filter, and the malformed files it must
// refuse without reading past the bytes it was given.
#include <gtest/gtest.h>

#include <zlib.h>

#include <fstream>
#include <iterator>

#include "setup/PngImage.h"

namespace {

using TBytes = std::vector<uint8_t>;

// PNG stores its integers most significant byte first.
void Put32(TBytes& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// The length counts only the data. The CRC, from zlib's crc32, covers the type and the data.
void Chunk(TBytes& out, const char* type, const TBytes& data) {
  Put32(out, static_cast<uint32_t>(data.size()));
  TBytes body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Put32(out, static_cast<uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

// The 13 IHDR bytes are width, height, bit depth, colour type, compression, filter method and
// interlace. The defaults give 8-bit RGBA without interlacing, the only form the reader accepts.
TBytes Header(uint32_t w, uint32_t h, uint8_t depth = 8, uint8_t colour = 6, uint8_t interlace = 0) {
  TBytes ihdr;
  Put32(ihdr, w);
  Put32(ihdr, h);
  ihdr.insert(ihdr.end(), {depth, colour, 0, 0, interlace});
  return ihdr;
}

// compress needs the buffer size on input and replaces it with the compressed length, so the
// buffer is then cut to that length.
TBytes Compress(const TBytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  TBytes out(size);
  compress(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
  out.resize(size);
  return out;
}

// The tEXt chunk is ancillary, so the reader must skip it. The flag that drops IEND lets a test
// check that a missing end chunk is refused.
TBytes Png(const TBytes& ihdr, const TBytes& raw, bool end = true) {
  TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "tEXt", {'a', 0, 'b'});
  const TBytes z = Compress(raw);
  // Split over two IDAT chunks: the reader joins them.
  Chunk(png, "IDAT", TBytes(z.begin(), z.begin() + static_cast<long>(z.size() / 2)));
  Chunk(png, "IDAT", TBytes(z.begin() + static_cast<long>(z.size() / 2), z.end()));
  if (end) Chunk(png, "IEND", {});
  return png;
}

// The pixels of a 3 x 3 test image, and its rows filtered by `filter`.
TBytes Pixels() {
  // Thirty-six bytes fill 3 x 3 RGBA pixels. The values i * 37 + 11 wrap past 255 (i = 7 gives
  // 270, stored as 14), so neighbouring bytes differ and every filter leaves nonzero remainders.
  TBytes p;
  for (int i = 0; i < 36; ++i) p.push_back(static_cast<uint8_t>(i * 37 + 11));
  return p;
}

// The prediction is the neighbour closest to a + b - c, with ties going to a, then b, then c.
uint8_t PaethOf(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Each of the three rows begins with its filter byte and has 12 bytes. a is the byte one pixel (4
// bytes) to the left, b the byte above and c the byte above-left, each 0 outside the image. Filter
// 3 averages a and b, rounding down. The uint8_t cast takes the difference modulo 256.
TBytes Filtered(const TBytes& pixels, uint8_t filter) {
  TBytes raw;
  const size_t stride = 12;
  for (size_t y = 0; y < 3; ++y) {
    raw.push_back(filter);
    for (size_t x = 0; x < stride; ++x) {
      const int v = pixels[y * stride + x];
      const int a = x >= 4 ? pixels[y * stride + x - 4] : 0;
      const int b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const int c = (y > 0 && x >= 4) ? pixels[(y - 1) * stride + x - 4] : 0;
      const int predicted = filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : filter == 4 ? PaethOf(a, b, c) : 0;
      raw.push_back(static_cast<uint8_t>(v - predicted));
    }
  }
  return raw;
}

// Filters 0 to 4 must each decode back to the original pixels.
TEST(SetupPng, EveryRowFilter) {
  for (uint8_t filter = 0; filter <= 4; ++filter) {
    TPngImage image;
    const TBytes png = Png(Header(3, 3), Filtered(Pixels(), filter));
    ASSERT_EQ(DecodePng(png.data(), png.size(), image), "") << int(filter);
    EXPECT_EQ(image.Width, 3u);
    EXPECT_EQ(image.Height, 3u);
    EXPECT_EQ(image.Rgba, Pixels()) << "filter " << int(filter);
  }
}

// The shipped logo is read from the source tree relative to PADFEED_TEST_DATA. A zero alpha in its
// first pixel shows that transparency comes through.
TEST(SetupPng, TheLogoDecodes) {
  std::ifstream in(PADFEED_TEST_DATA "/../../setup/res/logo.png", std::ios::binary);
  const TBytes png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TPngImage image;
  ASSERT_EQ(DecodePng(png.data(), png.size(), image), "");
  EXPECT_EQ(image.Width, 1600u);
  EXPECT_EQ(image.Height, 640u);
  EXPECT_EQ(image.Rgba.size(), 1600u * 640u * 4u);
  EXPECT_EQ(image.Rgba[3], 0) << "the corner fades out";
}

// Byte 29 is the first IHDR CRC byte: 8 signature bytes, then length and type, then 13 data bytes.
// The tEXt chunk starts at 33, after IHDR's 25 bytes, so byte 36 is the low byte of its length,
// and 0x7F claims 127 bytes. In the filtered data, byte 13 is the second row's filter byte, since
// each row is 1 + 12 bytes. Cutting at 60 leaves the first IDAT, which starts at 48, shorter than
// its stated length.
TEST(SetupPng, MalformedFilesRefused) {
  const TBytes good = Png(Header(3, 3), Filtered(Pixels(), 0));
  TBytes badCrc = good;
  badCrc[8 + 8 + 13] ^= 1;  // the header's CRC
  TBytes longChunk = good;
  longChunk[8 + 25 + 3] = 0x7F;  // the tEXt chunk claims more bytes than follow
  TBytes shortRows = Filtered(Pixels(), 0);
  shortRows.pop_back();
  TBytes extraRows = Filtered(Pixels(), 0);
  extraRows.push_back(0);
  TBytes badFilter = Filtered(Pixels(), 0);
  badFilter[13] = 5;
  struct Case {
    const char* what;
    TBytes png;
    std::string error;
  } cases[] = {
      {"empty", {}, "no PNG signature"},
      {"signature only", TBytes(good.begin(), good.begin() + 8), "truncated chunk"},
      {"cut in the middle", TBytes(good.begin(), good.begin() + 60), "chunk longer than the file"},
      {"no end chunk", Png(Header(3, 3), Filtered(Pixels(), 0), false), "truncated chunk"},
      {"header CRC", badCrc, "chunk CRC mismatch"},
      {"chunk length", longChunk, "chunk longer than the file"},
      {"RGB", Png(Header(3, 3, 8, 2), Filtered(Pixels(), 0)), "not 8-bit RGBA"},
      {"16-bit", Png(Header(3, 3, 16, 6), Filtered(Pixels(), 0)), "not 8-bit RGBA"},
      {"interlaced", Png(Header(3, 3, 8, 6, 1), Filtered(Pixels(), 0)), "interlaced"},
      {"zero width", Png(Header(0, 3), Filtered(Pixels(), 0)), "bad image size"},
      {"huge", Png(Header(1u << 20, 1u << 20), Filtered(Pixels(), 0)), "image too large"},
      {"rows short", Png(Header(3, 3), shortRows), "image data incomplete or corrupt"},
      {"rows long", Png(Header(3, 3), extraRows), "more image data than the image holds"},
      {"row filter 5", Png(Header(3, 3), badFilter), "unknown row filter"},
  };
  // Every refused file must also leave the image empty with width 0.
  for (const Case& c : cases) {
    TPngImage image;
    EXPECT_EQ(DecodePng(c.png.data(), c.png.size(), image), c.error) << c.what;
    EXPECT_TRUE(image.Rgba.empty()) << c.what;
    EXPECT_EQ(image.Width, 0u) << c.what;
  }
}

// An uppercase first letter marks a chunk as critical in PNG, so ZZZZ cannot be skipped. A null
// pointer with a nonzero size is reported as "no data" rather than as a missing signature.
TEST(SetupPng, UnknownCriticalChunkRefused) {
  TBytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Chunk(png, "IHDR", Header(3, 3));
  Chunk(png, "ZZZZ", {1});
  TPngImage image;
  EXPECT_EQ(DecodePng(png.data(), png.size(), image), "unknown critical chunk");
  EXPECT_EQ(DecodePng(nullptr, 0, image), "no PNG signature");
  EXPECT_EQ(DecodePng(nullptr, 8, image), "no data");
}

}  // namespace
