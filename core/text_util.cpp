/*
 * ASCII-only helpers: trimming tests is_blank_byte from both ends, and case work maps only a..z,
 * so no result depends on the locale.
 */
#include "core/text_util.h"

namespace {
char upper_byte(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

std::string_view trim_view(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_blank_byte(text[i])) ++i;
  size_t j = text.size();
  while (j > i && is_blank_byte(text[j - 1])) --j;
  return text.substr(i, j - i);
}

std::string trim(std::string_view text) { return std::string(trim_view(text)); }

std::string to_upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = upper_byte(c);
  return out;
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (upper_byte(a[i]) != upper_byte(b[i])) return false;
  }
  return true;
}
