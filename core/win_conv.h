// The Windows C runtime's number conversions, written out so that the
// portable code reads numbers exactly as the Windows programs do: `long` is
// 32 bits, wide characters are 16 bits, the "C" locale always applies.
// Text ends at the end of the view or at a NUL, whichever comes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/wide_text.h"

struct ConvInfo {
  size_t consumed = 0;        // characters read; 0 when no number was found
  bool out_of_range = false;  // overflow (or, for doubles, underflow)
};

// strtoul / wcstoul: white space, optional sign, base 0 (0x hex, 0 octal,
// decimal) or 2..36. Overflow gives 0xFFFFFFFF; a minus sign negates
// modulo 2^32. A "0x" prefix (base 0 or 16) without a hex digit after it
// is no number (0, nothing consumed), as the Windows runtime reads it.
uint32_t win_strtoul(std::string_view text, int base, ConvInfo* info = nullptr);
uint32_t win_wcstoul(WideView text, int base, ConvInfo* info = nullptr);

// strtol / wcstol: as above, signed; overflow gives the nearest limit.
int32_t win_strtol(std::string_view text, int base, ConvInfo* info = nullptr);
int32_t win_wcstol(WideView text, int base, ConvInfo* info = nullptr);

// atol, _wtoi: decimal strtol without an end pointer (nearest limit on overflow).
int32_t win_atol(std::string_view text);
int32_t win_wtoi(WideView text);

// strtod / wcstod: white space, sign, decimal or 0x hexadecimal mantissa
// with exponent, "inf", "infinity", "nan" and "nan(...)", any letter case.
// Overflow gives +-HUGE_VAL, underflow +-0, both with out_of_range set.
double win_strtod(std::string_view text, ConvInfo* info = nullptr);
double win_wcstod(WideView text, ConvInfo* info = nullptr);

// _wtof: wcstod without an end pointer.
double win_wtof(WideView text);
