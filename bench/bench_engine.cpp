// Engine frame and template costs. Each pair has a baseline measured in the same run:
// compare BM_FrameMain with BM_FrameEmptyEngine, BM_InstantiateTemplate100 with BM_CreateObjects100,
// and BM_FrameLevel (the whole "Main" frame of a level being played, the character kicked into
// a leap every 0.66 s) with BM_StepLevelBareBox2D (only Box2D's step of that same world, at the
// 5/6 physics steps a 1/60 s frame makes on average); BM_FrameLevel reports the ratio itself.
// A scenario that did not run as meant (no scene, refused taps, nothing moving) fails the program.

#include <box2d/box2d.h>

#include <vector>

#include "bench/alloc_count.h"
#include "bench/play.h"
#include "engine/io/scene_loader.h"
#include "engine/physics/physics.h"

namespace {

void BM_FrameEmptyEngine(benchmark::State& st) {
  eng::Engine e;
  for (auto _ : st) e.frame(eng::headless::kFrameTime);
}
BENCHMARK(BM_FrameEmptyEngine);

void BM_FrameMain(benchmark::State& st) {
  bench::Play play(veggo::makeGame({}), -1);
  play.restart();
  for (auto _ : st) {
    if (!play.nextRound(st)) break;
    play.step();
  }
  play.check(st);
  st.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrameMain);

// A level being played (bench::Play, level 3) with the drawing point off, as the headless runner
// plays it.
constexpr int kLevel = 3;

bench::Play levelPlay() {
  bench::Play play(veggo::makeGame({}), kLevel);
  play.engine().setDrawing(false);
  return play;
}

// The baseline, first: Box2D's own step of the level's world, kept mid-leap.
void BM_StepLevelBareBox2D(benchmark::State& st) {
  bench::Play play = levelPlay();
  play.restart();
  for (int i = 0; i < bench::kKickEvery / 2; ++i) play.step();  // in the air
  if (!play.check(st)) return;
  b2World* world = eng::Physics::of(play.engine())->world();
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
  float speed = 0;
  for (const Pose& p : poses) speed = std::max(speed, p.v.Length());
  if (speed < 1.f) return bench::fail(st, "no body of the level is moving mid-leap");
  int n = 0, steps = 0;
  auto t0 = bench::Clock::now();
  for (auto _ : st) {
    if (++n % 6 == 0) continue;
    if (++steps % (bench::kKickEvery * 5 / 6) == 0)
      for (const Pose& p : poses) {
        p.body->SetTransform(p.xf.p, p.xf.q.GetAngle());
        p.body->SetLinearVelocity(p.v);
        p.body->SetAngularVelocity(p.w);
        p.body->SetAwake(true);
      }
    world->Step(eng::Time::kPhysicsStep, 8, 3);
  }
  bench::g_seconds["bare_step"] = bench::since(t0) / static_cast<double>(st.iterations());
  st.counters["moving_bodies"] = static_cast<double>(poses.size());
}
BENCHMARK(BM_StepLevelBareBox2D);

// The whole headless "Main" frame of that level; `vs_bare_step` is its time over the baseline's.
void BM_FrameLevel(benchmark::State& st) {
  bench::Play play = levelPlay();
  play.restart();
  uint64_t allocs = 0, frames = 0;
  double seconds = 0;
  for (auto _ : st) {
    if (!play.nextRound(st)) break;
    uint64_t before = bench::allocs();
    auto t0 = bench::Clock::now();
    play.step();
    seconds += bench::since(t0);
    allocs += bench::allocs() - before;
    ++frames;
  }
  if (!play.check(st) || !frames) return;
  bench::reportRatio(st, "vs_bare_step", "bare_step", seconds / static_cast<double>(frames));
  st.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  st.counters["allocs_per_frame"] = static_cast<double>(allocs) / static_cast<double>(frames);
}
BENCHMARK(BM_FrameLevel);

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

BENCH_MAIN();
