/*
 * Drives the engine core frame by frame and compares what happened with exact journals, counts and
 * poses. Components write their lifecycle calls into a journal held by the test, and the engine
 * calls them as objects are activated, stepped, deactivated and destroyed. Other tests cover
 * references, scene loads, routines and delayed calls, transforms, random ranges and log capture.
 * Destroying an object or loading a scene with loadScene is queued until a frame carries it out,
 * so many tests check the state both before and after that frame. A journal must be declared
 * before its engine, because components still write to it during shutdown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"

using namespace eng;

namespace {

// Records every lifecycle call into a shared journal as "name:hook".
struct Journal {
  std::vector<std::string> lines;
  void add(const std::string& s) { lines.push_back(s); }
};

// The probe does not own the journal. It writes through the pointer in every hook, so the journal
// has to live as long as the component can be called.
class Probe : public Component {
 public:
  Probe(Journal* j, std::string name) : j_(j), name_(std::move(name)) {}
  void onCreate() override { j_->add(name_ + ":create"); }
  void onActivate() override { j_->add(name_ + ":activate"); }
  void onFirstFrame() override { j_->add(name_ + ":first"); }
  void onFrame() override { j_->add(name_ + ":frame"); }
  void onPhysicsStep() override { j_->add(name_ + ":step"); }
  void onDeactivate() override { j_->add(name_ + ":deactivate"); }
  void onDestroy() override { j_->add(name_ + ":destroy"); }

 private:
  Journal* j_;
  std::string name_;
};

// Keeps the lines of one object in their original order. The search is pinned to position 0, so a
// match further into the text does not count, and the colon keeps "kid" from matching a longer
// name that starts the same way.
std::vector<std::string> only(const std::vector<std::string>& v, const std::string& name) {
  std::vector<std::string> out;
  for (auto& s : v)
    if (s.rfind(name + ":", 0) == 0) out.push_back(s);
  return out;
}

// Builds "root" with a child "kid" in construction mode, each with a probe.
Object* buildPair(Engine& e, Journal& j, bool rootActive, bool kidActive) {
  Object* root = e.constructObject("root");
  root->addComponent<Probe>(&j, "root");
  Object* kid = e.constructObject("kid", root);
  kid->addComponent<Probe>(&j, "kid");
  // The active flags are set before construction finishes, so a child built inactive never sees a
  // create or activate call on the way.
  root->setActive(rootActive);
  kid->setActive(kidActive);
  e.finishConstruction(root);
  return root;
}

}  // namespace

TEST(Lifecycle, OrderOfCallsOverTwoFrames) {
  struct Case {
    const char* what;
    float frameTime;
    std::vector<std::string> expected;
  };
  // 1/60 s frames reach the 0.02 s physics step on the second frame; 0.02 s frames on the first.
  const Case cases[] = {
      {"short frames", 1.f / 60.f,
       {"root:create", "root:activate", "kid:create", "kid:activate", "root:first", "kid:first", "root:frame",
        "kid:frame", "root:step", "kid:step", "root:frame", "kid:frame"}},
      {"physics-step frames", 0.02f,
       {"root:create", "root:activate", "kid:create", "kid:activate", "root:first", "kid:first", "root:step",
        "kid:step", "root:frame", "kid:frame", "root:step", "kid:step", "root:frame", "kid:frame"}},
  };
  // In both cases the first-frame hooks run before any physics step, and within a frame the steps
  // come before the frame hooks.
  for (const auto& c : cases) {
    Journal j;  // outlives the engine, whose shutdown still calls hooks
    Engine e;
    buildPair(e, j, true, true);
    e.frame(c.frameTime);
    e.frame(c.frameTime);
    // The comparison happens while the engine is still alive, so the shutdown hooks are not yet in
    // the journal.
    EXPECT_EQ(j.lines, c.expected) << c.what;
  }
}

TEST(Lifecycle, InactiveObjectCreatesAtFirstActivationOnly) {
  Journal j;  // outlives the engine, whose shutdown still calls hooks
  Engine e;
  Object* root = buildPair(e, j, true, false);
  e.frame(1 / 60.f);
  EXPECT_TRUE(only(j.lines, "kid").empty());
  Object* kid = root->find("kid");
  // Nothing was created for the child while it was inactive. The first activation brings create
  // and activate together, and the second brings activate alone.
  kid->setActive(true);
  kid->setActive(false);
  kid->setActive(true);
  EXPECT_EQ(only(j.lines, "kid"),
            (std::vector<std::string>{"kid:create", "kid:activate", "kid:deactivate", "kid:activate"}));
  e.frame(1 / 60.f);
  EXPECT_EQ(only(j.lines, "kid").back(), "kid:frame");
  // The first-frame hook waits for the next frame and runs once, although the child was activated
  // twice before it.
  EXPECT_EQ(std::count(j.lines.begin(), j.lines.end(), "kid:first"), 1);
}

TEST(Lifecycle, ParentDeactivationReachesChildrenAndDestroyCallsBoth) {
  Journal j;  // outlives the engine, whose shutdown still calls hooks
  Engine e;
  Object* root = buildPair(e, j, true, true);
  e.frame(1 / 60.f);
  // Dropping the lines of the start leaves just the calls made by the deactivation, parent before
  // child.
  j.lines.clear();
  root->setActive(false);
  EXPECT_EQ(j.lines, (std::vector<std::string>{"root:deactivate", "kid:deactivate"}));
  j.lines.clear();
  root->setActive(true);
  e.destroy(root);
  EXPECT_EQ(only(j.lines, "root"), (std::vector<std::string>{"root:activate"}));  // destruction waits for the frame end
  e.frame(1 / 60.f);
  // The root's destroy call is the last line of all, and the count of zero shows that the child
  // went along with its parent.
  EXPECT_EQ(j.lines.back(), "root:destroy");
  EXPECT_EQ(e.objectCount(), 0u);
}

// An asset reference carries its id's number, the same for the same id wherever it is made
// (another engine's context too), and the number gives the id back.
TEST(AssetRefs, NumberTheirIdsOnceForEveryContext) {
  AssetRef none, floor{"art/room/floor"};
  // Zero is the handle of an empty reference and maps back to an empty id, so a real id must never
  // be given it.
  EXPECT_EQ(none.handle(), 0u);
  EXPECT_EQ(assetHandle(""), 0u);
  EXPECT_EQ(assetIdOf(0), "");
  EXPECT_NE(floor.handle(), 0u);
  EXPECT_EQ(assetIdOf(floor.handle()), "art/room/floor");
  // Different ids get different numbers, while the same id made again below gets the number it
  // already had.
  EXPECT_NE(AssetRef{"art/room/wall"}.handle(), floor.handle());
  Engine other;
  EXPECT_EQ(AssetRef{"art/room/floor"}.handle(), floor.handle());
  EXPECT_EQ(assetIdOf(floor.handle() + 100000), "") << "a number never given names nothing";
}

TEST(Refs, EmptyAfterDestructionAtFrameEndAndAfterDelay) {
  Journal j;  // outlives the engine, whose shutdown still calls hooks
  Engine e;
  Object* a = e.createObject("a");
  Object* b = e.createObject("b");
  Ref<Object> ra(a), rb(b);
  // This reference points at a component, not at its object, and must still turn empty when the
  // object is destroyed.
  Ref<Probe> rc(b->addComponent<Probe>(&j, "b"));
  e.destroy(a);
  EXPECT_TRUE(ra);  // still there until the frame ends
  e.frame(1 / 60.f);
  EXPECT_FALSE(ra);
  e.destroy(b, 0.5f);
  // The delay of 0.5 s is 30 frames of 1/60 s. After 29 of them the object is still there, and the
  // thirtieth removes it.
  for (int i = 0; i < 29; ++i) e.frame(1 / 60.f);
  EXPECT_TRUE(rb);
  e.frame(1 / 60.f);
  EXPECT_FALSE(rb);
  EXPECT_FALSE(rc);
}

TEST(Refs, DestroyingOneComponentKeepsTheObject) {
  Journal j;  // outlives the engine, whose shutdown still calls hooks
  Engine e;
  Object* a = e.createObject("a");
  Ref<Probe> p(a->addComponent<Probe>(&j, "p"));
  Ref<Object> ra(a);
  // Passing the component rather than its object removes just that component. The reference to it
  // empties, while the object lives on without it.
  e.destroy(p.get());
  e.frame(1 / 60.f);
  EXPECT_FALSE(p);
  EXPECT_TRUE(ra);
  EXPECT_EQ(a->getComponent<Probe>(), nullptr);
  EXPECT_EQ(j.lines.back(), "p:destroy");
}

TEST(Scenes, LoadReplacesObjectsButKeepsMarkedOnes) {
  Journal j;  // outlives the engine, whose shutdown still calls hooks
  Engine e;
  int builds = 0;
  // The builder fills a scene with one object named after it and returns true to report success.
  // Its counter shows that each of the two loads built its scene once.
  e.setSceneBuilder([&](Engine& en, const std::string& name) {
    ++builds;
    Object* o = en.createObject("from-" + name);
    o->addComponent<Probe>(&j, name);
    return true;
  });
  // This load is carried out before the call returns, so the new object can be looked up without
  // running a frame.
  ASSERT_TRUE(e.loadSceneNow("One"));
  Ref<Object> first(e.findByName("from-One"));
  Object* kept = e.createObject("kept");
  // The mark takes the object out of the replacement done by the next load.
  kept->keepAcrossLoads();
  Ref<Object> rk(kept);
  e.loadScene("Two");
  EXPECT_TRUE(first);  // the load waits for the end of the frame
  e.frame(1 / 60.f);
  EXPECT_FALSE(first);
  EXPECT_TRUE(rk);
  EXPECT_NE(e.findByName("from-Two"), nullptr);
  EXPECT_EQ(e.sceneName(), "Two");
  EXPECT_EQ(builds, 2);
  EXPECT_NE(std::find(j.lines.begin(), j.lines.end(), "One:destroy"), j.lines.end());
}

// Two loads before any frame: the first scene's components were queued for their first frame
// and are gone by the time the queue runs; only the second scene's run theirs.
TEST(Scenes, ComponentsRemovedBeforeTheirFirstFrameAreSkipped) {
  Journal j;
  Engine e;
  e.setSceneBuilder([&](Engine& en, const std::string& name) {
    en.createObject("from-" + name)->addComponent<Probe>(&j, name);
    return true;
  });
  e.createObject("kept")->keepAcrossLoads();
  // Both loads run back to back with no frame between them, so the probe of the first scene is
  // removed while still waiting for its first frame.
  ASSERT_TRUE(e.loadSceneNow("One"));
  ASSERT_TRUE(e.loadSceneNow("Two"));
  e.frame(1 / 60.f);
  EXPECT_EQ(std::find(j.lines.begin(), j.lines.end(), "One:first"), j.lines.end());
  EXPECT_NE(std::find(j.lines.begin(), j.lines.end(), "Two:first"), j.lines.end());
}

namespace {

// Gives the tests two routines and one operation that can be called by name. Each of them appends
// to a log owned by the fixture.
class Waiter : public Component {
 public:
  // Not owned and not checked for null, so it has to be set before a routine or operation runs.
  // The fixture's make() does that.
  std::vector<std::string>* log = nullptr;
  Routine Scaled() {
    log->push_back("start");
    // The code before this point runs inside startRoutine. What follows resumes in a later frame,
    // once 0.3 s of scaled time have passed.
    co_await waitSeconds(0.3);
    log->push_back("after-0.3");
    co_await nextFrame();
    log->push_back("next-frame");
  }
  Routine Real() {
    co_await waitRealSeconds(0.5);
    log->push_back("real-0.5");
  }
  // The frame number in the line shows in which frame the call was made.
  void Ping() { log->push_back("ping@" + std::to_string(engine().time().frameCount())); }
  // Makes Ping known under its name, which is how invoke finds it.
  static void operations(auto& o) { o.op("Ping", &Waiter::Ping); }
};

struct WaiterFixture : ::testing::Test {
  static void SetUpTestSuite() {
    // The registry is shared by all tests in the process, so the type is added only if its name is
    // not there yet.
    if (!ComponentRegistry::global().find("TestWaiter"))
      ComponentRegistry::global().add<Waiter>("TestWaiter");
  }
  Engine e;
  std::vector<std::string> log;
  Waiter* make() {
    Object* o = e.createObject("w");
    auto* w = o->addComponent<Waiter>();
    w->log = &log;
    return w;
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e.frame(1 / 60.f);
  }
};

}  // namespace

TEST_F(WaiterFixture, RoutineRunsToFirstWaitAtOnceThenOnScaledTime) {
  Waiter* w = make();
  w->startRoutine(w->Scaled());
  EXPECT_EQ(log, (std::vector<std::string>{"start"}));
  // 17 frames are about 0.283 s, just short of the 0.3 s wait.
  frames(17);
  EXPECT_EQ(log.size(), 1u);
  frames(1);  // 18 frames = 0.3 s
  EXPECT_EQ(log.back(), "after-0.3");
  frames(1);
  EXPECT_EQ(log.back(), "next-frame");
}

TEST_F(WaiterFixture, RealTimeWaitIgnoresTheTimeScale) {
  Waiter* w = make();
  // At this scale 30 frames advance the scaled time by just 0.005 s, so a wait of 0.5 s can end by
  // then only if it counts real time.
  e.time().setTimeScale(0.01f);
  w->startRoutine(w->Real());
  frames(29);
  EXPECT_TRUE(log.empty());
  frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"real-0.5"}));
}

TEST_F(WaiterFixture, RoutinesStopOnDeactivationAndDestruction) {
  // The two passes end the routine in different ways while it is waiting: first by deactivating
  // the object, then by destroying it.
  for (bool destroyIt : {false, true}) {
    log.clear();
    Waiter* w = make();
    w->startRoutine(w->Scaled());
    if (destroyIt)
      e.destroy(&w->object());
    else
      w->object().setActive(false);
    frames(1);
    // Activating the object again must not bring the routine back. The 40 frames that follow are
    // well past its 0.3 s wait, so a surviving routine would have logged more.
    if (!destroyIt) w->object().setActive(true);
    frames(40);
    EXPECT_EQ(log, (std::vector<std::string>{"start"})) << (destroyIt ? "destroyed" : "deactivated");
  }
}

TEST_F(WaiterFixture, DelayedCallsByNameSurviveDeactivationAndEndWithTheOwner) {
  Waiter* w = make();
  w->invoke("Ping", 0.1f);  // 6 frames
  // Unlike a routine, a pending delayed call keeps running when its object is deactivated.
  w->object().setActive(false);
  frames(6);
  EXPECT_EQ(log, (std::vector<std::string>{"ping@6"}));
  Waiter* w2 = make();
  w2->invoke("Ping", 0.1f);
  // The owner goes while its call is still pending. Ten frames exceed the six of the delay, so the
  // log stays at one line only if the call went with its owner.
  e.destroy(&w2->object());
  frames(10);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(WaiterFixture, UnknownDelayedCallLogsAWarning) {
  LogCapture cap;
  Waiter* w = make();
  w->invoke("Nope", 0.f);
  frames(1);
  // The text names the object, which make() calls "w", and the operation that was not found.
  EXPECT_TRUE(cap.contains("Delayed call: w has no operation Nope"));
}

TEST(Transforms, SetParentKeepsWorldPoseAndParentToNothing) {
  Engine e;
  Object* p = e.createObject("p");
  p->transform().setPosition({10, 5, 0});
  p->transform().setEulerAngles({0, 0, 90});
  p->transform().setLocalScale({2, 2, 1});
  Object* c = e.createObject("c");
  c->transform().setPosition({12, 5, 0});
  // The child is 2 units along x from the parent. Undoing the parent's 90 degree turn makes that
  // (0, -2), and dividing by its scale of 2 gives the local position (0, -1).
  c->transform().setParent(&p->transform());
  Vec3 wp = c->transform().position();
  EXPECT_NEAR(wp.x, 12, 1e-4);
  EXPECT_NEAR(wp.y, 5, 1e-4);
  Vec3 lp = c->transform().localPosition();
  EXPECT_NEAR(lp.x, 0, 1e-4);
  EXPECT_NEAR(lp.y, -1, 1e-4);  // 90 degrees about z, scale 2
  // Leaving the parent also keeps the world position, so x is still 12 rather than the local 0.
  c->transform().setParent(nullptr);
  EXPECT_NEAR(c->transform().position().x, 12, 1e-4);
  EXPECT_EQ(c->parent(), nullptr);
}

// A transform keeps its world pose between asks: after any change up its chain it must read
// exactly as a chain made with the same local poses that was never asked before.
TEST(Transforms, AWorldPoseReadBeforeAChangeUpTheChainFollowsIt) {
  // Three levels of parents, plus a separate root that one case uses as a new parent for the
  // middle.
  struct Chain {
    Object *top, *mid, *leaf, *other;
  };
  struct Case {
    const char* what;
    std::function<void(const Chain&)> change;
  };
  const Case cases[] = {
      {"the top moved", [](const Chain& c) { c.top->transform().setLocalPosition({3, -2, 0}); }},
      {"the middle turned", [](const Chain& c) { c.mid->transform().setLocalEulerAngles({0, 0, 35}); }},
      {"the top scaled", [](const Chain& c) { c.top->transform().setLocalScale({2, 0.5f, 1}); }},
      {"the middle moved to another parent", [](const Chain& c) { c.mid->transform().setParent(&c.other->transform(), false); }},
      {"the leaf placed in the world", [](const Chain& c) { c.leaf->transform().setPosition({-4, 7, 0}); }},
      {"the leaf turned in the world", [](const Chain& c) { c.leaf->transform().setEulerAngles({0, 0, -60}); }},
  };
  for (const Case& k : cases) {
    Engine e;
    // Both chains are made by the same steps, so their local poses are equal and any difference at
    // the end comes from the earlier reads.
    auto make = [&e] {
      Chain c{e.createObject("top"), nullptr, nullptr, e.createObject("other")};
      c.mid = e.createObject("mid", c.top);
      c.leaf = e.createObject("leaf", c.mid);
      c.top->transform().setLocalEulerAngles({0, 0, 20});
      c.mid->transform().setLocalPosition({1, 2, 0});
      c.mid->transform().setLocalScale({1.5f, 1.5f, 1});
      c.leaf->transform().setLocalPosition({0.5f, -1, 0});
      c.other->transform().setLocalPosition({-3, 1, 0});
      c.other->transform().setLocalEulerAngles({0, 0, 110});
      return c;
    };
    Chain asked = make(), fresh = make();
    (void)asked.leaf->transform().position();  // worked out and kept
    (void)asked.mid->transform().rotation();
    k.change(asked);
    k.change(fresh);
    // The comparisons are exact, with no tolerance: both chains must go through the same
    // arithmetic, whether a pose had been kept or not.
    const Transform &a = asked.leaf->transform(), &f = fresh.leaf->transform();
    EXPECT_EQ(a.position(), f.position()) << k.what;
    EXPECT_EQ(a.rotation(), f.rotation()) << k.what;
    EXPECT_EQ(a.lossyScale(), f.lossyScale()) << k.what;
    EXPECT_EQ(a.transformPoint({1, 1, 0}), f.transformPoint({1, 1, 0})) << k.what;
  }
}

// Lets a test run its own code in the middle of a deactivation, here while a scene load is taking
// the objects down.
struct OnDeactivateHook : Component {
  std::function<void()> hook;
  void onDeactivate() override {
    if (hook) hook();
  }
};

TEST(Transforms, RidersLeaveADeactivatedOrDestroyedAncestorButNotASceneLoad) {
  // Each case ends the room, the grandparent of the rider, in its own way. A rider must come loose
  // from a deactivated or destroyed ancestor, but goes with everything else when a scene load
  // removes it.
  struct Case {
    const char* name;
    std::function<void(Engine&, Object*)> end;
    bool survives;
  };
  const Case cases[] = {
      {"deactivated", [](Engine&, Object* o) { o->setActive(false); }, true},
      {"destroyed", [](Engine& e, Object* o) { e.destroy(o); }, true},
      {"scene load", [](Engine& e, Object*) { e.loadSceneNow("Next"); }, false},
      {"scene load whose hook deactivates the carrier",
       [](Engine& e, Object* o) {
         // The room's first child is the carrier. Deactivating it directly would set the rider
         // free, but during a load the rider must still go.
         o->addComponent<OnDeactivateHook>()->hook = [o] { o->children().front()->setActive(false); };
         e.loadSceneNow("Next");
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    // The builder adds nothing and returns true, so after a load no new objects mix with the ones
    // being watched.
    e.setSceneBuilder([](Engine&, const std::string&) { return true; });
    std::vector<std::string> moved;
    // Writes each change of parent as "child>parent", with "-" for none. The carrier and the
    // passenger are created under their parents and do not appear in the expected list, so that is
    // not reported as a change.
    e.setParentObserver([&](Object& o) { moved.push_back(o.name() + ">" + (o.parent() ? o.parent()->name() : "-")); });
    Object* room = e.createObject("room");
    Object* carrier = e.createObject("carrier", room);
    carrier->transform().setPosition({3, 1, 0});
    Object* rider = e.createObject("rider");
    rider->transform().setPosition({3, 2, 0});
    Object* passenger = e.createObject("passenger", carrier);  // not a rider: shares the fate
    rider->transform().setParent(&carrier->transform());
    rider->setRider(true);
    // The rider sits 1 above the carrier, so this move takes it from (3, 2) to (5, 2). It must
    // still be there after it comes loose.
    carrier->transform().setPosition({5, 1, 0});
    Ref<Object> riderRef(rider), passengerRef(passenger);
    c.end(e, room);
    e.frame(1 / 60.f);
    ASSERT_EQ(static_cast<bool>(riderRef), c.survives);
    if (c.survives) {
      EXPECT_EQ(rider->parent(), nullptr);
      EXPECT_TRUE(rider->activeInHierarchy());
      EXPECT_NEAR(rider->transform().position().x, 5, 1e-4);
      EXPECT_NEAR(rider->transform().position().y, 2, 1e-4);
      EXPECT_EQ(moved, (std::vector<std::string>{"rider>carrier", "rider>-"}));
    }
    // The passenger is either gone or inactive. The reference is tested first, so the plain
    // pointer is not followed once the object has been destroyed.
    EXPECT_EQ(passengerRef && passenger->activeInHierarchy(), false);
  }
}

TEST(Transforms, EulerAnglesRoundTrip) {
  const Vec3 cases[] = {{0, 0, 0}, {0, 0, 90}, {0, 0, 300}, {30, 45, 60}, {0, 200, 0}};
  for (Vec3 c : cases) {
    Quat q = Quat::euler(c);
    // The angles read back may be a different triple for the same rotation, so the test turns a
    // vector by both rotations and compares the results instead of the angles.
    Quat back = Quat::euler(q.eulerAngles());
    Vec3 v{0.3f, 0.7f, 0.2f};
    Vec3 a = q.rotate(v), b = back.rotate(v);
    EXPECT_NEAR(a.x, b.x, 1e-4);
    EXPECT_NEAR(a.y, b.y, 1e-4);
    EXPECT_NEAR(a.z, b.z, 1e-4);
  }
  // An angle about z comes back in the range up to 360, as 300 and not as -60.
  EXPECT_NEAR(Quat::euler(0, 0, 300).eulerAngles().z, 300, 1e-3);
}

// Turns are traced and fed to the physics world: a turn about z alone must give the very bits
// of the three factors multiplied out, whatever the angle (and -0 about x or y is not +0).
TEST(Transforms, ATurnAboutZAloneIsTheProductOfItsThreeFactorsBitForBit) {
  // Besides ordinary angles the list holds negative zeros on each axis, values close to zero, more
  // than a full turn (7200.5) and a NaN.
  const Vec3 cases[] = {{0, 0, 0},        {0, 0, -0.f},      {0, 0, 1e-30f},   {0, 0, 37.25f}, {0, 0, -123.4f},
                        {0, 0, 359.999f}, {0, 0, 7200.5f},   {-0.f, 0, 45},    {0, -0.f, -45}, {-0.f, -0.f, 10},
                        {1e-38f, 0, 90},  {0, 0, std::nanf("")}};
  for (Vec3 c : cases) {
    // The product applies the turn about z first, then x, then y. The grouping is part of the
    // expectation, because rounding depends on it.
    const Quat want = (Quat::axisAngle({0, 1, 0}, c.y) * Quat::axisAngle({1, 0, 0}, c.x)) * Quat::axisAngle({0, 0, 1}, c.z);
    const Quat got = Quat::euler(c);
    // Comparing bytes tells -0 from +0, which == treats as equal, and lets a NaN match a NaN with
    // the same bits, which == never does.
    EXPECT_EQ(std::memcmp(&got, &want, sizeof(Quat)), 0) << c.x << " " << c.y << " " << c.z;
  }
}

TEST(RandomNumbers, SeededRangesStayInBounds) {
  // Two generators with the same seed must give the same numbers as long as they are drawn from in
  // the same order.
  Random a(7), b(7);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    // The upper bound of a whole-number range is left out: -4 to 5 gives -4 up to 4. The flags
    // check that both of those ends do come up.
    int n = a.range(-4, 5);
    EXPECT_EQ(n, b.range(-4, 5));
    EXPECT_GE(n, -4);
    EXPECT_LE(n, 4);
    sawLow |= n == -4;
    sawHigh |= n == 4;
    float f = a.range(0.1f, 0.2f);
    // The result is not needed, but without this draw the second generator would fall behind and
    // the next whole numbers would differ.
    b.range(0.1f, 0.2f);
    EXPECT_GE(f, 0.1f);
    EXPECT_LE(f, 0.2f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  // An empty range gives its lower bound.
  EXPECT_EQ(a.range(3, 3), 3);
}

TEST(LogLines, CaptureComparesExactly) {
  LogCapture cap;
  // Turning the echo off does not affect the capture, which must still receive all three lines in
  // order.
  Log::setEcho(false);
  Log::info("one");
  Log::warning("two");
  Log::error("three");
  EXPECT_EQ(cap.texts(), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(cap.texts(LogLevel::Warning), (std::vector<std::string>{"two"}));
}

// The engine's bookkeeping check stays quiet through every kind of change, checked both with
// the change still queued and after the frame that carries it out.
TEST(Validate, BookkeepingHoldsThroughEveryKindOfChange) {
  Journal j;  // outlives the engine, whose shutdown still calls hooks
  Engine e;
  // The loaded scene brings a pair of its own, so the load step both removes objects and adds new
  // ones.
  e.setSceneBuilder([&j](Engine& en, const std::string&) {
    buildPair(en, j, true, true);
    return true;
  });
  Object* keep = e.createObject("keep");
  keep->keepAcrossLoads();
  Object* root = buildPair(e, j, true, false);
  // The child is inactive here, so a count of two shows that passing true includes components on
  // inactive objects.
  EXPECT_EQ(e.findComponents<Probe>(true).size(), 2u);  // the per-type list is built, then kept up to date
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  // The steps share one engine and build on each other, so their order matters. "late" is the
  // root's last child, moves under "keep", and is then the child that the delayed destruction
  // removes. The root's first child is the one made by buildPair, activated first and destroyed
  // later.
  const Step steps[] = {
      {"a component added", [&] { keep->addComponent<Probe>(&j, "keep"); }},
      {"a child made under a live object", [&] { e.createObject("late", root)->addComponent<Probe>(&j, "late"); }},
      {"a child reparented", [&] { root->children().back()->transform().setParent(&keep->transform()); }},
      {"a child activated", [&] { root->children().front()->setActive(true); }},
      {"a component destroyed", [&] { e.destroy(keep->getComponent<Probe>()); }},
      {"a destruction after a delay", [&] { e.destroy(keep->children().front(), 0.01f); }},
      {"a subtree destroyed", [&] { e.destroy(root->children().front()); }},
      {"a scene load", [&] { e.loadScene("Next"); }},
      {"everything cleared", [&] { e.clear(); }},
  };
  for (const Step& s : steps) {
    s.change();
    // Checked before the frame, while destructions and the scene load are still waiting. The delay
    // of 0.01 s is shorter than one frame, so the frame below also carries out that step.
    EXPECT_EQ(e.validate(), std::vector<std::string>{}) << s.what << ", still queued";
    e.frame(1 / 60.f);
    EXPECT_EQ(e.validate(), std::vector<std::string>{}) << s.what << ", after the frame";
  }
}

// A component deactivated before its first frame and activated again runs its per-frame hook
// once a frame, like any other.
TEST(Lifecycle, ReactivatedBeforeTheFirstFrameStillRunsOnceAFrame) {
  struct Counter : Component {
    int frames = 0;
    void onFrame() override { ++frames; }
  };
  Engine e;
  Object* o = e.createObject("o");
  auto* c = o->addComponent<Counter>();
  // The component is deactivated while it still waits for its first frame, and one frame passes in
  // that state.
  o->setActive(false);
  e.frame(1 / 60.f);
  o->setActive(true);
  e.frame(1 / 60.f);
  e.frame(1 / 60.f);
  // Of the three frames, two ran with the object active. A component entered twice for its frame
  // hook would count 4.
  EXPECT_EQ(c->frames, 2);
  EXPECT_EQ(e.validate(), std::vector<std::string>{});
}

namespace {

// Per-frame hooks declared in every way a type may: its own public or private override, one
// inherited from a base between, only the physics step, none.
struct HookJournal : Component {
  Journal* j = nullptr;
  std::string name;
  void note(const char* hook) { j->add(name + ":" + hook); }
};
struct PublicHooks : HookJournal {
  void onFrame() override { note("frame"); }
  void onPhysicsStep() override { note("step"); }
};
// The overrides are private in this type, but the engine calls them through the base class, where
// access is decided.
struct PrivateHooks : HookJournal {
 private:
  void onFrame() override { note("frame"); }
  void onPhysicsStep() override { note("step"); }
};
// Declares nothing itself, so its hooks have to be found in the base between it and the component
// class.
struct InheritedHooks : PublicHooks {};
struct StepOnly : HookJournal {
  void onPhysicsStep() override { note("step"); }
};
// Must never write a line, which is why the expected list below has no entry for it.
struct NoHooks : HookJournal {};

}  // namespace

// Whichever way a type declares its per-frame hooks, made in code or by its registered type, and
// hidden until after the first frames or not, each runs them once a frame in creation order.
TEST(Lifecycle, EachWayOfDeclaringTheHooksRunsThem) {
  auto& r = ComponentRegistry::global();
  if (!r.find("TestPrivateHooks")) r.add<PrivateHooks>("TestPrivateHooks");
  Journal j;
  Engine e;
  Object* shown = e.createObject("shown");
  Object* hidden = e.createObject("hidden");
  hidden->setActive(false);
  // Fills in the journal and a name with the object's prefix, so lines from the two objects can be
  // told apart.
  auto add = [&](Object* o, HookJournal* c, std::string name) {
    c->j = &j;
    c->name = (o == hidden ? "hidden-" : "") + name;
  };
  for (Object* o : {shown, hidden}) {
    add(o, o->addComponent<PublicHooks>(), "public");
    add(o, o->addComponent<PrivateHooks>(), "private");
    // Adding by registered type returns a pointer to the base class. The cast is valid because
    // that name was registered for PrivateHooks, which derives from HookJournal.
    add(o, static_cast<HookJournal*>(e.addComponent(*o, *r.find("TestPrivateHooks"))), "registered");
    add(o, o->addComponent<InheritedHooks>(), "inherited");
    add(o, o->addComponent<StepOnly>(), "step-only");
    add(o, o->addComponent<NoHooks>(), "none");
  }
  // The first frame runs while the hidden object is inactive. Its lines are then cleared, so the
  // journal covers the two frames in which both objects take part.
  e.frame(0.02f);
  hidden->setActive(true);
  j.lines.clear();
  e.frame(0.02f);
  e.frame(0.02f);
  // The lines one object writes in one frame: five for the step and four for the frame, since the
  // step-only type has no frame hook.
  std::vector<std::string> once;
  for (const char* hook : {"step", "frame"})
    for (const char* who : {"public", "private", "registered", "inherited", "step-only"})
      if (std::string(hook) == "step" || std::string(who) != "step-only") once.push_back(std::string(who) + ":" + hook);
  // A frame of 0.02 s holds one physics step. All steps of both objects come before the frame
  // hooks, with the shown object first because it was created first. That makes 2 * (5 + 4) = 18
  // lines a frame and 36 in all.
  std::vector<std::string> expected;
  for (int frame = 0; frame < 2; ++frame)
    for (const char* hook : {":step", ":frame"})
      for (const char* prefix : {"", "hidden-"})
        for (const auto& line : once)
          if (line.ends_with(hook)) expected.push_back(prefix + line);
  EXPECT_EQ(j.lines, expected);
  EXPECT_EQ(e.validate(), std::vector<std::string>{});
}
