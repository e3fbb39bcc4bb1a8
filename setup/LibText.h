// Text rules of the service, driver-file and system helpers that need no
// platform: bInterval ranges, driver and program paths, system message
// trimming.
#pragma once

#include <string>

// Empty for 0 and 0; "a" when equal; else "a - b".
std::string RangeText(unsigned a, unsigned b);

// A driver's service path in the form the file functions open: bare names go
// to "System32\DRIVERS\", "\SystemRoot\" (any case) and "\??\" are dropped.
std::string NormalizeDriverPath(const std::string& path);

// The normalized path made absolute against the Windows directory.
std::string DriverFullPathFor(const std::string& path, const std::string& windowsDir);

// The folder of a file's path: without its closing backslash, except for a
// drive's root ("C:\\"); empty for a bare name.
std::string FolderOfPath(const std::string& path);

// A file of that name in the folder.
std::string PathInFolder(const std::string& folder, const std::string& name);

// A system message without its trailing blanks, control characters and periods.
std::string TrimSystemMessage(const char* text, size_t length);
