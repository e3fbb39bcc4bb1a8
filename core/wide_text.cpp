/*
 * Converts between byte strings and 16-bit WideString text. widen_bytes and narrow_low_byte map
 * one byte to one code unit. utf16_to_utf8 and utf8_to_utf16 decode each code point and re-encode
 * it through the two local append helpers. Malformed input never stops a conversion: each bad unit
 * or byte becomes U+FFFD and decoding goes on from the next position.
 */
#include "core/wide_text.h"

WideString widen_bytes(std::string_view text) {
  WideString out;
  out.reserve(text.size());
  for (unsigned char c : text) out.push_back(static_cast<WideChar>(c));
  return out;
}

std::string narrow_low_byte(WideView text) {
  std::string out;
  out.reserve(text.size());
  // Drops the high byte, so 0x20AC becomes 0xAC. Only text whose units are all below 0x100
  // survives a round trip through widen_bytes.
  for (WideChar c : text) out.push_back(static_cast<char>(c & 0xFF));
  return out;
}

namespace {

// Callers pass code points no greater than 0x10FFFF. For example, U+00E9 gives 0xC3 0xA9.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void append_utf16(WideString& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<WideChar>(cp));
  } else {
    // For example, U+1F600 is 0xF600 after the subtraction, which gives 0xD83D then 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<WideChar>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<WideChar>(0xDC00 + (cp & 0x3FF)));
  }
}

}  // namespace

std::string utf16_to_utf8(WideView text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // A high surrogate followed by a low one combines into one code point, and i skips the low
    // unit.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    append_utf8(out, c);
  }
  return out;
}

WideString utf8_to_utf16(std::string_view text) {
  WideString out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    // extra is the number of continuation bytes the lead byte announces. A stray continuation
    // byte, or a lead byte of 0xF8 or above, gives -1.
    const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // A sequence cut off by the end of the text emits one U+FFFD and advances one byte, so each of
    // the remaining bytes is then examined on its own.
    if (extra < 0 || i + static_cast<size_t>(extra) >= text.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    // 0x3F >> extra keeps the lead byte's payload bits: 5 bits for two-byte sequences, 4 for three
    // and 3 for four.
    char32_t cp = extra == 0 ? b : (b & (0x3F >> extra));
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char cb = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      if ((cb & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cb & 0x3F);
    }
    static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms (C0 80 decodes to 0, below kMin[1]), values past U+10FFFF and encoded
    // surrogates. Only the lead byte is skipped, so the following bytes are tried again.
    if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    append_utf16(out, cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}
