// Text rules of the service, driver-file and system helpers that need no
// platform: bInterval ranges, driver paths, system message trimming.
#pragma once

#include <string>

// Empty for 0 and 0; "a" when equal; else "a - b".
std::string RangeText(unsigned a, unsigned b);

// A driver's service path in the form the file functions open: bare names go
// to "System32\DRIVERS\", "\SystemRoot\" (any case) and "\??\" are dropped.
std::string NormalizeDriverPath(const std::string& path);

// The normalized path made absolute against the Windows directory.
std::string DriverFullPathFor(const std::string& path, const std::string& windowsDir);

// A system message without its trailing blanks, control characters and periods.
std::string TrimSystemMessage(const char* text, size_t length);
