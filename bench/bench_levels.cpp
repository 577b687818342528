// Times `veggo-levels verify --all` (every hand-made level, room template and level record, and
// the dead-end check) as CI runs it, with the stored schedules and searching everything anew,
// on one core, two cores and every core, and searching anew with two jobs held to two cores
// (`taskset -c 0,1`, so the figure does not depend on how many cores the machine has). The
// one-job run with stored schedules comes first and is the baseline: `vs_baseline` is its time
// over each run's time. A verify that fails fails the program. Needs veggo-levels built next to
// this program.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/check.h"

namespace {

std::string tool() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return (ec ? std::filesystem::path(".") : self.parent_path()) / "veggo-levels";
}

double g_baseline = 0;

void BM_VerifyAll(benchmark::State& state) {
  const int jobs = static_cast<int>(state.range(0));
  const bool fresh = state.range(1) != 0;
  const bool pinned = state.range(2) != 0;
  std::string cmd = (pinned ? "taskset -c 0,1 " : "") + tool() + " verify --all" + (fresh ? " --fresh" : "") +
                    (jobs > 0 ? " --jobs " + std::to_string(jobs) : "") + " > /dev/null 2>&1";
  double seconds = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(cmd.c_str());
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rc != 0) bench::fail(state, "verify failed (exit " + std::to_string(rc) + "): is veggo-levels built, do all levels win?");
  }
  if (g_baseline == 0) g_baseline = seconds;
  state.counters["seconds"] = seconds;
  state.counters["vs_baseline"] = seconds > 0 ? g_baseline / seconds : 0;
  state.SetLabel(std::string(fresh ? "search everything" : "stored schedules") + ", " +
                 (jobs > 0 ? std::to_string(jobs) + " jobs" : "every core") + (pinned ? " on cores 0 and 1" : ""));
}

// {jobs (0: every core), fresh, held to two cores}; the baseline first.
BENCHMARK(BM_VerifyAll)
    ->Args({1, 0, 0})
    ->Args({2, 0, 0})
    ->Args({0, 0, 0})
    ->Args({2, 1, 0})
    ->Args({0, 1, 0})
    ->Args({2, 1, 1})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCH_MAIN();
