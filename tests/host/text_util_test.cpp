/*
 * Checks the text helpers at the byte level. trim and to_upper act only on ASCII blanks and ASCII
 * letters. button_from_name and resolve_shift_button map trimmed, case-insensitive names to button
 * indices, with -1 for anything unknown. The table cases and the round trip over ButtonNames
 * together pin down the name table, so renaming or reordering an entry fails here.
 */
#include "core/text_util.h"

#include <gtest/gtest.h>

#include "core/config_files.h"

namespace {

using namespace std::string_literals;

TEST(TextUtil, TrimCases) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"   ", ""},
      {"", ""},
      {" a b ", "a b"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"x\0"s, "x\0"s},            // NUL is text, not a blank
      {"\x80 x \xff"s, "\x80 x \xff"s},  // high bytes are text
      {"\xa0x\xa0", "\xa0x\xa0"},  // no locale: 0xA0 is no blank
  };
  // Each input goes into the failure message; a std::string streams its full length, so rows with
  // an embedded NUL print whole.
  for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << "input: " << c.in;
}

TEST(TextUtil, ToUpperTouchesOnlyAsciiLetters) {
  EXPECT_EQ(to_upper("dpad_left1"), "DPAD_LEFT1");
  // 0xE9 is left alone while z becomes Z. The { (0x7B) and ` (0x60) sit just outside the ASCII
  // lower-case range and must not shift.
  EXPECT_EQ(to_upper("\xe9z{`"), "\xe9Z{`");
  // The s suffix keeps the embedded NUL in the string. The b after it still becomes B, so the
  // function walks the whole length and does not stop at NUL.
  EXPECT_EQ(to_upper("a\0b"s), "A\0B"s);
}

// Only the underscore spelling is a name, so DPAD UP and DPAD-UP fail. EX9 is index 25, while EX0
// and EX10 are unknown. A trailing NUL is not trimmed, so A\0 is unknown too.
TEST(ButtonNames, NameLookupTable) {
  struct Case {
    std::string name;
    ButtonId id;
  } cases[] = {
      {"  dpad_up  ", 13}, {"touchpad", 26}, {"a", 0},       {"Ex9", 25},  {"\tRB\r\n", 5},
      {"START", 7},        {"xbox", 8},      {"DPAD UP", -1}, {"DPAD-UP", -1}, {"LS", -1},
      {"GUIDE", -1},       {"EX0", -1},      {"EX10", -1},    {"", -1},       {"A\0"s, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(button_from_name(c.name), c.id) << "name: " << c.name;
}

TEST(ButtonNames, EveryNameFindsItsOwnIndex) {
  // Round trip over the whole table: a name that trims or case-folds into an earlier one would
  // return the earlier index and fail.
  for (size_t i = 0; i < kButtonCount; ++i) EXPECT_EQ(button_from_name(ButtonNames[i]), static_cast<ButtonId>(i));
}

TEST(ButtonNames, ShiftButtonOptionKeepsLowBytes) {
  // resolve_shift_button takes UTF-16 option text. Empty and unknown names give -1 here too.
  EXPECT_EQ(resolve_shift_button(u""), -1);
  EXPECT_EQ(resolve_shift_button(u" lb "), 4);
  EXPECT_EQ(resolve_shift_button(u"guide"), -1);
  // U+0141 narrows to 0x41 'A': each character keeps only its low byte.
  EXPECT_EQ(resolve_shift_button(u"\u0141"), 0);
}

}  // namespace
