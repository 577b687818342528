// The physics facade against a bare Box2D world of the same bodies, stepped side by side:
// one dynamic capsule resting on a floor, 40 static boxes and 5 kinematic movers that turn
// round every 100 steps. Compare the medians (--benchmark_repetitions=5): the facade step
// includes transform sync, write-back and contact delivery, and should stay within 1.2x.
// BM_FrameSceneWithoutPhysics runs the same scene objects in an engine without physics: the
// engine's own frame cost for these 59 components, which the facade step also pays.

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <vector>

#include "bench/check.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"

namespace {

constexpr float kStep = eng::Time::kPhysicsStep;
constexpr int kStaticBoxes = 40;
constexpr int kMovers = 5;
constexpr int kTurnEvery = 100;  // steps
constexpr int kSettleSteps = 150;

float moverSpeed(int stepIndex) { return (stepIndex / kTurnEvery) % 2 == 0 ? 1.5f : -1.5f; }

// ---------------------------------------------------------------- bare Box2D

struct BareWorld {
  b2World world{b2Vec2(0.f, -9.81f)};
  std::vector<b2Body*> movers;
  int stepIndex = 0;

  static void addBox(b2Body* b, float hx, float hy, float density) {
    b2PolygonShape s;
    s.SetAsBox(hx, hy);
    b2FixtureDef fd;
    fd.shape = &s;
    fd.density = density;
    fd.friction = 0.4f;
    b->CreateFixture(&fd);
  }

  BareWorld() {
    b2BodyDef def;
    def.position.Set(0.f, -0.5f);
    addBox(world.CreateBody(&def), 20.f, 0.5f, 0.f);

    // The capsule as the facade builds it: two end circles and a box between them.
    b2BodyDef cd;
    cd.type = b2_dynamicBody;
    cd.position.Set(0.f, 1.f);
    cd.angularDamping = 0.05f;
    b2Body* capsule = world.CreateBody(&cd);
    for (float y : {0.5f, -0.5f}) {
      b2CircleShape c;
      c.m_p.Set(0.f, y);
      c.m_radius = 0.5f;
      b2FixtureDef fd;
      fd.shape = &c;
      fd.density = 1.f;
      fd.friction = 0.4f;
      capsule->CreateFixture(&fd);
    }
    addBox(capsule, 0.5f - b2_polygonRadius, 0.5f, 1.f);

    for (int i = 0; i < kStaticBoxes; ++i) {
      b2BodyDef sd;
      sd.position.Set(-20.f + static_cast<float>(i), 6.f + static_cast<float>(i % 3));
      addBox(world.CreateBody(&sd), 0.4f, 0.4f, 0.f);
    }
    for (int i = 0; i < kMovers; ++i) {
      b2BodyDef md;
      md.type = b2_kinematicBody;
      md.position.Set(-8.f + 4.f * static_cast<float>(i), 3.f);
      md.angularDamping = 0.05f;
      b2Body* m = world.CreateBody(&md);
      addBox(m, 0.5f, 0.5f, 1.f);
      movers.push_back(m);
    }
  }

  void step() {
    if (stepIndex % kTurnEvery == 0)
      for (auto* m : movers) m->SetLinearVelocity(b2Vec2(moverSpeed(stepIndex), 0.f));
    ++stepIndex;
    world.Step(kStep, 8, 3);
  }
};

int g_bareAwake = -1;

// Both worlds must do the same work: a body kept awake by the facade would cost a solver pass.
int awakeBodies(const b2World& world) {
  int n = 0;
  for (const b2Body* b = world.GetBodyList(); b; b = b->GetNext())
    if (b->GetType() != b2_staticBody && b->IsAwake()) ++n;
  return n;
}

void BM_StepBareBox2D(benchmark::State& state) {
  BareWorld w;
  for (int i = 0; i < kSettleSteps; ++i) w.step();
  for (auto _ : state) {
    w.step();
    benchmark::ClobberMemory();
  }
  state.counters["awake_bodies"] = static_cast<double>(awakeBodies(w.world));
  g_bareAwake = awakeBodies(w.world);
}
BENCHMARK(BM_StepBareBox2D);

// ---------------------------------------------------------------- the facade

// Turns round every kTurnEvery steps, like the bare movers.
class Mover : public eng::Component {
 public:
  void onPhysicsStep() override {
    if (steps_ % kTurnEvery == 0) object().getComponent<eng::PhysicsBody>()->setVelocity({moverSpeed(steps_), 0.f, 0.f});
    ++steps_;
  }

 private:
  int steps_ = 0;
};

// Listens on the capsule so every step delivers a contact stay.
class ContactCounter : public eng::Component {
 public:
  int64_t stays = 0;
  void onContactStay(const eng::Contact& c) override { stays += static_cast<int64_t>(c.points.size()) > 0; }
};

struct FacadeWorld {
  eng::Engine engine;
  ContactCounter* counter = nullptr;

  eng::Object* box(const char* name, eng::Vec3 at, eng::Vec2 size) {
    eng::Object* o = engine.createObject(name);
    o->transform().setPosition(at);
    o->addComponent<eng::BoxCollider>()->size = size;
    return o;
  }

  explicit FacadeWorld(bool withPhysics = true) {
    if (withPhysics) engine.addSubsystem<eng::Physics>();
    box("Floor", {0.f, -0.5f, 0.f}, {40.f, 1.f});

    eng::Object* capsule = engine.createObject("Capsule");
    capsule->transform().setPosition({0.f, 1.f, 0.f});
    capsule->addComponent<eng::PhysicsBody>();
    capsule->addComponent<eng::CapsuleCollider>();  // 1 x 2
    counter = capsule->addComponent<ContactCounter>();

    for (int i = 0; i < kStaticBoxes; ++i)
      box("Shelf", {-20.f + static_cast<float>(i), 6.f + static_cast<float>(i % 3), 0.f}, {0.8f, 0.8f});
    for (int i = 0; i < kMovers; ++i) {
      eng::Object* m = box("Mover", {-8.f + 4.f * static_cast<float>(i), 3.f, 0.f}, {1.f, 1.f});
      m->addComponent<eng::PhysicsBody>()->setKinematic(true);
      m->addComponent<Mover>();
    }
  }
};

void BM_StepFacade(benchmark::State& state) {
  eng::Log::setEcho(false);
  FacadeWorld w;
  for (int i = 0; i < kSettleSteps; ++i) w.engine.frame(kStep);
  int64_t before = w.counter->stays;
  for (auto _ : state) {
    w.engine.frame(kStep);  // exactly one physics step, events included
    benchmark::ClobberMemory();
  }
  // Proof that the work was done: one contact stay per step.
  state.counters["stays_per_step"] =
      static_cast<double>(w.counter->stays - before) / static_cast<double>(state.iterations());
  int awake = awakeBodies(*w.engine.subsystem<eng::Physics>()->world());
  state.counters["awake_bodies"] = static_cast<double>(awake);
  // A facade that skipped the work would look fast: fail instead of reporting it.
  if (w.counter->stays == before) bench::fail(state, "no contact was delivered: the capsule is not resting on the floor");
  if (g_bareAwake >= 0 && awake != g_bareAwake) bench::fail(state, "the facade's world has other bodies awake than the bare one");
}
BENCHMARK(BM_StepFacade);

void BM_FrameSceneWithoutPhysics(benchmark::State& state) {
  eng::Log::setEcho(false);
  FacadeWorld w(false);
  for (int i = 0; i < kSettleSteps; ++i) w.engine.frame(kStep);
  for (auto _ : state) {
    w.engine.frame(kStep);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FrameSceneWithoutPhysics);

}  // namespace

BENCH_MAIN();
