// One output pass of the mapping chain with no edge: shift-layer choice,
// remaps, key binds and the report's buttons and triggers. The pass must not
// allocate; the counter "allocs" shows it, and an allocation fails the run.
#include <benchmark/benchmark.h>

#include "bench_allocs.h"
#include "core/button_mapping.h"
#include "core/virtual_pad.h"

namespace {

void BM_MappingPass(benchmark::State& state) {
  RemapTable normal, shift;
  parse_remaps(normal, "A=button:B\nB=button:A\nX=key:0x20\nY=mouse:LMB\nEX1=button:LT\n");
  parse_remaps(shift, "A=button:Y\n");
  set_shift_layer(shift, true);
  KeyBindTable binds;
  parse_key_binds(binds, "RB=0x11+0x43\nDPAD_UP=38\n");
  ButtonStates src{};
  for (ButtonId id : {kButtonA, kButtonX, kButtonY, kButtonRB, kButtonDpadUp, kButtonEx1}) {
    src[static_cast<size_t>(id)] = 1;
  }
  ButtonStates dst{};
  // Settle the held keys so the measured passes see no edge.
  apply_remaps(normal, src, dst);
  apply_key_binds(binds, dst);
  const uint64_t allocs_before = alloc_count();
  for (auto _ : state) {
    RemapTable& table = choose_remap_table(normal, shift, kButtonLB, src);
    apply_remaps(table, src, dst);
    apply_key_binds(binds, dst);
    X360Report report;
    report.buttons = x360_buttons(dst, binds);
    report.lt = trigger_reaches_pad(dst, binds, kButtonLT) ? 255 : 0;
    report.rt = trigger_reaches_pad(dst, binds, kButtonRT) ? 255 : 0;
    benchmark::DoNotOptimize(report);
  }
  check_no_allocations(state, allocs_before);
}
BENCHMARK(BM_MappingPass);

}  // namespace

int main(int argc, char** argv) { return run_benchmarks(argc, argv); }
