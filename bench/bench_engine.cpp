// Engine frame and template costs. Each pair has a baseline measured in the same run:
// compare BM_FrameMain with BM_FrameEmptyEngine, BM_InstantiateTemplate100 with BM_CreateObjects100,
// and BM_FrameLevel (the whole "Main" frame of a level being played, the character kicked into
// a leap every 0.66 s) with BM_StepLevelBareBox2D (only Box2D's step of that same world, at the
// 5/6 physics steps a 1/60 s frame makes on average); BM_FrameLevel reports the ratio itself.
// BM_AnimateTracks (an animator's clip moving and sizing 16 children) reports itself against
// BM_AnimateByHand (the same values written by code), and BM_AnimateEvents (a clip's event each
// frame at three receivers, with the heap allocations per event) against BM_CallByHand (the same
// calls made by code). BM_FrameLevelInACopy counts the page faults of a level frame played in a
// forked copy, as the level tool's searches play them.
// A scenario that did not run as meant (no scene, refused taps, nothing moving) fails the program.

#include <box2d/box2d.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

#include "bench/alloc_count.h"
#include "bench/play.h"
#include "engine/anim/animator.h"
#include "engine/render/render.h"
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

// What the level tool pays for a level frame played in a forked copy of the game: the page
// faults of the copy's frame (each page the frame writes is copied first, and code the copy has
// not run yet is mapped again). Each iteration forks two copies of the trunk, one playing a frame
// and one playing none (its faults are the report's own: subtracted), then the trunk plays on, so
// copies are made at every point of the leaps. Reported: `faults_per_frame`.
long faultsInACopy(bench::Play& play, bool frame) {
  int fd[2];
  if (pipe(fd) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    rusage a{}, b{};
    getrusage(RUSAGE_SELF, &a);
    if (frame) play.engine().frame(eng::headless::kFrameTime);
    getrusage(RUSAGE_SELF, &b);
    const long n = b.ru_minflt - a.ru_minflt;
    _exit(write(fd[1], &n, sizeof n) == sizeof n ? 0 : 1);
  }
  close(fd[1]);
  long n = -1;
  if (pid < 0 || read(fd[0], &n, sizeof n) != sizeof n) n = -1;
  close(fd[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return n;
}

void BM_FrameLevelInACopy(benchmark::State& st) {
  bench::Play play = levelPlay();
  play.restart();
  long played = 0, idle = 0, copies = 0;
  for (auto _ : st) {
    if (!play.nextRound(st)) break;
    const long withFrame = faultsInACopy(play, true), without = faultsInACopy(play, false);
    if (withFrame < 0 || without < 0) return bench::fail(st, "a copy of the game could not be made or did not report");
    played += withFrame;
    idle += without;
    ++copies;
    play.step();
  }
  if (!play.check(st) || !copies) return;
  st.counters["faults_per_frame"] = static_cast<double>(played - idle) / static_cast<double>(copies);
}
BENCHMARK(BM_FrameLevelInACopy)->Iterations(480);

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

// 16 children of one animated object, each with a sprite; a looping clip moves each child
// (a transform track) and sizes its sprite (a Type.field track).
constexpr int kAnimated = 16;

struct AnimatedRow {
  eng::Engine e;
  eng::Object* root = nullptr;
  std::vector<eng::SpriteRenderer*> sprites;
  AnimatedRow() {
    eng::registerRenderComponents();
    eng::registerAnimComponents();
    root = e.createObject("row");
    for (int i = 0; i < kAnimated; ++i)
      sprites.push_back(e.createObject("c" + std::to_string(i), root)->addComponent<eng::SpriteRenderer>());
  }
  static float y(float t) { return t < 0.5f ? 4.f * t : 4.f * (1.f - t); }  // the clip's keys: 0, 2, 0
  // Fails the benchmark unless the children stand where the clip puts them at `t`.
  bool check(benchmark::State& st, float t) const {
    for (auto* s : sprites)
      if (std::abs(s->transform().localPosition().y - y(t)) > 1e-3f || std::abs(s->size.x - 1.f - y(t)) > 1e-3f) {
        bench::fail(st, "the children are not where the clip puts them");
        return false;
      }
    return true;
  }
};

std::string rowController() {
  nlohmann::json tracks = nlohmann::json::array();
  auto keys = [](nlohmann::json a, nlohmann::json b) {
    return nlohmann::json::array({{{"time", 0}, {"value", a}}, {{"time", 0.5}, {"value", b}}, {{"time", 1}, {"value", a}}});
  };
  for (int i = 0; i < kAnimated; ++i) {
    std::string path = "c" + std::to_string(i);
    tracks.push_back({{"path", path}, {"property", "position"}, {"keys", keys({0, 0}, {0, 2})}});
    tracks.push_back({{"path", path}, {"property", "SpriteRenderer.size"}, {"keys", keys({1, 1}, {3, 3})}});
  }
  nlohmann::json c = {{"version", 1},
                      {"states", {{{"name", "Bob"}, {"clip", "bob"}}}},
                      {"clips", {{"bob", {{"loop", true}, {"length", 1}, {"tracks", tracks}}}}}};
  return c.dump();
}

// Frames count in whole 1/64 s, so the clip's time is exact at every frame.
constexpr float kAnimFrame = 1.f / 64.f;

void BM_AnimateByHand(benchmark::State& st) {
  AnimatedRow row;
  int frame = 0;
  auto t0 = bench::Clock::now();
  for (auto _ : st) {
    ++frame;
    float t = static_cast<float>(frame % 64) * kAnimFrame;
    float h = AnimatedRow::y(t);
    for (auto* s : row.sprites) {
      s->transform().setLocalPosition({0, h, s->transform().localPosition().z});
      s->size = {1 + h, 1 + h};
    }
    row.e.frame(kAnimFrame);
  }
  bench::g_seconds["by_hand"] = bench::since(t0) / static_cast<double>(st.iterations());
  row.check(st, static_cast<float>(frame % 64) * kAnimFrame);
}
BENCHMARK(BM_AnimateByHand);

void BM_AnimateTracks(benchmark::State& st) {
  AnimatedRow row;
  std::string error;
  auto ctrl = eng::AnimationController::parse(rowController(), "bench", error);
  if (!ctrl) return bench::fail(st, error);
  auto* anim = row.root->addComponent<eng::Animator>();
  anim->setController(ctrl);
  int frame = 0;
  auto t0 = bench::Clock::now();
  for (auto _ : st) {
    ++frame;
    row.e.frame(kAnimFrame);
  }
  double seconds = bench::since(t0) / static_cast<double>(st.iterations());
  if (!row.check(st, static_cast<float>(frame % 64) * kAnimFrame)) return;
  bench::reportRatio(st, "vs_by_hand", "by_hand", seconds);
}
BENCHMARK(BM_AnimateTracks);

// Three receivers of an event on one object.
class EventCounter : public eng::Component {
 public:
  int heard = 0;
  void hear() { ++heard; }
  static void operations(auto& o) { o.op("hear", &EventCounter::hear); }
};

struct Listeners {
  eng::Engine e;
  eng::Object* root = nullptr;
  std::vector<EventCounter*> counters;
  Listeners() {
    eng::registerAnimComponents();
    auto& reg = eng::ComponentRegistry::global();
    if (!reg.has<EventCounter>()) reg.add<EventCounter>("EventCounter");
    root = e.createObject("listeners");
    for (int i = 0; i < 3; ++i) counters.push_back(root->addComponent<EventCounter>());
  }
  // Fails the benchmark unless every receiver heard one call a frame (the clip's first frame
  // also hears the event at 0).
  bool check(benchmark::State& st, int frames) const {
    for (auto* c : counters)
      if (c->heard < frames || c->heard > frames + 1) {
        bench::fail(st, "the receivers did not hear one event a frame");
        return false;
      }
    return true;
  }
};

void BM_CallByHand(benchmark::State& st) {
  Listeners l;
  int frames = 0;
  auto t0 = bench::Clock::now();
  for (auto _ : st) {
    ++frames;
    for (auto* c : l.counters) c->hear();
    l.e.frame(kAnimFrame);
  }
  bench::g_seconds["call_by_hand"] = bench::since(t0) / static_cast<double>(st.iterations());
  l.check(st, frames);
}
BENCHMARK(BM_CallByHand);

void BM_AnimateEvents(benchmark::State& st) {
  Listeners l;
  nlohmann::json events = nlohmann::json::array();
  for (int i = 0; i < 64; ++i) events.push_back({{"time", static_cast<float>(i) * kAnimFrame}, {"operation", "hear"}});
  nlohmann::json c = {{"version", 1},
                      {"states", {{{"name", "Tick"}, {"clip", "tick"}}}},
                      {"clips", {{"tick", {{"loop", true}, {"length", 1}, {"events", events}}}}}};
  std::string error;
  auto ctrl = eng::AnimationController::parse(c.dump(), "bench", error);
  if (!ctrl) return bench::fail(st, error);
  l.root->addComponent<eng::Animator>()->setController(ctrl);
  l.e.frame(kAnimFrame);  // the clip starts
  int frames = 1;
  uint64_t a0 = bench::allocs();
  auto t0 = bench::Clock::now();
  for (auto _ : st) {
    ++frames;
    l.e.frame(kAnimFrame);
  }
  double seconds = bench::since(t0) / static_cast<double>(st.iterations());
  uint64_t allocs = bench::allocs() - a0;
  if (!l.check(st, frames)) return;
  st.counters["allocs_per_event"] = static_cast<double>(allocs) / static_cast<double>(st.iterations());
  bench::reportRatio(st, "vs_by_hand", "call_by_hand", seconds);
}
BENCHMARK(BM_AnimateEvents);

}  // namespace

BENCH_MAIN();
