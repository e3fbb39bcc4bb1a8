/*
 * Feeds strings to the configuration parsers and checks the tables they fill: key lists, key-bind
 * files, kbm settings and remap files. Each table test loops over a case array and prints the
 * failing input next to the expectation. Key-bind parsing also sends input, so KeyBindsReleaseTest
 * clears the input recorder and reads its batches to see which held keys a parse releases. Records
 * start default-constructed, so a rejected line shows up as a default value such as a sensitivity
 * of 8.0.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/config_files.h"
#include "platform/input_recorder.h"

namespace {

using namespace std::string_literals;

// In these cases '+', ',' and blanks separate tokens and '#' ends the list. One token without a
// digit rejects the whole list, so the result is empty rather than partial.
TEST(KeyListGrammar, Tokens) {
  struct Case {
    std::string text;
    KeyList keys;
  } cases[] = {
      {"0x11+0x43", {0x11, 0x43}},
      {" 17 , 67 ", {17, 67}},
      {"010", {8}},                  // leading 0: octal
      {"0X1b", {0x1B}},
      {"65abc", {65}},               // the rest of a token is ignored
      {"65 # jump", {65}},
      {"65++,66,", {65, 66}},        // empty tokens are skipped
      {"65,65", {65, 65}},           // duplicates stay
      {"0x10041", {0x41}},           // low 16 bits
      {"99999999999", {0xFFFF}},     // saturates at 2^32-1 first
      {"-1", {0xFFFF}},              // minus negates modulo 2^32
      {"65+VK_B", {}},               // a token without a digit empties the list
      {"+", {}},
      {"-", {}},
      {"0x", {}},                    // a prefix without a hex digit is no number
      {"0xZ", {}},
      {"65+0x", {}},
      {"08", {0}},                   // octal stops at 8
  };
  for (const auto& c : cases) EXPECT_EQ(parse_key_list(c.text), c.keys) << "text: " << c.text;
}

// Button names match without regard to case, and a later valid line for the same button replaces
// the earlier one. A line with no '=' binds nothing. A leading UTF-8 signature becomes part of the
// first name, so A is lost but B on the next line still binds. A lone CR also ends a line.
TEST(KeyBindsFile, LinesAndGrammar) {
  struct Case {
    std::string file;
    ButtonId id;
    KeyList keys;
  } cases[] = {
      {"A=0x11+0x43\na = 17, 67\n", kButtonA, {17, 67}},
      {"B=66\nB=65+VK_B\n", kButtonB, {66}},  // invalid later line keeps the earlier
      {"B=65+VK_B\n", kButtonB, {}},
      {"X=65 # jump", kButtonX, {65}},
      {"   # A=65\nA 65\n", kButtonA, {}},
      {"LS=65\n", kButtonA, {}},
      {"\xEF\xBB\xBF" "A=65\nB=66\n", kButtonA, {}},  // signature spoils the first key
      {"\xEF\xBB\xBF" "A=65\nB=66\n", kButtonB, {66}},
      {"A=65\rB=66\r\n\r\nY=67", kButtonY, {67}},     // CR, CR LF, no final line end
      {"A=65\rB=66\r\n\r\nY=67", kButtonB, {66}},
      {"Y==65\n", kButtonY, {}},                      // value "=65" has no digit
      {"Y=\n", kButtonY, {}},
      {"Y=65\0\n"s, kButtonY, {65}},
      {"A=0x\n", kButtonA, {}},                       // no key 0 bound
      {"B=66\nB=0xZ\n", kButtonB, {66}},
  };
  for (const auto& c : cases) {
    KeyBindTable t;
    parse_key_binds(t, c.file);
    EXPECT_EQ(t.keys[static_cast<size_t>(c.id)], c.keys) << "file: " << c.file;
  }
}

// Starts each case with A bound to 65 and marked held, the state after a press, so a parse can be
// checked for the key-up it sends.
class KeyBindsReleaseTest : public ::testing::Test {
 protected:
  void SetUp() override { host_clear_input(); }
  KeyBindTable held_a_65() {
    KeyBindTable t;
    t.keys[kButtonA] = {65};
    t.held[kButtonA] = 1;
    return t;
  }
};

// A key-up is sent only when A's list differs from before. 0x41 equals 65, so A=0x41 sends
// nothing, while an empty file or a file binding only B counts as a change.
TEST_F(KeyBindsReleaseTest, ChangedListIsReleasedDuringTheParse) {
  struct Case {
    std::string file;
    bool released;
  } cases[] = {{"A=66\n", true}, {"B=66\n", true}, {"", true}, {"A=65\n", false}, {"A=0x41\n", false}};
  for (const auto& c : cases) {
    host_clear_input();
    KeyBindTable t = held_a_65();
    parse_key_binds(t, c.file);
    const auto batches = host_input_batches();
    if (c.released) {
      ASSERT_EQ(batches.size(), 1u) << c.file;
      ASSERT_EQ(batches[0].size(), 1u);
      EXPECT_EQ(batches[0][0].vk, 65);
      EXPECT_TRUE(batches[0][0].key_up);
    } else {
      EXPECT_TRUE(batches.empty()) << c.file;
    }
    EXPECT_EQ(t.held[kButtonA], 0) << "every held flag is cleared by a reload";
  }
}

// The parse rewrites keys and held flags but leaves enabled, so a disabled table stays disabled
// after a reload.
TEST_F(KeyBindsReleaseTest, EnabledFlagIsLeftAlone) {
  KeyBindTable t = held_a_65();
  t.enabled = false;
  parse_key_binds(t, "A=66");
  EXPECT_FALSE(t.enabled);
}

// Key names match in any case. Accepted values include yes, On and TRUE, but the whole value must
// match, so '1 # on' stays false and a later ENABLED=2 turns the mode off again. Sensitivity takes
// the leading number, as with 12px, and rejects text and non-finite results.
TEST(KbmFile, Values) {
  struct Case {
    std::string file;
    bool enabled;
    double sensitivity;
  } cases[] = {
      {"enabled = yes\nsensitivity=2.5\n", true, 2.5},
      {"ENABLED=1 # on\n", false, 8.0},
      {"ENABLED=On\n", true, 8.0},
      {"Enabled=TRUE\nENABLED=2\n", false, 8.0},
      {"SENSITIVITY=fast\n", false, 8.0},
      {"SENSITIVITY=12px\n", false, 12.0},
      {"SENSITIVITY=-3e1\n", false, -30.0},
      {"SENSITIVITY=0\n", false, 0.0},
      {"SENSITIVITY=inf\n", false, 8.0},        // not a number: unchanged
      {"SENSITIVITY=-Infinity\n", false, 8.0},
      {"SENSITIVITY=nan\n", false, 8.0},
      {"SENSITIVITY=1e999\n", false, 8.0},       // overflows to infinity
      {"SENSITIVITY=4\nSENSITIVITY=x\n", false, 4.0},
      {"OTHER=1\n", false, 8.0},
  };
  for (const auto& c : cases) {
    KbmSettings s;
    parse_kbm_settings(s, c.file);
    EXPECT_EQ(s.enabled, c.enabled) << c.file;
    EXPECT_EQ(s.sensitivity, c.sensitivity) << c.file;
  }
}

TEST(KbmFile, AbsentKeysKeepTheirValues) {
  KbmSettings s;
  s.enabled = true;
  s.sensitivity = 3.0;
  parse_kbm_settings(s, "# nothing\n");
  EXPECT_TRUE(s.enabled);
  EXPECT_EQ(s.sensitivity, 3.0);
}

struct RemapCase {
  std::string file;
  ButtonId id;
  int32_t kind;
  ButtonId target;
  KeyList keys;
  WideString mouse;
};

// Each line sets the kind and only its own field. So a button line after a key line keeps the keys
// list {32}, and a key line after a button line keeps target B. A rejected value (unknown target,
// empty name, no-digit list, unknown prefix) leaves the entry as it was. Mouse names are trimmed
// but not checked.
TEST(RemapsFile, Kinds) {
  const RemapCase cases[] = {
      {"A=Button: b", kButtonA, kRemapButton, kButtonB, {}, u""},
      {"A=button:LS", kButtonA, kRemapNone, -1, {}, u""},
      {"A=key:32\nA=button:B", kButtonA, kRemapButton, kButtonB, {32}, u""},
      {"A=button:B\nA=KEY:32", kButtonA, kRemapKeys, kButtonB, {32}, u""},
      {"Y=mouse:lmb", kButtonY, kRemapMouse, -1, {}, u"lmb"},
      {"Y=Mouse:  Left Button ", kButtonY, kRemapMouse, -1, {}, u"Left Button"},
      {"Y=mouse:", kButtonY, kRemapNone, -1, {}, u""},
      {"START=key:", kButtonStart, kRemapNone, -1, {}, u""},
      {"START=key:VK_A", kButtonStart, kRemapNone, -1, {}, u""},
      {"A=key:0xZ", kButtonA, kRemapNone, -1, {}, u""},  // no key 0: A stays on the pad
      {"A=button:B\nA=key:0x", kButtonA, kRemapButton, kButtonB, {}, u""},
      {"START=keys:32", kButtonStart, kRemapNone, -1, {}, u""},
      {"START=key:0x11+0x10,0x58", kButtonStart, kRemapKeys, -1, {0x11, 0x10, 0x58}, u""},
      {"B=button:B", kButtonB, kRemapButton, kButtonB, {}, u""},
      {"B=mouse:\xe9", kButtonB, kRemapMouse, -1, {}, u"\u00e9"},  // widened byte by byte
  };
  for (const auto& c : cases) {
    RemapTable t;
    parse_remaps(t, c.file);
    const RemapEntry& e = t.entries[static_cast<size_t>(c.id)];
    EXPECT_EQ(e.kind, c.kind) << c.file;
    EXPECT_EQ(e.target, c.target) << c.file;
    EXPECT_EQ(e.keys, c.keys) << c.file;
    EXPECT_EQ(e.mouse, c.mouse) << c.file;
  }
}

}  // namespace
