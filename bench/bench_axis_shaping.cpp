// One output pass of the stick and trigger chain: auto-centre on both
// sticks, stick shaping with radial dead zones and overshoot, and the
// trigger chain on both triggers. Target: well under 150 ns, no allocation
// (an allocation fails the run).
#include <benchmark/benchmark.h>

#include <array>

#include "bench_allocs.h"
#include "core/auto_center.h"
#include "core/axis_shaping.h"

namespace {

// One raw input: four signed stick axes and two 8-bit triggers, consumed one per pass.
struct Sample {
  int16_t lx, ly, rx, ry;
  uint8_t lt, rt;
};

// A fixed-seed linear congruential generator, so every run sees the same samples. The high 16 bits
// of each state become an int16 that spans the full signed range, and the triggers keep only the
// low byte of such a value.
std::array<Sample, 1024> make_samples() {
  std::array<Sample, 1024> s{};
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int16_t>(seed >> 16);
  };
  for (Sample& v : s) {
    v = {next(), next(), next(), next(), static_cast<uint8_t>(next()), static_cast<uint8_t>(next())};
  }
  return s;
}

// Writes the global calibration, trigger range and auto-centre settings the measured pass runs
// with; it must precede the loop.
void configure() {
  AppCalibration& c = app_calibration;
  c.use_app = true;
  c.center_lx = 120, c.center_ly = -80;
  c.force_radial_clamp_l = c.force_radial_clamp_r = true;
  c.inner_deadzone_l_pct = c.inner_deadzone_r_pct = 6.0;
  c.outer_deadzone_l_pct = c.outer_deadzone_r_pct = 95.0;
  c.radial_overshoot_l_pct = c.radial_overshoot_r_pct = 12.0;
  c.lt_min_pct = 4.0, c.rt_min_pct = 4.0, c.lt_min_raw = 10;
  trigger_range.lt_min = 8, trigger_range.lt_max = 240;
  trigger_range.rt_min = 8, trigger_range.rt_max = 240;
  auto_center_params.enabled = true;
}

void BM_StickAndTriggerPass(benchmark::State& state) {
  configure();
  const auto samples = make_samples();
  AutoCenterState left, right;
  uint64_t now = 1000;
  // i & 1023 cycles through the 1024 samples without a modulo, which relies on the array size
  // being a power of two.
  size_t i = 0;
  // Taken after setup, so only allocations inside the timed loop are counted.
  const uint64_t allocs_before = alloc_count();
  for (auto _ : state) {
    const Sample& s = samples[i++ & 1023];
    int16_t lx, ly, rx, ry;
    // Each stick keeps its own AutoCenterState across passes, and now rises by one each pass, so
    // the centring sees time advance.
    auto_center_stick(s.lx, s.ly, left.center_x, left.center_y, left, now, lx, ly);
    auto_center_stick(s.rx, s.ry, right.center_x, right.center_y, right, now, rx, ry);
    shape_sticks(lx, ly, rx, ry);
    const uint8_t lt = shape_left_trigger(gate_trigger<uint8_t>(true, false, s.lt));
    const uint8_t rt = shape_right_trigger(gate_trigger<uint8_t>(true, false, s.rt));
    // Keeps the six results alive so the compiler cannot drop the pass.
    benchmark::DoNotOptimize(lx);
    benchmark::DoNotOptimize(ly);
    benchmark::DoNotOptimize(rx);
    benchmark::DoNotOptimize(ry);
    benchmark::DoNotOptimize(lt);
    benchmark::DoNotOptimize(rt);
    ++now;
  }
  check_no_allocations(state, allocs_before);
}
BENCHMARK(BM_StickAndTriggerPass);

}  // namespace

// run_benchmarks returns 1 when the pass allocated.
int main(int argc, char** argv) { return run_benchmarks(argc, argv); }
