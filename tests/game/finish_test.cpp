// The finish line: its handler, the vibration and hop routines, the confetti rain and the
// paper pieces.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/anim/particles.h"
#include "engine/audio/audio.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/device/device.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "engine/ui/ui.h"
#include "game/character/BottleControl.h"
#include "game/character/CameraFollow.h"
#include "engine/io/resources.h"
#include "engine/io/scene_loader.h"
#include "game/GameSetup.h"
#include "game/flow/ConfettiManager.h"
#include "game/flow/FinishTrigger.h"
#include "game/base/GameContext.h"
#include "game/flow/LevelFlowComponents.h"
#include "game/base/UI.h"
#include "game/props/Kami.h"
#include "game/services/AndroidVibration.h"
#include "game/services/AudioManager.h"
#include "game/world/WorldControl.h"
#include "support/field_names.h"
#include "support/character.h"

namespace veggo {
namespace {

using Strings = std::vector<std::string>;
// Simulated seconds per step. Timed effects show up on a frame boundary, so the timing checks
// allow one step plus a small rounding margin, kFrame + 1e-4.
constexpr float kFrame = 0.01f;
// The value the finish writes into both kick vectors. A ground kick at power 1 gives this
// velocity, while an air kick at power 0.5 gives {2, 4.5, 0}.
const eng::Vec3 kFinishKick{4, 9, 0};

// Compares component by component. A tolerance of 0 asks for exact equality, which suits vectors
// that are stored and read back but not ones that went through arithmetic.
void expectVec(eng::Vec3 a, eng::Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

// An object template whose content comes from a callback instead of a file. The root is named
// "Kami" whatever the id is, and the missing-canvas test finds its piece by that name. build()
// constructs the root and fills it, but does not finish the construction itself.
class CodeTemplate : public eng::ObjectTemplate {
 public:
  using Fill = std::function<void(eng::Engine&, eng::Object*)>;
  CodeTemplate(std::string id, Fill fill) : id_(std::move(id)), fill_(std::move(fill)) {}
  const std::string& id() const override { return id_; }
  eng::Object* build(eng::Engine& e, eng::Object* parent) const override {
    eng::Object* root = e.constructObject("Kami", parent);
    if (fill_) fill_(e, root);
    return root;
  }

 private:
  std::string id_;
  Fill fill_;
};

// ---------------------------------------------------------------- the finish

// A finish room at the origin with a right wall, the finish trigger volume at (20, finishY)
// holding its confetti burst, the screens, the in-level camera, the sound manager and the
// level assembly (as a state holder only).
class FinishTest : public testing::Test {
 protected:
  void SetUp() override {
    eng::Log::setEcho(false);
    // The handler stores the duration and the engine time together, so pulses[i] and pulseTimes[i]
    // describe the same buzz.
    eng::Device::current().vibration().setPulseHandler([this](int64_t ms) {
      pulses.push_back(ms);
      pulseTimes.push_back(engine.time().time());
    });
    engine.addSubsystem<eng::Physics>();
    audio = eng::Audio::of(engine);

    // Components and their fields are set between constructObject and finishConstruction, so the
    // clip lists are already filled when the construction ends. The same pattern is used for the
    // screens, the wall and the finish below.
    eng::Object* am = engine.constructObject("AudioManager");
    am->addComponent<eng::AudioSource>();
    auto* m = am->addComponent<AudioManager>();
    m->clear = {"sounds/clear"};
    m->jump = {"sounds/jump"};
    engine.finishConstruction(am);

    eng::Object* ui = engine.constructObject("UI");
    auto* u = ui->addComponent<UI>();
    u->inGame = engine.constructObject("InGame", ui);
    u->levelComplete = engine.constructObject("LevelComplete", ui);
    u->levelFail = engine.constructObject("LevelFail", ui);
    u->continueLevel = engine.constructObject("ContinueLevel", ui);
    // The three end screens start hidden and InGame stays shown, so the handler's switch appears
    // as real changes: InGame off, LevelComplete on.
    u->levelComplete->setActive(false);
    u->levelFail->setActive(false);
    u->continueLevel->setActive(false);
    engine.finishConstruction(ui);
    screens = u;

    // The construction of this object is not finished here, and Instance is assigned by hand. The
    // level number 3 is what the "finish" trace record must report.
    eng::Object* w = engine.constructObject("World");
    world = w->addComponent<WorldControl>();
    world->currentLevel = 3;
    WorldControl::Instance = world;

    eng::Object* cam = engine.createObject("InGameCamera");
    vcam = cam->addComponent<eng::VirtualCamera>();
    eng::Object* target = engine.createObject("CameraTarget");
    follow = target->addComponent<CameraFollow>();
    follow->InGameCamera = vcam;

    room = engine.createObject("FinishRoom");
    // The wall is a child of the room, as the finish is. That relation is what the fallback for an
    // unset rightWall depends on.
    eng::Object* wall = engine.constructObject("WallRight", room);
    wall->transform().setPosition({6, 2, 0});
    wall->addComponent<eng::BoxCollider>()->size = {0.3f, 4};
    engine.finishConstruction(wall);
    rightWall = wall;
  }

  // Clears the engine while the fixture is still whole. The engine is declared first and so
  // destroyed last, after the vectors that the callbacks write into; objects left until then could
  // report into members that are already gone.
  void TearDown() override {
    engine.clear();
  }

  // Away from the character (x = 20) unless told otherwise, so only the test's own entries count.
  FinishTrigger* finish(float finishY = 3, bool wireWall = true, float finishX = 20) {
    eng::Object* o = engine.constructObject("Finish", room);
    o->transform().setPosition({finishX, finishY, 0});
    auto* box = o->addComponent<eng::BoxCollider>();
    box->size = {1, 4};
    box->isTrigger = true;
    auto* f = o->addComponent<FinishTrigger>();
    eng::Object* burst = engine.constructObject("Confetti", o);
    auto* ps = burst->addComponent<eng::ParticleSystem>();
    // With no play on awake, no emission rate and no looping, the system emits nothing by itself.
    // A particle count of 100 therefore means exactly one burst from the handler.
    ps->playOnAwake = false;
    ps->emissionRate = 0;
    ps->looping = false;
    f->confettis = ps;
    if (wireWall) f->rightWall = rightWall;
    engine.finishConstruction(o);
    return f;
  }

  // The character as the scene builds it; kick powers 1 and 0.5 tell ground and air kicks apart.
  BottleControl* character(eng::Vec3 pos) {
    // The helper returns a character whose construction is still open, so the power and the skin
    // child can be added before finishConstruction below.
    BottleControl* bc = testing_support::constructCharacter(engine, pos);
    eng::Object* o = &bc->object();
    bc->secondKickPower = 0.5f;
    // The inner call creates "Skins" under the character and the outer one puts "Skin00" under
    // that, giving the path "Skins/Skin00" that the mask check looks up.
    engine.createObject("Skin00", engine.createObject("Skins", o))->addComponent<eng::SpriteRenderer>();
    engine.finishConstruction(o);
    // Both the follow target and the virtual camera are bound to the character, so a test can tell
    // which of the two the finish releases.
    follow->trackingObject = &o->transform();
    vcam->follow = &o->transform();
    return bc;
  }

  eng::Object* box(const std::string& name, eng::Vec3 center, eng::Vec2 size, const std::string& tag = "Untagged") {
    eng::Object* o = engine.constructObject(name);
    o->setTag(tag);
    o->transform().setPosition(center);
    o->addComponent<eng::BoxCollider>()->size = size;
    engine.finishConstruction(o);
    return o;
  }

  // What the physics delivers when `who` enters the finish.
  static void enter(FinishTrigger* f, eng::Object* who) {
    // Calls the handler directly with a hand-made event, so the two objects need not overlap. This
    // is why the finish can stand at x = 20 while the character is near x = 0.
    eng::TriggerEvent e;
    e.other = who->getComponent<eng::Collider>();
    e.trigger = f->object().getComponent<eng::Collider>();
    e.collider = e.trigger;
    f->onTriggerEnter(e);
  }

  // Log lines, trace records and shown or hidden objects, in the order they happen.
  void recordTimeline() {
    // Three sources append to one vector, which makes their relative order checkable. Trace
    // entries also go to records with their fields, so an index into records counts trace entries
    // alone, not timeline entries.
    logSink_ = eng::Log::addSink([this](const eng::LogLine& l) { timeline.push_back("log:" + l.text); });
    eng::Trace::setSink([this](const std::string& type, nlohmann::json fields) {
      timeline.push_back("trace:" + type);
      records.push_back({{"type", type}, {"fields", fields}});
    });
    engine.setActiveObserver([this](eng::Object& o) {
      timeline.push_back("active:" + o.name() + (o.activeSelf() ? "=on" : "=off"));
    });
  }
  // Removes the log sink, which is added anew by each recordTimeline call. The trace sink and the
  // active observer stay installed and go on appending, so clear the timeline before reusing it.
  // An id of 0 means no sink, which makes a second call harmless.
  void stopTimeline() {
    if (logSink_) eng::Log::removeSink(logSink_);
    logSink_ = 0;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
  }
  // Counts over the whole play history of the test, so a sound started twice gives 2 even if the
  // first has ended.
  int plays(const std::string& id) const {
    return static_cast<int>(
        std::count_if(audio->played().begin(), audio->played().end(), [&](auto& p) { return p.clipId == id; }));
  }

  eng::Engine engine;
  eng::Audio* audio = nullptr;
  UI* screens = nullptr;
  WorldControl* world = nullptr;
  eng::VirtualCamera* vcam = nullptr;
  CameraFollow* follow = nullptr;
  eng::Object* room = nullptr;
  eng::Object* rightWall = nullptr;
  std::vector<int64_t> pulses;
  std::vector<double> pulseTimes;
  Strings timeline;
  std::vector<nlohmann::json> records;

 private:
  int logSink_ = 0;
};

TEST_F(FinishTest, HandlerRunsItsStepsInOrder) {
  // Finish and character are both at height 3, so no lift takes place. The single frame before
  // recording keeps start-up activity out of the timeline.
  FinishTrigger* f = finish();
  BottleControl* bc = character({0, 3, 0});
  frames(1);
  recordTimeline();
  enter(f, &bc->object());
  stopTimeline();
  EXPECT_EQ(timeline, (Strings{"log:Bottle was reached the finish point", "trace:finish", "active:InGame=off",
                               "active:LevelComplete=on", "trace:clip", "trace:sound",
                               "active:WallRight=off"}));
  // The records follow the trace entries of the timeline: index 0 is "finish", 1 is "clip" and 2
  // is "sound". The size is asserted first because the next lines index into the vector.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]["fields"]["currentLevel"], 3);
  EXPECT_EQ(records[2]["fields"]["key"], "clear");

  EXPECT_EQ(f->confettis->particleCount(), 100);
  EXPECT_TRUE(f->confettis->isPlaying());
  EXPECT_FALSE(screens->inGame->activeSelf());
  EXPECT_TRUE(screens->levelComplete->activeSelf());
  auto* skin = bc->object().find("Skins/Skin00")->getComponent<eng::SpriteRenderer>();
  EXPECT_EQ(skin->maskInteraction, eng::MaskInteraction::VisibleInsideMask);
  EXPECT_FALSE(vcam->follow);
  EXPECT_EQ(follow->trackingObject.get(), &bc->transform());  // only the virtual camera lets go
  EXPECT_EQ(plays("sounds/clear"), 1);
  EXPECT_FALSE(rightWall->activeSelf());
  EXPECT_TRUE(pulses.empty());  // the buzzes come later
  EXPECT_EQ(FinishTrigger::Instance.get(), f);
}

TEST_F(FinishTest, FourShortBuzzesFromThreeTenthsOfASecond) {
  FinishTrigger* f = finish();
  BottleControl* bc = character({0, 3, 0});
  frames(1);
  const double t0 = engine.time().time();
  enter(f, &bc->object());
  // One hundred frames are one second. The last buzz is due at 0.6 s, so the remaining time would
  // reveal a fifth one.
  frames(100);
  EXPECT_EQ(pulses, (std::vector<int64_t>{6, 6, 6, 6}));
  ASSERT_EQ(pulseTimes.size(), 4u);
  const double expected[] = {0.3, 0.4, 0.5, 0.6};
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(pulseTimes[i] - t0, expected[i], kFrame + 1e-4) << i;
}

TEST_F(FinishTest, VibOperationStartsTheBuzzesByName) {
  // Registration has to come first, because "Vib" is looked up among the operations of the
  // registered component type. No character takes part, which shows the buzzes do not depend on
  // one.
  registerLevelFlowComponents();
  FinishTrigger* f = finish();
  ASSERT_TRUE(f->callOperation("Vib"));
  frames(100);
  EXPECT_EQ(pulses.size(), 4u);
}

TEST_F(FinishTest, CharacterEnteringLowIsLiftedToTheFinishHeight) {
  struct Case {
    float y;
    float expectedY;
  };
  // The height becomes the larger of the two: 1 and -2 rise to 3, 3 stays, and 4.5 stays 4.5. The
  // uneven x and z values show that the other axes are kept.
  const Case cases[] = {{1.0f, 3.f}, {2.99f, 3.f}, {3.f, 3.f}, {4.5f, 4.5f}, {-2.f, 3.f}};
  FinishTrigger* f = finish(3);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.y);
    BottleControl* bc = character({0.7f, k.y, 0.25f});
    // The position is checked before any frame runs, so neither gravity nor a hop has moved the
    // character yet.
    enter(f, &bc->object());
    expectVec(bc->transform().position(), {0.7f, k.expectedY, 0.25f});
    engine.destroy(&bc->object());
    frames(1);
  }
}

TEST_F(FinishTest, KickVectorsStayAtTheFinishHopForTheRestOfTheScene) {
  FinishTrigger* f = finish();
  BottleControl* bc = character({0, 3, 0});
  frames(1);
  enter(f, &bc->object());
  expectVec(bc->firstKickVector, kFinishKick, 0);
  expectVec(bc->secondKickVector, kFinishKick, 0);
  // Two seconds reach past both hop presses, at 0.3 s and 0.9 s, so a vector restored after the
  // hops would be noticed.
  frames(200);
  expectVec(bc->firstKickVector, kFinishKick, 0);
  expectVec(bc->secondKickVector, kFinishKick, 0);
  expectVec(bc->firstKickVectorVirtical, {0.1f, 11.138f, 0}, 0);  // the vertical kick is not touched
}

// The hops press the kick button at 0.3 s and 0.9 s; what a press does follows the kick rules.
struct Kick {
  double at;        // seconds after the finish
  // Body velocity read in the frame where the kick is detected. The two values below it are
  // getJumps() and count at that moment: 1 and 0 after a ground kick, 2 and 1 after an air kick in
  // these cases.
  eng::Vec3 velocity;
  int jumps;
  int count;
};
struct HopCase {
  // Also used as the suffix of the generated test name, so it must be unique and made of
  // characters GoogleTest accepts there: no spaces or dashes.
  const char* what;
  bool platform;       // resting on a narrow table, else in open air
  bool airborne;       // kicked off before the finish
  double landAt;       // a landing this long after the finish; < 0: none
  bool missed;
  std::vector<Kick> kicks;
};

// GoogleTest finds this overload by argument type and prints the case name in failure messages
// instead of the raw bytes of the struct.
void PrintTo(const HopCase& c, std::ostream* os) { *os << c.what; }

class FinishHopTest : public FinishTest, public testing::WithParamInterface<HopCase> {};

TEST_P(FinishHopTest, HopsFollowTheKickRules) {
  const HopCase& k = GetParam();
  // The table's top is at y = 0 (-0.5 plus half of 1) and its edges are at x = -1 and 1. After the
  // kick at 0.3 s, a speed of 4 for 0.6 s carries the character about 2.4 units, well beyond the
  // edge by the second press.
  eng::Object* table = k.platform ? box("Table", {0, -0.5f, 0}, {2, 1}) : nullptr;
  FinishTrigger* f = finish(0);  // at the character's feet: no lift
  BottleControl* bc = character({0, 0.95f, 0});
  // Runs 0.3 s before anything else, which lets the character settle on the table. Without a table
  // it is simply falling during this time.
  frames(30);
  if (k.airborne) {
    bc->KickInput();
    frames(5);
  }
  if (k.missed) bc->Miss();
  // New kicks are recognised by a change of this frame number. Taking it before the finish keeps
  // the take-off kick of the airborne cases out of the results.
  const int kicksBefore = bc->getLastKickFrame();
  const double t0 = engine.time().time();
  enter(f, &bc->object());
  std::vector<Kick> seen;
  int lastKick = kicksBefore;
  bool landed = false;
  for (int i = 0; i < 150; ++i) {
    engine.frame(kFrame);
    // The landing is delivered by hand on the first frame at or after landAt, and once at most.
    // This fixes its time without having to steer the character onto a real surface.
    if (k.landAt >= 0 && !landed && engine.time().time() - t0 >= k.landAt) {
      eng::Contact c;
      // The shelf's centre is 1.2 below the character and its half height is 0.25, so its top is
      // 0.95 below. That matches the character's starting height of 0.95 above the table top.
      c.other = table ? table : box("Shelf", bc->transform().position() - eng::Vec3{0, 1.2f, 0}, {1, 0.5f});
      c.otherCollider = c.other->getComponent<eng::Collider>();
      c.collider = bc->object().getComponent<eng::Collider>();
      // The normal points straight up, as it does for a surface underfoot. The assertion below
      // confirms that the character took this contact as a landing, which the second press depends
      // on.
      c.points.push_back({bc->transform().position(), {0, 1, 0}});
      bc->onContactBegin(c);
      landed = true;
      ASSERT_FALSE(bc->isInAir);
    }
    // Sampled in the same frame as the kick, before later frames of gravity change the velocity.
    if (bc->getLastKickFrame() != lastKick) {
      lastKick = bc->getLastKickFrame();
      seen.push_back({engine.time().time() - t0, bc->body->velocity(), bc->getJumps(), bc->count});
    }
  }
  // Must stop the test on a mismatch, because the loop uses the index of one list to read the
  // other.
  ASSERT_EQ(seen.size(), k.kicks.size());
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(seen[i].at, k.kicks[i].at, kFrame + 1e-4);
    expectVec(seen[i].velocity, k.kicks[i].velocity);
    EXPECT_EQ(seen[i].jumps, k.kicks[i].jumps);
    EXPECT_EQ(seen[i].count, k.kicks[i].count);
  }
  EXPECT_TRUE(screens->levelComplete->activeSelf());  // the screens switch in every case
  EXPECT_EQ(plays("sounds/clear"), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinishHopTest,
    testing::Values(
        // Resting: a ground kick at 0.3 s; at 0.9 s it is past the table's edge, so an air kick.
        HopCase{"Resting", true, false, -1, false, {{0.3, {4, 9, 0}, 1, 0}, {0.9, {2, 4.5f, 0}, 2, 1}}},
        // Still airborne at 0.3 s: the air kick then; no landing, so the second press does nothing.
        HopCase{"AirborneNoLanding", false, true, -1, false, {{0.3, {2, 4.5f, 0}, 2, 1}}},
        // Airborne, then lands before 0.9 s: the second press is a ground kick.
        HopCase{"AirborneThenLands", false, true, 0.6, false, {{0.3, {2, 4.5f, 0}, 2, 1}, {0.9, {4, 9, 0}, 1, 0}}},
        // A missed attempt blocks every kick.
        HopCase{"AfterAMiss", true, false, -1, true, {}}),
    [](const testing::TestParamInfo<HopCase>& i) { return std::string(i.param.what); });

TEST_F(FinishTest, ColliderWithoutThePlayerTagChangesNothing) {
  struct Case {
    const char* tag;
  };
  // The tag must match exactly: "player" in lower case is refused just like an unrelated tag.
  const Case cases[] = {{"Untagged"}, {"player"}, {"Toaster"}, {"shelf"}};
  FinishTrigger* f = finish();
  BottleControl* bc = character({0, 1, 0});
  frames(1);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.tag);
    // Placed at y = 1, below the finish height of 3, so an unwanted lift would show in the height
    // check.
    eng::Object* thing = box(std::string("Thing_") + k.tag, {40, 1, 0}, {0.5f, 0.5f}, k.tag);
    // The trace sink and the observer from the previous pass are still writing, so entries made
    // while that object was destroyed and this one built have to be dropped.
    timeline.clear();
    recordTimeline();
    enter(f, thing);
    // 1.2 s covers the delayed effects as well: the buzzes up to 0.6 s and the second hop press at
    // 0.9 s.
    frames(120);
    stopTimeline();
    EXPECT_EQ(timeline, Strings{});
    EXPECT_EQ(f->confettis->particleCount(), 0);
    EXPECT_TRUE(screens->inGame->activeSelf());
    EXPECT_FALSE(screens->levelComplete->activeSelf());
    EXPECT_TRUE(rightWall->activeSelf());
    EXPECT_EQ(vcam->follow.get(), &bc->transform());
    EXPECT_TRUE(pulses.empty());
    EXPECT_EQ(plays("sounds/clear"), 0);
    EXPECT_FLOAT_EQ(thing->transform().position().y, 1.f);  // not lifted
    expectVec(bc->firstKickVector, {2.615f, 11.138f, 0}, 0);
    engine.destroy(thing);
  }
}

TEST_F(FinishTest, EveryEntryRunsTheWholeFinishAgain) {
  FinishTrigger* f = finish();
  BottleControl* bc = character({0, 3, 0});
  frames(1);
  eng::LogCapture log;
  recordTimeline();
  enter(f, &bc->object());
  // The second entry comes 0.1 s after the first, before the first buzz at 0.3 s. Both runs still
  // deliver their four buzzes, so a new entry does not cancel the routine already waiting.
  frames(10);
  enter(f, &bc->object());
  frames(150);
  stopTimeline();
  EXPECT_EQ(std::count(timeline.begin(), timeline.end(), "log:Bottle was reached the finish point"), 2);
  EXPECT_EQ(std::count(timeline.begin(), timeline.end(), "trace:finish"), 2);
  EXPECT_EQ(f->confettis->particleCount(), 200);  // two bursts, both still in the air
  EXPECT_EQ(plays("sounds/clear"), 2);
  EXPECT_EQ(pulses.size(), 8u);
  EXPECT_TRUE(screens->levelComplete->activeSelf());
  EXPECT_FALSE(screens->inGame->activeSelf());
}

TEST_F(FinishTest, CharacterFallingIntoTheVolumeWinsThroughThePhysics) {
  // The volume is 4 high around y = 3, so it spans 1 to 5, and the character starts above it at 7.
  // Here the event comes from the physics step instead of enter().
  FinishTrigger* f = finish(3, true, 0);
  BottleControl* bc = character({0, 7, 0});
  bc->isInAir = true;
  // Ends as soon as the screen appears. The limit of 200 frames, two seconds, keeps a missed
  // trigger from looping for ever.
  for (int i = 0; i < 200 && !screens->levelComplete->activeSelf(); ++i) engine.frame(kFrame);
  EXPECT_TRUE(screens->levelComplete->activeSelf());
  EXPECT_FALSE(screens->inGame->activeSelf());
  EXPECT_EQ(f->confettis->particleCount(), 100);
  expectVec(bc->firstKickVector, kFinishKick, 0);
}

TEST_F(FinishTest, AFloorAfterTheFinishDoesNotFailTheLevel) {
  FinishTrigger* f = finish();
  BottleControl* bc = character({0, 3, 0});
  box("Floor", {0, 0, 0}, {40, 1});
  bool failed = false;
  // A latch: one "fail" record at any time during the run keeps the flag true.
  eng::Trace::setSink([&](const std::string& type, const nlohmann::json&) { failed |= type == "fail"; });
  enter(f, &bc->object());
  ASSERT_TRUE(screens->levelComplete->activeSelf());
  bool landed = false;
  for (int i = 0; i < 300; ++i) {
    engine.frame(kFrame);
    // The floor's top is at 0.5, so a character resting 0.95 above it sits near 1.45, just under
    // the 1.5 limit. The height test keeps a grounded state higher up from counting as the
    // landing.
    landed |= bc && !bc->isInAir && bc->transform().position().y < 1.5f;
  }
  EXPECT_TRUE(landed) << "the finish hops should come down on the floor";
  EXPECT_FALSE(failed);
  EXPECT_TRUE(screens->levelComplete->activeSelf());
  EXPECT_FALSE(screens->levelFail->activeSelf());
  EXPECT_FALSE(screens->continueLevel->activeSelf());
}

TEST_F(FinishTest, UnsetRightWallFallsBackToTheRoomsWall) {
  FinishTrigger* f = finish(3, /*wireWall=*/false);
  BottleControl* bc = character({0, 3, 0});
  frames(1);
  enter(f, &bc->object());
  EXPECT_FALSE(rightWall->activeSelf());
  // The wall found through the room is also stored in the field, not just hidden.
  EXPECT_EQ(f->rightWall.get(), rightWall);
}

TEST_F(FinishTest, MissingCharacterScreensCameraAndSoundDoNotCrash) {
  FinishTrigger* f = finish(3);
  // The parts are taken away after the finish was built with them, so the handler meets references
  // that were once set as well as lookups that find nothing.
  f->confettis.reset();
  engine.destroy(&screens->object());
  engine.destroy(&follow->object());
  engine.destroy(engine.findByName("AudioManager"));
  engine.destroy(room->find("WallRight"));
  frames(1);
  // A tagged object that is not the character: lifted, but no hops.
  eng::Object* stand_in = box("Dummy", {0, 1, 0}, {0.5f, 0.5f}, "Player");
  eng::LogCapture log;
  enter(f, stand_in);
  frames(100);
  EXPECT_TRUE(log.contains("Bottle was reached the finish point"));
  // A lower bound, so additional warnings do not break the test.
  EXPECT_GE(log.texts(eng::LogLevel::Warning).size(), 4u);
  EXPECT_FLOAT_EQ(stand_in->transform().position().y, 3.f);
  EXPECT_EQ(pulses.size(), 4u);  // the phone still buzzes
}

TEST_F(FinishTest, RegisteredFields) {
  registerLevelFlowComponents();
  struct Case {
    const char* type;
    Strings fields;
  };
  const Case cases[] = {
      {"FinishTrigger", {"confettisAmount", "confettis", "rightWall"}},
      {"ConfettiManager", {"Kami", "canvas"}},
      {"Kami", {"x", "y", "z", "rndX", "rndY", "destroyPos"}},
  };
  // Bare instances without an object are enough here, since just their field lists and defaults
  // are read. The pointer array must keep the order of the cases, because both are read with the
  // same index.
  FinishTrigger ft;
  ConfettiManager cm;
  Kami km;
  eng::Component* comps[] = {&ft, &cm, &km};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(cases[i].type);
    const eng::ComponentType* t = eng::ComponentRegistry::global().find(cases[i].type);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Strings(testing_support::fieldNamesOf(*t, *comps[i])), cases[i].fields);
  }
  EXPECT_EQ(ft.confettisAmount, 100);
  EXPECT_TRUE(eng::ComponentRegistry::global().find("FinishTrigger")->operations.count("Vib"));
  EXPECT_TRUE(eng::ComponentRegistry::global().find("ConfettiManager")->operations.count("Confetti"));
}

TEST_F(FinishTest, ContentTemplatesBuildTheFinishAndThePaperPiece) {
  // The component types are registered before the content is loaded, as the templates are built
  // from them.
  registerGameComponents();
  auto lib = eng::ContentLibrary::create(eng::contentDir());
  eng::TemplateRef finishTpl{"finish/Finish", lib->getTemplate("finish/Finish")};
  eng::Object* o = engine.instantiate(finishTpl, eng::Vec3{20, 3, 0}, room);
  ASSERT_NE(o, nullptr);
  auto* f = o->getComponent<FinishTrigger>();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->confettisAmount, 100);
  ASSERT_TRUE(f->confettis);
  EXPECT_EQ(f->confettis->object().parent(), o);
  auto* box = o->getComponent<eng::BoxCollider>();
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isTrigger);
  EXPECT_GT(box->size.y, 2.f);  // taller than the character, so no landing slips past it
  EXPECT_NE(o->getComponentInChildren<eng::SpriteRenderer>(), nullptr);  // the flag
  // The wall that closes the room travels with the finish, so any room can end a level.
  ASSERT_TRUE(f->rightWall);
  EXPECT_EQ(f->rightWall->parent(), o);

  eng::TemplateRef paperTpl{"fx/Kami", lib->getTemplate("fx/Kami")};
  eng::Object* paper = engine.instantiate(paperTpl);
  ASSERT_NE(paper, nullptr);
  EXPECT_NE(paper->getComponent<Kami>(), nullptr);
  EXPECT_NE(paper->getComponent<eng::Image>(), nullptr);

  // Starts at the finish's x, one unit below its position, so it needs no fall to meet the volume.
  // Five frames give the physics time to report the contact.
  BottleControl* bc = character({20, 2, 0});
  bc->isInAir = true;
  frames(5);
  EXPECT_TRUE(screens->levelComplete->activeSelf());
  EXPECT_EQ(f->confettis->particleCount(), 100);
}

// ---------------------------------------------------------------- confetti and paper pieces

class ConfettiTest : public testing::Test {
 protected:
  void SetUp() override {
    eng::Log::setEcho(false);
    // A fixed seed makes the draws repeatable, including the check that four rains produce all
    // nine x positions.
    engine.random().setSeed(11);
    canvasObject = engine.createObject("ConfettiCanvas");
    // The canvas is deliberately away from the origin. Pieces placed relative to it would appear
    // at y = 8 instead of 10 and could reach x = 7, so the position checks would catch it.
    canvasObject->transform().setPosition({3, -2, 0});
    paper = {"fx/Kami", std::make_shared<CodeTemplate>("fx/Kami", [](eng::Engine&, eng::Object* root) {
               root->addComponent<eng::SpriteRenderer>();
               root->addComponent<Kami>();
             })};
  }
  void TearDown() override {
    engine.clear();
  }

  ConfettiManager* manager(bool withCanvas = true) {
    eng::Object* o = engine.constructObject("Confetti");
    // Deactivated before the component is added, so no rain begins while the manager is being
    // built. A test starts it with setActive(true).
    o->setActive(false);
    auto* m = o->addComponent<ConfettiManager>();
    m->Kami = paper;
    if (withCanvas) m->canvas = canvasObject;
    engine.finishConstruction(o);
    return m;
  }

  // The piece is moved before its first frame. The spin, drift, fall and colour are drawn in that
  // first frame, so they are not valid until one has run.
  Kami* piece(eng::Vec3 at = {0, 10, 0}) {
    eng::Object* o = engine.instantiate(paper);
    o->transform().setPosition(at);
    return o->getComponent<Kami>();
  }

  // Pieces not seen before, with the position they were made at.
  std::vector<eng::Vec3> newPieces(eng::Object* under) {
    // Returns the positions at the time of the call, so it must run right after the frame that
    // made the pieces, before they fall. Ids are remembered for the whole test, which keeps pieces
    // from earlier rains out of later counts.
    std::vector<eng::Vec3> out;
    for (auto* c : under->children())
      if (seen_.insert(c->id()).second) out.push_back(c->transform().position());
    return out;
  }

  eng::Engine engine;
  eng::Object* canvasObject = nullptr;
  eng::TemplateRef paper;

 private:
  std::set<uint64_t> seen_;
};

TEST_F(ConfettiTest, FiftyPiecesOneEveryTwoHundredthsFromWholeXAtHeightTen) {
  ConfettiManager* m = manager();
  std::set<int> xs;
  for (int rain = 0; rain < 4; ++rain) {
    SCOPED_TRACE(rain);
    m->object().setActive(true);
    std::vector<eng::Vec3> made = newPieces(canvasObject);
    EXPECT_EQ(made.size(), 1u);  // the first at once
    int total = static_cast<int>(made.size());
    for (int f = 1; f <= 60; ++f) {
      engine.frame(0.02f);
      auto fresh = newPieces(canvasObject);
      // The frame time equals the spawn interval, giving one piece a frame. One at once plus
      // frames 1 to 49 makes 50, and frames 50 to 60 must add none.
      EXPECT_EQ(fresh.size(), f < 50 ? 1u : 0u) << "frame " << f;
      made.insert(made.end(), fresh.begin(), fresh.end());
      total += static_cast<int>(fresh.size());
    }
    EXPECT_EQ(total, 50);
    for (auto p : made) {
      EXPECT_EQ(p.x, std::round(p.x));
      EXPECT_GE(p.x, -4.f);
      EXPECT_LE(p.x, 4.f);
      EXPECT_FLOAT_EQ(p.y, 10.f);
      EXPECT_FLOAT_EQ(p.z, 0.f);
      xs.insert(static_cast<int>(p.x));
    }
    m->object().setActive(false);
  }
  EXPECT_EQ(xs, (std::set<int>{-4, -3, -2, -1, 0, 1, 2, 3, 4}));  // both ends are drawn
}

TEST_F(ConfettiTest, HidingStopsTheRainAndShowingStartsANewOne) {
  ConfettiManager* m = manager();
  m->object().setActive(true);
  // One piece at once and nine more make 10. The 20 hidden frames add nothing, and showing the
  // manager again gives a full 50, not the 40 left over from the first rain.
  for (int i = 0; i < 9; ++i) engine.frame(0.02f);
  m->object().setActive(false);
  for (int i = 0; i < 20; ++i) engine.frame(0.02f);
  EXPECT_EQ(newPieces(canvasObject).size(), 10u);
  m->object().setActive(true);
  for (int i = 0; i < 60; ++i) engine.frame(0.02f);
  EXPECT_EQ(newPieces(canvasObject).size(), 50u);
}

TEST_F(ConfettiTest, MissingCanvasOrTemplate) {
  ConfettiManager* loose = manager(false);
  loose->object().setActive(true);
  eng::Object* first = nullptr;
  for (auto* r : engine.roots())
    if (r->name() == "Kami") first = r;
  ASSERT_NE(first, nullptr);  // made at the top level instead
  EXPECT_FLOAT_EQ(first->transform().position().y, 10.f);

  // The first manager goes on raining during these frames, but its pieces go to the top level and
  // so do not disturb the count under the canvas.
  ConfettiManager* empty = manager();
  empty->Kami = {};
  eng::LogCapture log;
  empty->object().setActive(true);
  for (int i = 0; i < 5; ++i) engine.frame(0.02f);
  EXPECT_TRUE(log.contains("ConfettiManager: Kami is not set; no confetti"));
  EXPECT_EQ(newPieces(canvasObject).size(), 0u);
}

TEST_F(ConfettiTest, PaperColourTable) {
  struct Case {
    int draw;
    eng::Color color;
  };
  const Case cases[] = {
      {0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}},
      {2, {0, 1, 1, 1}}, {3, {0, 1, 0, 1}},
      {4, {1, 235 / 255.f, 4 / 255.f, 1}}, {5, {1, 1, 1, 1}},
      {6, {1, 0, 1, 1}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.draw);
    EXPECT_EQ(Kami::colorFor(k.draw), k.color);
  }
}

TEST_F(ConfettiTest, FirstFrameDrawsInOrder) {
  for (uint64_t seed : {1u, 7u, 99u, 12345u}) {
    SCOPED_TRACE(seed);
    engine.random().setSeed(seed);
    Kami* k = piece();
    engine.frame(1 / 60.f);
    // A second generator with the same seed repeats the piece's draws. The checks below must stay
    // in the order x, y, z, rndX, rndY, colour, since one extra or swapped draw shifts the values
    // after it.
    eng::Random r(seed);
    EXPECT_EQ(k->x, r.range(-10, 10));
    EXPECT_EQ(k->y, r.range(-10, 10));
    EXPECT_EQ(k->z, r.range(-10, 10));
    // Float arguments select the float range. The integer ranges leave out their upper end, so
    // range(-10, 10) gives -10 to 9 and range(0, 7) gives 0 to 6.
    EXPECT_EQ(k->rndX, r.range(-0.07f, 0.08f));
    EXPECT_EQ(k->rndY, r.range(0.1f, 0.2f));
    EXPECT_EQ(k->object().getComponent<eng::SpriteRenderer>()->color, Kami::colorFor(r.range(0, 7)));
    EXPECT_EQ(k->transform().localScale(), (eng::Vec3{2, 2, 1}));
    engine.destroy(&k->object());
    engine.frame(1 / 60.f);
  }
}

TEST_F(ConfettiTest, DrawsStayInTheirRanges) {
  std::set<int> spins;
  std::set<uint32_t> colours;
  for (int i = 0; i < 300; ++i) {
    Kami* k = piece();
    engine.frame(1 / 60.f);
    for (int s : {k->x, k->y, k->z}) {
      EXPECT_GE(s, -10);
      EXPECT_LE(s, 9);
      spins.insert(s);
    }
    EXPECT_GE(k->rndX, -0.07f);
    EXPECT_LE(k->rndX, 0.08f);
    EXPECT_GE(k->rndY, 0.1f);
    EXPECT_LE(k->rndY, 0.2f);
    eng::Color c = k->object().getComponent<eng::SpriteRenderer>()->color;
    // Finds which table entry the colour equals. It stays -1 when there is no match, which the
    // check after the loop reports.
    int match = -1;
    for (int d = 0; d < 7; ++d)
      if (Kami::colorFor(d) == c) match = d;
    EXPECT_GE(match, 0);
    colours.insert(static_cast<uint32_t>(match));
    engine.destroy(&k->object());
  }
  // 300 pieces give 900 spin draws over 20 possible values and 300 colour draws over 7, enough for
  // each value to turn up.
  EXPECT_EQ(spins.size(), 20u);  // -10 .. 9
  EXPECT_EQ(colours.size(), 7u);
}

TEST_F(ConfettiTest, InterfaceImagePieceIsColouredToo) {
  eng::TemplateRef imagePaper{"fx/KamiImage", std::make_shared<CodeTemplate>("fx/KamiImage", [](eng::Engine&, eng::Object* root) {
                                root->addComponent<eng::Image>();
                                root->addComponent<Kami>();
                              })};
  engine.random().setSeed(5);
  eng::Object* o = engine.instantiate(imagePaper);
  engine.frame(1 / 60.f);
  eng::Random r(5);
  // Skips the three spins, the drift and the fall, one generator step for each, so that the next
  // draw is the colour.
  for (int i = 0; i < 5; ++i) r.next();  // the spins and the drift and fall draws
  EXPECT_EQ(o->getComponent<eng::Image>()->color, Kami::colorFor(r.range(0, 7)));
}

TEST_F(ConfettiTest, EveryFrameTurnsDriftsAndFallsAtDepthOne) {
  Kami* k = piece({2, 10, 0});
  engine.frame(1 / 60.f);
  eng::Vec3 p = k->transform().position();
  EXPECT_NEAR(p.x, 2 + k->rndX, 1e-5);
  EXPECT_NEAR(p.y, 10 - k->rndY, 1e-5);
  EXPECT_FLOAT_EQ(p.z, 1.f);
  eng::Quat spin = eng::Quat::euler(static_cast<float>(k->x), static_cast<float>(k->y), static_cast<float>(k->z));
  // Starts at one spin because the first frame, already run above, has turned the piece once.
  eng::Quat expected = spin;
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const eng::Vec3 before = k->transform().position();
    // The frame time is doubled here and the expected step stays the same. Scaling the motion by
    // the frame time would break these checks.
    engine.frame(1 / 30.f);  // per frame, whatever the frame time
    expected = expected * spin;
    const eng::Vec3 now = k->transform().position();
    EXPECT_NEAR(now.x, before.x + k->rndX, 1e-4);
    EXPECT_NEAR(now.y, before.y - k->rndY, 1e-4);
    EXPECT_FLOAT_EQ(now.z, 1.f);
    eng::Quat q = k->transform().localRotation();
    // The dot product of two unit quaternions is 1 or -1 when they describe the same rotation,
    // since q and -q are equal as rotations. Hence the absolute value.
    float d = q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w;
    EXPECT_NEAR(std::fabs(d), 1.f, 1e-4);
  }
}

TEST_F(ConfettiTest, RemovedOnceBelowMinusTwenty) {
  struct Case {
    float y;
    float fall;
    int framesToGo;  // frames after the first until it is gone
  };
  // The height is tested after the move, within the same frame. From -19.8 with a fall of 0.15,
  // the piece is at -19.95 after one frame and at -20.1 after the second, where it is removed.
  const Case cases[] = {{-19.8f, 0.15f, 2}, {-19.5f, 0.2f, 3}, {-20.5f, 0.1f, 1}, {-19.0f, 0.11f, 10}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.y);
    Kami* piece0 = piece();
    // This frame makes the random draws. Fall and drift have to be set after it, or the draws
    // would overwrite them.
    engine.frame(1 / 60.f);
    piece0->rndY = k.fall;
    piece0->rndX = 0;
    piece0->transform().setPosition({0, k.y, 1});
    // The reference turns false once the object is destroyed, so the loop can test it where a
    // plain pointer would dangle.
    eng::Ref<eng::Object> ref(&piece0->object());
    int n = 0;
    while (ref && n < 50) {
      engine.frame(1 / 60.f);
      ++n;
    }
    EXPECT_EQ(n, k.framesToGo);
  }
}

TEST_F(ConfettiTest, APieceFromHeightTenLastsOneHundredFiftyToThreeHundredFrames) {
  for (int i = 0; i < 20; ++i) {
    eng::Ref<eng::Object> ref(&piece()->object());
    int n = 0;
    while (ref && n < 400) {
      engine.frame(1 / 60.f);
      ++n;
    }
    // The way from 10 to -20 is 30 units: 150 frames at the fastest fall of 0.2 and 300 at the
    // slowest of 0.1. The two extra frames leave room for rounding and for the need to be below
    // -20, not just at it.
    EXPECT_GE(n, 150);
    EXPECT_LE(n, 302);
  }
}

}  // namespace
}  // namespace veggo
