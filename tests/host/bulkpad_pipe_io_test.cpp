/*
 * Checks the bulk pad feeder's pipe helpers with fixed inputs and exact expected results. The
 * first covers the text lines that describe a USB interface and its pipes. The second is the rule
 * that picks an IN and an OUT pipe from the listed pipes, and the last is the timing arithmetic
 * behind the once-a-second statistics.
 */
#include <gtest/gtest.h>

#include "bulkpad_feeder/pipe_io.h"

namespace {

TEST(PipeIo, InterfaceAndPipeLines) {
  EXPECT_EQ(format_interface_lines({0, 0, 0, 16}, {}), "Interface: class=0 subclass=0 proto=0 endpoints=16\n");
  // Class, subclass, protocol and pipe id print in hex with a 0x prefix, except zero, which prints
  // as a bare 0. Endpoint count, max packet and interval stay decimal. Type 7 lies past the named
  // types, so it prints as unknown.
  EXPECT_EQ(format_interface_lines({255, 0x5d, 1, 2}, {{0x81, 2, 512, 0}, {0x02, 7, 64, 255}}),
            "Interface: class=0xff subclass=0x5d proto=0x1 endpoints=2\n"
            "Pipe: id=0x81 type=bulk max_packet=512 interval=0\n"
            "Pipe: id=0x2 type=unknown max_packet=64 interval=255\n");
  const char* names[] = {"control", "iso", "bulk", "interrupt", "unknown"};
  for (uint32_t t = 0; t < 5; ++t) EXPECT_STREQ(pipe_type_name(t), names[t]);
}

struct ChoiceCase {
  std::vector<PipeInfo> pipes;
  bool override_given;
  uint8_t override_id;
  bool any_in;
  uint8_t in, out;
  bool fell_back;
};

TEST(PipeIo, PipeChoice) {
  // Bit 0x80 of an id marks an IN pipe. The second value is the pipe type, numbered as in the
  // names list above: 1 iso, 2 bulk, 3 interrupt.
  const PipeInfo bulk_in{0x82, 2}, bulk_out{0x02, 2}, int_in{0x81, 3}, int_out{0x01, 3}, iso_in{0x83, 1};
  // A bulk pair wins over earlier interrupt pipes. Without any_in, no non-bulk IN pipe is taken,
  // though an interrupt OUT still is. With any_in, the first IN pipe in the list is taken and
  // fell_back is set, while a bulk OUT is still preferred over an earlier interrupt OUT. A given
  // override is used as the IN id without a check against the list.
  const ChoiceCase cases[] = {
      {{int_in, bulk_in, bulk_out}, false, 0, false, 0x82, 0x02, false},
      {{int_in, int_out}, false, 0, false, 0, 0x01, false},
      {{iso_in, int_in, int_out}, false, 0, true, 0x83, 0x01, true},
      {{int_out, bulk_out, int_in}, false, 0, true, 0x81, 0x02, true},
      {{bulk_in}, true, 0, false, 0, 0, false},        // --pipe=0 names no pipe
      {{bulk_in}, true, 0x05, false, 0x05, 0, false},  // used without a test against the list
      {{}, false, 0, true, 0, 0, false},
  };
  for (const ChoiceCase& c : cases) {
    const PipeChoice got = choose_pipes(c.pipes, c.override_given, c.override_id, c.any_in);
    EXPECT_EQ(got.in_pipe, c.in);
    EXPECT_EQ(got.out_pipe, c.out);
    EXPECT_EQ(got.fell_back, c.fell_back);
  }
}

TEST(PipeIo, StatisticsWaitAndTicks) {
  // The wait is what remains of one second in whole milliseconds: 0.2505 s elapsed leaves 749.5
  // ms, which comes out as 749. At or past a full second the wait stays at 0 instead of going
  // negative.
  EXPECT_EQ(stats_wait_ms(0.0), 1000u);
  EXPECT_EQ(stats_wait_ms(0.2505), 749u);
  EXPECT_EQ(stats_wait_ms(1.0), 0u);
  EXPECT_EQ(stats_wait_ms(7.0), 0u);
  // 15 ticks of a 10 MHz counter are 1.5 microseconds.
  EXPECT_DOUBLE_EQ(ticks_to_us(15, 10000000), 1.5);
}

}  // namespace
