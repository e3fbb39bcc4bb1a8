// The pacing that every paced output thread shares: the pass period from the
// rate, the wait for the next pass on the performance counter, the parity
// dither of the re-sent report, and the 200 ms configuration tick. The logic
// reads its counter through a PacingClock; the Windows counter, yields, sleep
// and thread priority are in output_pacing_win32.cpp.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/config_files.h"
#include "core/virtual_pad.h"

// ---- the wait ---------------------------------------------------------------

// The counter the wait reads and what it does meanwhile. Windows:
// QueryPerformanceCounter, Sleep(0), the processor's pause hint, Sleep(1).
struct PacingClock {
  int64_t frequency = 0;  // counter ticks per second
  int64_t (*now)(void* context) = nullptr;
  void (*yield)(void* context) = nullptr;
  void (*spin)(void* context) = nullptr;
  void (*sleep_1ms)(void* context) = nullptr;
  void* context = nullptr;
};

// Below this much time left the wait spins instead of yielding: a yield may
// not come back for a whole time slice.
constexpr double kYieldAboveUs = 1500.0;

// Counter ticks between passes: frequency / rate truncated to whole ticks,
// for a rate above 0; else 0 (NaN and infinity included). A period too long
// to add to a counter value saturates at 2^53 ticks, centuries at any
// counter frequency.
int64_t whole_period_ticks(double rate_hz, int64_t frequency);

// No rate to pace at (0 or less, NaN, infinite): a 1 ms sleep per pass. A
// finite rate whose period truncates to 0 ticks runs passes back to back.
bool sleeps_between_passes(double rate_hz, int64_t frequency);

// One turn of the wait: more than 1.5 ms left yields the time slice, less
// spins, none (or less than none) ends the wait.
enum class WaitStep { done, yield, spin };
WaitStep wait_step(int64_t remaining_ticks, int64_t frequency);

struct PacingState {
  int64_t period = 0;          // whole counter ticks between passes
  bool sleeps_between = true;  // no rate to pace at
  int64_t deadline = 0;        // end of the current pass's wait
};

// The first deadline is the counter's value now.
PacingState start_pacing(double rate_hz, const PacingClock& clock);

// The flag that ends a wait early, on its next turn: the wait stops once
// `flag` reads `stop_value` (a run flag turning false, a stop flag turning
// true).
struct PacingStop {
  const std::atomic<bool>& flag;
  bool stop_value;
};

// Waits until the next deadline, or sleeps 1 ms without a rate. A pass that
// overran its deadline moves the deadline to the counter's value, so a stall
// is not followed by a burst of catch-up passes; a pass that ends exactly on
// it keeps it.
void wait_for_next_pass(PacingState& pacing, const PacingClock& clock, PacingStop stop);

// ---- the dither ---------------------------------------------------------------

// Flipped before every submitted report; its low bit goes into the copy's
// sticks and non-zero triggers, so an unchanged state never repeats the
// report before it. Process-wide; only the output thread touches it.
extern int16_t dither_toggle;

// The report to submit: a copy of the stored one with the dither applied
// (the first call flips the low bits). The stored report is never changed.
// Inline: it runs on every pass, and a call would hand the packed copy back
// through memory.
inline X360Report dither_report(const X360Report& stored, int16_t& toggle) {
  toggle = static_cast<int16_t>(toggle ^ 1);
  X360Report r = stored;
  r.lx = static_cast<int16_t>(r.lx ^ toggle);
  r.ly = static_cast<int16_t>(r.ly ^ toggle);
  r.rx = static_cast<int16_t>(r.rx ^ toggle);
  r.ry = static_cast<int16_t>(r.ry ^ toggle);
  const auto bit = static_cast<uint8_t>(toggle & 1);
  if (r.lt != 0) r.lt = static_cast<uint8_t>(r.lt ^ bit);
  if (r.rt != 0) r.rt = static_cast<uint8_t>(r.rt ^ bit);
  return r;
}

// ---- the 200 ms tick ---------------------------------------------------------

constexpr uint64_t kConfigTickMs = 200;

// True (and `last_ms` moved to now) once 200 ms have passed since `last_ms`.
// Inline: every pass asks, and almost every time the answer is no.
inline bool config_tick_due(uint64_t& last_ms, uint64_t now_ms) {
  if (now_ms - last_ms < kConfigTickMs) return false;
  last_ms = now_ms;
  return true;
}

// The configuration step of the tick: reloads the kbm and trigger-range
// files, switches the kbm mode (key binds and key and mouse remaps) when the
// file's switch differs from `kbm_on`, then takes the switch and the
// sensitivity.
void follow_kbm_file(KbmSettings& kbm, bool& kbm_on, double& sensitivity, uint64_t now_ms);

// An output thread's view of the kbm file as of its last tick. The mode
// starts off, so the file's mode takes effect at the thread's first tick.
struct ConfigTick {
  uint64_t last_ms = 0;
  bool kbm_on = false;
  double sensitivity = 8.0;
};

// The tick when it is due: true after follow_kbm_file has run.
inline bool run_config_tick(ConfigTick& tick, KbmSettings& kbm, uint64_t now_ms) {
  if (!config_tick_due(tick.last_ms, now_ms)) return false;
  follow_kbm_file(kbm, tick.kbm_on, tick.sensitivity, now_ms);
  return true;
}

// ---- Windows layer (output_pacing_win32.cpp) --------------------------------

PacingClock performance_counter_clock();
void raise_to_time_critical();  // the calling thread
void platform_sleep_1ms();      // Sleep(1)
