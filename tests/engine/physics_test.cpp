/*
 * Runs small scenes through the engine with the physics subsystem attached and checks what comes
 * out: contact and trigger events, poses, velocities, body counts and log lines. Most tests build
 * objects through the PhysicsTest fixture, advance the world with steps(), then read Recorder
 * components, whose hooks write entries stamped with the frame number into a Journal. Code moves
 * and shape edits count once a step or syncTransforms() has run, so the tests do one or the other
 * before they look at the world. Layer names and registered types are static state that outlives
 * an Engine, so the layer tests load the table they need themselves.
 */
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "support/field_names.h"

namespace eng {
namespace {

// Begin, Stay and End come from the contact hooks; Enter, TStay and Exit from the trigger hooks.
// The two stays are kept apart so that a test can prove a solid pair sends no trigger events, and
// the reverse.
enum class Ev { Begin, Stay, End, Enter, TStay, Exit };

// One hook call. `kind` says which of the two payloads is real; the other is default-made. The
// payloads hold pointers to objects and colliders, which may be followed only while those still
// exist.
struct Seen {
  Ev kind;
  int64_t frame;
  Contact contact;
  TriggerEvent trigger;
};

// What a Recorder heard; may outlive the recorder (handlers destroy their own objects).
struct Journal {
  // In order of arrival, so first() gives the earliest event of a kind and frames() comes out in
  // rising order.
  std::vector<Seen> seen;
  int count(Ev k) const {
    int n = 0;
    for (auto& s : seen) n += s.kind == k;
    return n;
  }
  // Null when nothing of that kind was heard, so tests assert a count before following it. The
  // pointer leads into `seen` and goes stale when a later event makes the vector grow: read it
  // before stepping on.
  const Seen* first(Ev k) const {
    for (auto& s : seen)
      if (s.kind == k) return &s;
    return nullptr;
  }
  std::vector<int64_t> frames(Ev k) const {
    std::vector<int64_t> out;
    for (auto& s : seen)
      if (s.kind == k) out.push_back(s.frame);
    return out;
  }
};

// Records every contact and trigger hook it receives; `react` runs after recording.
class Recorder : public Component {
 public:
  // Without a journal the records live in the component and go when it does. A test whose handler
  // may destroy the object passes a journal of its own, which it can still read afterwards.
  explicit Recorder(Journal* j = nullptr) : out_(j ? j : &own_) {}
  std::function<void(Recorder&, Ev)> react;

  void onContactBegin(const Contact& c) override { add(Ev::Begin, c, {}); }
  void onContactStay(const Contact& c) override { add(Ev::Stay, c, {}); }
  void onContactEnd(const Contact& c) override { add(Ev::End, c, {}); }
  void onTriggerEnter(const TriggerEvent& t) override { add(Ev::Enter, {}, t); }
  void onTriggerStay(const TriggerEvent& t) override { add(Ev::TStay, {}, t); }
  void onTriggerExit(const TriggerEvent& t) override { add(Ev::Exit, {}, t); }

  const std::vector<Seen>& seen() const { return out_->seen; }
  int count(Ev k) const { return out_->count(k); }
  const Seen* first(Ev k) const { return out_->first(k); }
  std::vector<int64_t> frames(Ev k) const { return out_->frames(k); }

 private:
  // The event is stored before `react` runs, so a handler that destroys or reloads things still
  // leaves its trace. The call to `react` comes last because this component may be on its way out
  // by then; nothing after it touches a member.
  void add(Ev k, const Contact& c, const TriggerEvent& t) {
    out_->seen.push_back({k, engine().time().frameCount(), c, t});
    if (react) react(*this, k);
  }
  // `out_` may point at this member, so the recorder has to stay where it was made: a copy would
  // go on writing into the original's journal.
  Journal own_;
  Journal* out_;
};

// A new Engine for each test, with Physics as its one added subsystem. Tests that loop over cases
// call e.clear() between them, which empties the scene but leaves `physics` usable.
class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::setEcho(false);
    physics = e.addSubsystem<Physics>();
  }

  // One physics step per frame.
  void steps(int n) {
    // With one step per frame, the frame numbers in a Journal count physics steps. A step is 0.02
    // s: a speed of 5 over 80 steps covers 5 * 80 * 0.02 = 8 units.
    for (int i = 0; i < n; ++i) e.frame(Time::kPhysicsStep);
  }

  // Without a PhysicsBody here or on a parent, the collider gets a static body of its own, which
  // bodyCount() counts as one. Size and trigger flag are set after the component is added; the
  // shape is built from the values found at the next step or sync.
  Object* staticBox(const char* name, Vec3 center, Vec2 size, bool trigger = false) {
    Object* o = e.createObject(name);
    o->transform().setPosition(center);
    auto* c = o->addComponent<BoxCollider>();
    c->size = size;
    c->isTrigger = trigger;
    return o;
  }
  // A floor whose top is at y = top.
  Object* floor(float top = 0.f) { return staticBox("Floor", {0, top - 0.5f, 0}, {40, 1}); }

  // The collider keeps its default size of 1 x 1, so a box at rest on a floor with its top at y =
  // 0 has its centre at 0.5. Mass is left at its default of 1.
  Object* dynamicBox(const char* name, Vec3 center, bool gravity = true) {
    Object* o = e.createObject(name);
    o->transform().setPosition(center);
    o->addComponent<PhysicsBody>()->setUseGravity(gravity);
    o->addComponent<BoxCollider>();
    return o;
  }

  // Asks Box2D itself rather than the engine's own records, so a body left behind by a destroyed
  // or inactive object shows up as one too many.
  int bodyCount() { return physics->world()->GetBodyCount(); }

  Engine e;
  Physics* physics = nullptr;
};

void expectVec(Vec3 got, Vec3 want, float tol = 1e-4f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// ---------------------------------------------------------------- contacts

TEST_F(PhysicsTest, BoxOnFloorBeginsOnceStaysWhileRestingEndsWhenLifted) {
  // The box's underside starts at y = 1 and needs about 0.45 s, some 23 steps, to reach the floor;
  // the rest of the 100 steps are spent lying there. The z of 0.25 is there to show that the 2D
  // simulation leaves depth alone.
  Object* fl = floor(0.f);
  auto* floorRec = fl->addComponent<Recorder>();
  Object* box = dynamicBox("Box", {0, 1.5f, 0.25f});
  auto* rec = box->addComponent<Recorder>();
  steps(100);

  ASSERT_EQ(rec->count(Ev::Begin), 1);
  ASSERT_EQ(floorRec->count(Ev::Begin), 1);
  // Both sides hear of the same touch, each from its own point of view: `other` is the opposite
  // object, the normal points towards the receiver, and `otherBody` is null at the box because the
  // floor has no PhysicsBody.
  const Contact& atBox = rec->first(Ev::Begin)->contact;
  EXPECT_EQ(atBox.other, fl);
  EXPECT_EQ(atBox.otherCollider, fl->getComponent<BoxCollider>());
  EXPECT_EQ(atBox.otherBody, nullptr);
  EXPECT_EQ(atBox.collider, box->getComponent<BoxCollider>());
  EXPECT_GT(atBox.relativeVelocity.y, 1.f) << "seen from the falling box the floor rushes up";
  ASSERT_FALSE(atBox.points.empty());
  for (auto& p : atBox.points) {
    expectVec(p.normal, {0, 1, 0});
    EXPECT_NEAR(p.point.y, 0.f, 0.03f);
  }
  const Contact& atFloor = floorRec->first(Ev::Begin)->contact;
  EXPECT_EQ(atFloor.other, box);
  EXPECT_EQ(atFloor.otherBody, box->getComponent<PhysicsBody>());
  ASSERT_FALSE(atFloor.points.empty());
  for (auto& p : atFloor.points) expectVec(p.normal, {0, -1, 0});

  // Every step after the first touch is a stay, with points.
  int64_t began = rec->first(Ev::Begin)->frame;
  std::vector<int64_t> stays = rec->frames(Ev::Stay);
  // No gaps and no doubles: with a Begin in frame 24 and the count now at 100, there must be 76
  // stays, in frames 25 to 100. The Begin frame itself has no Stay.
  ASSERT_EQ(static_cast<int64_t>(stays.size()), e.time().frameCount() - began);
  for (size_t i = 0; i < stays.size(); ++i) EXPECT_EQ(stays[i], began + 1 + static_cast<int64_t>(i));
  for (auto& s : rec->seen())
    if (s.kind == Ev::Stay) {
      ASSERT_FALSE(s.contact.points.empty());
      expectVec(s.contact.points[0].normal, {0, 1, 0});
    }
  EXPECT_NEAR(box->transform().position().y, 0.5f, 0.02f);
  EXPECT_EQ(box->transform().position().z, 0.25f) << "physics keeps z";
  EXPECT_EQ(rec->count(Ev::End), 0);

  // Moved by code between steps, the box has left the floor by the time the next step looks for
  // contacts, so End arrives within that step. Falling from y = 5, it cannot land again in the six
  // steps that follow.
  box->transform().setPosition({0, 5, 0.25f});
  steps(1);
  EXPECT_EQ(rec->count(Ev::End), 1);
  EXPECT_EQ(floorRec->count(Ev::End), 1);
  // An End has no touching points left to report, so handlers must not index `points` there.
  EXPECT_TRUE(rec->seen().back().contact.points.empty());
  size_t staysBefore = stays.size();
  steps(5);
  EXPECT_EQ(rec->frames(Ev::Stay).size(), staysBefore);
  EXPECT_EQ(rec->count(Ev::End), 1);
  EXPECT_EQ(rec->count(Ev::Enter) + rec->count(Ev::TStay) + rec->count(Ev::Exit), 0);
}

TEST_F(PhysicsTest, HitNormalsPointFromTheOtherObjectTowardsTheReceiver) {
  // `normalAtMover` points from the wall back to the moving box, against its velocity; the wall's
  // own recorder must get the exact opposite.
  struct Case {
    const char* name;
    Vec3 velocity;
    Vec3 wallAt;
    Vec2 wallSize;
    Vec3 normalAtMover;
  };
  const Case cases[] = {
      {"wall on the right", {6, 0, 0}, {3, 0, 0}, {1, 10}, {-1, 0, 0}},
      {"wall on the left", {-6, 0, 0}, {-3, 0, 0}, {1, 10}, {1, 0, 0}},
      {"ceiling", {0, 6, 0}, {0, 3, 0}, {10, 1}, {0, -1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e.clear();
    Object* wall = staticBox("Wall", c.wallAt, c.wallSize);
    auto* wallRec = wall->addComponent<Recorder>();
    Object* mover = dynamicBox("Mover", {0, 0, 0}, false);
    mover->getComponent<PhysicsBody>()->setVelocity(c.velocity);
    auto* rec = mover->addComponent<Recorder>();
    // The gap is 2 units in each case: the wall's near face is 2.5 from the origin and the box
    // reaches out 0.5. At 6 units a second that takes about 17 steps, well inside 40.
    steps(40);
    ASSERT_EQ(rec->count(Ev::Begin), 1);
    ASSERT_FALSE(rec->first(Ev::Begin)->contact.points.empty());
    for (auto& p : rec->first(Ev::Begin)->contact.points) expectVec(p.normal, c.normalAtMover);
    ASSERT_EQ(wallRec->count(Ev::Begin), 1);
    for (auto& p : wallRec->first(Ev::Begin)->contact.points) expectVec(p.normal, -c.normalAtMover);
  }
}

TEST_F(PhysicsTest, TriggerVolumeGivesEnterStayExitAndLetsBodiesThrough) {
  // The volume spans x = 2 to 4. A ball of radius 0.25 moving 0.1 a step overlaps it from about x
  // = 1.75 to 4.25, roughly 25 steps, so there is ample room for stays between Enter and Exit.
  Object* volume = staticBox("Volume", {3, 0, 0}, {2, 2}, true);
  auto* volRec = volume->addComponent<Recorder>();
  Object* ball = e.createObject("Ball");
  auto* body = ball->addComponent<PhysicsBody>();
  body->setUseGravity(false);
  body->setVelocity({5, 0, 0});
  ball->addComponent<CircleCollider>()->radius = 0.25f;
  auto* rec = ball->addComponent<Recorder>();
  steps(80);  // 8 world units: in and out again

  for (auto* r : {rec, volRec}) {
    EXPECT_EQ(r->count(Ev::Enter), 1);
    EXPECT_EQ(r->count(Ev::Exit), 1);
    EXPECT_GT(r->count(Ev::TStay), 5);
    EXPECT_EQ(r->count(Ev::Begin) + r->count(Ev::Stay) + r->count(Ev::End), 0);
    int64_t in = r->first(Ev::Enter)->frame, out = r->first(Ev::Exit)->frame;
    for (int64_t f : r->frames(Ev::TStay)) {
      EXPECT_GT(f, in);
      EXPECT_LT(f, out);
    }
    // One TStay for each frame strictly between the two ends: Enter in frame 18 and Exit in frame
    // 43 would give 43 - 18 - 1 = 24. The frames of Enter and Exit have none.
    EXPECT_EQ(r->count(Ev::TStay), out - in - 1);
  }
  const TriggerEvent& atBall = rec->first(Ev::Enter)->trigger;
  EXPECT_EQ(atBall.other, volume->getComponent<BoxCollider>());
  EXPECT_EQ(atBall.trigger, volume->getComponent<BoxCollider>());
  EXPECT_EQ(atBall.collider, ball->getComponent<CircleCollider>());
  EXPECT_EQ(atBall.otherObject(), volume);
  // `other` changes with the receiver but `trigger` does not: it names the volume's collider on
  // both sides, so a handler can tell which of the pair is the trigger.
  const TriggerEvent& atVolume = volRec->first(Ev::Enter)->trigger;
  EXPECT_EQ(atVolume.otherObject(), ball);
  EXPECT_EQ(atVolume.trigger, volume->getComponent<BoxCollider>());
  // The speed is untouched and the ball ends at exactly 5 * 1.6 s = 8, so the overlap gave it no
  // push at all.
  expectVec(body->velocity(), {5, 0, 0});
  EXPECT_NEAR(ball->transform().position().x, 8.f, 1e-3f);
}

TEST_F(PhysicsTest, EventsReachTheColliderObjectAndItsBodyObject) {
  floor(0.f);
  Object* parent = e.createObject("Parent");
  parent->transform().setPosition({0, 2, 0});
  // The parent has a body and no collider, the child a collider and no body. The child's circle
  // becomes part of the parent's body, and a touch must be told to both objects, with `collider`
  // naming the foot's circle in the parent's copy as well.
  parent->addComponent<PhysicsBody>();
  auto* parentRec = parent->addComponent<Recorder>();
  Object* foot = e.createObject("Foot", parent);
  foot->transform().setLocalPosition({0, -0.5f, 0});
  foot->addComponent<CircleCollider>()->radius = 0.25f;
  auto* footRec = foot->addComponent<Recorder>();
  steps(60);
  EXPECT_EQ(parentRec->count(Ev::Begin), 1);
  EXPECT_EQ(footRec->count(Ev::Begin), 1);
  EXPECT_EQ(parentRec->first(Ev::Begin)->contact.collider, foot->getComponent<CircleCollider>());

  // The foot's collider goes away: both its object and the body's object hear the end.
  foot->getComponent<CircleCollider>()->setEnabled(false);
  // Switching a collider off in mid-touch still owes an End to those who heard the Begin. It is
  // delivered by the next step.
  steps(1);
  EXPECT_EQ(parentRec->count(Ev::End), 1);
  EXPECT_EQ(footRec->count(Ev::End), 1);
}

TEST_F(PhysicsTest, HandlersMayDestroyDeactivateOrMoveWhatTheyTouch) {
  struct Case {
    const char* name;
    std::function<void(Recorder&)> act;  // run by the box's begin handler
    int bodiesAfter;                     // the floor's static body, plus the box if it survives
  };
  // The count is of whatever still has a body in the world. Where the box goes, the 1 is the
  // floor; where the floor is deactivated, the 1 is the box; moving away leaves both.
  const Case cases[] = {
      {"destroy own object", [](Recorder& r) { r.engine().destroy(&r.object()); }, 1},
      {"deactivate own object", [](Recorder& r) { r.object().setActive(false); }, 1},
      {"destroy own collider and body",
       [](Recorder& r) {
         r.engine().destroy(r.object().getComponent<BoxCollider>());
         r.engine().destroy(r.object().getComponent<PhysicsBody>());
       },
       1},
      {"move away", [](Recorder& r) { r.transform().setPosition({0, 20, 0}); }, 2},
      {"deactivate the floor", [](Recorder& r) { r.engine().find("Floor")->setActive(false); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e.clear();
    Object* fl = floor(0.f);
    auto* floorRec = fl->addComponent<Recorder>();
    Object* box = dynamicBox("Box", {0, 1, 0});
    // A second listener after the one that acts: it must be skipped or see a live world.
    Journal acting, late;
    box->addComponent<Recorder>(&acting)->react = [&c](Recorder& r, Ev k) {
      if (k == Ev::Begin) c.act(r);
    };
    box->addComponent<Recorder>(&late);
    // In the "move away" case the box restarts from y = 20 and falls about 3 units in 0.8 s, so it
    // cannot reach the floor a second time and the single Begin holds.
    steps(40);
    EXPECT_EQ(acting.count(Ev::Begin), 1);
    // Whether the second listener still hears the Begin depends on what the first one did to the
    // object, so both 0 and 1 are accepted; twice is not.
    EXPECT_LE(late.count(Ev::Begin), 1);
    // Each action ends the touch before another step can count it as lasting, so there is no Stay
    // on either side. A floor that is still active hears its End even when the box no longer
    // exists.
    EXPECT_EQ(acting.count(Ev::Stay), 0);
    if (fl->activeSelf()) {
      EXPECT_EQ(floorRec->count(Ev::Begin), 1);
      EXPECT_EQ(floorRec->count(Ev::End), 1);
      EXPECT_EQ(floorRec->count(Ev::Stay), 0);
    }
    EXPECT_EQ(bodyCount(), c.bodiesAfter);
  }
}

TEST_F(PhysicsTest, SceneLoadInsideAHandlerAndAfterLeavesACleanWorld) {
  int built = 0;
  // Called for each scene load, in place of level data. Only the first box of "reload-on-touch"
  // reacts, and what it loads is "plain", where no box reacts; the chain stops there and `built`
  // must be 2.
  e.setSceneBuilder([&](Engine& en, const std::string& name) {
    ++built;
    Object* fl = en.createObject("Floor");
    fl->transform().setPosition({0, -0.5f, 0});
    fl->addComponent<BoxCollider>()->size = {40, 1};
    for (int i = 0; i < 3; ++i) {
      Object* b = en.createObject("Box");
      b->transform().setPosition({i * 2.f, 1, 0});
      b->addComponent<PhysicsBody>();
      b->addComponent<BoxCollider>();
      auto* r = b->addComponent<Recorder>();
      if (name == "reload-on-touch" && i == 0)
        r->react = [](Recorder& rr, Ev k) {
          if (k == Ev::Begin) rr.engine().loadSceneNow("plain");
        };
    }
    return true;
  });
  // Made before the first load and marked to survive loads. It is one of the bodies in each 1 + 1
  // + 3 below: this box, the floor, and the three boxes of the scene.
  Object* kept = dynamicBox("Kept", {10, 3, 0});
  kept->keepAcrossLoads();
  ASSERT_TRUE(e.loadSceneNow("reload-on-touch"));
  EXPECT_EQ(bodyCount(), 1 + 1 + 3);
  steps(40);  // the first box touches down and reloads from inside its handler
  EXPECT_EQ(built, 2);
  // The load was asked for from a contact handler, by a box belonging to the scene being replaced.
  // Old bodies left over would raise this count, and losing the kept one would lower it.
  EXPECT_EQ(bodyCount(), 1 + 1 + 3);
  steps(10);
  ASSERT_TRUE(e.loadSceneNow("plain"));
  EXPECT_EQ(bodyCount(), 1 + 1 + 3);
  EXPECT_TRUE(kept->getComponent<PhysicsBody>()->inWorld());
}

// ---------------------------------------------------------------- bodies and transforms

TEST_F(PhysicsTest, ColliderShapesFollowTheirTransformRelativeToTheBody) {
  // Worked through: the parent at (1, 1) with scale 2 turns its unit box into x 0 to 2. The arm's
  // local offset of 1 becomes 2 units, putting it at (3, 1); its upright 1 x 2 box covers x 2.5 to
  // 3.5 and y 0 to 2.
  Object* parent = e.createObject("Parent");
  parent->transform().setPosition({1, 1, 0});
  parent->transform().setLocalScale({2, 2, 1});
  auto* body = parent->addComponent<PhysicsBody>();
  body->setUseGravity(false);
  auto* own = parent->addComponent<BoxCollider>();  // 1x1 local -> 2x2 world
  Object* arm = e.createObject("Arm", parent);
  arm->transform().setLocalPosition({1, 0, 0});         // 2 world units right of the parent
  arm->transform().setLocalEulerAngles({0, 0, 90});
  auto* armBox = arm->addComponent<BoxCollider>();
  armBox->size = {1, 0.5f};                             // 2 x 1 world, turned upright: 1 x 2
  Object* rock = staticBox("Rock", {10, 0, 0}, {1, 1});
  physics->syncTransforms();

  EXPECT_EQ(bodyCount(), 2) << "one body for both colliders, one static body for the rock";
  EXPECT_EQ(own->attachedBody(), body);
  EXPECT_EQ(armBox->attachedBody(), body);
  EXPECT_EQ(rock->getComponent<BoxCollider>()->attachedBody(), nullptr);
  EXPECT_EQ(body->colliders().size(), 2u);
  Vec2 lo, hi;
  const float skin = 0.011f;  // Box2D's polygon radius
  own->bounds(lo, hi);
  EXPECT_NEAR(lo.x, 0.f, skin);
  EXPECT_NEAR(hi.x, 2.f, skin);
  armBox->bounds(lo, hi);
  EXPECT_NEAR(lo.x, 2.5f, skin);
  EXPECT_NEAR(hi.x, 3.5f, skin);
  EXPECT_NEAR(lo.y, 0.f, skin);
  EXPECT_NEAR(hi.y, 2.f, skin);

  // Moving the child by code reshapes the body; the body itself does not move.
  arm->transform().setLocalPosition({0, 1, 0});
  // The arm's new local offset (0, 1) doubles to put it at (1, 3), so its box now covers x 0.5 to
  // 1.5 and y 2 to 4.
  steps(1);
  armBox->bounds(lo, hi);
  EXPECT_NEAR(lo.x, 0.5f, skin);
  EXPECT_NEAR(lo.y, 2.f, skin);
  expectVec(body->position(), {1, 1, 0});

  // Without the body the colliders fall back to static bodies of their own objects.
  e.destroy(body);
  steps(1);
  EXPECT_EQ(own->attachedBody(), nullptr);
  // The parent's box and the arm's box each get a static body, and the rock has the third.
  // Destroying the body component must not take its colliders along.
  EXPECT_EQ(bodyCount(), 3);
  armBox->bounds(lo, hi);
  EXPECT_NEAR(lo.y, 2.f, skin);

  // Inactive objects have nothing in the world; they come back as they were.
  parent->setActive(false);
  // No step in between: deactivating the parent takes its static body and its child's out of the
  // world at once, and activating it puts both back just as promptly. Only the rock is left
  // meanwhile.
  EXPECT_EQ(bodyCount(), 1);
  parent->setActive(true);
  EXPECT_EQ(bodyCount(), 3);
}

TEST_F(PhysicsTest, CodeMovesReachTheWorldBeforeTheNextStep) {
  Object* fl = floor(0.f);
  // Placed exactly at rest, with its underside on the floor, so that it has time to fall asleep
  // within 100 steps.
  Object* box = dynamicBox("Box", {0, 0.5f, 0});
  auto* body = box->getComponent<PhysicsBody>();
  steps(100);
  EXPECT_TRUE(body->isSleeping()) << "resting long enough to sleep";

  // A static floor moved away by code: the sleeping box must notice and fall.
  fl->transform().translate({0, -5, 0});
  // Box2D skips sleeping bodies, so moving the floor has to wake what lies on it; otherwise the
  // box would hang in the air. In 30 steps it falls about 1.8 units, far short of the new top at y
  // = -5.
  steps(30);
  EXPECT_LT(box->transform().position().y, 0.f);

  // A dynamic body set by code is teleported, keeping z and taking the rotation about z.
  box->transform().setPosition({3, 7, 1});
  box->transform().setEulerAngles({0, 0, 45});
  // Pushes the new pose to the body without a step, so gravity has no chance to change it before
  // the comparison.
  physics->syncTransforms();
  expectVec(body->position(), {3, 7, 1});
  EXPECT_NEAR(body->angle(), 45.f, 1e-3f);
}

TEST_F(PhysicsTest, ReshapingUnderASleepingBodyKeepsTheTouchGoing) {
  for (const char* reshaped : {"Floor", "Volume"}) {
    SCOPED_TRACE(reshaped);
    e.clear();
    floor(0.f);
    staticBox("Volume", {0, 0.5f, 0}, {3, 3}, true);
    Object* box = dynamicBox("Box", {0, 0.5f, 0});
    auto* rec = box->addComponent<Recorder>();
    steps(100);
    ASSERT_TRUE(box->getComponent<PhysicsBody>()->isSleeping());
    ASSERT_EQ(rec->count(Ev::Begin), 1);
    ASSERT_EQ(rec->count(Ev::Enter), 1);
    // The shape is rebuilt; the box touches it throughout, so nothing ends or begins.
    e.find(reshaped)->getComponent<BoxCollider>()->setSize({30, 3});
    // Both new shapes still touch the box: the floor, 3 high about y = -0.5, now reaches up to y =
    // 1, and the volume covers y -1 to 2. Box2D ends a fixture's contacts when the fixture is
    // destroyed, so the rebuild has to be hidden from the listeners.
    int stays = rec->count(Ev::Stay), inside = rec->count(Ev::TStay);
    steps(10);
    EXPECT_EQ(rec->count(Ev::Stay), stays + 10);
    EXPECT_EQ(rec->count(Ev::TStay), inside + 10);
    // The sum stays at 1, the Begin heard at the start; an End and Begin pair caused by the
    // rebuild would make it 3.
    EXPECT_EQ(rec->count(Ev::Begin) + rec->count(Ev::End), 1);
    EXPECT_EQ(rec->count(Ev::Enter) + rec->count(Ev::Exit), 1);
  }
}

TEST_F(PhysicsTest, DynamicChildRidesWithAKinematicParentMovedByCode) {
  Object* cart = e.createObject("Cart");
  auto* cartBody = cart->addComponent<PhysicsBody>();
  cartBody->setKinematic(true);
  cart->addComponent<BoxCollider>();
  Object* rider = e.createObject("Rider", cart);
  rider->transform().setLocalPosition({0, 3, 0});
  auto* riderBody = rider->addComponent<PhysicsBody>();  // falls under gravity, but rides in x
  rider->addComponent<CircleCollider>()->radius = 0.25f;
  // Gives the rider one step of falling first, so the height comparisons in the loop start from a
  // moving body.
  steps(1);
  float lastY = rider->transform().position().y;
  for (int i = 1; i <= 20; ++i) {
    // Moving the cart's transform drags the child's along, though the child has a body of its own.
    // The rider's body must take over the shift in x and keep its own fall in y; a full overwrite
    // from either side would lose one of the two.
    cart->transform().translate({0.1f, 0, 0});
    e.frame(Time::kPhysicsStep);
    float x = 0.1f * static_cast<float>(i);
    EXPECT_NEAR(cartBody->position().x, x, 1e-4f);
    EXPECT_NEAR(cart->transform().position().x, x, 1e-4f);
    EXPECT_NEAR(riderBody->position().x, x, 1e-4f);
    EXPECT_NEAR(rider->transform().position().x, x, 1e-4f);
    EXPECT_LT(rider->transform().position().y, lastY);
    lastY = rider->transform().position().y;
  }
  expectVec(cartBody->velocity(), {0, 0, 0});  // a teleport, not a push
}

TEST_F(PhysicsTest, KinematicSwitchedToDynamicFalls) {
  Object* chair = dynamicBox("Chair", {0, 5, 0});
  auto* body = chair->getComponent<PhysicsBody>();
  body->setKinematic(true);
  steps(20);
  EXPECT_EQ(chair->transform().position().y, 5.f);
  EXPECT_TRUE(body->isKinematic());
  // Back to dynamic, the body starts from rest. In 20 steps, 0.4 s, it gains about 9.81 * 0.4 =
  // 3.9 of downward speed and drops some 0.8 units, which the limits below leave room for. Its
  // mass of 1 has to survive both switches.
  body->setKinematic(false);
  steps(20);
  EXPECT_LT(chair->transform().position().y, 4.5f);
  EXPECT_LT(body->velocity().y, -3.f);
  EXPECT_FLOAT_EQ(body->mass(), 1.f);
}

TEST_F(PhysicsTest, ForceModesOnAMassOfTwo) {
  struct Case {
    ForceMode mode;
    float mass;
    Vec3 force;
    float velocityAfterOneStep;
  };
  const float dt = Time::kPhysicsStep;
  // With a step of 0.02 s: Force 4 on mass 2 gives 4 / 2 * 0.02 = 0.04, Acceleration gives 4 *
  // 0.02 = 0.08 at any mass, Impulse 2 on mass 2 gives 1 at once, and VelocityChange adds its 3
  // whatever the mass.
  const Case cases[] = {
      {ForceMode::Force, 2.f, {4, 0, 0}, 4.f / 2.f * dt},
      {ForceMode::Acceleration, 2.f, {4, 0, 0}, 4.f * dt},
      {ForceMode::Acceleration, 5.f, {4, 0, 0}, 4.f * dt},  // the same for any mass
      {ForceMode::Impulse, 2.f, {2, 0, 0}, 1.f},
      {ForceMode::VelocityChange, 2.f, {3, 0, 0}, 3.f},
      {ForceMode::VelocityChange, 5.f, {3, 0, 0}, 3.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    e.clear();
    Object* o = dynamicBox("Body", {0, 0, 0}, false);
    auto* body = o->getComponent<PhysicsBody>();
    body->setMass(c.mass);
    steps(1);
    body->addForce(c.force, c.mode);
    steps(1);
    EXPECT_NEAR(body->velocity().x, c.velocityAfterOneStep, 1e-5f);
    EXPECT_EQ(body->velocity().y, 0.f);
    steps(1);  // forces last one step only
    EXPECT_NEAR(body->velocity().x, c.velocityAfterOneStep, 1e-5f);
  }
}

TEST_F(PhysicsTest, MassKeepsTheCentreAndScalesTheInertia) {
  Object* o = dynamicBox("Body", {0, 0, 0}, false);
  auto* body = o->getComponent<PhysicsBody>();
  o->getComponent<BoxCollider>()->size = {2, 1};
  body->setMass(3.f);
  steps(1);
  // Comes to 1.25 for a 2 x 1 box of mass 3. The inertia has to follow from the collider's shape
  // and the set mass, until setInertia replaces it; resetInertiaTensor goes back to the computed
  // value.
  const float boxInertia = 3.f * (4.f + 1.f) / 12.f;  // m (w^2 + h^2) / 12
  EXPECT_NEAR(body->inertia(), boxInertia, 1e-4f);
  body->setInertia(2.f);
  EXPECT_NEAR(body->inertia(), 2.f, 1e-5f);
  body->resetInertiaTensor();
  EXPECT_NEAR(body->inertia(), boxInertia, 1e-4f);
  body->setMass(-1.f);  // refused with a warning
  EXPECT_FLOAT_EQ(body->mass(), 3.f);
}

TEST_F(PhysicsTest, PhysicsMovesSetPoseOrTravelThere) {
  struct Case {
    bool kinematic;
    float degrees;
    float expectedEulerZ;
  };
  // Angles are read back between 0 and 360, so -45 is expected as 315, and 200 must not come back
  // as -160.
  const Case cases[] = {{false, 30, 30}, {false, 200, 200}, {true, 90, 90}, {true, -45, 315}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kinematic ? "kinematic " : "dynamic ") + std::to_string(c.degrees));
    e.clear();
    Object* o = dynamicBox("Body", {0, 0, 0}, false);
    auto* body = o->getComponent<PhysicsBody>();
    body->setKinematic(c.kinematic);
    steps(1);
    body->moveRotation(Quat::euler(0, 0, c.degrees));
    body->movePosition({2, 1, 0});
    // One step has to complete the whole move for both kinds of body. A kinematic body gets there
    // by a speed that must be gone afterwards, or it would drift on in the following steps.
    steps(1);
    EXPECT_NEAR(o->transform().eulerAngles().z, c.expectedEulerZ, 1e-3f);
    expectVec(o->transform().position(), {2, 1, 0});
    EXPECT_EQ(body->angularVelocity(), 0.f) << "the move's speed lasts one step";
    expectVec(body->velocity(), {0, 0, 0});
  }
}

TEST_F(PhysicsTest, KinematicMovePushesWhatItMeets) {
  Object* pusher = dynamicBox("Pusher", {0, 0, 0}, false);
  auto* pb = pusher->getComponent<PhysicsBody>();
  pb->setKinematic(true);
  Object* crate = dynamicBox("Crate", {1.5f, 0, 0}, false);
  steps(1);
  for (int i = 1; i <= 30; ++i) {
    // Small moves of 0.05 a step, a speed of 2.5. The pusher ends with its right face at x = 2, so
    // a crate that was pushed has its centre near 2.5; the limit of 2.4 allows for a slight
    // overlap. Left alone, it would still be at 1.5.
    pb->movePosition({0.05f * static_cast<float>(i), 0, 0});
    steps(1);
  }
  EXPECT_NEAR(pusher->transform().position().x, 1.5f, 1e-4f);
  EXPECT_GT(crate->transform().position().x, 2.4f) << "pushed along, not passed through";
}

TEST_F(PhysicsTest, AngularSpeedIsClampedAfterEachStep) {
  struct Case {
    float limit, spin, expected;
  };
  // A negative limit works by its size, so -3 clamps like 3, and the clamp keeps the direction of
  // spin. Under a limit of 50 the spin of 10 passes unchanged, which needs the angular drag set to
  // 0.
  const Case cases[] = {{3, 10, 3}, {-3, 10, 3}, {3, -10, -3}, {50, 10, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    e.clear();
    Object* o = e.createObject("Wheel");
    auto* body = o->addComponent<PhysicsBody>();
    body->setUseGravity(false);
    body->setAngularDrag(0.f);
    body->setMaxAngularVelocity(c.limit);
    o->addComponent<CircleCollider>();
    body->setAngularVelocity(c.spin);
    steps(2);
    EXPECT_NEAR(body->angularVelocity(), c.expected, 1e-4f);
  }
}

TEST_F(PhysicsTest, GravitySwitchAndWorldGravity) {
  Object* floating = dynamicBox("Floating", {0, 0, 0}, false);
  Object* falling = dynamicBox("Falling", {5, 0, 0}, true);
  expectVec(physics->gravity(), {0, -9.81f, 0});
  steps(10);
  EXPECT_EQ(floating->transform().position().y, 0.f);
  EXPECT_LT(falling->transform().position().y, -0.1f);
  // With world gravity at zero, switching useGravity on must not move the body at all, hence the
  // exact comparison with 0.
  physics->setGravity({0, 0, 0});
  floating->getComponent<PhysicsBody>()->setUseGravity(true);
  steps(5);
  EXPECT_EQ(floating->transform().position().y, 0.f);
}

// Builds a busy little scene, runs it and returns every body's pose after every step.
std::vector<float> runScene() {
  // An engine of its own for each run, so that nothing from the first world can carry over into
  // the second.
  Engine e;
  e.addSubsystem<Physics>();
  Object* fl = e.createObject("Floor");
  fl->transform().setPosition({0, -0.5f, 0});
  fl->addComponent<BoxCollider>()->size = {40, 1};
  std::vector<PhysicsBody*> bodies;
  // The boxes are staggered sideways by 0.13 and each is tilted 7 degrees more than the one below,
  // so the stack topples and many contacts have to be solved. A difference in contact order would
  // soon show in the poses.
  for (int i = 0; i < 6; ++i) {
    Object* b = e.createObject("Box");
    b->transform().setPosition({0.13f * static_cast<float>(i % 2), 0.6f + 1.05f * static_cast<float>(i), 0});
    b->transform().setEulerAngles({0, 0, 7.f * static_cast<float>(i)});
    bodies.push_back(b->addComponent<PhysicsBody>());
    b->addComponent<BoxCollider>()->bounciness = 0.2f;
  }
  Object* cap = e.createObject("Capsule");
  cap->transform().setPosition({-3, 2, 0});
  bodies.push_back(cap->addComponent<PhysicsBody>());
  cap->addComponent<CapsuleCollider>();
  bodies.back()->setAngularVelocity(6.f);
  bodies.back()->setVelocity({2, 3, 0});
  Object* poly = e.createObject("Poly");
  poly->transform().setPosition({3, 4, 0});
  bodies.push_back(poly->addComponent<PhysicsBody>());
  poly->addComponent<PolygonCollider>()->points = {{0, 0}, {1, 0}, {1.2f, 0.7f}, {0.4f, 1.1f}, {-0.3f, 0.6f}};
  std::vector<float> poses;
  // The poses are taken once per frame, and a frame here is 1/60 s rather than the physics step of
  // 0.02 s, so the way frame time is turned into steps has to repeat exactly as well.
  for (int s = 0; s < 200; ++s) {
    e.frame(1 / 60.f);
    for (auto* b : bodies) {
      Vec3 p = b->transform().position();
      // Three floats for each of 8 bodies, 24 per frame. The determinism test relies on that
      // number when it cuts out the first and last frames.
      poses.insert(poses.end(), {p.x, p.y, b->angle()});
    }
  }
  return poses;
}

TEST(PhysicsDeterminism, SameInputsGiveIdenticalPosesStepForStep) {
  std::vector<float> a = runScene(), b = runScene();
  ASSERT_EQ(a.size(), b.size());
  // Compared bit for bit, with no tolerance. The size check before it must be an ASSERT, since
  // memcmp reads as many bytes from `b` as `a` holds.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0);
  // The scene did move (a frozen world would pass trivially).
  std::vector<float> first(a.begin(), a.begin() + 24), last(a.end() - 24, a.end());
  EXPECT_NE(first, last);
}

// ---------------------------------------------------------------- bad input, layers, registry

TEST_F(PhysicsTest, BadShapesAreLoggedAndLeftOut) {
  struct Case {
    const char* name;
    std::function<void(Object*)> add;
  };
  const Case cases[] = {
      {"two points", [](Object* o) { o->addComponent<PolygonCollider>()->points = {{0, 0}, {1, 0}}; }},
      {"collinear", [](Object* o) { o->addComponent<PolygonCollider>()->points = {{0, 0}, {1, 0}, {2, 0}}; }},
      {"zero box", [](Object* o) { o->addComponent<BoxCollider>()->size = {0, 1}; }},
      {"negative radius", [](Object* o) { o->addComponent<CircleCollider>()->radius = -1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    e.clear();
    // Opened before the object is made, so that an error logged as soon as the collider is added
    // would be caught too.
    LogCapture log;
    Object* o = e.createObject("Broken");
    o->addComponent<PhysicsBody>();
    c.add(o);
    steps(3);
    // Exactly one error over three steps: a bad shape is reported once, not again at each step. It
    // is logged under the object's name, so the culprit can be found in the scene.
    ASSERT_EQ(log.texts(LogLevel::Error).size(), 1u);
    EXPECT_EQ(log.lines()[0].context, "Broken");
  }
  // A large convex polygon is split into pieces Box2D accepts.
  e.clear();
  Object* o = e.createObject("Round");
  auto* poly = o->addComponent<PolygonCollider>();
  for (int i = 0; i < 20; ++i) {
    // Twenty points 18 degrees apart on a unit circle, while Box2D takes at most 8 corners to a
    // polygon. Point 10 lies at (-1, 0) and point 5 at (0, 1), so bounds() must span all the
    // pieces to give the values below.
    float a = static_cast<float>(i) * 2.f * kPi / 20.f;
    poly->points.push_back({std::cos(a), std::sin(a)});
  }
  physics->syncTransforms();
  Vec2 lo, hi;
  poly->bounds(lo, hi);
  EXPECT_NEAR(lo.x, -1.f, 0.02f);
  EXPECT_NEAR(hi.y, 1.f, 0.02f);
}

TEST(PhysicsLayers, NamesAndNumbersFromTheTable) {
  ASSERT_TRUE(Physics::loadLayers());
  struct Case {
    const char* name;
    int layer;
  };
  // Lookup is case-sensitive, so "ground" is unknown although "Ground" is 8, and unknown names
  // give -1. The other way round, a number without a name, or outside the table, gives an empty
  // string.
  const Case cases[] = {{"Default", 0}, {"Ignore Raycast", 2}, {"Water", 4}, {"Ground", 8}, {"Furniture", 9},
                        {"Player", 10}, {"NoSuchLayer", -1}, {"", -1}, {"ground", -1}};
  for (const auto& c : cases) EXPECT_EQ(Physics::layerFromName(c.name), c.layer) << c.name;
  EXPECT_EQ(Physics::layerName(8), "Ground");
  EXPECT_EQ(Physics::layerName(3), "");
  EXPECT_EQ(Physics::layerName(99), "");
}

TEST(PhysicsLayers, BadTablesAreRejectedWithTheFileAndField) {
  // This test does not use the fixture, so it has to silence the log echo itself.
  Log::setEcho(false);
  struct Case {
    const char* text;
    const char* mentions;
  };
  const Case cases[] = {
      {"{\"version\": 1, \"layers\": {\"Ground\": 8", "not valid JSON"},
      {"[]", "root"},
      {"{\"version\": 2, \"layers\": {}}", "version"},
      {"{\"version\": 1, \"layers\": {\"Ground\": 40}}", "layers.Ground"},
      {"{\"version\": 1, \"layers\": {\"Ground\": \"8\"}}", "layers.Ground"},
      {"{\"version\": 1, \"layers\": {\"Ground\": 8, \"Floor\": 8}}", "already named"},
  };
  auto file = std::filesystem::temp_directory_path() / "physics_test_layers.json";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before loadLayers opens the file.
    std::ofstream(file) << c.text;
    LogCapture log;
    // A refused table leaves no part of itself behind and does not bring the previous one back:
    // "Ground" is unknown even where its own entry was valid, and just the built-in "Default"
    // still answers.
    EXPECT_FALSE(Physics::loadLayers(file));
    ASSERT_EQ(log.texts(LogLevel::Error).size(), 1u);
    EXPECT_NE(log.texts()[0].find(file.string()), std::string::npos);
    EXPECT_NE(log.texts()[0].find(c.mentions), std::string::npos) << log.texts()[0];
    EXPECT_EQ(Physics::layerFromName("Ground"), -1);
    EXPECT_EQ(Physics::layerFromName("Default"), 0);
  }
  std::filesystem::remove(file);
  LogCapture log;
  EXPECT_FALSE(Physics::loadLayers(file));  // missing
  EXPECT_EQ(log.texts(LogLevel::Error).size(), 1u);
  // The table is static, so the failed loads above would otherwise leave later tests in the same
  // process without layer names.
  EXPECT_TRUE(Physics::loadLayers());
  EXPECT_EQ(Physics::layerFromName("Ground"), 8);
}


TEST(PhysicsRegistry, TypesRegisterOnceWithTheirFields) {
  registerPhysicsComponents();
  // The second call must do no harm: the lookups below still have to find each type with its
  // fields.
  registerPhysicsComponents();
  // Fields shared by the colliders. PhysicsBody is not a collider, so the loop leaves them out for
  // it.
  const std::set<std::string> base = {"offset", "isTrigger", "friction", "bounciness"};
  struct Case {
    const char* type;
    std::set<std::string> extra;
  };
  const Case cases[] = {
      {"PhysicsBody",
       {"isKinematic", "useGravity", "mass", "drag", "angularDrag", "maxAngularVelocity", "freezeRotation"}},
      {"BoxCollider", {"size"}},
      {"CircleCollider", {"radius"}},
      {"CapsuleCollider", {"size", "horizontal"}},
      {"PolygonCollider", {"points"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const ComponentType* t = ComponentRegistry::global().find(c.type);
    ASSERT_NE(t, nullptr);
    auto comp = t->create();
    const std::vector<std::string> got = testing_support::fieldNamesOf(*t, *comp);
    std::set<std::string> want = c.extra;
    if (std::string(c.type) != "PhysicsBody") want.insert(base.begin(), base.end());
    // Compared as sets, so the order of the fields is free, but one added to a component or
    // removed from it has to be changed in this table too.
    EXPECT_EQ(std::set<std::string>(got.begin(), got.end()), want);
  }
}

}  // namespace
}  // namespace eng

namespace eng {
namespace {

// The physics bookkeeping check sees a body the world moved behind its transform's back.
TEST_F(PhysicsTest, ValidateFindsABodyAwayFromItsTransform) {
  // After 20 steps the box has fallen about 0.8 units from y = 2 and is still in the air, so its
  // body and transform have to agree while both are moving.
  floor();
  dynamicBox("Box", {0, 2, 0});
  steps(20);
  EXPECT_EQ(e.validate(), std::vector<std::string>{}) << "a falling box and its transform agree";
  // Shifts the body by 1 in x through Box2D directly, so neither the transform nor the engine's
  // records hear of it. The static floor is left alone, which is why one problem is expected and
  // it must name the box.
  for (b2Body* b = physics->world()->GetBodyList(); b; b = b->GetNext())
    if (b->GetType() == b2_dynamicBody) b->SetTransform(b->GetPosition() + b2Vec2(1, 0), b->GetAngle());
  const std::vector<std::string> problems = e.validate();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("'Box'"), std::string::npos) << problems[0];
  // The transform was not changed by code, so the step takes the body's pose as the true one and
  // does not push the old position back.
  steps(1);  // the next write-back brings the transform along
  EXPECT_EQ(e.validate(), std::vector<std::string>{});
}

}  // namespace
}  // namespace eng
