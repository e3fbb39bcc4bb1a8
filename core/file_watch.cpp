/*
 * Runs the reload rule's steps in order. The poll time is stored before the query, so a missing
 * file is also examined only every 200 ms. A false have_time makes any time count as changed.
 */
#include "core/file_watch.h"

WatchVerdict poll_file_watch(const WideString& path, FileTime& last_write, bool& have_time,
                             uint64_t& last_poll_ms, uint64_t now_ms) {
  if (path.empty()) return WatchVerdict::idle;
  if (now_ms - last_poll_ms < kReloadIntervalMs) return WatchVerdict::idle;
  last_poll_ms = now_ms;
  FileTime current = 0;
  if (!platform_query_last_write(path, current)) return WatchVerdict::missing;
  if (have_time && current == last_write) return WatchVerdict::idle;
  last_write = current;
  have_time = true;
  return WatchVerdict::changed;
}
