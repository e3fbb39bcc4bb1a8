// Prints like Google Benchmark's console reporter and keeps, for each
// benchmark, the figures of its run (the median when there are
// repetitions), so that a program can end with figures computed across
// benchmarks of the same run: ratios that hold from machine to machine.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct BenchFigures {
  double ns_per_iteration = 0.0;  // real time
  double items_per_second = 0.0;  // 0 when the benchmark counts no items
};

using BenchFigureMap = std::map<std::string, BenchFigures>;

class FigureReporter : public benchmark::ConsoleReporter {
 public:
  explicit FigureReporter(std::function<void(const BenchFigureMap&)> at_end)
      : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None), at_end_(std::move(at_end)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type != Run::RT_Iteration && !median) continue;
      BenchFigures f;
      f.ns_per_iteration = r.GetAdjustedRealTime() * to_ns(r.time_unit);
      const auto rate = r.counters.find("items_per_second");
      if (rate != r.counters.end()) f.items_per_second = rate->second.value;
      figures_[r.run_name.function_name] = f;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    at_end_(figures_);
  }

 private:
  static double to_ns(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1.0;
    }
  }

  std::function<void(const BenchFigureMap&)> at_end_;
  BenchFigureMap figures_;
};

// main() of a benchmark program that ends with `at_end`.
inline int run_benchmarks_then(int argc, char** argv, std::function<void(const BenchFigureMap&)> at_end) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FigureReporter reporter(std::move(at_end));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
