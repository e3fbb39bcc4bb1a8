// Wide text as Windows has it: 16-bit code units on every platform, so the
// portable code and the host tests see exactly what the Windows build sees.
#pragma once

#include <string>
#include <string_view>

using WideChar = char16_t;
using WideString = std::u16string;
using WideView = std::u16string_view;

// Each byte becomes one code unit (ASCII and Latin-1 text, test literals).
WideString widen_bytes(std::string_view text);

// Keeps the low byte of each code unit (how the feeders narrow option text).
std::string narrow_low_byte(WideView text);

// UTF-16 to UTF-8 for console and log output; unpaired surrogates become U+FFFD.
std::string utf16_to_utf8(WideView text);

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
WideString utf8_to_utf16(std::string_view text);
