#pragma once
// What every benchmark program shares: a scenario that did not run as meant fails the benchmark
// and the program (no figure is reported for a run that measured nothing), and a benchmark can
// report itself as a ratio to a baseline run earlier in the same program. End the program with
// BENCH_MAIN().

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace bench {

inline bool g_broken = false;

// Marks the benchmark as failed (its figures are dropped) and the program's exit as failing.
inline void fail(benchmark::State& st, const std::string& why) {
  std::fprintf(stderr, "broken scenario: %s\n", why.c_str());
  g_broken = true;
  st.SkipWithError(why.c_str());
}

// Seconds per iteration of the benchmarks run so far, by name, so a later benchmark can report
// itself as a ratio to its baseline of the same run.
inline std::map<std::string, double> g_seconds;
using Clock = std::chrono::steady_clock;
inline double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Counter `name`: this benchmark's seconds per iteration over those of `baseline` (run earlier).
inline void reportRatio(benchmark::State& st, const char* name, const std::string& baseline, double seconds) {
  auto it = g_seconds.find(baseline);
  if (it != g_seconds.end() && it->second > 0) st.counters[name] = seconds / it->second;
}

}  // namespace bench

#define BENCH_MAIN()                                               \
  int main(int argc, char** argv) {                                \
    benchmark::Initialize(&argc, argv);                            \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1; \
    benchmark::RunSpecifiedBenchmarks();                           \
    benchmark::Shutdown();                                         \
    return bench::g_broken ? 1 : 0;                                \
  }
