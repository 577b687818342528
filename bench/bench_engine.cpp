// Engine frame and template costs. Each pair has a baseline measured in the same run:
// compare BM_FrameMain with BM_FrameEmptyEngine, BM_InstantiateTemplate100 with BM_CreateObjects100.

#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/scene_loader.h"
#include "engine/platform/headless/runner.h"
#include "game/GameSetup.h"

namespace {

void BM_FrameEmptyEngine(benchmark::State& st) {
  eng::Engine e;
  for (auto _ : st) e.frame(eng::headless::kFrameTime);
}
BENCHMARK(BM_FrameEmptyEngine);

void BM_FrameMain(benchmark::State& st) {
  eng::Log::setEcho(false);
  veggo::Game g = veggo::makeGame({});
  g.engine->loadSceneNow("Main");
  for (int i = 0; i < 10; ++i) g.engine->frame(eng::headless::kFrameTime);
  for (auto _ : st) g.engine->frame(eng::headless::kFrameTime);
  st.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameMain);

nlohmann::json hundredObjects() {
  nlohmann::json kids = nlohmann::json::array();
  for (int i = 0; i < 99; ++i) kids.push_back({{"name", "n" + std::to_string(i)}, {"position", {i, 0, 0}}});
  return {{"version", 1}, {"kind", "template"}, {"root", {{"name", "root"}, {"children", kids}}}};
}

void BM_CreateObjects100(benchmark::State& st) {
  eng::Engine e;
  for (auto _ : st) {
    eng::Object* root = e.createObject("root");
    for (int i = 0; i < 99; ++i) e.createObject("n" + std::to_string(i), root)->transform().setLocalPosition({float(i), 0, 0});
    e.destroy(root);
    e.frame(eng::headless::kFrameTime);
  }
}
BENCHMARK(BM_CreateObjects100);

void BM_InstantiateTemplate100(benchmark::State& st) {
  eng::Engine e;
  auto lib = eng::ContentLibrary::create(".");
  auto t = lib->templateFromJson("bench", hundredObjects());
  for (auto _ : st) {
    eng::Object* root = e.instantiate(*t);
    e.destroy(root);
    e.frame(eng::headless::kFrameTime);
  }
}
BENCHMARK(BM_InstantiateTemplate100);

}  // namespace

BENCHMARK_MAIN();
