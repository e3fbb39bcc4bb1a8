// Hub connection records as the hub driver fills them: speed, interrupt
// pipes and their bInterval range, driver key names, port counts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "setup/HubLayout.h"
#include "setup_hub_fixture.h"

using namespace usbioctl;

namespace {

using TPipe = TPipeEntry;

// Records are padded to ConnectionBufferSize by default, the size the hub query uses. Any pipe
// entry that would not fit whole in that size is left out.
std::vector<uint8_t> ConnectionBuffer(uint8_t speed, uint32_t openPipes, const std::vector<TPipe>& pipes,
                                      size_t size = ConnectionBufferSize) {
  return ConnectionRecord(speed, openPipes, pipes, size);
}

}  // namespace

// NumberOfOpenPipes at 27 is not 4-byte aligned, so these checks hold only if the structures are
// byte-packed, as the hub driver fills them.
TEST(HubLayout, FieldOffsetsMatchThePublishedRecords) {
  EXPECT_EQ(offsetof(USB_NODE_CONNECTION_INFORMATION_EX, Speed), 23u);
  EXPECT_EQ(offsetof(USB_NODE_CONNECTION_INFORMATION_EX, NumberOfOpenPipes), 27u);
  EXPECT_EQ(offsetof(USB_NODE_INFORMATION, HubDescriptor) + offsetof(USB_HUB_DESCRIPTOR, bNumberOfPorts), 6u);
  EXPECT_EQ(offsetof(USB_NODE_CONNECTION_DRIVERKEY_NAME, DriverKeyName), 8u);
  EXPECT_EQ(offsetof(USB_PIPE_INFO, EndpointDescriptor) + offsetof(USB_ENDPOINT_DESCRIPTOR, bInterval), 6u);
}

// A pipe counts as interrupt when the two low bits of bmAttributes are 3, so 0x33 counts. Only the
// first NumberOfOpenPipes entries are read. Without an interrupt pipe both bounds are 0.
TEST(HubLayout, PipeSummaries) {
  struct Case {
    const char* what;
    uint32_t open;
    std::vector<TPipe> pipes;
    bool interrupt;
    uint8_t min, max;
  } cases[] = {
      {"no pipes", 0, {}, false, 0, 0},
      {"bulk and isochronous only", 2, {{2, 0}, {1, 1}}, false, 0, 0},
      {"interrupt with bInterval 0 only", 1, {{3, 0}}, true, 0, 0},
      {"bInterval 4 then 1", 2, {{3, 4}, {3, 1}}, true, 1, 4},
      {"attribute bits above the type ignored", 1, {{0x33, 8}}, true, 8, 8},
      {"pipes beyond NumberOfOpenPipes ignored", 1, {{2, 0}, {3, 1}}, false, 0, 0},
  };
  for (const Case& c : cases) {
    const auto buf = ConnectionBuffer(SpeedFull, c.open, c.pipes);
    const THubPipeSummary s = SummarizePipes(buf.data(), buf.size());
    EXPECT_EQ(s.HasInterrupt, c.interrupt) << c.what;
    EXPECT_EQ(s.MinInterval, c.min) << c.what;
    EXPECT_EQ(s.MaxInterval, c.max) << c.what;
  }
}

// Forty pipes are claimed, but only 30 entries fit the query buffer. Entry 29, the only interrupt
// pipe among them, sets both bounds to 9. The bInterval 1 in entry 30 would lower the minimum if
// it were read.
TEST(HubLayout, MoreThanThirtyOpenPipesExamineOnlyTheThirtyThatFit) {
  std::vector<TPipe> pipes(30, TPipe{2, 0});
  pipes[29] = {3, 9};
  // 40 claimed; the buffer is one entry larger than the query's to show
  // that entry 31 (an interrupt pipe) is not looked at either.
  std::vector<TPipe> more = pipes;
  more.push_back({3, 1});
  const auto buf = ConnectionBuffer(SpeedHigh, 40, more, ConnectionBufferSize + sizeof(USB_PIPE_INFO));
  const THubPipeSummary s = SummarizePipes(buf.data(), buf.size());
  EXPECT_TRUE(s.HasInterrupt);
  EXPECT_EQ(s.MinInterval, 9);
  EXPECT_EQ(s.MaxInterval, 9);
}

// Fifteen bytes past the fixed part hold fewer than two whole entries, so the interrupt pipe in
// the second entry is skipped. At 34 bytes, that entry lies wholly past the length.
TEST(HubLayout, ShortBufferReadsOnlyWholeEntries) {
  const auto full = ConnectionBuffer(SpeedFull, 2, {{2, 0}, {3, 5}});
  const THubPipeSummary s = SummarizePipes(full.data(), sizeof(USB_NODE_CONNECTION_INFORMATION_EX) + 15);
  EXPECT_FALSE(s.HasInterrupt);
  EXPECT_FALSE(SummarizePipes(full.data(), 34).HasInterrupt);
}

// Bit 2 gives SuperPlus even with bit 0 set, and bit 0 alone gives Super. With neither bit set,
// the speed from the EX record stands; bit 1 and bits above 2 change nothing.
TEST(HubLayout, SpeedFromTheVersionTwoFlags) {
  struct Case {
    uint8_t ex;
    uint32_t flags;
    uint8_t speed;
  } cases[] = {
      {SpeedHigh, 0, SpeedHigh},           {SpeedHigh, 1, SpeedSuper},
      {SpeedHigh, 4, SpeedSuperPlus},      {SpeedHigh, 5, SpeedSuperPlus},
      {SpeedLow, 2, SpeedLow},             {SpeedFull, 0xFFFFFFF8u, SpeedFull},
  };
  for (const Case& c : cases) EXPECT_EQ(SpeedFromV2Flags(c.ex, c.flags), c.speed) << c.flags;
  EXPECT_EQ(SpeedFromLowSpeedFlag(0), SpeedFull);
  EXPECT_EQ(SpeedFromLowSpeedFlag(1), SpeedLow);
}

// The UTF-16 name starts at byte 8 and ends at its NUL or at the record's end. Six bytes hold
// three units, "{36". One byte holds no whole unit, so the name is empty.
TEST(HubLayout, DriverKeyNameIsBoundedByTheRecord) {
  const std::u16string key = u"{36fc9e60-c465-11cf-8056-444553540000}\\0007";
  std::vector<uint8_t> rec(8 + key.size() * 2 + 2, 0);
  std::memcpy(rec.data() + 8, key.data(), key.size() * 2);
  EXPECT_EQ(DriverKeyFromRecord(rec.data(), rec.size()), "{36fc9e60-c465-11cf-8056-444553540000}\\0007");
  // Without its NUL the name ends with the record, not after it.
  EXPECT_EQ(DriverKeyFromRecord(rec.data(), 8 + 6), "{36");
  EXPECT_EQ(DriverKeyFromRecord(rec.data(), 9), "");
  EXPECT_EQ(DriverKeyFromRecord(rec.data(), 0), "");
}

// Byte 0 is the node type, and only type 0 reports the port count in byte 6. A buffer one byte
// short of the structure gives 0.
TEST(HubLayout, PortCountOnlyForHubs) {
  std::vector<uint8_t> buf(sizeof(USB_NODE_INFORMATION), 0);
  buf[6] = 7;
  EXPECT_EQ(HubPortCount(buf.data(), buf.size()), 7u);
  buf[0] = 1;  // UsbMIParent
  EXPECT_EQ(HubPortCount(buf.data(), buf.size()), 0u);
  buf[0] = 0;
  EXPECT_EQ(HubPortCount(buf.data(), buf.size() - 1), 0u);
}
