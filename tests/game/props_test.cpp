// Room props: carriers, tipping furniture, force and launching props, reactive decorations.
// Lifecycle and contact hooks are driven with small code-built objects; time runs on fixed frames.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/tween/tween.h"
#include "game/character/BottleControl.h"
#include "game/props/Book.h"
#include "game/props/CleanerMover.h"
#include "game/props/Decorations.h"
#include "game/props/ForceProps.h"
#include "game/props/LaunchProps.h"
#include "game/props/LightStand.h"
#include "game/props/PropSupport.h"
#include "game/props/RoomObjectResetter.h"
#include "game/props/SkateboardMover.h"
#include "game/props/TippingProps.h"
#include "game/props/VerticalMover.h"
#include "support/character.h"
#include "support/field_names.h"

namespace {

using namespace veggo;

// Checks room props mostly by calling their trigger and contact hooks directly with hand-filled
// events, then running fixed frames and reading velocities, transforms, parents and tween state.
// SetUp registers the component types, adds physics and tweens and installs a trace sink that
// collects animator calls and parent changes in the fixture's two lists. A prop is usually put
// together with constructObject, given its fields, and only then passed to finishConstruction.
// Table-driven tests often destroy their objects and run a frame at the end of a row, so nothing
// carries over. The cleaner ride is the exception that leaves the contacts to the physics.
constexpr float kFrame = 1 / 60.f;

// Trigger and bool calls on animators, as the run trace shows them.
struct AnimLine {
  // Engine time in seconds, stamped by the sink as the trace line arrives; the capsule machine
  // test measures step spacing from it.
  double t;
  std::string object, name;
};

class PropsTest : public testing::Test {
 protected:
  void SetUp() override {
    eng::Log::setEcho(false);
    registerPropComponents();
    eng::registerAnimComponents();
    engine.addSubsystem<eng::Physics>();
    engine.addSubsystem<eng::Tweens>();
    // A fixed seed makes draws from the engine's random source repeat from run to run.
    engine.random().setSeed(7);
    installPropTracing(engine);
    eng::Trace::setSink([this](const std::string& type, nlohmann::json f) {
      if (type == "anim")
        anims.push_back({engine.time().time(), f["object"].get<std::string>(), f["name"].get<std::string>()});
      // A move to the top level arrives as a JSON null, on which get<std::string>() would throw,
      // so it is stored as the text "null".
      if (type == "parent") parents.push_back(f["parent"].is_null() ? std::string("null") : f["parent"].get<std::string>());
    });
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
  }
  // Rounds to the nearest whole frame, so 0.25 s is 15 frames and 0.1 s is 6. Plain truncation
  // could drop a frame when the float division lands just below a whole number.
  void seconds(float s) { frames(static_cast<int>(std::lround(s / kFrame))); }
  // Exactly one physics step.
  void step() { engine.frame(0.021f); }

  // A tagged box with a body of its own; no world gravity, so only the props move it.
  eng::Object* shape(const char* name, const char* tag, eng::Vec3 pos, bool kinematic = false) {
    // The tag decides how a prop treats the shape: "Player" passes for the character where a prop
    // needs just a tag and a body, "Toaster" marks a toast, and "Untagged" is the bystander that
    // must set nothing off.
    eng::Object* o = engine.constructObject(name);
    o->setTag(tag);
    o->transform().setPosition(pos);
    auto* b = o->addComponent<eng::PhysicsBody>();
    b->setUseGravity(false);
    b->setKinematic(kinematic);
    o->addComponent<eng::BoxCollider>()->size = {0.5f, 0.5f};
    engine.finishConstruction(o);
    return o;
  }
  // Fills in the other collider and nothing else. The same event serves for enter, stay and exit,
  // because the hook that is called decides its meaning.
  static eng::TriggerEvent entering(eng::Object* o) {
    eng::TriggerEvent e;
    e.other = o->getComponent<eng::Collider>();
    return e;
  }
  // Gives object, body and collider together, so a prop may start from whichever it needs; the
  // remaining contact fields keep their defaults.
  static eng::Contact touching(eng::Object* o) {
    eng::Contact c;
    c.other = o;
    c.otherBody = o->getComponent<eng::PhysicsBody>();
    c.otherCollider = o->getComponent<eng::Collider>();
    return c;
  }
  // The character with its BottleControl, for tests that read jump counts, kick vectors or flags
  // which a tagged box does not have.
  BottleControl* character(eng::Vec3 pos) {
    BottleControl* b = testing_support::constructCharacter(engine, pos);
    engine.finishConstruction(&b->object());
    return b;
  }
  // Writes a minimal controller as JSON: one trigger parameter per name, with a comma before each
  // but the first, and a single Idle state without transitions. Firing a trigger therefore changes
  // no state and is seen through the trace. Names go in unescaped, so they must not contain quotes
  // or backslashes.
  eng::Animator* animatorOn(eng::Object* o, const std::vector<std::string>& triggers) {
    std::string json = R"({"version":1,"parameters":[)";
    for (size_t i = 0; i < triggers.size(); ++i)
      json += (i ? "," : "") + std::string(R"({"name":")") + triggers[i] + R"(","type":"trigger"})";
    json += R"(],"states":[{"name":"Idle"}]})";
    std::string error;
    auto ctrl = eng::AnimationController::parse(json, "test.json", error);
    // EXPECT rather than ASSERT, because a GoogleTest ASSERT returns without a value and cannot be
    // used in a function that returns a pointer.
    EXPECT_NE(ctrl, nullptr) << error;
    auto* a = o->addComponent<eng::Animator>();
    a->setController(ctrl);
    return a;
  }
  // Counts from the start of the test or the last anims.clear(), so objects that share a name
  // across rows are counted together unless the list is emptied.
  int animCount(const std::string& object, const std::string& name) const {
    return static_cast<int>(std::count_if(anims.begin(), anims.end(), [&](const AnimLine& l) {
      return l.object == object && l.name == name;
    }));
  }

  // Before the engine, so the trace sink's targets outlive the engine's last words.
  std::vector<AnimLine> anims;
  // Names of the new parents in the order the changes were traced, with "null" for the top level.
  std::vector<std::string> parents;
  eng::Engine engine;
};

// ---------------------------------------------------------------- moving props

TEST_F(PropsTest, BobbingStaysWithinItsRangeOnItsParentsLineForAOneWayTimeOfThreePlusOrMinusAHalf) {
  eng::Object* anchor = engine.createObject("Anchor");
  anchor->transform().setPosition({2, 3, 0});
  std::vector<VerticalMover*> movers;
  for (int i = 0; i < 8; ++i) {
    eng::Object* board = engine.constructObject("Board" + std::to_string(i), anchor);
    // With the anchor at x = 2 a kept offset would show as 3.5, while the check below expects 2.
    board->transform().setLocalPosition({1.5f, 0, 0});  // the offset is not kept
    board->addComponent<eng::PhysicsBody>()->setKinematic(true);
    board->addComponent<eng::BoxCollider>()->size = {2, 0.3f};
    movers.push_back(board->addComponent<VerticalMover>());
    engine.finishConstruction(board);
  }
  // Each range starts inside out, so the first sample replaces both ends.
  std::vector<float> lo(movers.size(), 1e9f), hi(movers.size(), -1e9f);
  std::vector<float> durations;
  for (auto* m : movers) {
    ASSERT_TRUE(m->mover.valid());
    durations.push_back(m->mover->duration());
    // Three seconds plus or minus the bias of a half.
    EXPECT_GE(m->mover->duration(), 2.5f);
    EXPECT_LE(m->mover->duration(), 3.5f);
    EXPECT_FLOAT_EQ(m->localY, -0.5f) << "a run starts from minY";
  }
  EXPECT_GT(*std::max_element(durations.begin(), durations.end()) - *std::min_element(durations.begin(), durations.end()),
            0.05f)
      << "each activation draws its own time";
  // 480 frames are 8 s. The slowest allowed board needs 3.5 s each way, 7 s for the round trip, so
  // each of them has time to reach both ends.
  for (int f = 0; f < 480; ++f) {
    frames(1);
    for (size_t i = 0; i < movers.size(); ++i) {
      eng::Vec3 p = movers[i]->body->position();
      // The first three frames are left out for x, when the body may still be on its way from the
      // offset it was built with; y is sampled from the first frame.
      if (f > 2) {
        EXPECT_NEAR(p.x, 2.f, 1e-4f);
      }
      lo[i] = std::min(lo[i], p.y - 3.f);
      hi[i] = std::max(hi[i], p.y - 3.f);
    }
  }
  for (size_t i = 0; i < movers.size(); ++i) {
    // Two pairs of bounds are needed: these two catch a board leaving its range, and the next two
    // catch one that hardly moves, which would pass the first pair.
    EXPECT_GE(lo[i], -0.5f - 1e-3f);
    EXPECT_LE(hi[i], 0.5f + 1e-3f);
    EXPECT_LT(lo[i], -0.49f);
    EXPECT_GT(hi[i], 0.45f);
  }
  // Deactivation stops the tween; a new activation starts over from minY.
  movers[0]->object().setActive(false);
  EXPECT_FALSE(movers[0]->mover.valid());
  movers[0]->object().setActive(true);
  EXPECT_TRUE(movers[0]->mover.valid());
  EXPECT_FLOAT_EQ(movers[0]->localY, -0.5f);
}

TEST_F(PropsTest, SkateboardRidesToTheDestinationsLeftEdgeOrItsXOncePerActivation) {
  struct Case {
    const char* name;
    bool renderer;
    float expectX;
  };
  // The destination stands at x = 10; its renderer, 2 wide, starts at 9; difPosX is -1.
  const Case cases[] = {{"with a renderer", true, 8.f}, {"without a renderer", false, 10.f}};
  // One character serves both rows, so each row must end with it released; otherwise it would
  // still hang under a board about to be destroyed.
  BottleControl* bottle = character({0, 5, 0});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::Object* dest = engine.constructObject("Destination");
    dest->transform().setPosition({10, 0, 0});
    if (c.renderer) dest->addComponent<eng::SpriteRenderer>()->size = {2, 1};
    engine.finishConstruction(dest);
    eng::Object* board = engine.constructObject("Board");
    board->transform().setPosition({0, 1, 0});
    auto* sk = board->addComponent<SkateboardMover>();
    sk->thisTransform = &board->transform();
    sk->destination = &dest->transform();
    sk->duration = 1;
    engine.finishConstruction(board);
    EXPECT_FLOAT_EQ(sk->targetX(), c.expectX);

    sk->onTriggerEnter(entering(&bottle->object()));
    EXPECT_TRUE(sk->moving);
    EXPECT_EQ(bottle->object().parent(), board);
    // Longer than the one-second ride, so the board should be standing at its target.
    seconds(1.2f);
    EXPECT_NEAR(board->transform().position().x, c.expectX, 1e-3f);
    EXPECT_FLOAT_EQ(board->transform().position().y, 1.f);
    sk->onTriggerExit(entering(&bottle->object()));
    EXPECT_EQ(bottle->object().parent(), nullptr);

    // Touched again after the ride: carried, not ridden again.
    board->transform().setPosition({0, 1, 0});
    // The board is put back at x = 0 by hand. If this entry started another ride, the board would
    // be at its target again after 1.2 s instead of still at 0.
    sk->onTriggerEnter(entering(&bottle->object()));
    EXPECT_EQ(bottle->object().parent(), board);
    seconds(1.2f);
    EXPECT_FLOAT_EQ(board->transform().position().x, 0.f);
    sk->onTriggerExit(entering(&bottle->object()));

    // A new activation rides again.
    board->setActive(false);
    // Deactivation clears the moving flag, and the next entry after activation can then start a
    // new ride.
    EXPECT_FALSE(sk->moving);
    board->setActive(true);
    sk->onTriggerEnter(entering(&bottle->object()));
    seconds(1.2f);
    EXPECT_NEAR(board->transform().position().x, c.expectX, 1e-3f);
    sk->onTriggerExit(entering(&bottle->object()));
    engine.destroy(board);
    engine.destroy(dest);
    frames(1);
  }
}

TEST_F(PropsTest, TippingFurnitureTurnsOncePerActivationAndOnlyTheChairIsHandedToPhysics) {
  struct Case {
    const char* name;
    float angle;
    bool chair;
  };
  // The shelf gets its angle through angleTurn below. The chair's field is not set, so 45 is what
  // FaillingChair turns by on its own defaults.
  const Case cases[] = {{"shelf", -75.f, false}, {"chair", 45.f, true}};
  eng::Object* player = shape("Veggo", "Player", {5, 5, 0});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::Object* o = engine.constructObject(c.name);
    o->transform().setPosition({0, 1, 0});
    auto* body = o->addComponent<eng::PhysicsBody>();
    body->setKinematic(true);
    // Without gravity the chair does not drop once physics takes it over, so its tipped angle can
    // still be read about 0.2 s later.
    body->setUseGravity(false);
    o->addComponent<eng::BoxCollider>();
    // Just one of these two is set in each row. The lambdas below choose by c.chair, the same flag
    // that decides which component is added, so they do not reach the null one.
    BreakRightMover* shelf = nullptr;
    FaillingChair* chair = nullptr;
    if (c.chair) {
      chair = o->addComponent<FaillingChair>();
      chair->time = 0.5f;
    } else {
      shelf = o->addComponent<BreakRightMover>();
      shelf->angleTurn = c.angle;
      shelf->timeAnim = 0.5f;
    }
    engine.finishConstruction(o);
    auto touch = [&] { c.chair ? chair->onContactBegin(touching(player)) : shelf->onContactBegin(touching(player)); };
    auto inRotate = [&] { return c.chair ? chair->inRotate : shelf->inRotate; };
    auto tween = [&] { return c.chair ? chair->tweener.valid() : shelf->tweener.valid(); };

    touch();
    EXPECT_TRUE(inRotate());
    ASSERT_TRUE(tween());
    // The times add up to 0.25, 0.4 and 0.7 s against a tip of 0.5 s. If the touch at 0.25 s
    // restarted the tip, it would run until 0.75 s and the tween would still be valid at the last
    // reading.
    seconds(0.25f);
    touch();  // mid-tip: nothing new
    seconds(0.15f);
    EXPECT_TRUE(body->isKinematic()) << "still tipping";
    seconds(0.3f);
    EXPECT_NEAR(body->angle(), c.angle, 0.5f);
    // The shelf stays kinematic after tipping, while the chair becomes a dynamic body.
    EXPECT_EQ(body->isKinematic(), !c.chair);
    EXPECT_FALSE(tween());
    touch();  // tipped: nothing again
    EXPECT_FALSE(tween());

    o->setActive(false);
    EXPECT_FALSE(inRotate());
    // For the chair this checks a change back: its body was dynamic after the tip and must be
    // kinematic again before the next activation.
    EXPECT_TRUE(body->isKinematic());
    o->setActive(true);
    touch();
    EXPECT_TRUE(tween()) << "a new activation tips again";
    engine.destroy(o);
    frames(1);
  }
}

TEST_F(PropsTest, BookTipsTheShelfItRestsOnAndNothingOnceItLeftIt) {
  struct Case {
    const char* name;
    bool stay, leave, tagged;
    bool tips;
  };
  const Case cases[] = {
      {"resting on the shelf", true, false, true, true},
      {"after leaving the shelf", true, true, true, false},
      {"on an untagged piece", true, false, false, false},
  };
  eng::Object* player = shape("Veggo", "Player", {5, 5, 0});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::Object* shelfObj = engine.constructObject("Shelf");
    shelfObj->setTag(c.tagged ? "shelf" : "Untagged");
    shelfObj->addComponent<eng::PhysicsBody>()->setKinematic(true);
    shelfObj->addComponent<eng::BoxCollider>();
    // The tag sits on the root and the mover on a child, so the book has to look below the tagged
    // object to find what it tips.
    eng::Object* inner = engine.constructObject("Frame", shelfObj);  // the tipping part sits below
    auto* mover = inner->addComponent<BreakRightMover>();
    mover->angleTurn = -75;
    mover->timeAnim = 0.5f;
    engine.finishConstruction(shelfObj);
    eng::Object* bookObj = engine.constructObject("Book");
    auto* book = bookObj->addComponent<Book>();
    engine.finishConstruction(bookObj);

    if (c.stay) book->onContactStay(touching(shelfObj));
    // Staying in contact stores the object only if it carries the shelf tag; an untagged piece
    // leaves the reference empty.
    EXPECT_EQ(book->shelf.get(), c.tagged ? shelfObj : nullptr);
    if (c.leave) {
      book->onContactEnd(touching(shelfObj));
      // Leaving points the reference at the book itself rather than emptying it. The book has no
      // BreakRightMover, so a later touch finds nothing to tip.
      EXPECT_EQ(book->shelf.get(), bookObj);
    }
    // Skips the tag check made while resting, so the touch below shows that the tag is checked
    // again before anything tips.
    if (!c.tagged) book->shelf = shelfObj;  // set from the scene, but not a shelf
    book->onContactBegin(touching(player));
    EXPECT_EQ(mover->inRotate, c.tips);
    engine.destroy(shelfObj);
    engine.destroy(bookObj);
    frames(1);
  }
}

TEST_F(PropsTest, ResetterRestoresWhatItsFlagsSayOnDeactivation) {
  struct Case {
    bool position, rotation, body;
  };
  const Case cases[] = {{false, false, false}, {true, false, false}, {false, true, false},
                        {false, false, true},  {true, true, true}};
  for (const auto& c : cases) {
    // Labels the row with three digits for position, rotation and body, for example 100 when only
    // the position is reset.
    SCOPED_TRACE(std::to_string(c.position) + std::to_string(c.rotation) + std::to_string(c.body));
    // The body may be any one; here it stays in the world, so its velocity can be read after.
    eng::Object* other = shape("Ball", "Untagged", {9, 9, 0});
    auto* body = other->getComponent<eng::PhysicsBody>();
    eng::Object* o = engine.constructObject("Prop");
    // The pose given before construction finishes, (1, 2) with no rotation, is the one the
    // resetter must return to.
    o->transform().setPosition({1, 2, 0});
    auto* r = o->addComponent<RoomObjectResetter>();
    r->resetPosition = c.position;
    r->resetRotation = c.rotation;
    r->resetBody = c.body;
    r->thisBody = body;
    engine.finishConstruction(o);
    // All three values are disturbed, whatever the flags say, so a row also shows that what is not
    // flagged stays at (5, 5), 30 degrees or velocity 3.
    o->transform().setPosition({5, 5, 0});
    o->transform().setEulerAngles({0, 0, 30});
    body->setVelocity({3, 0, 0});
    o->setActive(false);
    const eng::Vec3 p = o->transform().localPosition();
    EXPECT_FLOAT_EQ(p.x, c.position ? 1.f : 5.f);
    EXPECT_FLOAT_EQ(p.y, c.position ? 2.f : 5.f);
    EXPECT_NEAR(o->transform().eulerAngles().z, c.rotation ? 0.f : 30.f, 1e-3f);
    EXPECT_FLOAT_EQ(body->velocity().x, c.body ? 0.f : 3.f);
    engine.destroy(o);
    engine.destroy(other);
    frames(1);
  }
}

TEST_F(PropsTest, CarriedObjectsLeaveACarrierThatIsDeactivatedOrDestroyedWithTheirWorldPose) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
    eng::Object* room = engine.createObject("Room");
    // The carrier hangs under a room, and below it is the room that is switched off or destroyed.
    // The rider must therefore be let go when the change comes from further up, not just from the
    // carrier itself.
    eng::Object* carrier = engine.createObject("Cleaner", room);
    carrier->transform().setPosition({1, 1, 0});
    eng::Object* rider = shape("Veggo", "Player", {1, 2, 0});
    carry(*rider, &carrier->transform());
    EXPECT_EQ(rider->parent(), carrier);
    // The rider sits 0 right of and 1 above the carrier. Moving the carrier to (4, 1) takes it to
    // (4, 2), the world pose it must keep after it is released.
    carrier->transform().setPosition({4, 1, 0});
    EXPECT_FLOAT_EQ(rider->transform().position().x, 4.f);
    if (destroy)
      engine.destroy(room);
    else
      room->setActive(false);
    frames(1);
    ASSERT_FALSE(rider->destroyed());
    EXPECT_EQ(rider->parent(), nullptr);
    EXPECT_TRUE(rider->activeInHierarchy());
    EXPECT_FLOAT_EQ(rider->transform().position().x, 4.f);
    EXPECT_FLOAT_EQ(rider->transform().position().y, 2.f);
    EXPECT_EQ(parents.back(), "null");
    engine.destroy(rider);
    // In the other run the room is already gone, so it is destroyed here only if it was merely
    // deactivated.
    if (!destroy) engine.destroy(room);
    frames(1);
  }
}

// ---------------------------------------------------------------- force props

TEST_F(PropsTest, FanPowerFallsFromFullAtTheFanToNothingTwoUnitsRightAndThenLetsGo) {
  struct Case {
    float dx;       // character x minus the fan's x
    float accel;    // expected push, units/s^2
    bool tracking;  // still tracked after the step
  };
  // The rows follow 10 * (1 - dx / 2). Left of the fan the factor exceeds 1, giving 15 at dx = -1.
  // At dx = 2 the push is exactly zero and tracking goes on; at 2.5 the factor is -0.25, and a
  // negative value makes the fan let go instead of pulling.
  const Case cases[] = {{-1, 15, true}, {0, 10, true}, {1, 5, true}, {2, 0, true}, {2.5f, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dx);
    eng::Object* fanObj = engine.constructObject("Fan");
    fanObj->transform().setPosition({3, 1, 0});
    auto* fan = fanObj->addComponent<DeskFanBlow>();
    engine.finishConstruction(fanObj);
    eng::Object* player = shape("Veggo", "Player", {3 + c.dx, 1, 0});
    eng::LogCapture log;
    fan->onTriggerEnter(entering(player));
    EXPECT_TRUE(log.contains("Enter tro trigger: Veggo"));
    EXPECT_TRUE(log.contains("Fan catched player bottle..."));
    step();
    // One physics step at the expected acceleration from rest, so the velocity is acceleration
    // times step length.
    EXPECT_NEAR(player->getComponent<eng::PhysicsBody>()->velocity().x, c.accel * eng::Time::kPhysicsStep, 1e-4f);
    EXPECT_EQ(static_cast<bool>(fan->trackingBottle), c.tracking);
    if (!c.tracking) {
      auto texts = log.texts();
      // Compares whole lines, so the number has to be printed exactly as -0.25, the factor 1 - 2.5
      // / 2.
      EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) {
        return t == "Lost tracking bottle for power -0.25";
      })) << texts.back();
    }
    engine.destroy(fanObj);
    engine.destroy(player);
    frames(1);
  }
}

TEST_F(PropsTest, FanWithNoReachLetsGoInsteadOfFlingingTheCharacter) {
  eng::Object* fanObj = engine.constructObject("Fan");
  fanObj->transform().setPosition({3, 1, 0});
  auto* fan = fanObj->addComponent<DeskFanBlow>();
  // With zero reach and the character one unit to the left the factor is 1 - (-1 / 0), positive
  // infinity. A test for negative power alone would not stop it, and the body would receive an
  // infinite push.
  fan->maxDistance = 0;
  engine.finishConstruction(fanObj);
  eng::Object* player = shape("Veggo", "Player", {2, 1, 0});
  eng::LogCapture log;
  fan->onTriggerEnter(entering(player));
  step();
  EXPECT_FALSE(fan->trackingBottle);
  EXPECT_FLOAT_EQ(player->getComponent<eng::PhysicsBody>()->velocity().x, 0.f);
  EXPECT_TRUE(log.contains("Lost tracking bottle for power Infinity"));
}

// The second player shape replaces the first, and the box that enters last is logged but does not
// replace the second. After the step only the tracked shape has gained speed.
TEST_F(PropsTest, FanTracksTheLastPlayerShapeAndIgnoresOthers) {
  eng::Object* fanObj = engine.constructObject("Fan");
  auto* fan = fanObj->addComponent<DeskFanBlow>();
  engine.finishConstruction(fanObj);
  eng::Object* a = shape("First", "Player", {0.5f, 0, 0});
  eng::Object* b = shape("Second", "Player", {1, 0, 0});
  eng::Object* box = shape("Box", "Untagged", {1, 0, 0});
  eng::LogCapture log;
  fan->onTriggerEnter(entering(a));
  fan->onTriggerEnter(entering(b));
  fan->onTriggerEnter(entering(box));
  EXPECT_TRUE(log.contains("Enter tro trigger: Box"));
  EXPECT_EQ(fan->trackingBottle.get(), &b->transform());
  EXPECT_EQ(fan->bodyBottle.get(), b->getComponent<eng::PhysicsBody>());
  step();
  EXPECT_FLOAT_EQ(a->getComponent<eng::PhysicsBody>()->velocity().x, 0.f);
  EXPECT_GT(b->getComponent<eng::PhysicsBody>()->velocity().x, 0.f);
}

TEST_F(PropsTest, SlopeRunningMachineAndJumpDirectionVolumesActOnlyOnTheCharacter) {
  BottleControl* bottle = character({0, 3, 0});
  eng::PhysicsBody* body = bottle->body.get();
  eng::Object* box = shape("Box", "Untagged", {4, 3, 0});
  eng::PhysicsBody* boxBody = box->getComponent<eng::PhysicsBody>();
  // The three props can share one object because their hooks are called directly on the component,
  // so one prop's event does not reach the others.
  eng::Object* props = engine.constructObject("Props");
  auto* slope = props->addComponent<DownSlope>();
  slope->slipVelocity = {4, -1.9f, 0};
  auto* runner = props->addComponent<RunningMachine>();
  runner->runnerVelocity = {3, 0, 0};
  auto* mat = props->addComponent<ChangeJumpDirectionTrriger>();
  engine.finishConstruction(props);

  struct Case {
    const char* name;
    std::function<void(eng::Object*)> act;
    eng::Vec3 velocity;
  };
  const Case cases[] = {
      {"slope", [&](eng::Object* o) { slope->onTriggerStay(entering(o)); }, {4, -1.9f, 0}},
      {"running machine", [&](eng::Object* o) { runner->onContactBegin(touching(o)); }, {3, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Both bodies start each row at rest, so a velocity from the previous row cannot pass for this
    // one's result.
    body->setVelocity({0, 0, 0});
    boxBody->setVelocity({0, 0, 0});
    // The box goes first: it must gain nothing before the character sets the prop off.
    c.act(box);
    EXPECT_FLOAT_EQ(boxBody->velocity().x, 0.f);
    c.act(&bottle->object());
    EXPECT_FLOAT_EQ(body->velocity().x, c.velocity.x);
    EXPECT_FLOAT_EQ(body->velocity().y, c.velocity.y);
  }
  // Both props keep the body they acted on, and the box, though offered first, was not what they
  // kept.
  EXPECT_EQ(slope->playerBody.get(), body);
  EXPECT_EQ(runner->playerBody.get(), body);

  mat->onTriggerEnter(entering(box));
  // The flag lives on the character and follows its entry and exit. While it is set, the velocity
  // for jump 1 has just 0.1 sideways, which makes the jump nearly vertical.
  EXPECT_FALSE(bottle->onVirticalJump);
  mat->onTriggerEnter(entering(&bottle->object()));
  EXPECT_TRUE(bottle->onVirticalJump);
  EXPECT_FLOAT_EQ(bottle->GetVelocity(1).x, 0.1f);
  mat->onTriggerExit(entering(&bottle->object()));
  EXPECT_FALSE(bottle->onVirticalJump);
}

// ---------------------------------------------------------------- launching props

TEST_F(PropsTest, ScaleAndToasterLauncherThrowWithAFreshFirstKickUnlessAMissBlockedKicks) {
  struct Case {
    const char* name;
    bool toaster;
    bool missed;
  };
  const Case cases[] = {{"scale", false, false}, {"scale after a miss", false, true},
                        {"toaster", true, false}, {"toaster after a miss", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BottleControl* bottle = character({0, 3, 0});
    // Both jumps are used up first. A count of 1 after the launch can then come only from a reset
    // to 0 followed by a new first kick.
    bottle->Kick();  // airborne after a ground kick: jumps 1
    bottle->KickInput();  // and the air kick: jumps 2
    ASSERT_EQ(bottle->getJumps(), 2);
    if (c.missed) {
      eng::LogCapture quiet;
      bottle->Miss();
    }
    // A downward speed tells the outcomes apart: a kick replaces it with firstKickVector, while a
    // blocked kick leaves -3 as it is.
    bottle->body->setVelocity({0, -3, 0});
    eng::Object* prop = engine.constructObject("Prop");
    // Either the scale or the launcher is null, depending on the row, and the branches below use
    // the same flag to pick the right one.
    Hakari* scale = c.toaster ? nullptr : prop->addComponent<Hakari>();
    ToasterKick* launcher = c.toaster ? prop->addComponent<ToasterKick>() : nullptr;
    engine.finishConstruction(prop);
    eng::Object* toast = c.toaster ? shape("Toast", "Toaster", {0, 0, 0}) : nullptr;
    if (c.toaster) {
      launcher->onTriggerEnter(entering(&bottle->object()));  // not a toast: nothing
      EXPECT_FLOAT_EQ(bottle->body->velocity().y, -3.f);
      launcher->onTriggerEnter(entering(toast));
    } else {
      scale->onTriggerEnter(entering(&bottle->object()));
      EXPECT_TRUE(scale->isStay);
      // Called by hand here, because the prop has no animator whose clip could do it.
      scale->AddForcePlayer();
    }
    const eng::Vec3 v = bottle->body->velocity();
    if (c.missed) {
      EXPECT_FLOAT_EQ(v.y, -3.f);
      EXPECT_EQ(bottle->getJumps(), 0) << "reset, but the kick did nothing";
    } else {
      EXPECT_FLOAT_EQ(v.x, bottle->firstKickVector.x);
      EXPECT_FLOAT_EQ(v.y, bottle->firstKickVector.y);
      // A reset alone would leave 0 and a kick without a reset would not give 1, so this value
      // confirms both steps.
      EXPECT_EQ(bottle->getJumps(), 1);
      EXPECT_GE(bottle->getFinishAngle(), 360.f) << "a kick in flight adds a whole turn";
    }
    engine.destroy(&bottle->object());
    engine.destroy(prop);
    if (toast) engine.destroy(toast);
    frames(1);
  }
}

TEST_F(PropsTest, ScaleThrowsThroughItsPressClipOnlyWhileTheCharacterIsStillOnIt) {
  for (bool leaves : {false, true}) {
    SCOPED_TRACE(leaves ? "left before the throw" : "still on the scale");
    BottleControl* bottle = character({0, 3, 0});
    eng::Object* scaleObj = engine.constructObject("Scale");
    auto* scale = scaleObj->addComponent<Hakari>();
    auto* anim = scaleObj->addComponent<eng::Animator>();
    // Uses the scale's own controller, whose press clip calls AddForcePlayer by name, so the
    // timing of the throw comes from the clip.
    anim->setController(eng::AnimationController::load("anim/hakari"));
    scale->_animator = anim;
    engine.finishConstruction(scaleObj);
    scale->onTriggerEnter(entering(&bottle->object()));
    EXPECT_EQ(animCount("Scale", "anim"), 1);
    seconds(0.1f);
    // Leaves after the press has begun but before the throw. The clip still runs, so the scale has
    // to remember that the character is gone.
    if (leaves) scale->onTriggerExit(entering(&bottle->object()));
    EXPECT_FALSE(bottle->isInAir);
    seconds(0.4f);
    // By now 0.5 s have passed since the entry, enough for the clip to reach its throw.
    EXPECT_EQ(bottle->isInAir, !leaves);
    engine.destroy(&bottle->object());
    engine.destroy(scaleObj);
    // Both runs name their object "Scale", so without clearing the list the second run would count
    // two triggers instead of one.
    anims.clear();
    frames(1);
  }
}

TEST_F(PropsTest, EveryToasterEntryStartsItsOwnRoutine) {
  eng::Object* toaster = engine.constructObject("Toaster");
  auto* t = toaster->addComponent<RoomToaster>();
  // Three frames of delay, so the second entry one frame later arrives while the first routine is
  // still waiting.
  t->animDelay = 0.05f;
  engine.finishConstruction(toaster);
  eng::Object* a = shape("ToastA", "Toaster", {0, 0, 0}, true);
  eng::Object* b = shape("ToastB", "Toaster", {1, 0, 0}, true);
  t->firstToast = a->getComponent<eng::PhysicsBody>();
  t->secondToast = b->getComponent<eng::PhysicsBody>();
  eng::Object* player = shape("Veggo", "Player", {0, 2, 0});
  eng::Object* box = shape("Box", "Untagged", {0, 2, 0});

  t->onTriggerEnter(entering(box));
  EXPECT_TRUE(t->firstToast->isKinematic());
  t->onTriggerEnter(entering(player));
  // The toasts are released to physics at the entry itself, ahead of the delayed throw.
  EXPECT_FALSE(t->firstToast->isKinematic());
  EXPECT_FALSE(t->secondToast->isKinematic());
  frames(1);
  t->onTriggerEnter(entering(player));
  int throws = 0;
  for (int f = 0; f < 30; ++f) {
    frames(1);
    // The toasts have no gravity, so a throw shows as exactly 5 upward on both. Zeroing the
    // velocities after counting keeps one throw from being counted again in the next frame and
    // lets the second one show.
    if (t->firstToast->velocity().y == 5.f && t->secondToast->velocity().y == 5.f) {
      ++throws;
      t->firstToast->setVelocity({});
      t->secondToast->setVelocity({});
    }
  }
  EXPECT_EQ(throws, 2);
  toaster->setActive(false);
  // Deactivation returns the toasts to kinematic, ready for another release.
  EXPECT_TRUE(t->firstToast->isKinematic());
  EXPECT_TRUE(t->secondToast->isKinematic());
}

TEST_F(PropsTest, CanJumpsOutByItsImpulseOnEveryEntry) {
  eng::Object* can = shape("Tin", "Untagged", {0, 0, 0});
  auto* body = can->getComponent<eng::PhysicsBody>();
  // Half a unit of mass makes the division visible: the impulse (0.3, 1) gives a velocity of (0.6,
  // 2) for one entry.
  body->setMass(0.5f);
  eng::Object* volume = engine.constructObject("Can");
  auto* cc = volume->addComponent<CanCollapse>();
  cc->JumpOutCan = can;
  engine.finishConstruction(volume);
  eng::Object* player = shape("Veggo", "Player", {3, 0, 0});
  eng::Object* box = shape("Box", "Untagged", {3, 0, 0});
  cc->onTriggerEnter(entering(box));
  step();
  EXPECT_FLOAT_EQ(body->velocity().y, 0.f);
  // Impulses add up instead of replacing the velocity, so the second entry should bring it to
  // (1.2, 4). There is no gravity on the can to take anything away in between.
  for (int entries = 1; entries <= 2; ++entries) {
    cc->onTriggerEnter(entering(player));
    step();
    EXPECT_NEAR(body->velocity().x, entries * 0.3f / 0.5f, 1e-4f);
    EXPECT_NEAR(body->velocity().y, entries * 1.f / 0.5f, 1e-4f);
  }
}

// ---------------------------------------------------------------- decorations

TEST_F(PropsTest, DecorationsFireTheirTriggerOnEveryTouchOfTheCharacterOnly) {
  struct Case {
    const char* name;
    bool contact;  // contact begin, else trigger entry
    const char* trigger;
    std::function<eng::Component*(eng::Object*, eng::Animator*)> make;
  };
  // Sets the animator while the object is still under construction and returns the base pointer,
  // so one loop can call the hooks of otherwise unrelated types.
  auto trig = [](auto* d, eng::Animator* a) {
    d->_animator = a;
    return static_cast<eng::Component*>(d);
  };
  const Case cases[] = {
      {"Clock", false, "anim", [&](eng::Object* o, eng::Animator* a) { return trig(o->addComponent<Clock>(), a); }},
      {"WaterServer", false, "anim",
       [&](eng::Object* o, eng::Animator* a) { return trig(o->addComponent<WaterServer>(), a); }},
      {"Renji", false, "anim", [&](eng::Object* o, eng::Animator* a) { return trig(o->addComponent<Renji>(), a); }},
      {"RoomLoudspeaker", false, "anim",
       [&](eng::Object* o, eng::Animator* a) { return trig(o->addComponent<RoomLoudspeaker>(), a); }},
      {"RoomLight", true, "anim", [&](eng::Object* o, eng::Animator* a) { return trig(o->addComponent<RoomLight>(), a); }},
      {"HorseToy", true, "anim", [&](eng::Object* o, eng::Animator* a) { return trig(o->addComponent<HorseToy>(), a); }},
      {"HorseToyReverse", true, "animReverse",
       [&](eng::Object* o, eng::Animator* a) {
         // The same class as the row above; the flag alone switches it to the other trigger.
         auto* h = o->addComponent<HorseToy>();
         h->isReverse = true;
         return trig(h, a);
       }},
  };
  eng::Object* player = shape("Veggo", "Player", {0, 5, 0});
  eng::Object* box = shape("Box", "Untagged", {0, 5, 0});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    eng::Object* o = engine.constructObject(c.name);
    // Each animator knows both triggers, so a decoration that fires the wrong one is still traced
    // and upsets the counts below.
    eng::Animator* a = animatorOn(o, {"anim", "animReverse"});
    eng::Component* d = c.make(o, a);
    engine.finishConstruction(o);
    // Three rounds with the box and the player. Ends and exits are sent as well and must add no
    // trigger, which leaves three lines in total, one for each touch by the player.
    for (int i = 0; i < 3; ++i) {
      for (eng::Object* who : {box, player}) {
        if (c.contact) {
          d->onContactBegin(touching(who));
          d->onContactEnd(touching(who));
        } else {
          d->onTriggerEnter(entering(who));
          d->onTriggerExit(entering(who));
        }
      }
    }
    EXPECT_EQ(animCount(c.name, c.trigger), 3);
    // The first count covers the right trigger, this one any trigger of the object. Rows have
    // different object names, so lines from earlier rows need not be cleared.
    EXPECT_EQ(static_cast<int>(std::count_if(anims.begin(), anims.end(),
                                             [&](const AnimLine& l) { return l.object == c.name; })),
              3)
        << "nothing for the untagged box";
  }
}

TEST_F(PropsTest, TvScreenSwitchesOnForGoodAtTheCharactersEntry) {
  eng::Object* tvObj = engine.constructObject("TV");
  eng::Object* screen = engine.constructObject("Screen", tvObj);
  screen->setActive(false);
  auto* tv = tvObj->addComponent<TV>();
  tv->screenSprite = screen;
  engine.finishConstruction(tvObj);
  eng::Object* player = shape("Veggo", "Player", {0, 5, 0});
  eng::Object* box = shape("Box", "Untagged", {0, 5, 0});
  tv->onTriggerEnter(entering(box));
  EXPECT_FALSE(screen->activeSelf());
  tv->onTriggerEnter(entering(player));
  // The exit is sent to show that leaving does not switch the screen off again.
  tv->onTriggerExit(entering(player));
  EXPECT_TRUE(screen->activeSelf());
}

TEST_F(PropsTest, MicrowaveShowsItsOffMaterialAfterADeactivationWhileTouched) {
  auto on = eng::Material::get("test/microwave_on");
  auto off = eng::Material::get("test/microwave_off");
  eng::Object* o = engine.constructObject("Microwave");
  eng::Object* art = engine.constructObject("Art", o);
  auto* sprite = art->addComponent<eng::SpriteRenderer>();
  // Starts with the off material, as the box's touch is checked by seeing no change from it.
  sprite->sharedMaterial = off;
  auto* mw = o->addComponent<RoomMicrowave>();
  mw->microwaveMesh = sprite;
  mw->microwaveOnMat = on;
  mw->microwaveOffMat = off;
  engine.finishConstruction(o);
  eng::Object* player = shape("Veggo", "Player", {0, 5, 0});
  eng::Object* box = shape("Box", "Untagged", {0, 5, 0});
  mw->onContactBegin(touching(box));
  EXPECT_EQ(sprite->sharedMaterial, off);
  mw->onContactBegin(touching(player));
  EXPECT_EQ(sprite->sharedMaterial, on) << "the material asset itself, not a copy";
  // No contact end is sent before this, so deactivation itself has to put the off material back;
  // otherwise the microwave would still look switched on when it returns.
  o->setActive(false);
  EXPECT_EQ(sprite->sharedMaterial, off);
  o->setActive(true);
  EXPECT_EQ(sprite->sharedMaterial, off);
  // The ordinary way back: a touch followed by its end, without any deactivation.
  mw->onContactBegin(touching(player));
  mw->onContactEnd(touching(player));
  EXPECT_EQ(sprite->sharedMaterial, off);
}

TEST_F(PropsTest, TwoCapsuleMachineEntriesATenthApartInterleaveTheirSevenSteps) {
  eng::Object* o = engine.constructObject("Gacha");
  std::vector<std::string> steps;
  // Gives the animator one trigger per step, named anim1 onwards, which are the names the machine
  // fires in turn.
  for (int i = 1; i <= Gacha::kSteps; ++i) steps.push_back("anim" + std::to_string(i));
  auto* g = o->addComponent<Gacha>();
  g->_animator = animatorOn(o, steps);
  engine.finishConstruction(o);
  eng::Object* player = shape("Veggo", "Player", {0, 5, 0});
  g->onTriggerEnter(entering(player));
  // A tenth of a second is shorter than the 0.3 s between steps, so the second run's step always
  // falls between two of the first run's: 0, 0.1, 0.3, 0.4 and so on.
  seconds(0.1f);
  g->onTriggerEnter(entering(player));
  seconds(2.5f);
  // Seven steps from each of two runs. This has to be an ASSERT, because the loop indexes up to
  // 13. The second run ends at about 0.1 + 6 * 0.3 = 1.9 s, inside the time waited.
  ASSERT_EQ(anims.size(), 14u);
  for (int i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    // Even entries belong to the first run and odd ones to the second, so both entries of a pair
    // name the same step.
    EXPECT_EQ(anims[2 * i].name, steps[i]);
    EXPECT_EQ(anims[2 * i + 1].name, steps[i]);
    // The tolerance is one frame, as a routine can go on only when a frame runs.
    EXPECT_NEAR(anims[2 * i + 1].t - anims[2 * i].t, 0.1, kFrame + 1e-3);
    if (i > 0) {
      EXPECT_NEAR(anims[2 * i].t - anims[2 * i - 2].t, 0.3, kFrame + 1e-3);
    }
  }
  // Six gaps of 0.3 s. The limit of two frames over the whole run catches rounding that would pass
  // for each gap but add up from step to step.
  EXPECT_NEAR(anims[12].t - anims[0].t, 1.8, 2 * kFrame);
}

// ---------------------------------------------------------------- carried and kicked

// A robot cleaner driving right carries the character that lands on it; a kick from it replaces
// the velocity and the character leaves the carrier once out of its volume.
TEST_F(PropsTest, ACarriedCharacterRidesAndKicksOffAMovingCleaner) {
  eng::Object* cleanerObj = engine.constructObject("Cleaner");
  cleanerObj->transform().setPosition({0, 1, 0});
  cleanerObj->addComponent<eng::PhysicsBody>()->setKinematic(true);
  auto* solid = cleanerObj->addComponent<eng::BoxCollider>();
  // The solid box reaches from 1.0 to 1.3 in world height, and the trigger volume below from 1.3
  // to 1.8. A character standing on the cleaner is thus inside the volume, and it leaves the
  // volume by rising.
  solid->size = {1.4f, 0.3f};
  solid->offset = {0, 0.15f};
  auto* volume = cleanerObj->addComponent<eng::BoxCollider>();
  volume->size = {1.3f, 0.5f};
  volume->offset = {0, 0.55f};
  volume->isTrigger = true;
  auto* cm = cleanerObj->addComponent<CleanerMover>();
  cm->cleaner = &cleanerObj->transform();
  cm->maxX = 6;
  cm->PathTime = 6;
  engine.finishConstruction(cleanerObj);
  // Placed above the cleaner and left to fall, so the landing and the carrying come from real
  // contacts.
  BottleControl* bottle = character({0, 2.3f, 0});

  seconds(1.0f);
  ASSERT_EQ(bottle->object().parent(), cleanerObj) << "landed and carried";
  EXPECT_FALSE(bottle->isInAir);
  // Measured once the character has settled, since the fall may leave it off centre. What must
  // stay the same is the gap, not the position.
  const float startGap = bottle->transform().position().x - cleanerObj->transform().position().x;
  seconds(1.0f);
  EXPECT_GT(cleanerObj->transform().position().x, 0.5f) << "the cleaner moved";
  EXPECT_NEAR(bottle->transform().position().x - cleanerObj->transform().position().x, startGap, 0.05f)
      << "and the character with it";

  bottle->KickInput();
  // The kick sets the velocity outright; the cleaner's own speed is not added to it.
  EXPECT_FLOAT_EQ(bottle->body->velocity().x, bottle->firstKickVector.x);
  EXPECT_FLOAT_EQ(bottle->body->velocity().y, bottle->firstKickVector.y);
  seconds(0.3f);
  EXPECT_EQ(bottle->object().parent(), nullptr) << "out of the volume, back at the top level";
  EXPECT_TRUE(bottle->isInAir);
  EXPECT_GT(bottle->transform().position().y, 3.f);
  ASSERT_GE(parents.size(), 2u);
  // The first parent change is the landing and the last is the release, in trace order.
  EXPECT_EQ(parents.front(), "Cleaner");
  EXPECT_EQ(parents.back(), "null");
}

// A prop destroyed halfway through its move leaves no tween or routine behind.
TEST_F(PropsTest, PropsDestroyedMidMoveLeaveNothingRunning) {
  BottleControl* bottle = character({0, 5, 0});
  eng::Object* anchor = engine.createObject("Anchor");
  eng::Object* board = engine.constructObject("Board", anchor);
  board->addComponent<eng::PhysicsBody>()->setKinematic(true);
  board->addComponent<VerticalMover>();
  engine.finishConstruction(board);
  eng::Object* chairObj = engine.constructObject("Chair");
  chairObj->addComponent<eng::PhysicsBody>()->setKinematic(true);
  auto* chair = chairObj->addComponent<FaillingChair>();
  engine.finishConstruction(chairObj);
  eng::Object* skate = engine.constructObject("Skateboard");
  auto* sk = skate->addComponent<SkateboardMover>();
  sk->thisTransform = &skate->transform();
  // No destination is given, yet the ride still starts a tween, as the count below expects.
  sk->duration = 2;
  engine.finishConstruction(skate);
  eng::Object* gachaObj = engine.constructObject("Gacha");
  auto* gacha = gachaObj->addComponent<Gacha>();
  // The machine fires these seven names in order, so all of them must exist as parameters.
  gacha->_animator = animatorOn(gachaObj, {"anim1", "anim2", "anim3", "anim4", "anim5", "anim6", "anim7"});
  engine.finishConstruction(gachaObj);

  chair->DoRotation();
  sk->onTriggerEnter(entering(&bottle->object()));
  gacha->onTriggerEnter(entering(&bottle->object()));
  seconds(0.4f);
  eng::Tweens* tweens = eng::Tweens::of(engine);
  // The bobbing board, the chair and the skateboard hold one tween each. The capsule machine runs
  // as a routine and is followed through its trace lines instead.
  EXPECT_EQ(tweens->activeCount(), 3);
  const size_t steps = anims.size();
  // Destroying the anchor takes the bobbing board below it along.
  for (eng::Object* o : {anchor, chairObj, skate, gachaObj}) engine.destroy(o);
  // At 0.4 s the machine has fired its steps at 0 and 0.3 s, with five more due by 1.8 s. Two
  // further seconds would show them if the routine had survived.
  seconds(2.f);
  EXPECT_EQ(tweens->activeCount(), 0);
  EXPECT_EQ(anims.size(), steps) << "the capsule machine's routine ended with it";
  // The skateboard's entry had made the character its child, so it must be released before the
  // board goes or it would be destroyed along with it.
  EXPECT_EQ(bottle->object().parent(), nullptr) << "the board let the character go";
  EXPECT_FALSE(bottle->object().destroyed());
}

// Scene files name these fields; a misspelt name would make every template that sets it fail.
TEST_F(PropsTest, EveryPropRegistersItsSceneFieldsUnderTheirNames) {
  using Names = std::vector<std::string>;
  // Order counts as well as spelling, because whole vectors are compared. An empty list means that
  // the type must register no fields at all.
  const std::map<std::string, Names> expected = {
      {"GenericInteractive", {}},
      {"VerticalMover", {"minY", "maxY", "timeAnim", "timeAnimRndBias"}},
      {"CleanerMover", {"cleaner", "maxX", "PathTime"}},
      {"SkateboardMover", {"thisTransform", "destination", "difPosX", "duration"}},
      {"LightStand", {"_animator", "lightStandTransform"}},
      {"BreakRightMover", {"angleTurn", "timeAnim"}},
      {"FaillingChair", {"rotation", "time"}},
      {"Book", {"shelf"}},
      {"RoomObjectResetter", {"resetPosition", "resetRotation", "resetBody", "thisBody"}},
      {"DeskFanBlow", {"maxDistance", "blowPower", "windBlowParticles"}},
      {"DownSlope", {"slipVelocity"}},
      {"RunningMachine", {"runnerVelocity"}},
      {"ChangeJumpDirectionTrriger", {}},
      {"Hakari", {"_animator"}},
      {"RoomToaster", {"firstToast", "secondToast", "animDelay"}},
      {"ToasterKick", {"bottle"}},
      {"CanCollapse", {"JumpOutCan", "jumpVector3"}},
      {"Clock", {"_animator"}},
      {"WaterServer", {"_animator"}},
      {"Renji", {"_animator"}},
      {"RoomLoudspeaker", {"_animator"}},
      {"RoomLight", {"_animator"}},
      {"HorseToy", {"_animator", "isReverse"}},
      {"TV", {"screenSprite"}},
      {"RoomMicrowave", {"microwaveMesh", "microwaveOffMat", "microwaveOnMat"}},
      {"Gacha", {"_animator", "currentBallColorNum"}},
  };
  auto& reg = eng::ComponentRegistry::global();
  for (const auto& [name, fields] : expected) {
    SCOPED_TRACE(name);
    const eng::ComponentType* t = reg.find(name);
    ASSERT_NE(t, nullptr);
    // Fields are listed from an instance, so each type is created through the registry, without an
    // object to hold it.
    auto c = t->create();
    EXPECT_EQ(testing_support::fieldNamesOf(*t, *c), fields);
  }
  // Operations are kept apart from fields and looked up by name at run time, so renaming one would
  // go unnoticed by the compiler.
  EXPECT_TRUE(reg.find("Hakari")->operations.count("AddForcePlayer")) << "the scale's clip calls it by name";
  EXPECT_TRUE(reg.find("BreakRightMover")->operations.count("DoRotation"));
}

}  // namespace
