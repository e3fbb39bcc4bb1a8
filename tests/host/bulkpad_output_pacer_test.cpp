// What bulkpad_feeder's output thread adds to the shared pacing: its
// processor choice.
#include <gtest/gtest.h>

#include "bulkpad_feeder/output_pacer.h"

namespace {

TEST(OutputPacer, PinsToTheLastProcessorOfTwoToSixtyThree) {
  EXPECT_EQ(last_processor_mask(0), 0u);
  EXPECT_EQ(last_processor_mask(1), 0u);
  EXPECT_EQ(last_processor_mask(2), 0x2u);
  EXPECT_EQ(last_processor_mask(8), 0x80u);
  EXPECT_EQ(last_processor_mask(63), uint64_t{1} << 62);
  EXPECT_EQ(last_processor_mask(64), 0u);
  EXPECT_EQ(last_processor_mask(128), 0u);
}

}  // namespace
