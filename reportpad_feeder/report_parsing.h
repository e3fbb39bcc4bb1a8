// One HID input report, exactly as the read delivered it (report id byte
// first), to the feeder's common pad state. Three fixed byte layouts and one
// reader of HID usages through the device's capabilities. Every parser
// checks the length before it reads a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "reportpad_feeder/hid_discovery.h"

namespace reportpad {

// Natural alignment leaves no padding: the size is pinned below.
struct ControllerState {
  int16_t lx = 0, ly = 0, rx = 0, ry = 0;  // positive right and up
  uint8_t lt = 0, rt = 0;
  uint8_t dpad_up = 0, dpad_down = 0, dpad_left = 0, dpad_right = 0;
  uint8_t a = 0, b = 0, x = 0, y = 0;
  uint8_t lb = 0, rb = 0;
  uint8_t back = 0, start = 0;
  uint8_t guide = 0;
  uint8_t touchpad = 0;
  uint8_t l3 = 0, r3 = 0;
  uint8_t ex1 = 0, ex2 = 0;
};
static_assert(sizeof(ControllerState) == 28, "ControllerState is the 28-byte hand-off record");

bool operator==(const ControllerState& a, const ControllerState& b);

// Hat values 0..7 clockwise from up; 8 and above give no direction.
void apply_hat(uint32_t hat, ControllerState& out);

bool parse_report(const HidDeviceInfo& device, ControllerKind kind, const uint8_t* report, size_t length,
                  ControllerState& out);
bool parse_dualsense_report(const uint8_t* report, size_t length, ControllerState& out, bool edge);
bool parse_ds4_report(const uint8_t* report, size_t length, ControllerState& out);
bool parse_xinput_layout_report(const uint8_t* report, size_t length, ControllerState& out);
bool parse_generic_report(const HidDeviceInfo& device, const uint8_t* report, size_t length, ControllerState& out);

const HidValueCaps* find_value_cap(const HidDeviceInfo& device, uint16_t usage_page, uint16_t usage);
// A field's bits as HidP_GetUsageValue returns them, as the field's logical
// value: a field whose logical minimum is negative is a two's-complement
// number of its bit size.
int32_t logical_value(uint32_t raw, const HidValueCaps& cap);
// The direction of a hat switch (0..7 clockwise from up) from its logical
// value. A hat's positions are spread evenly clockwise from up, starting at
// its logical minimum, so a range of other than eight positions is scaled to
// eight: a four-position hat 0..3 reads up, right, down, left. A value
// outside the logical range (a null state such as 8 of 0..7, or 0 of 1..8),
// or any value of a range without two positions, is centred (8).
uint32_t hat_direction(int32_t value, const HidValueCaps& cap);
// Wide logical ranges are computed in 64 bits, so no product overflows.
int16_t scale_axis_i16(int32_t value, const HidValueCaps& cap);
uint8_t scale_axis_u8(int32_t value, const HidValueCaps& cap);
// The one axis that carries both triggers of a Microsoft pad's HID
// interface, resting at the centre of its logical range: above the centre
// it is `lt`, below it `rt`, each 0..255 over its half. The centre of a
// range with an even count of values falls between two of them (0..65535:
// 32767.5), and a pad at rest sends either (0x7FFF or 0x8000), so both read
// as rest: each half runs from the value next to the centre on its side to
// its end, truncated as scale_axis_u8 truncates. Beyond an end reads full.
void split_shared_trigger_axis(int32_t value, const HidValueCaps& cap, ControllerState& out);

// ---- the reader thread's read cycle ----------------------------------------

enum class ReadStart { completed, pending, failed };
constexpr uint32_t kReadWaitMs = 100;

// One read of the reader thread over `io`, the platform's overlapped read
// on the device (Windows layer; scripted in the host tests):
//   io.start(n)          posts the read: completed at once (n bytes),
//                        pending, or failed
//   io.wait(ms)          true when the pending read completed within ms
//   io.cancel()          cancels this read
//   io.collect(wait, n)  its result, waiting for it when `wait`; true with
//                        n bytes when it delivered data
//   io.sleep_1ms()
// Returns the byte count of the report to parse, 0 for none.
template <typename Io>
uint32_t read_one_report(Io& io) {
  uint32_t n = 0;
  switch (io.start(n)) {
    case ReadStart::completed:
      return n;
    case ReadStart::failed:
      io.sleep_1ms();
      return 0;
    case ReadStart::pending:
      break;
  }
  if (io.wait(kReadWaitMs)) return io.collect(false, n) ? n : 0;
  // A read that completes between the time-out and the cancel still counts
  // (it may be the pad's only report of a button release); either way the
  // read is finished with the buffer before the next one.
  io.cancel();
  return io.collect(true, n) ? n : 0;
}

// Windows layer (HidP_GetUsageValue / HidP_GetUsages on the input report,
// link collection 0). False unless the call returned HIDP_STATUS_SUCCESS.
bool hid_read_usage_value(void* preparsed, uint16_t usage_page, uint16_t usage, const uint8_t* report,
                          size_t length, uint32_t& value);
// `usages` has room for `count` entries; on success `count` is how many the
// call returned: every pressed usage of the page, whichever capability
// describes it.
bool hid_read_usages(void* preparsed, uint16_t usage_page, uint16_t* usages, uint32_t& count, const uint8_t* report,
                     size_t length);

// HidP_MaxUsageListLength for input reports: the most usages of the page
// that one report can hold.
uint32_t hid_max_usage_list_length(void* preparsed, uint16_t usage_page);

}  // namespace reportpad
