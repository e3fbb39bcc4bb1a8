// The reload rule every configuration record follows: a file is examined at
// most every 200 ms and parsed again only when its last-write time changed.
// Records carry the four fields themselves (path, last_write, have_time,
// last_poll_ms); this helper runs the shared steps on them.
#pragma once

#include <cstdint>

#include "core/platform_files.h"
#include "core/wide_text.h"

constexpr uint64_t kReloadIntervalMs = 200;

enum class WatchVerdict {
  idle,     // nothing to do: no path, examined under 200 ms ago, or unchanged
  missing,  // the attribute query failed: the record applies its own action
  changed,  // last_write/have_time updated: parse the file now
};

// Steps of the rule up to the parse: the 200 ms gate (unsigned difference),
// last_poll_ms stored whatever follows, the attribute query, the time
// comparison (any different time is a change) and the new time stored
// before the file is opened.
WatchVerdict poll_file_watch(const WideString& path, FileTime& last_write, bool& have_time,
                             uint64_t& last_poll_ms, uint64_t now_ms);
