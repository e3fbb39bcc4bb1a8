// The Setup.exe that scripts/build-windows.sh puts into out/ is the one
// shipped: a 32-bit (i386, PE32) program for the window subsystem. No
// machine here runs it, so its header is read instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string ShippedSetup = std::string(PADFEED_TEST_DATA) + "/../../out/Setup.exe";

uint32_t Little(const std::vector<uint8_t>& bytes, size_t offset, size_t width) {
  uint32_t value = 0;
  for (size_t i = 0; i < width; ++i) value |= static_cast<uint32_t>(bytes.at(offset + i)) << (8 * i);
  return value;
}

TEST(SetupProgramFile, TheShippedSetupIsA32BitWindowProgram) {
  std::ifstream in(ShippedSetup, std::ios::binary);
  ASSERT_TRUE(in) << ShippedSetup << " is missing: scripts/build-windows.sh builds it";
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GE(bytes.size(), 0x40u);
  EXPECT_EQ(Little(bytes, 0, 2), 0x5A4Du) << "MZ";
  const size_t pe = Little(bytes, 0x3C, 4);
  ASSERT_LT(pe + 24 + 70, bytes.size());
  EXPECT_EQ(Little(bytes, pe, 4), 0x00004550u) << "PE\\0\\0";
  // File header: the machine, then (at 18) the characteristics.
  EXPECT_EQ(Little(bytes, pe + 4, 2), 0x014Cu) << "IMAGE_FILE_MACHINE_I386";
  EXPECT_NE(Little(bytes, pe + 22, 2) & 0x0100u, 0u) << "IMAGE_FILE_32BIT_MACHINE";
  // Optional header: its magic, and the subsystem at 68.
  const size_t optional = pe + 24;
  EXPECT_EQ(Little(bytes, optional, 2), 0x010Bu) << "PE32, not PE32+";
  EXPECT_EQ(Little(bytes, optional + 68, 2), 2u) << "IMAGE_SUBSYSTEM_WINDOWS_GUI";
}

}  // namespace
