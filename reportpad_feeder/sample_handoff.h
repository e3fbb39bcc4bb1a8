// Where the input thread and the output thread meet: the latest whole state
// under one mutex, a new-data hint, and the counters of the rate line. The
// input thread never waits for the output thread beyond one short copy.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>

namespace reportpad {

template <typename State>
struct SampleHandoff {
  std::atomic<bool> stop{false};
  std::mutex mutex;
  bool has_state = false;  // guarded by mutex
  State latest{};          // guarded by mutex; one whole published state
  std::atomic<bool> new_data{false};
  std::atomic<uint64_t> in_count{0};
  std::atomic<uint64_t> out_count{0};
  std::chrono::steady_clock::time_point last_rates_time = std::chrono::steady_clock::now();
};

inline void signal_published(std::atomic<bool>& new_data, std::atomic<uint64_t>& in_count) {
  new_data.store(true, std::memory_order_release);
  in_count.fetch_add(1);
}

// The HID reader's publish: the hint and the count change under the lock.
template <typename State>
void publish_under_lock(std::mutex& mutex, State& latest, bool& has_state, std::atomic<bool>& new_data,
                        std::atomic<uint64_t>& in_count, const State& state) {
  std::lock_guard<std::mutex> lock(mutex);
  latest = state;
  has_state = true;
  signal_published(new_data, in_count);
}

// The XInput poller's publish: the hint and the count follow the unlock.
template <typename State>
void publish_then_signal(std::mutex& mutex, State& latest, bool& has_state, std::atomic<bool>& new_data,
                         std::atomic<uint64_t>& in_count, const State& state) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    latest = state;
    has_state = true;
  }
  signal_published(new_data, in_count);
}

// The output side: a copy only when the hint was set and a state exists.
// True when `state` was replaced.
template <typename State>
bool take_latest(std::atomic<bool>& new_data, std::mutex& mutex, const bool& has_state, const State& latest,
                 State& state) {
  if (!new_data.exchange(false, std::memory_order_acq_rel)) return false;
  std::lock_guard<std::mutex> lock(mutex);
  if (!has_state) return false;
  state = latest;
  return true;
}

}  // namespace reportpad
