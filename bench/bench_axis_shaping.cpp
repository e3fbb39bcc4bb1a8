// One output pass of the stick and trigger chain: auto-centre on both
// sticks, stick shaping with radial dead zones and overshoot, and the
// trigger chain on both triggers. Target: well under 150 ns, no allocation.
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <new>

#include "core/auto_center.h"
#include "core/axis_shaping.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
}

// Counts every allocation made while the pass runs; the pass must make none.
// The replacement pair hands the memory to malloc/free, which GCC's pairing
// check cannot see through.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

struct Sample {
  int16_t lx, ly, rx, ry;
  uint8_t lt, rt;
};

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
  size_t i = 0;
  const uint64_t allocations_before = g_allocations.load();
  for (auto _ : state) {
    const Sample& s = samples[i++ & 1023];
    int16_t lx, ly, rx, ry;
    auto_center_stick(s.lx, s.ly, left.center_x, left.center_y, left, now, lx, ly);
    auto_center_stick(s.rx, s.ry, right.center_x, right.center_y, right, now, rx, ry);
    shape_sticks(lx, ly, rx, ry);
    const uint8_t lt = shape_left_trigger(gate_trigger<uint8_t>(true, false, s.lt));
    const uint8_t rt = shape_right_trigger(gate_trigger<uint8_t>(true, false, s.rt));
    benchmark::DoNotOptimize(lx);
    benchmark::DoNotOptimize(ly);
    benchmark::DoNotOptimize(rx);
    benchmark::DoNotOptimize(ry);
    benchmark::DoNotOptimize(lt);
    benchmark::DoNotOptimize(rt);
    ++now;
  }
  state.counters["allocations"] = static_cast<double>(g_allocations.load() - allocations_before);
}
BENCHMARK(BM_StickAndTriggerPass);

}  // namespace

BENCHMARK_MAIN();
