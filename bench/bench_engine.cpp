// Engine frame and template costs. Each pair has a baseline measured in the same run:
// compare BM_FrameMain with BM_FrameEmptyEngine, BM_InstantiateTemplate100 with BM_CreateObjects100,
// and BM_FrameLevel (the whole "Main" frame of a level being played, the character kicked into
// a leap every 0.66 s) with BM_StepLevelBareBox2D (only Box2D's step of that same world, at the
// 5/6 physics steps a 1/60 s frame makes on average).

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/scene_loader.h"
#include "engine/io/settings.h"
#include "engine/physics/physics.h"
#include "engine/platform/headless/runner.h"
#include "game/GameSetup.h"

// Counts heap allocations, so the level frame can report how many it makes. GCC takes the
// malloc/free pair inside these replacements for a mismatch with new/delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
std::atomic<uint64_t> g_allocs{0};
}  // namespace
void* operator new(std::size_t n) {
  ++g_allocs;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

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

// A level being played: the start scene, the menu tapped away, then a kick every 40 frames.
// Rounds of kRoundFrames; between rounds (untimed) the level starts again.
constexpr int kLevel = 3;
constexpr int kMenuFrames = 33;    // menu tap at the first frame, first kick at 0.55 s
constexpr int kRoundFrames = 300;  // five seconds: the leaps, before the finish
constexpr int kKickEvery = 40;

struct LevelPlay {
  veggo::Game g = veggo::makeGame({});
  int frame = 0;
  bool firstRound = true;

  LevelPlay() {
    eng::Log::setEcho(false);
    eng::Settings::of(*g.engine).setInt("currentlevel", kLevel);
    g.engine->setDrawing(false);  // as the headless runner does
  }
  // Back to the start of the level, then past the menu.
  void restart() {
    g.engine->loadSceneNow(firstRound ? "Start" : "Main");
    firstRound = false;
    frame = 0;
    g.engine->input().queueTap("MenuButton");
    while (frame < kMenuFrames) step();
  }
  void step() {
    if (frame >= kMenuFrames && (frame - kMenuFrames) % kKickEvery == 0) g.engine->input().queueTap("KickButton");
    g.engine->frame(eng::headless::kFrameTime);
    ++frame;
  }
};

void BM_FrameLevel(benchmark::State& st) {
  LevelPlay play;
  play.restart();
  uint64_t allocs = 0, frames = 0;
  for (auto _ : st) {
    if (play.frame >= kRoundFrames) {
      st.PauseTiming();
      play.restart();
      st.ResumeTiming();
    }
    uint64_t before = g_allocs.load(std::memory_order_relaxed);
    play.step();
    allocs += g_allocs.load(std::memory_order_relaxed) - before;
    ++frames;
  }
  st.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["allocs_per_frame"] = frames ? static_cast<double>(allocs) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_FrameLevel);

void BM_StepLevelBareBox2D(benchmark::State& st) {
  LevelPlay play;
  play.restart();
  for (int i = 0; i < kKickEvery / 2; ++i) play.step();  // in the air
  b2World* world = eng::Physics::of(*play.g.engine)->world();
  // The moving bodies as they are mid-leap; put back every leap's worth of steps so the
  // world keeps flying instead of falling asleep.
  struct Pose {
    b2Body* body;
    b2Transform xf;
    b2Vec2 v;
    float w;
  };
  std::vector<Pose> poses;
  for (b2Body* b = world->GetBodyList(); b; b = b->GetNext())
    if (b->GetType() != b2_staticBody) poses.push_back({b, b->GetTransform(), b->GetLinearVelocity(), b->GetAngularVelocity()});
  int n = 0, steps = 0;
  for (auto _ : st) {
    if (++n % 6 == 0) continue;
    if (++steps % (kKickEvery * 5 / 6) == 0)
      for (const Pose& p : poses) {
        p.body->SetTransform(p.xf.p, p.xf.q.GetAngle());
        p.body->SetLinearVelocity(p.v);
        p.body->SetAngularVelocity(p.w);
        p.body->SetAwake(true);
      }
    world->Step(eng::Time::kPhysicsStep, 8, 3);
  }
  st.counters["moving_bodies"] = static_cast<double>(poses.size());
}
BENCHMARK(BM_StepLevelBareBox2D);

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
