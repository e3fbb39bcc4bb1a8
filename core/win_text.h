// Windows only: WideString and the Windows API's wchar_t (both 16 bits there).
#pragma once

#include <string>

#include "core/wide_text.h"

static_assert(sizeof(wchar_t) == sizeof(WideChar), "Windows wide characters are 16 bits");

inline const wchar_t* as_wchar(const WideString& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }
inline WideString from_wchar(const wchar_t* s) {
  return s ? WideString(reinterpret_cast<const WideChar*>(s)) : WideString();
}
inline std::wstring to_wstring(WideView s) {
  return std::wstring(reinterpret_cast<const wchar_t*>(s.data()), s.size());
}
