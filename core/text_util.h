// Locale-free text helpers for configuration files and option values.
#pragma once

#include <string>
#include <string_view>

// True for tab, line feed, vertical tab, form feed, carriage return and
// space; every other byte (NUL and bytes above 0x7F included) is text.
constexpr bool is_blank_byte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The text without its leading and trailing blanks.
std::string_view trim_view(std::string_view text);
std::string trim(std::string_view text);

// The text with "a".."z" replaced by "A".."Z"; every other byte unchanged.
std::string to_upper(std::string_view text);

// Equal, ignoring the case of ASCII letters only.
bool equals_ascii_nocase(std::string_view a, std::string_view b);
