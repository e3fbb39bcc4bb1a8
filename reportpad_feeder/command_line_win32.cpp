/*
 * Maps the parse result to console output and an exit code: 0 after help, 1 after an error, and -1
 * so the caller continues.
 */
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "core/win_text.h"
#include "reportpad_feeder/command_line.h"

namespace reportpad {

int report_option_pass(ParseResult result, const WideString& error, const std::string& usage) {
  switch (result) {
    case ParseResult::help:
      std::cout << usage << std::flush;
      return 0;
    case ParseResult::error:
      std::fputws(as_wchar(error), stderr);
      std::fflush(stderr);
      // rfind at position 0 is a prefix test, so only unknown-argument errors also print the
      // usage.
      if (error.rfind(u"Unknown arg: ", 0) == 0) std::cout << usage << std::flush;
      return 1;
    case ParseResult::ok:
      break;
  }
  return -1;
}

}  // namespace reportpad
