#include "core/win_conv.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

bool is_c_space(uint32_t c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

int digit_value(uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a') + 10;
  if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A') + 10;
  return 99;
}

// Characters of the text as 32-bit values, stopping at a NUL.
template <typename Char>
struct Cursor {
  std::basic_string_view<Char> text;
  size_t pos = 0;
  uint32_t peek(size_t ahead = 0) const {
    const size_t at = pos + ahead;
    if (at >= text.size()) return 0;
    return static_cast<uint32_t>(static_cast<std::make_unsigned_t<Char>>(text[at]));
  }
};

// The common scan of strtoul and strtol: magnitude saturates at 2^32 - 1
// plus a flag, so both callers can apply their own overflow rule.
template <typename Char>
struct IntScan {
  uint64_t magnitude = 0;
  bool negative = false;
  bool overflow = false;
  size_t consumed = 0;
};

template <typename Char>
IntScan<Char> scan_integer(std::basic_string_view<Char> text, int base) {
  IntScan<Char> r;
  if (base != 0 && (base < 2 || base > 36)) return r;
  Cursor<Char> c{text};
  while (is_c_space(c.peek())) ++c.pos;
  if (c.peek() == '+' || c.peek() == '-') {
    r.negative = c.peek() == '-';
    ++c.pos;
  }
  // The runtime takes the prefix whatever follows it: "0x" with no hex digit
  // after it is no conversion at all, not the number 0.
  if ((base == 0 || base == 16) && c.peek() == '0' && (c.peek(1) == 'x' || c.peek(1) == 'X')) {
    base = 16;
    c.pos += 2;
  } else if (base == 0) {
    base = c.peek() == '0' ? 8 : 10;
  }
  const size_t first_digit = c.pos;
  while (digit_value(c.peek()) < base) {
    r.magnitude = r.magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit_value(c.peek()));
    if (r.magnitude > 0xFFFFFFFFull) {
      r.overflow = true;
      r.magnitude = 0xFFFFFFFFull;
    }
    ++c.pos;
  }
  r.consumed = c.pos == first_digit ? 0 : c.pos;
  return r;
}

template <typename Char>
uint32_t to_ulong(std::basic_string_view<Char> text, int base, ConvInfo* info) {
  const auto r = scan_integer(text, base);
  if (info) *info = ConvInfo{r.consumed, r.overflow};
  if (r.consumed == 0) return 0;
  if (r.overflow) return 0xFFFFFFFFu;
  const auto m = static_cast<uint32_t>(r.magnitude);
  return r.negative ? static_cast<uint32_t>(0u - m) : m;
}

template <typename Char>
int32_t to_long(std::basic_string_view<Char> text, int base, ConvInfo* info) {
  const auto r = scan_integer(text, base);
  ConvInfo out{r.consumed, r.overflow};
  int32_t value = 0;
  if (r.consumed != 0) {
    const uint64_t limit = r.negative ? 0x80000000ull : 0x7FFFFFFFull;
    if (r.overflow || r.magnitude > limit) {
      out.out_of_range = true;
      value = r.negative ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    } else {
      value = r.negative ? static_cast<int32_t>(-static_cast<int64_t>(r.magnitude))
                         : static_cast<int32_t>(r.magnitude);
    }
  }
  if (info) *info = out;
  return value;
}

template <typename Char>
double to_double(std::basic_string_view<Char> text, ConvInfo* info) {
  // Every character of a number is ASCII: copy the ASCII prefix and parse it.
  std::string ascii;
  size_t start = 0;
  Cursor<Char> c{text};
  while (is_c_space(c.peek())) ++c.pos;
  start = c.pos;
  while (c.peek() != 0 && c.peek() < 0x80) {
    ascii.push_back(static_cast<char>(c.peek()));
    ++c.pos;
    if (ascii.size() > 4096) break;  // no number is longer; keeps the copy bounded
  }
  ConvInfo out;
  double value = 0.0;
  size_t at = 0;
  bool negative = false;
  if (at < ascii.size() && (ascii[at] == '+' || ascii[at] == '-')) {
    negative = ascii[at] == '-';
    ++at;
  }
  const char* begin = ascii.data() + at;
  const char* end = ascii.data() + ascii.size();
  std::from_chars_result res{};
  auto fmt = std::chars_format::general;
  if (end - begin >= 2 && begin[0] == '0' && (begin[1] == 'x' || begin[1] == 'X')) {
    // Hexadecimal only when a hex digit or a point with one follows the prefix;
    // otherwise the subject sequence is the lone 0.
    const char* h = begin + 2;
    const bool has_digit = h < end && (digit_value(static_cast<unsigned char>(*h)) < 16 ||
                                       (*h == '.' && h + 1 < end && digit_value(static_cast<unsigned char>(h[1])) < 16));
    if (has_digit) {
      begin = h;
      fmt = std::chars_format::hex;
    }
  }
  if (begin < end && *begin == '-') {  // from_chars would take a second sign
    if (info) *info = out;
    return 0.0;
  }
  res = std::from_chars(begin, end, value, fmt);
  if (res.ec == std::errc::invalid_argument) {
    if (info) *info = out;
    return 0.0;
  }
  if (res.ec == std::errc::result_out_of_range) {
    // from_chars leaves the value alone: decide overflow against underflow
    // from the exponent's side, as strtod reports them.
    out.out_of_range = true;
    std::string part(begin, res.ptr);
    const auto e = part.find_first_of(fmt == std::chars_format::hex ? "pP" : "eE");
    const bool tiny = e != std::string::npos && part.find('-', e) != std::string::npos;
    value = tiny ? 0.0 : HUGE_VAL;
  }
  if (negative) value = -value;
  out.consumed = start + static_cast<size_t>(res.ptr - ascii.data());
  if (info) *info = out;
  return value;
}

}  // namespace

uint32_t win_strtoul(std::string_view text, int base, ConvInfo* info) { return to_ulong(text, base, info); }
uint32_t win_wcstoul(WideView text, int base, ConvInfo* info) { return to_ulong(text, base, info); }
int32_t win_strtol(std::string_view text, int base, ConvInfo* info) { return to_long(text, base, info); }
int32_t win_wcstol(WideView text, int base, ConvInfo* info) { return to_long(text, base, info); }
int32_t win_atol(std::string_view text) { return to_long(text, 10, nullptr); }
int32_t win_wtoi(WideView text) { return to_long(text, 10, nullptr); }
double win_strtod(std::string_view text, ConvInfo* info) { return to_double(text, info); }
double win_wcstod(WideView text, ConvInfo* info) { return to_double(text, info); }
double win_wtof(WideView text) { return to_double(text, nullptr); }
