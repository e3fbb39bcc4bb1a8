// Host stand-in of platform_files_win32.cpp: POSIX files, a settable tick.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>

#include "core/platform_files.h"
#include "platform/host_clock.h"
#include "platform/host_files.h"

namespace {
// While g_manual is false the real clock answers. g_tick keeps its last value, so a later
// host_advance_tick_ms continues from that frozen value, not from real time.
std::atomic<bool> g_manual{false};
std::atomic<uint64_t> g_tick{0};
std::mutex g_unreadable_mutex;
std::set<std::string> g_unreadable;

// Paths match only as exact UTF-8 strings.
bool is_unreadable(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_unreadable_mutex);
  return g_unreadable.count(path) != 0;
}
}  // namespace

void host_set_unreadable(const std::string& path, bool unreadable) {
  std::lock_guard<std::mutex> lock(g_unreadable_mutex);
  if (unreadable) {
    g_unreadable.insert(path);
  } else {
    g_unreadable.erase(path);
  }
}

void host_set_tick_ms(uint64_t now) {
  g_tick = now;
  g_manual = true;
}
void host_advance_tick_ms(uint64_t delta) {
  g_tick += delta;
  g_manual = true;
}
void host_use_real_tick() { g_manual = false; }

uint64_t platform_tick_ms() {
  // For example, host_set_tick_ms(5000) followed by host_advance_tick_ms(200) reads 5200.
  if (g_manual) return g_tick;
  using namespace std::chrono;
  return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool platform_query_last_write(const WideString& path, FileTime& last_write) {
  struct stat st{};
  if (::stat(utf16_to_utf8(path).c_str(), &st) != 0) return false;
  // Unix nanoseconds to FILETIME's 100 ns steps since 1601.
  const uint64_t unix_100ns = static_cast<uint64_t>(st.st_mtim.tv_sec) * 10000000ull +
                              static_cast<uint64_t>(st.st_mtim.tv_nsec) / 100;
  // The constant is the gap between the 1601 and 1970 epochs in 100 ns steps, so a file modified
  // at Unix time 0 reads as exactly that value.
  last_write = unix_100ns + 116444736000000000ull;
  return true;
}

bool platform_read_file(const WideString& path, std::string& bytes) {
  bytes.clear();
  // This check comes before the open, so a file marked unreadable fails here while
  // platform_query_last_write still finds it.
  if (is_unreadable(utf16_to_utf8(path))) return false;
  std::ifstream in(utf16_to_utf8(path), std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // An empty file succeeds with empty bytes. Only a hard stream error fails after the open.
  return !in.bad();
}
