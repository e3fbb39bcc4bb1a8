/*
 * Pulls the FileVersion string out of raw file bytes in two stages. FindVersionResource walks a PE
 * image's headers and section table to the resource directory, descends three directory levels to
 * the version data entry and returns its bytes. QueryFileVersion treats such bytes as a tree of
 * length-prefixed nodes: ReadNode decodes one node, FindChild and FindPath walk named children,
 * and the first translation entry picks which string table to search. Each read is checked against
 * the image or node bounds before it is made, and a failed check gives an empty result.
 */
#include "setup/VersionBlock.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Little-endian reads; the caller must already have checked that 2 or 4 bytes are in range.
uint32_t Read16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | (p[1] << 8)); }
uint32_t Read32(const uint8_t* p) { return Read16(p) | (Read16(p + 2) << 16); }
// Rounds up to a multiple of 4, e.g. 13 becomes 16 and 16 stays 16.
size_t Align4(size_t v) { return (v + 3) & ~size_t{3}; }

// --- PE resources -----------------------------------------------------------

struct TImage {
  const uint8_t* data;
  size_t size;
  // Testing at <= size first keeps size - at from wrapping, and comparing n with the remainder
  // avoids overflowing at + n.
  bool Has(size_t at, size_t n) const { return at <= size && n <= size - at; }
};

struct TSection {
  // Virtual address, virtual size, file offset and file size of one section, in that order, as
  // read from the section table.
  uint32_t va, vsize, raw, rawSize;
};

bool RvaToOffset(const std::vector<TSection>& sections, uint32_t rva, size_t& offset) {
  for (const TSection& s : sections) {
    const uint32_t span = s.vsize ? s.vsize : s.rawSize;
    // A zero virtual size falls back to the file size, and the RVA must also lie inside the
    // section's file data: with va 0x1000 and raw 0x400, rva 0x1010 maps to offset 0x410, while an
    // RVA past rawSize maps to nothing.
    if (rva >= s.va && rva - s.va < span && rva - s.va < s.rawSize) {
      offset = static_cast<size_t>(s.raw) + (rva - s.va);
      return true;
    }
  }
  return false;
}

// The entry of a resource directory with the given id (or the first entry
// when id is negative); its OffsetToData field.
bool FindResourceEntry(const TImage& img, size_t rsrc, size_t dir, long id, uint32_t& target) {
  if (!img.Has(rsrc + dir, 16)) return false;
  const uint8_t* d = img.data + rsrc + dir;
  // The header's last two 16-bit counts give the named and the id entries; the 8-byte entries
  // follow the 16-byte header.
  const size_t count = Read16(d + 12) + Read16(d + 14);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = rsrc + dir + 16 + i * 8;
    if (!img.Has(at, 8)) return false;
    const uint32_t name = Read32(img.data + at);
    // An entry with the high bit set is named by a string, so it never matches a numeric id; a
    // negative id takes the first entry whatever it is.
    if (id >= 0 && ((name & 0x80000000u) || name != static_cast<uint32_t>(id))) continue;
    target = Read32(img.data + at + 4);
    return true;
  }
  return false;
}

bool ReadSections(const TImage& img, size_t& rsrcRva, std::vector<TSection>& sections) {
  if (!img.Has(0, 0x40) || img.data[0] != 'M' || img.data[1] != 'Z') return false;
  // The 32-bit value at 0x3C locates the header, which must begin with the signature checked next.
  const size_t pe = Read32(img.data + 0x3C);
  if (!img.Has(pe, 24) || Read32(img.data + pe) != 0x00004550u) return false;
  const size_t nsec = Read16(img.data + pe + 6);
  const size_t optSize = Read16(img.data + pe + 20);
  const size_t opt = pe + 24;
  if (!img.Has(opt, optSize) || optSize < 2) return false;
  const uint32_t magic = Read16(img.data + opt);
  // The optional header's magic selects where the data directories start: 112 bytes in for PE32+
  // (0x20b), 96 for PE32 (0x10b).
  const size_t dirs = magic == 0x20b ? 112 : magic == 0x10b ? 96 : 0;
  // The directory count just before the table must reach 3 so that entry 2, the resource directory
  // read next, exists.
  if (dirs == 0 || optSize < dirs + 3 * 8 || Read32(img.data + opt + dirs - 4) < 3) return false;
  rsrcRva = Read32(img.data + opt + dirs + 2 * 8);
  for (size_t i = 0; i < nsec; ++i) {
    // Section headers are 40 bytes each and start right after the optional header.
    const size_t at = opt + optSize + i * 40;
    if (!img.Has(at, 40)) return false;
    const uint8_t* s = img.data + at;
    sections.push_back({Read32(s + 12), Read32(s + 8), Read32(s + 20), Read32(s + 16)});
  }
  // A zero resource RVA means the image has no resources.
  return rsrcRva != 0;
}

// --- VS_VERSIONINFO -----------------------------------------------------------

struct TNode {
  size_t start = 0, end = 0;          // the node within the block
  size_t value = 0, valueBytes = 0;   // its value, clipped to the node
  size_t children = 0;
  std::u16string key;
};

// Node layout: 16-bit total length, value length and type, then a NUL-terminated UTF-16 key,
// padding to 4, the value, padding, and child nodes up to the total length; offsets count from the
// block's start.
bool ReadNode(const uint8_t* block, size_t limit, size_t at, TNode& node) {
  if (at + 6 > limit) return false;
  const size_t length = Read16(block + at);
  if (length < 6 || length > limit - at) return false;
  node.start = at;
  node.end = at + length;
  node.key.clear();
  size_t p = at + 6;
  for (; p + 2 <= node.end; p += 2) {
    const auto unit = static_cast<char16_t>(Read16(block + p));
    if (unit == 0) break;
    node.key.push_back(unit);
  }
  if (p + 2 > node.end) return false;  // key without its NUL
  const size_t valueLength = Read16(block + at + 2);
  // Type 1 marks a text value counted in 16-bit units, so a value length of 8 means 16 bytes;
  // other types count bytes.
  const size_t valueBytes = Read16(block + at + 4) == 1 ? valueLength * 2 : valueLength;
  node.value = std::min(Align4(p + 2), node.end);
  node.valueBytes = std::min(valueBytes, node.end - node.value);
  // Uses the unclipped value size, so a value running past the node leaves no room for children.
  node.children = std::min(Align4(node.value + valueBytes), node.end);
  return true;
}

bool SameKey(const std::u16string& key, const std::string& name) {
  if (key.size() != name.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    // Only a to z are folded to upper case; other units must match exactly.
    char16_t a = key[i], b = static_cast<unsigned char>(name[i]);
    if (a >= 'a' && a <= 'z') a = static_cast<char16_t>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char16_t>(b - 32);
    if (a != b) return false;
  }
  return true;
}

bool FindChild(const uint8_t* block, const TNode& parent, const std::string& name, TNode& child) {
  for (size_t at = parent.children; at < parent.end;) {
    if (!ReadNode(block, parent.end, at, child)) return false;
    if (SameKey(child.key, name)) return true;
    // Siblings start at 4-aligned offsets; a malformed child ends the search instead of being
    // skipped.
    at = Align4(child.end);
  }
  return false;
}

bool FindPath(const uint8_t* block, size_t size, const std::vector<std::string>& path, TNode& node) {
  // The root starts at offset 0 and is bounded by the block size; each name then descends one
  // level.
  if (!ReadNode(block, size, 0, node)) return false;
  for (const std::string& name : path) {
    TNode child;
    if (!FindChild(block, node, name, child)) return false;
    node = child;
  }
  return true;
}

}  // namespace

std::string FindVersionResource(const uint8_t* image, size_t size) {
  const TImage img{image, size};
  size_t rsrcRva = 0;
  std::vector<TSection> sections;
  if (!ReadSections(img, rsrcRva, sections)) return std::string();
  size_t rsrc = 0;
  if (!RvaToOffset(sections, static_cast<uint32_t>(rsrcRva), rsrc)) return std::string();
  uint32_t entry = 0;
  const long path[3] = {16, 1, -1};  // RT_VERSION, id 1, first language
  size_t dir = 0;
  for (int level = 0; level < 3; ++level) {
    if (!FindResourceEntry(img, rsrc, dir, path[level], entry)) return std::string();
    const bool isDir = (entry & 0x80000000u) != 0;
    // The first two levels must lead to subdirectories and the third to a data entry; anything
    // else counts as malformed.
    if (isDir != (level < 2)) return std::string();
    // Clearing the high bit leaves an offset from the resource section's start.
    dir = entry & 0x7FFFFFFFu;
  }
  if (!img.Has(rsrc + dir, 16)) return std::string();
  // The data entry holds an RVA, not a section-relative offset, so it is mapped through the
  // sections again.
  const uint32_t dataRva = Read32(image + rsrc + dir);
  const uint32_t dataSize = Read32(image + rsrc + dir + 4);
  size_t data = 0;
  if (!RvaToOffset(sections, dataRva, data) || !img.Has(data, dataSize)) return std::string();
  return std::string(reinterpret_cast<const char*>(image + data), dataSize);
}

std::u16string QueryFileVersion(const uint8_t* block, size_t size) {
  TNode node;
  // Translation holds 4-byte entries; only the first is used.
  if (!FindPath(block, size, {"VarFileInfo", "Translation"}, node) || node.valueBytes < 4)
    return std::u16string();
  char table[16];
  // The entry's two 16-bit halves become eight hex digits, e.g. 0x0409 and 0x04B0 give "040904b0";
  // lower case still matches since SameKey ignores case.
  std::snprintf(table, sizeof table, "%.4x%.4x", Read16(block + node.value),
                Read16(block + node.value + 2));
  if (!FindPath(block, size, {"StringFileInfo", table, "FileVersion"}, node)) return std::u16string();
  std::u16string text;
  // Stops at the first NUL or at the end of the clipped value, so a string without a NUL still
  // yields its text.
  for (size_t p = node.value; p + 2 <= node.value + node.valueBytes; p += 2) {
    const auto unit = static_cast<char16_t>(Read16(block + p));
    if (unit == 0) break;
    text.push_back(unit);
  }
  return text;
}
