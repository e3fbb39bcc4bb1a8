// FileVersion out of PE images (fixtures built with windres) and out of
// version blocks, including damaged ones.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "setup/VersionBlock.h"

namespace {

std::string Fixture(const char* name) {
  std::ifstream in(std::string(PADFEED_TEST_DATA) + "/setup/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

std::u16string VersionOf(const std::string& image) {
  const std::string block = FindVersionResource(Bytes(image), image.size());
  return QueryFileVersion(Bytes(block), block.size());
}

// Offset of the Translation value inside a block (the 4 bytes after its key).
size_t TranslationValueAt(const std::string& block) {
  const std::u16string key = u"Translation";
  const std::string keyBytes(reinterpret_cast<const char*>(key.data()), key.size() * 2);
  const size_t at = block.find(keyBytes);
  return at == std::string::npos ? at : ((at + keyBytes.size() + 2 + 3) & ~size_t{3});
}

}  // namespace

TEST(VersionBlock, FileVersionOfABuiltImage) {
  const std::string image = Fixture("versioned.exe");
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(VersionOf(image), u"5.4.3.2 (fixture)");
}

TEST(VersionBlock, ImagesWithoutAVersion) {
  EXPECT_EQ(VersionOf(Fixture("noresource.exe")), u"");
  EXPECT_EQ(VersionOf(Fixture("noversionstring.exe")), u"") << "first translation has no FileVersion";
  EXPECT_EQ(VersionOf("MZ"), u"");
  EXPECT_EQ(VersionOf(""), u"");
}

TEST(VersionBlock, TruncatedImagesNeverReadPastTheirEnd) {
  const std::string image = Fixture("versioned.exe");
  for (size_t size = 0; size < image.size(); size += 7) {
    // A heap copy of exactly `size` bytes lets ASan see any overread.
    const std::string cut = image.substr(0, size);
    const std::u16string v = VersionOf(cut);
    EXPECT_TRUE(v.empty() || v == u"5.4.3.2 (fixture)") << size;
  }
}

TEST(VersionBlock, TranslationShorterThanOneEntryIsRejected) {
  const std::string image = Fixture("versioned.exe");
  std::string block = FindVersionResource(Bytes(image), image.size());
  ASSERT_EQ(QueryFileVersion(Bytes(block), block.size()), u"5.4.3.2 (fixture)");
  const size_t value = TranslationValueAt(block);
  ASSERT_NE(value, std::string::npos);
  // The Var node's header sits before its key: shrink its value length to 2.
  const std::u16string key = u"Translation";
  const size_t node = block.find(std::string(reinterpret_cast<const char*>(key.data()), key.size() * 2)) - 6;
  block[node + 2] = 2;
  block[node + 3] = 0;
  EXPECT_EQ(QueryFileVersion(Bytes(block), block.size()), u"");
  // Changing the translation to another language finds no string table.
  block[node + 2] = 4;
  block[value] = 0x07;
  EXPECT_EQ(QueryFileVersion(Bytes(block), block.size()), u"");
}

TEST(VersionBlock, NodeLengthsBeyondTheBlockAreRejected) {
  const std::string image = Fixture("versioned.exe");
  std::string block = FindVersionResource(Bytes(image), image.size());
  block[0] = static_cast<char>(0xFF);
  block[1] = static_cast<char>(0xFF);
  EXPECT_EQ(QueryFileVersion(Bytes(block), block.size()), u"");
}
