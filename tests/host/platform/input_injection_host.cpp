// Host stand-in of input_injection_win32.cpp: records each SendInput batch.
#include <mutex>

#include "platform/input_recorder.h"

namespace {
std::mutex g_mutex;
std::vector<InputBatch> g_batches;
// At -1 each call reports its whole count; any other value is returned instead, cut to 32 bits.
int64_t g_result = -1;
}  // namespace

uint32_t platform_send_input(const InjectedEvent* events, size_t count) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Each call becomes one batch, so a call with no events still records an empty batch.
  g_batches.emplace_back(events, events + count);
  return g_result < 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(g_result);
}

std::vector<InputBatch> host_input_batches() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Returns a copy taken under the lock, so it can be read while other threads keep sending.
  return g_batches;
}

void host_clear_input() {
  std::lock_guard<std::mutex> lock(g_mutex);
  // Clearing also returns the reported result to its default.
  g_batches.clear();
  g_result = -1;
}

void host_set_send_input_result(int64_t result) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_result = result;
}
