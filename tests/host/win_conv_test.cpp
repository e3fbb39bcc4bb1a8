/*
 * Checks the win_* conversions, which follow the Windows C runtime's number parsing with a 32-bit
 * long. The cases cover how much text each conversion consumes, saturation and negation of
 * unsigned results, clamping of signed ones, and NUL as the end of text. They also cover strtod's
 * ranges, infinities and NaN. Narrow cases are rerun through the wide forms, which must agree.
 */
#include "core/win_conv.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct ULongCase {
  const char* text;
  int base;
  uint32_t value;
  size_t consumed;
};

TEST(WinConv, StrtoulMatchesTheWindowsRuntime) {
  // consumed counts leading blanks and the sign. A 0x prefix with no hex digit after it consumes
  // nothing, so 0x gives 0 characters. 089 in base 0 is octal and stops at 8, taking only the 0.
  // Overflow saturates to 0xFFFFFFFF and still consumes every digit. A minus negates modulo 2^32,
  // so -1 gives 4294967295 and -65 gives 2^32 - 65.
  const ULongCase cases[] = {
      {"65", 0, 65, 2},
      {"65abc", 0, 65, 2},
      {"  0x41", 0, 0x41, 6},
      {"0X1b", 0, 0x1B, 4},
      {"0101", 0, 65, 4},         // octal
      {"089", 0, 0, 1},           // octal stops at 8
      {"0x", 0, 0, 0},            // a prefix without a hex digit: no conversion at all
      {"0xZ", 0, 0, 0},
      {"0X", 16, 0, 0},
      {"0xg", 16, 0, 0},
      {" -0x", 0, 0, 0},
      {"+0xz", 16, 0, 0},
      {"0x1", 16, 1, 3},
      {"-0", 0, 0, 2},
      {"4294967295", 10, 0xFFFFFFFFu, 10},
      {"4294967296", 10, 0xFFFFFFFFu, 10},  // 32-bit long: saturates
      {"99999999999999999999", 0, 0xFFFFFFFFu, 20},
      {"-1", 0, 0xFFFFFFFFu, 2},  // negated modulo 2^32
      {"-65", 10, 0u - 65u, 3},
      {"+7", 10, 7, 2},
      {"", 0, 0, 0},
      {"   ", 0, 0, 0},
      {"-", 0, 0, 0},
      {"abc", 0, 0, 0},
      {"ff", 16, 255, 2},
      {"0x10", 16, 16, 4},
      {"z", 36, 35, 1},
  };
  for (const auto& c : cases) {
    ConvInfo info;
    EXPECT_EQ(win_strtoul(c.text, c.base, &info), c.value) << c.text;
    EXPECT_EQ(info.consumed, c.consumed) << c.text;
    EXPECT_EQ(win_wcstoul(widen_bytes(c.text), c.base, &info), c.value) << c.text;
    EXPECT_EQ(info.consumed, c.consumed) << c.text;
    win_strtol(c.text, c.base, &info);  // the signed form ends where the unsigned one does
    EXPECT_EQ(info.consumed, c.consumed) << c.text;
  }
}

TEST(WinConv, NulEndsTheText) {
  // The five-character string has a NUL after 12, and the conversion stops there instead of
  // reading 34.
  const std::string text("12\0" "34", 5);
  EXPECT_EQ(win_strtoul(text, 10), 12u);
  EXPECT_EQ(win_atol(text), 12);
}

// Signed forms clamp to the 32-bit bounds. win_wtoi stops at the first non-digit and reads no
// decimal point or exponent, so 750.9 gives 750 and 1e9 gives 1.
TEST(WinConv, SignedConversionsClampToThirtyTwoBits) {
  EXPECT_EQ(win_wcstol(u"2147483647", 10), 2147483647);
  EXPECT_EQ(win_wcstol(u"2147483648", 10), 2147483647);
  // -2147483647 - 1 spells the 32-bit minimum without an out-of-range literal.
  EXPECT_EQ(win_wcstol(u"-2147483648", 10), -2147483647 - 1);
  EXPECT_EQ(win_wcstol(u"-2147483649", 10), -2147483647 - 1);
  EXPECT_EQ(win_wcstol(u"-0x10", 0), -16);
  EXPECT_EQ(win_atol(" -42xyz"), -42);
  EXPECT_EQ(win_atol("9999999999"), 2147483647);
  EXPECT_EQ(win_atol("x"), 0);
  EXPECT_EQ(win_wtoi(u"750.9"), 750);
  EXPECT_EQ(win_wtoi(u"1e9"), 1);
  EXPECT_EQ(win_wtoi(u"-5"), -5);
}

TEST(WinConv, WideDigitsBeyondAsciiAreNotDigits) {
  // U+0661 (Arabic-Indic one) and U+FF11 (fullwidth one) end the number.
  EXPECT_EQ(win_wcstoul(u"1\u0661", 10), 1u);
  EXPECT_EQ(win_wcstoul(u"\uff11", 10), 0u);
  // The fullwidth full stop is not a decimal point, so only 2 is read.
  EXPECT_EQ(win_wcstod(u"2\uff0e5"), 2.0);
}

// range expects out_of_range for overflow to ±HUGE_VAL and for underflow to 0. Hex floats are
// read: 0x1.8p1 is 1.5 × 2 = 3. A bare 0x reads only the 0, and an exponent without digits is left
// unread. Infinity takes all eight letters and leaves the !.
TEST(WinConv, StrtodReadsTheLeadingNumber) {
  struct Case {
    const char* text;
    double value;
    size_t consumed;
    bool range;
  } cases[] = {
      {"12px", 12.0, 2, false},
      {"  -1.5e2", -150.0, 8, false},
      {"+.5", 0.5, 3, false},
      {"1e", 1.0, 1, false},
      {"0x1.8p1", 3.0, 7, false},
      {"0x", 0.0, 1, false},
      {"1e400", HUGE_VAL, 5, true},
      {"-1e400", -HUGE_VAL, 6, true},
      {"1e-400", 0.0, 6, true},
      {"abc", 0.0, 0, false},
      {"", 0.0, 0, false},
      {"+-1", 0.0, 0, false},
      {".", 0.0, 0, false},
      {"Infinity!", HUGE_VAL, 8, false},
      {"-inf", -HUGE_VAL, 4, false},
  };
  for (const auto& c : cases) {
    ConvInfo info;
    const double v = win_strtod(c.text, &info);
    EXPECT_EQ(v, c.value) << c.text;
    EXPECT_EQ(info.consumed, c.consumed) << c.text;
    EXPECT_EQ(info.out_of_range, c.range) << c.text;
    EXPECT_EQ(win_wcstod(widen_bytes(c.text)), c.value) << c.text;
  }
  ConvInfo info;
  // The parenthesised part is consumed too, eight characters in all.
  EXPECT_TRUE(std::isnan(win_strtod("nan(0x1)", &info)));
  EXPECT_EQ(info.consumed, 8u);
  EXPECT_TRUE(std::isnan(win_wtof(u" NaN")));
}

}  // namespace
