/*
 * Decodes a non-interlaced 8-bit RGBA PNG into a tightly packed RGBA buffer. Decode checks the
 * signature, reads IHDR through NextChunk and ReadHeader, and gathers every IDAT payload until
 * IEND. It then inflates them with zlib into a buffer sized exactly for the filtered rows, and
 * Unfilter rebuilds each row. Every step returns an error text that is empty on success, and
 * DecodePng resets the image whenever one is returned.
 */
#include "setup/PngImage.h"

#include <zlib.h>

#include <cstring>

namespace {

constexpr uint8_t Signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t MaxChunkLength = 0x7FFFFFFF;
constexpr size_t BytesPerPixel = 4;

uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

struct TChunk {
  uint32_t Length;
  char Type[5];
  const uint8_t* Data;
};

// The chunk at `offset`, its CRC checked; advances past it.
std::string NextChunk(const uint8_t* data, size_t size, size_t& offset, TChunk& chunk) {
  // Twelve bytes frame each chunk: 4 of length, 4 of type and 4 of CRC; offset never passes size,
  // because it only advances past whole checked chunks.
  if (size - offset < 12) return "truncated chunk";
  chunk.Length = BigEndian32(data + offset);
  if (chunk.Length > MaxChunkLength || chunk.Length > size - offset - 12) return "chunk longer than the file";
  std::memcpy(chunk.Type, data + offset + 4, 4);
  chunk.Type[4] = '\0';
  chunk.Data = data + offset + 8;
  // The CRC covers the type and the data, not the length field.
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), data + offset + 4, chunk.Length + 4);
  if (crc != BigEndian32(chunk.Data + chunk.Length)) return "chunk CRC mismatch";
  offset += size_t{chunk.Length} + 12;
  return std::string();
}

std::string ReadHeader(const TChunk& chunk, TPngImage& image) {
  if (std::strcmp(chunk.Type, "IHDR") != 0 || chunk.Length != 13) return "first chunk is no image header";
  const uint8_t* h = chunk.Data;
  image.Width = BigEndian32(h);
  image.Height = BigEndian32(h + 4);
  if (image.Width == 0 || image.Height == 0 || image.Width > MaxChunkLength || image.Height > MaxChunkLength)
    return "bad image size";
  // Multiplied in 64 bits so that a product like 70000 × 70000 cannot wrap before the check
  // against MaxPngPixels.
  if (uint64_t{image.Width} * image.Height > MaxPngPixels) return "image too large";
  // Bit depth must be 8 and color type 6 (RGBA), matching the 4 bytes per pixel used below.
  if (h[8] != 8 || h[9] != 6) return "not 8-bit RGBA";
  if (h[10] != 0 || h[11] != 0) return "unknown compression or filter method";
  if (h[12] != 0) return "interlaced";
  return std::string();
}

std::string Inflate(const std::vector<uint8_t>& compressed, std::vector<uint8_t>& raw) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) return "inflate failed";
  stream.next_in = const_cast<Bytef*>(compressed.data());
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = raw.data();
  stream.avail_out = static_cast<uInt>(raw.size());
  const int status = inflate(&stream, Z_FINISH);
  const bool complete = status == Z_STREAM_END && stream.avail_out == 0;
  // A full output without stream end means compressed data remains beyond the image; a stream end
  // with room left means too few bytes, reported as incomplete.
  const bool tooMuch = stream.avail_out == 0 && status != Z_STREAM_END;
  inflateEnd(&stream);
  if (tooMuch) return "more image data than the image holds";
  return complete ? std::string() : "image data incomplete or corrupt";
}

uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = p > a ? p - a : a - p, pb = p > b ? p - b : b - p, pc = p > c ? p - c : c - p;
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

// Undoes the per-row filters in place of the output rows.
std::string Unfilter(const std::vector<uint8_t>& raw, TPngImage& image) {
  const size_t stride = size_t{image.Width} * BytesPerPixel;
  image.Rgba.assign(stride * image.Height, 0);
  for (size_t y = 0; y < image.Height; ++y) {
    // Each raw row is one filter byte followed by stride bytes; for width 2, a row takes 9 bytes.
    const uint8_t filter = raw[y * (stride + 1)];
    const uint8_t* in = raw.data() + y * (stride + 1) + 1;
    uint8_t* out = image.Rgba.data() + y * stride;
    // The row above is read from the already unfiltered output, because the filters predict from
    // reconstructed bytes.
    const uint8_t* up = y > 0 ? out - stride : nullptr;
    if (filter > 4) return "unknown row filter";
    for (size_t x = 0; x < stride; ++x) {
      // a, b and c are the same byte of the pixel to the left, above and above-left, or 0 outside
      // the image.
      const int a = x >= BytesPerPixel ? out[x - BytesPerPixel] : 0;
      const int b = up ? up[x] : 0;
      const int c = (up && x >= BytesPerPixel) ? up[x - BytesPerPixel] : 0;
      int predicted = 0;
      switch (filter) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: predicted = Paeth(a, b, c); break;
        default: break;
      }
      // The cast wraps the sum modulo 256, e.g. 200 + 100 gives 44.
      out[x] = static_cast<uint8_t>(in[x] + predicted);
    }
  }
  return std::string();
}

std::string Decode(const uint8_t* data, size_t size, TPngImage& image) {
  if (size < sizeof Signature || std::memcmp(data, Signature, sizeof Signature) != 0) return "no PNG signature";
  size_t offset = sizeof Signature;
  TChunk chunk{};
  std::string error = NextChunk(data, size, offset, chunk);
  if (error.empty()) error = ReadHeader(chunk, image);
  std::vector<uint8_t> compressed;
  while (error.empty()) {
    error = NextChunk(data, size, offset, chunk);
    if (!error.empty()) break;
    if (std::strcmp(chunk.Type, "IEND") == 0) break;
    // Checked by subtraction so the total never passes MaxChunkLength; e.g. 0x7FFFFFF0 bytes
    // already gathered plus a 32-byte chunk is rejected.
    if (std::strcmp(chunk.Type, "IDAT") == 0 && chunk.Length > MaxChunkLength - compressed.size())
      error = "image data too large";
    else if (std::strcmp(chunk.Type, "IDAT") == 0)
      compressed.insert(compressed.end(), chunk.Data, chunk.Data + chunk.Length);
    else if (chunk.Type[0] >= 'A' && chunk.Type[0] <= 'Z' && std::strcmp(chunk.Type, "PLTE") != 0)
      error = "unknown critical chunk";
  }
  if (!error.empty()) return error;
  if (compressed.empty()) return "no image data";
  // Exactly (width × 4 + 1) × height bytes, so Inflate can require the stream to fill it
  // completely.
  std::vector<uint8_t> raw((size_t{image.Width} * BytesPerPixel + 1) * image.Height);
  error = Inflate(compressed, raw);
  return error.empty() ? Unfilter(raw, image) : error;
}

}  // namespace

std::string DecodePng(const uint8_t* data, size_t size, TPngImage& image) {
  image = TPngImage{};
  // Null data is accepted only with size 0, which then fails the signature check.
  std::string error = (data || size == 0) ? Decode(data, size, image) : "no data";
  if (!error.empty()) image = TPngImage{};
  return error;
}
