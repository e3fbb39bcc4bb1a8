// The few file-system and clock calls the configuration records need.
// Windows: platform_files_win32.cpp; host: tests/host/platform/.
#pragma once

#include <cstdint>
#include <string>

#include "core/wide_text.h"

// A FILETIME as one number: 100 ns steps since 1601-01-01 (UTC).
using FileTime = uint64_t;

// GetTickCount64: milliseconds since start-up.
uint64_t platform_tick_ms();

// GetFileAttributesExW(GetFileExInfoStandard): false when the file is
// missing or cannot be queried.
bool platform_query_last_write(const WideString& path, FileTime& last_write);

// Opens the file for reading (sharing read and write) and reads what it
// holds now, raw bytes, no text translation. False when it cannot be opened
// or read; `bytes` then is empty.
bool platform_read_file(const WideString& path, std::string& bytes);
