// The character: kicks, flight and flip, landings, the failed attempt and the step trace.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/anim/animator.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/device/device.h"
#include "engine/physics/physics.h"
#include "engine/render/render.h"
#include "game/character/BottleControl.h"
#include "game/character/CameraFollow.h"
#include "game/character/CharacterLooks.h"
#include "game/base/NumberFormat.h"
#include "game/character/StepTracer.h"
#include "game/base/GameContext.h"
#include "game/base/UI.h"
#include "game/services/AndroidVibration.h"
#include "game/services/AudioManager.h"
#include "game/world/WorldControl.h"
#include "support/field_names.h"
#include "support/character.h"

namespace {

using veggo::BottleControl;
using veggo::WorldControl;

// Shorter than the 0.02 s physics step, so a single display frame may pass without a physics step.
// Tests that need exactly one step call engine.frame(0.02f) instead.
constexpr float kFrame = 1 / 60.f;

// ---------------------------------------------------------------- number text

TEST(FormatFloatTest, ShortestRoundTripText) {
  struct Case {
    float value;
    const char* text;
  };
  // Among these values plain digits are used from 0.0001 up to nine whole digits, and exponent
  // form outside that, with at least two exponent digits. 1/3 needs eight digits to read back as
  // the same float, while 12.5 needs three.
  const Case cases[] = {
      {12.5f, "12.5"},
      {11.138f, "11.138"},
      {13.20001f, "13.20001"},
      {20.f, "20"},
      {-2.5f, "-2.5"},
      {0.1f, "0.1"},
      {1.f / 3.f, "0.33333334"},
      {0.f, "0"},
      {-0.f, "-0"},
      {16777216.f, "16777216"},
      {123456789.f, "123456790"},  // nearest float is 123456792; 8 digits read it back
      {1e9f, "1E+09"},
      {1.5e10f, "1.5E+10"},
      {0.0001f, "0.0001"},
      {0.00001f, "1E-05"},
      {0.000015f, "1.5E-05"},
      {3.4028235e38f, "3.4028235E+38"},
      {INFINITY, "Infinity"},
      {-INFINITY, "-Infinity"},
      {NAN, "NaN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Comparing texts is what makes the special rows testable: as floats, -0 equals 0 and NaN
    // equals nothing.
    EXPECT_EQ(veggo::formatFloat(c.value), c.text);
  }
  // Every text reads back as the same float.
  for (float v : {11.138f, 13.20001f, 0.1f, 1.f / 3.f, 2.615f, 25.082f, 7.0e-3f})
    EXPECT_EQ(std::stof(veggo::formatFloat(v)), v) << veggo::formatFloat(v);
}

// ---------------------------------------------------------------- fixtures

// A code-built template: one empty object of the given name.
class NamedTemplate : public eng::ObjectTemplate {
 public:
  NamedTemplate(std::string id, std::string name) : id_(std::move(id)), name_(std::move(name)) {}
  const std::string& id() const override { return id_; }
  // Returns the object still under construction; finishing it is left to the caller of build.
  eng::Object* build(eng::Engine& e, eng::Object* parent) const override { return e.constructObject(name_, parent); }

 private:
  std::string id_, name_;
};

// Only the id is filled in, which is all that plays() needs to find the clip among the played
// ones.
eng::AudioClip clip(std::string id) {
  eng::AudioClip c;
  c = {std::move(id)};
  return c;
}

// Distance around the circle, never above 180. For 359.9 and 0.1 the plain difference is 359.8,
// and the shorter way round is 0.2, so an angle just short of a full turn counts as near upright.
float angleDistance(float a, float b) {
  float d = std::fmod(std::fabs(a - b), 360.f);
  return std::min(d, 360.f - d);
}

// Sets up the surroundings a character writes to: physics with a layer table, sounds, screens, a
// level state holder and a dust template. Tests read the effects back through pulses, the play
// record, the root objects and the log.
class CharacterTest : public testing::Test {
 protected:
  void SetUp() override {
    eng::Log::setEcho(false);
    // Every vibration request ends up in pulses. Because a contact always asks for one in these
    // tests, even when it is no landing, a non-empty list also serves as the sign that a contact
    // happened.
    eng::Device::current().vibration().setPulseHandler([this](int64_t ms) { pulses.push_back(ms); });
    // The layer table is loaded before the physics subsystem is added and before a character
    // exists, so the name "Ground" can already be resolved when they need it.
    writeLayers();
    engine.addSubsystem<eng::Physics>();
    audio = eng::Audio::of(engine);

    eng::Object* am = engine.constructObject("AudioManager");
    am->addComponent<eng::AudioSource>();
    auto* m = am->addComponent<veggo::AudioManager>();
    m->jump = clip("sounds/jump");
    m->gameover = clip("sounds/gameover");
    engine.finishConstruction(am);

    eng::Object* ui = engine.constructObject("UI");
    auto* u = ui->addComponent<veggo::UI>();
    u->inGame = engine.constructObject("InGame", ui);
    u->levelFail = engine.constructObject("LevelFail", ui);
    u->continueLevel = engine.constructObject("ContinueLevel", ui);
    // Both end screens start closed while the in-game screen is open, so what a miss switches can
    // be read from all three.
    u->levelFail->setActive(false);
    u->continueLevel->setActive(false);
    engine.finishConstruction(ui);
    screens = u;

    // The level assembler only as the state holder the character writes: never constructed
    // to the end, so it builds no level.
    eng::Object* world = engine.constructObject("World");
    worldControl = world->addComponent<WorldControl>();
    // Assigned by hand, since no creation step runs for this object.
    WorldControl::Instance = worldControl;

    dust.id = "fx/dust";
    // Spawned dust is recognised later by the name "Dust" given here; dustCount and dusts depend
    // on it.
    dust.tpl = std::make_shared<NamedTemplate>("fx/dust", "Dust");
  }

  void TearDown() override {
    engine.clear();
    std::filesystem::remove(layersFile_);
  }

  // "Ground" is layer 8, as in the game's layer table.
  void writeLayers() {
    // The process id in the name keeps test processes that run side by side from overwriting or
    // deleting each other's table.
    layersFile_ = std::filesystem::temp_directory_path() /
                  ("veggo_character_layers_" + std::to_string(::getpid()) + ".json");
    std::ofstream(layersFile_) << R"({"version":1,"layers":{"Default":0,"Ground":8,"UI":5}})";
    ASSERT_TRUE(eng::Physics::loadLayers(layersFile_));
    ASSERT_EQ(eng::Physics::layerFromName("Ground"), 8);
  }

  // A static box (furniture, floor, wall) centred at `center`, turned `angleDeg` about z.
  eng::Object* box(const std::string& name, eng::Vec3 center, eng::Vec2 size, float angleDeg = 0, int layer = 0) {
    eng::Object* o = engine.constructObject(name);
    o->transform().setPosition(center);
    o->transform().setRotation(eng::Quat::euler(0, 0, angleDeg));
    o->setLayer(layer);
    // The size is the full width and height: a box 0.5 high has its top face 0.25 from the centre.
    o->addComponent<eng::BoxCollider>()->size = size;
    engine.finishConstruction(o);
    return o;
  }

  // Builds on the shared test character, adds the dust template and then applies `tune`, all
  // before finishConstruction. A test can therefore override a field before the creation steps see
  // it. The engine owns the result.
  BottleControl* character(eng::Vec3 pos, const std::function<void(BottleControl&)>& tune = {}) {
    BottleControl* bc = testing_support::constructCharacter(engine, pos);
    bc->JumpParticle = dust;
    if (tune) tune(*bc);
    engine.finishConstruction(&bc->object());
    return bc;
  }

  // Gives the character a skin controller with the bool "Jump".
  eng::Animator* addSkinAnimator(BottleControl* bc) {
    std::string error;
    auto ctrl = eng::AnimationController::parse(
        R"({"version":1,"parameters":[{"name":"Jump","type":"bool","default":false}],
            "states":[{"name":"Idle"}]})",
        "test-skin", error);
    EXPECT_TRUE(ctrl) << error;
    // The skin sits two levels below the character, under "Skins".
    eng::Object* skin = engine.createObject("Skin00", engine.createObject("Skins", &bc->object()));
    auto* anim = skin->addComponent<eng::Animator>();
    anim->setController(ctrl);
    // Set after the character has been created, so this relies on the character reading VegAnim
    // when a kick or contact comes, not once at creation.
    bc->VegAnim = anim;
    return anim;
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
  }

  // Looks at root objects only, which works because dust is spawned without a parent. It therefore
  // does not move along with the character.
  int dustCount() const {
    int n = 0;
    for (auto* r : engine.roots())
      if (r->name() == "Dust") ++n;
    return n;
  }
  std::vector<eng::Object*> dusts() const {
    std::vector<eng::Object*> out;
    for (auto* r : engine.roots())
      if (r->name() == "Dust") out.push_back(r);
    return out;
  }
  // Counts since the last clearPlayed, or since the start of the test.
  int plays(const std::string& id) const {
    int n = 0;
    for (auto& p : audio->played())
      if (p.clipId == id) ++n;
    return n;
  }
  int64_t frameNow() const { return engine.time().frameCount(); }

  // A contact as the physics delivers it: from `other`, one point with a normal at `deg`.
  eng::Contact contactFrom(eng::Object* other, BottleControl* bc, float deg) {
    // The normal is (cos, sin) of the angle: 90 gives (0, 1), a flat top face, and 0 gives (1, 0),
    // a wall. The point lies at the character's own position. No real collision is involved, so
    // `other` can stand anywhere.
    eng::Contact c;
    c.other = other;
    c.otherCollider = other ? other->getComponent<eng::Collider>() : nullptr;
    c.collider = bc->object().getComponent<eng::Collider>();
    float r = deg * eng::kDeg2Rad;
    c.points.push_back({bc->transform().position(), {std::cos(r), std::sin(r), 0}});
    return c;
  }
  // For normals that must be exact, such as (-1, 0, 0), or that lie a single float away from an
  // edge, where going through an angle would round them.
  eng::Contact contactWithNormal(eng::Object* other, BottleControl* bc, eng::Vec3 n) {
    eng::Contact c = contactFrom(other, bc, 90);
    c.points[0].normal = n;
    return c;
  }

  eng::Engine engine;
  eng::Audio* audio = nullptr;
  veggo::UI* screens = nullptr;
  WorldControl* worldControl = nullptr;
  eng::TemplateRef dust;
  std::vector<int64_t> pulses;
  // A member, so it captures from before SetUp until the test ends. Tests that check for exact or
  // missing lines clear it first.
  eng::LogCapture log;

 private:
  std::filesystem::path layersFile_;
};

// ---------------------------------------------------------------- kicks

TEST_F(CharacterTest, CreationRegistersTheInstance) {
  BottleControl* a = character({0, 5, 0});
  EXPECT_EQ(BottleControl::Instance.get(), a);
  BottleControl* b = character({5, 5, 0});
  EXPECT_EQ(BottleControl::Instance.get(), b);  // no duplicate check: the later one wins
}

TEST_F(CharacterTest, LaunchVelocityByKickNumber) {
  struct Case {
    int jumpNumber;
    bool vertical;
    eng::Vec3 expected;
  };
  // Only number 1 selects the first kick's vector and power. 0, 2 and 3 all take the second
  // kick's, 2.615 * 0.5 = 1.3075 across, and ignore the vertical flag.
  const Case cases[] = {
      {1, false, {2.615f * 2, 11.138f * 2, 0}},  // first kick, scaled by firstKickPower
      {1, true, {0.1f * 2, 11.138f * 2, 0}},     // inside a jump-direction volume
      {0, false, {2.615f * 0.5f, 11.138f * 0.5f, 0}},
      {2, false, {2.615f * 0.5f, 11.138f * 0.5f, 0}},
      {2, true, {2.615f * 0.5f, 11.138f * 0.5f, 0}},  // only the first kick turns vertical
      {3, false, {2.615f * 0.5f, 11.138f * 0.5f, 0}},
  };
  // The default vectors of the two kicks are equal, so the different powers are what shows which
  // kick was used.
  BottleControl* bc = character({0, 5, 0}, [](BottleControl& c) {
    c.firstKickPower = 2;
    c.secondKickPower = 0.5f;
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.jumpNumber << (c.vertical ? " vertical" : ""));
    bc->onVirticalJump = c.vertical;
    eng::Vec3 v = bc->GetVelocity(c.jumpNumber);
    EXPECT_FLOAT_EQ(v.x, c.expected.x);
    EXPECT_FLOAT_EQ(v.y, c.expected.y);
    EXPECT_FLOAT_EQ(v.z, c.expected.z);
  }
}

TEST_F(CharacterTest, GroundKickLaunchesAndFlipsOneWholeTurnEndingUpright) {
  BottleControl* bc = character({0, 5, 0});
  frames(3);
  bc->KickInput();
  eng::Vec3 v = bc->body->velocity();
  EXPECT_FLOAT_EQ(v.x, 2.615f);
  EXPECT_FLOAT_EQ(v.y, 11.138f);
  // The rise time vy / g is 11.138 / 25.082 = 0.444 s; stretched by 1.6 it becomes 0.7105 s. The
  // whole flip is spread over this time, about 36 physics steps.
  EXPECT_NEAR(bc->getJumpHalfTime(), 11.138 / 25.082 * 1.6, 1e-5);
  EXPECT_FLOAT_EQ(bc->getStartAngle(), 0.f);
  EXPECT_FLOAT_EQ(bc->getFinishAngle(), 360.f);
  EXPECT_TRUE(bc->isInAir);
  EXPECT_EQ(bc->getJumps(), 1);
  EXPECT_EQ(bc->count, 0);
  EXPECT_EQ(bc->getLastKickFrame(), frameNow());
  // The default limit is negative; the body caps at its absolute value, 4 pi rad/s.
  EXPECT_NEAR(bc->body->maxAngularVelocity(), -720 * 0.017453292f, 1e-5);
  EXPECT_EQ(plays("sounds/jump"), 1);

  // The angle each step follows the timer from before the step: uniform in time.
  const float T = bc->getJumpHalfTime();
  float maxDeviation = 0;
  bool passedHalfTurn = false;
  // The frame limit of two seconds ends the loop even if the timer never reaches T; the assertion
  // after it then reports that.
  for (int i = 0; i < 120 && bc->getJumpTimer() < T; ++i) {
    engine.frame(kFrame);
    float timer = bc->getJumpTimer();
    // Before the first step the timer is 0, and once the flip is over it is held at T. The lagging
    // formula below fits neither end, so both are left out.
    if (timer <= 0 || timer >= T) continue;
    // The angle trails the timer by one step. With the timer at 0.10 the body was turned for 0.08,
    // which is 360 * 0.08 / 0.7105 = 40.5 degrees.
    float expected = 360.f * (timer - engine.time().physicsStep()) / T;
    maxDeviation = std::max(maxDeviation, angleDistance(bc->NormBodyAngle(), expected));
    // One step turns about 10.1 degrees, so a window 20 degrees wide cannot be stepped over. It
    // proves that the body really went round, since 0 and 360 look the same at the end.
    if (std::fabs(expected - 180.f) < 10.f) passedHalfTurn = true;
  }
  EXPECT_LT(maxDeviation, 0.05f);
  EXPECT_TRUE(passedHalfTurn);
  ASSERT_FLOAT_EQ(bc->getJumpTimer(), T);
  frames(4);  // held at the end angle, step after step
  EXPECT_LT(angleDistance(bc->NormBodyAngle(), 0.f), 0.01f);
  EXPECT_TRUE(bc->isInAir);
  // An ordinary flight must stay under the speed cap from kick to end, so no clamp warning may
  // appear.
  EXPECT_FALSE(log.contains("Catched vy as"));
}

TEST_F(CharacterTest, TurnAmountsEndUpright) {
  struct Case {
    bool inAir;
    float fromAngle;
    float turn;
  };
  // The turn is 360 minus the current angle, with 360 added when airborne or when less than 90 is
  // left. From 269 the rest is 91 and stands; from 271 it is 89 and becomes 449; an air kick from
  // 350 gives 10 + 360 = 370.
  const Case cases[] = {
      {false, 0, 360},   {false, 300, 420}, {false, 200, 160}, {false, 269, 91},
      {false, 271, 449},  // less than 90 left: one more whole turn
      {true, 100, 620},   // an air kick always adds a whole turn
      {true, 0, 720},     {true, 350, 370},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.inAir ? "air kick from " : "ground kick from ") << c.fromAngle);
    BottleControl* bc = character({0, 5, 0});
    frames(1);
    // This first kick only puts the character in the air. The rotation set next replaces its
    // angle, and the second kick is the one measured.
    if (c.inAir) bc->KickInput();
    // The flip runs clockwise and its angle is counted that way, so a start of 100 degrees is a
    // rotation of -100 about z.
    bc->object().transform().setRotation(eng::Quat::euler(0, 0, -c.fromAngle));
    bc->KickInput();
    EXPECT_NEAR(bc->getStartAngle(), c.fromAngle, 1e-3);
    EXPECT_NEAR(bc->getFinishAngle(), c.turn, 1e-3);
    float end = bc->getStartAngle() + bc->getFinishAngle();
    EXPECT_NEAR(end, c.fromAngle + c.turn, 1e-3);
    EXPECT_LT(angleDistance(end, 0), 1e-3);
    engine.destroy(&bc->object());
    frames(1);
  }
}

TEST_F(CharacterTest, ApexLiesAboutTwoAndAHalfUnitsAboveTheLaunchPoint) {
  BottleControl* bc = character({0, 5, 0});
  frames(1);
  // Read after the frame, because gravity may already have moved the character away from the
  // height it was created at.
  const float y0 = bc->transform().position().y;
  bc->KickInput();
  float top = y0;
  // 90 frames are 1.5 s, well beyond the apex at 0.444 s. Stepping at 0.02 s can lower the top by
  // roughly 11.138 * 0.02 / 2 = 0.11, which the tolerance of 0.15 has to allow for.
  for (int i = 0; i < 90; ++i) {
    engine.frame(kFrame);
    top = std::max(top, bc->transform().position().y);
  }
  // 11.138^2 / (2 * 25.082) = 2.473 without the step-wise integration.
  EXPECT_NEAR(top - y0, 2.47f, 0.15f);
  EXPECT_FALSE(log.contains("Catched vy as"));
}

TEST_F(CharacterTest, OneAirKickPerFlight) {
  BottleControl* bc = character({0, 5, 0}, [](BottleControl& c) { c.secondKickPower = 0.5f; });
  frames(1);
  bc->KickInput();
  frames(5);
  bc->KickInput();
  eng::Vec3 v = bc->body->velocity();
  EXPECT_FLOAT_EQ(v.x, 2.615f * 0.5f);
  EXPECT_FLOAT_EQ(v.y, 11.138f * 0.5f);
  // The two counters differ: getJumps includes the kick from the ground, while count holds only
  // the air kicks spent.
  EXPECT_EQ(bc->getJumps(), 2);
  EXPECT_EQ(bc->count, 1);

  frames(5);
  // A velocity that no kick produces, so even a press that merely rewrote the launch speed would
  // be noticed.
  bc->body->setVelocity({0, -1, 0});
  bc->KickInput();  // third press in the same flight
  EXPECT_EQ(bc->body->velocity(), (eng::Vec3{0, -1, 0}));
  EXPECT_EQ(bc->getJumps(), 2);
  EXPECT_EQ(bc->count, 1);
  EXPECT_EQ(plays("sounds/jump"), 2);
  // One puff for each accepted kick and none for the refused press. Both are still there because
  // only ten frames have passed.
  EXPECT_EQ(dustCount(), 2);
}

TEST_F(CharacterTest, KickLeavesDustBelowForTwoSeconds) {
  BottleControl* bc = character({1, 5, 0.5f});
  frames(1);
  // Taken before the kick, as the dust is placed relative to where the character stands at that
  // moment.
  eng::Vec3 p = bc->transform().position();
  bc->KickInput();
  auto made = dusts();
  ASSERT_EQ(made.size(), 1u);
  eng::Vec3 d = made[0]->transform().position();
  EXPECT_FLOAT_EQ(d.x, p.x);
  EXPECT_FLOAT_EQ(d.y, p.y - 0.9f);
  EXPECT_FLOAT_EQ(d.z, p.z);
  // The two checks lie on either side of two seconds: 115 frames are 1.92 s and the dust is there,
  // 125 frames are 2.08 s and it is gone.
  frames(115);
  EXPECT_EQ(dustCount(), 1);
  frames(10);
  EXPECT_EQ(dustCount(), 0);
}

TEST_F(CharacterTest, AfterAMissKicksDoNothingButTheGroundPressStillFlagsTheSkin) {
  BottleControl* bc = character({0, 5, 0});
  eng::Animator* anim = addSkinAnimator(bc);
  frames(1);
  bc->Miss();
  audio->clearPlayed();
  // An arbitrary velocity that must survive unchanged; a kick that got through would replace both
  // components.
  bc->body->setVelocity({0.5f, -2, 0});
  bc->KickInput();
  EXPECT_TRUE(anim->getBool("Jump"));
  EXPECT_EQ(bc->body->velocity(), (eng::Vec3{0.5f, -2, 0}));
  EXPECT_FALSE(bc->isInAir);
  EXPECT_EQ(bc->getJumps(), 0);
  EXPECT_EQ(dustCount(), 0);
  EXPECT_EQ(plays("sounds/jump"), 0);

  // A prop calling Kick directly is refused as well.
  bc->ResetJumps();
  // Even with the jump counter just reset the kick is refused, so the refusal rests on the miss
  // and not on the number of jumps used.
  bc->Kick();
  EXPECT_EQ(bc->body->velocity(), (eng::Vec3{0.5f, -2, 0}));
  EXPECT_EQ(dustCount(), 0);
}

TEST_F(CharacterTest, MissingSkinControllerStillKicks) {
  // addSkinAnimator is not called here, so the kick finds no controller to set "Jump" on and must
  // launch all the same.
  BottleControl* bc = character({0, 5, 0});
  frames(1);
  bc->KickInput();
  EXPECT_TRUE(bc->isInAir);
  EXPECT_FLOAT_EQ(bc->body->velocity().y, 11.138f);
}

TEST_F(CharacterTest, PropKickInMidAirUsesTheFirstKickAndKeepsTheAirKick) {
  // A second kick vector unlike the first, so the velocities below tell the two kicks apart.
  BottleControl* bc = character({0, 5, 0}, [](BottleControl& c) { c.secondKickVector = {1, 5, 0}; });
  frames(1);
  bc->KickInput();
  frames(8);
  // The reset makes the next Kick number 1 again but leaves isInAir set. That is why the launch
  // uses the first kick's vector while the turn is still worked out as for an air kick.
  bc->ResetJumps();
  bc->Kick();
  eng::Vec3 v = bc->body->velocity();
  EXPECT_FLOAT_EQ(v.x, 2.615f);
  EXPECT_FLOAT_EQ(v.y, 11.138f);
  EXPECT_EQ(bc->getJumps(), 1);
  EXPECT_EQ(bc->count, 0);
  EXPECT_GE(bc->getFinishAngle(), 360.f);  // airborne: the extra whole turn
  // Whatever angle the flip has reached, the sum is two whole turns: from 60 degrees the rest is
  // 300, plus 360 makes 660, and 60 + 660 = 720.
  EXPECT_NEAR(bc->getStartAngle() + bc->getFinishAngle(), 720.f, 1e-3);

  frames(2);
  bc->KickInput();  // the unspent air kick is still there
  v = bc->body->velocity();
  EXPECT_FLOAT_EQ(v.x, 1.f);
  EXPECT_FLOAT_EQ(v.y, 5.f);
  EXPECT_EQ(bc->count, 1);
}

// ---------------------------------------------------------------- per physics step

TEST_F(CharacterTest, UpwardSpeedIsCappedAtTheKicksVerticalSpeed) {
  struct Case {
    int kicks;      // 0 grounded, 1 ground kick, 2 plus an air kick
    float push;     // vertical speed set before the step
    const char* line;  // expected warning, or null
    float after;    // vertical speed after the component's step
  };
  // The cap is the vertical speed of the latest kick, 11.138 after the first and 5.569 after the
  // halved second. A speed equal to the cap passes without a warning, and the warning gives the
  // speed before clamping in its shortest text.
  const Case cases[] = {
      {1, 20.f, "Catched vy as 20", 11.138f},
      {1, 13.20001f, "Catched vy as 13.20001", 11.138f},
      {1, 11.138f, nullptr, 11.138f},  // at the cap: untouched
      {2, 12.5f, "Catched vy as 12.5", 11.138f * 0.5f},
      {0, 30.f, nullptr, 30.f},  // grounded: no cap
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kicks << " kicks, push " << c.push);
    BottleControl* bc = character({0, 5, 0}, [](BottleControl& b) { b.secondKickPower = 0.5f; });
    frames(1);
    // Both presses may fall in the same frame: the first leaves the ground, so the second already
    // counts as the air kick.
    for (int k = 0; k < c.kicks; ++k) bc->KickInput();
    bc->body->setVelocity({1, c.push, 0});
    log.clear();
    // Called directly with no world step behind it, so the velocity read below is the result of
    // the cap alone, before gravity has acted on it.
    bc->onPhysicsStep();
    auto warnings = log.texts(eng::LogLevel::Warning);
    if (c.line)
      EXPECT_EQ(warnings, std::vector<std::string>{c.line});
    else
      EXPECT_TRUE(warnings.empty());
    EXPECT_FLOAT_EQ(bc->body->velocity().y, c.after);
    EXPECT_FLOAT_EQ(bc->body->velocity().x, 1.f);
    engine.destroy(&bc->object());
    frames(1);
  }
}

// The same cap reached through the engine loop. The end value of about 10.636 also fixes the
// order: the component clamps first and the world integrates gravity afterwards.
TEST_F(CharacterTest, PushAboveTheCapIsClampedAtTheNextStep) {
  BottleControl* bc = character({0, 5, 0});
  frames(1);
  bc->KickInput();
  frames(3);
  bc->body->setVelocity({0, 15, 0});
  log.clear();
  engine.frame(0.02f);  // exactly one physics step
  EXPECT_TRUE(log.contains("Catched vy as 15"));
  // Capped, then one step of the flight's own gravity.
  EXPECT_NEAR(bc->body->velocity().y, 11.138f - 25.082f * 0.02f, 1e-3);
}

TEST_F(CharacterTest, OwnGravityIsAnAccelerationGroundedOrAirborne) {
  struct Case {
    bool inAir;
    float mass;
    float vyAfterOneStep;
  };
  // Mass must not matter. If gravity were applied as a plain force, mass 3 would fall at a third
  // of the speed, -0.065 instead of -0.196 on the ground. The exact values also leave no room for
  // a second gravity added by the world.
  const Case cases[] = {
      {false, 1, -9.8f * 0.02f},
      {false, 3, -9.8f * 0.02f},
      {true, 1, -25.082f * 0.02f},
      {true, 3, -25.082f * 0.02f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.inAir ? "airborne" : "grounded") << ", mass " << c.mass);
    // The flight state is set directly, without a kick, so no launch speed mixes with the fall.
    BottleControl* bc = character({0, 5, 0}, [&](BottleControl& b) { b.isInAir = c.inAir; });
    bc->body->setMass(c.mass);
    frames(1);
    // The frame before may already have made the character fall; zeroing the velocity makes the
    // next step start from rest.
    bc->body->setVelocity({});
    engine.frame(0.02f);  // exactly one physics step
    EXPECT_NEAR(bc->body->velocity().y, c.vyAfterOneStep, 1e-4);
    engine.destroy(&bc->object());
    frames(1);
  }
}

TEST_F(CharacterTest, FlipCurveShape) {
  // After the same number of steps: 0.5 acts as 1 (and is stored as 1); 2 turns faster early.
  auto angleAfter = [&](float koeff, int steps, float* storedKoeff) {
    // Each run gets its own character, removed at the end, so the angle after a given number of
    // steps depends only on the coefficient.
    BottleControl* bc = character({0, 5, 0}, [&](BottleControl& b) { b.speedKoeff = koeff; });
    frames(1);
    bc->KickInput();
    // Frames of exactly 0.02 s run one physics step each, which makes `steps` a count of physics
    // steps.
    for (int i = 0; i < steps; ++i) engine.frame(0.02f);
    float a = bc->NormBodyAngle();
    if (storedKoeff) *storedKoeff = bc->speedKoeff;
    engine.destroy(&bc->object());
    frames(1);
    return a;
  };
  float stored = 0;
  float half = angleAfter(0.5f, 10, &stored);
  EXPECT_FLOAT_EQ(stored, 1.f);
  float uniform = angleAfter(1.f, 10, nullptr);
  float fast = angleAfter(2.f, 10, &stored);
  EXPECT_FLOAT_EQ(stored, 2.f);
  EXPECT_NEAR(half, uniform, 1e-3);
  // Ten steps give nine steps' worth of turn, because the first one works with a timer of 0: 360 *
  // 0.18 / 0.7105 = 91.2 degrees.
  EXPECT_NEAR(uniform, 360.f * 9 * 0.02f / (11.138f / 25.082f * 1.6f), 0.05f);
  EXPECT_GT(fast, uniform + 45.f);
  // Both end upright.
  EXPECT_LT(angleDistance(angleAfter(2.f, 60, nullptr), 0), 0.01f);
}

TEST_F(CharacterTest, SlowMotionWhileLeftShiftIsHeld) {
  character({0, 5, 0});
  frames(1);
  engine.input().keyDown("LShift");
  frames(1);
  EXPECT_FLOAT_EQ(engine.time().timeScale(), 0.01f);
  frames(1);
  EXPECT_FLOAT_EQ(engine.time().timeScale(), 0.01f);
  // The release has to be noticed in a per-frame step. At scale 0.01 a frame adds only 0.00017 s
  // of game time, so a physics step comes round about once in 120 frames.
  engine.input().keyUp("LShift");
  frames(1);
  EXPECT_FLOAT_EQ(engine.time().timeScale(), 1.f);
  // Without the key the scale is left to others.
  engine.time().setTimeScale(0.5f);
  frames(2);
  EXPECT_FLOAT_EQ(engine.time().timeScale(), 0.5f);
}

// ---------------------------------------------------------------- contacts

TEST_F(CharacterTest, OnlyUpwardFacingNormalsAreLandings) {
  // Normals given by their angle from +x; 15 cannot be hit exactly in floats, so the edge
  // is probed with the nearest normal on the far side of it.
  auto justBelow15 = [] {
    // Rounding can put atan2 of this pair slightly above 15, which would count as a landing. y is
    // therefore lowered one float at a time until the angle reads 15 or less.
    float x = std::cos(15 * eng::kDeg2Rad), y = std::sin(15 * eng::kDeg2Rad);
    while (std::atan2(y, x) * 57.29578f > 15.f) y = std::nextafter(y, 0.f);
    return eng::Vec3{x, y, 0};
  };
  struct Case {
    const char* name;
    eng::Vec3 normal;
    bool landing;
  };
  auto at = [](float deg) { return eng::Vec3{std::cos(deg * eng::kDeg2Rad), std::sin(deg * eng::kDeg2Rad), 0}; };
  // A landing needs a normal strictly between 15 and 165 degrees: 164.9 is one, 15 and 165
  // themselves are not.
  const Case cases[] = {
      {"14", at(14), false},           {"15", justBelow15(), false}, {"20", at(20), true},
      {"90 (flat)", at(90), true},     {"160", at(160), true},       {"164.9", at(164.9f), true},
      {"165", at(165), false},         {"166", at(166), false},      {"0 (wall)", at(0), false},
      {"180 (wall)", {-1, 0, 0}, false}, {"-90 (ceiling)", at(-90), false},
  };
  // Only lends its identity to the contacts; the character hangs far above at y = 20 and does not
  // reach it.
  eng::Object* table = box("Table", {0, 0, 0}, {2, 1});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BottleControl* bc = character({0, 20, 0});
    frames(5);
    // Puts the character in the state of a flight with its air kick spent, so a landing shows in
    // both fields and a refused one leaves both alone.
    bc->isInAir = true;
    bc->count = 1;
    bc->onContactBegin(contactWithNormal(table, bc, c.normal));
    EXPECT_EQ(!bc->isInAir, c.landing);
    EXPECT_EQ(bc->count == 0, c.landing);
    engine.destroy(&bc->object());
    frames(1);
  }
}

TEST_F(CharacterTest, TiltedFurnitureInTheRealWorld) {
  // Boxes turned about z: their top face normal points at 90 + tilt degrees.
  struct Case {
    float tilt;
    bool landing;
  };
  // The limits seen from real collisions: a tilt of 70 gives a face normal at 160 and -70 gives
  // 20, both landings. 76 gives 166 and -76 gives 14, both outside the range.
  const Case cases[] = {{70, true}, {-70, true}, {76, false}, {-76, false}, {0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tilt);
    eng::Object* slope = box("Slope", {0, 0, 0}, {6, 0.5f}, c.tilt);
    // The capsule's lower half circle starts a little off the face centre, along the face
    // normal, so falling straight down it meets the face and not an edge.
    float t = c.tilt * eng::kDeg2Rad;
    // The box's up direction (0, 1) turned by the tilt, that is, the outward normal of its top
    // face.
    eng::Vec3 n{-std::sin(t), std::cos(t), 0};
    eng::Vec3 faceCentre = n * 0.25f;
    eng::Vec3 start = faceCentre + n * 0.5f + eng::Vec3{0, 0.55f, 0};
    BottleControl* bc = character(start);
    bc->isInAir = true;  // falling under the flight's gravity, held upright
    bool began = false;
    // Runs for up to one second and stops at the landing. On the steep slopes there is no landing,
    // so the loop runs out and `began` has to show that the character did touch.
    for (int i = 0; i < 60 && bc->isInAir; ++i) {
      engine.frame(kFrame);
      began = began || !pulses.empty();
    }
    EXPECT_TRUE(began);  // the contact happened
    EXPECT_EQ(!bc->isInAir, c.landing);
    engine.destroy(&bc->object());
    engine.destroy(slope);
    frames(1);
    // Pulses carried over from this slope would make `began` true for the next one before anything
    // was touched.
    pulses.clear();
  }
}

TEST_F(CharacterTest, WallInFlightGivesFeedbackButNoLanding) {
  BottleControl* bc = character({0, 2, 0});
  eng::Animator* anim = addSkinAnimator(bc);
  // The near face stands at 1.6 - 0.25 = 1.35, and the wall is tall enough that the flight cannot
  // clear it.
  box("Wall", {1.6f, 2, 0}, {0.5f, 30});
  frames(3);
  bc->KickInput();
  ASSERT_TRUE(anim->getBool("Jump"));
  // The kick's own dust, counted here so that the second puff below can be put down to the wall.
  ASSERT_EQ(dustCount(), 1);
  for (int i = 0; i < 40 && pulses.empty(); ++i) engine.frame(kFrame);
  ASSERT_EQ(pulses, std::vector<int64_t>{6});
  EXPECT_EQ(dustCount(), 2);
  EXPECT_FALSE(anim->getBool("Jump"));
  EXPECT_TRUE(bc->isInAir);
  // The wall neither ends the flight nor resets the jumps, so it gives no fresh ground kick.
  EXPECT_EQ(bc->getJumps(), 1);
  float timer = bc->getJumpTimer();
  frames(3);
  EXPECT_GT(bc->getJumpTimer(), timer);  // the flip goes on
  EXPECT_TRUE(log.contains("Wall"));     // the touched object's name is logged
  EXPECT_EQ(plays("sounds/gameover"), 0);
}

TEST_F(CharacterTest, ContactInAirLeavesDustOneUnitBelow) {
  eng::Object* table = box("Table", {0, 0, 0}, {2, 1});
  BottleControl* bc = character({2, 6, 0});
  frames(5);
  bc->KickInput();
  // Clears the kick's dust so that only the contact's puff is left to count. The removal is
  // completed by the frames run next.
  for (auto* d : dusts()) engine.destroy(d);
  frames(4);
  eng::Vec3 p = bc->transform().position();
  bc->onContactBegin(contactFrom(table, bc, 90));
  auto made = dusts();
  ASSERT_EQ(made.size(), 1u);
  // One full unit below, as opposed to the 0.9 of a kick's dust.
  EXPECT_FLOAT_EQ(made[0]->transform().position().y, p.y - 1.f);
  EXPECT_FLOAT_EQ(made[0]->transform().position().x, p.x);
}

TEST_F(CharacterTest, NoLandingWithinTwoFramesOfAKick) {
  eng::Object* table = box("Table", {0, 0, 0}, {2, 1});
  // The frame counts straddle the limit: a contact 2 frames after the kick is still refused as a
  // landing, and at 3 frames it is accepted. This keeps the surface just left from ending the new
  // flight at once.
  for (int after : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(testing::Message() << after << " frames after the kick");
    BottleControl* bc = character({0, 20, 0});
    frames(5);
    bc->KickInput();
    frames(after);
    bc->onContactBegin(contactFrom(table, bc, 90));
    EXPECT_EQ(!bc->isInAir, after >= 3);
    EXPECT_EQ(pulses.size(), 1u);  // the feedback comes anyway
    pulses.clear();
    engine.destroy(&bc->object());
    frames(1);
  }
}

TEST_F(CharacterTest, OneLandingPerFrame) {
  eng::Object* a = box("TableA", {0, 0, 0}, {2, 1});
  eng::Object* b = box("TableB", {3, 0, 0}, {2, 1});
  BottleControl* bc = character({0, 20, 0});
  frames(5);
  bc->isInAir = true;
  bc->onContactBegin(contactFrom(a, bc, 90));
  ASSERT_FALSE(bc->isInAir);
  EXPECT_EQ(bc->getLastCollideFrame(), frameNow());
  // Put back in the air by hand within the same frame, so only the frame number of the last
  // landing can turn the second contact down.
  bc->isInAir = true;
  bc->count = 1;
  bc->onContactBegin(contactFrom(b, bc, 90));
  EXPECT_TRUE(bc->isInAir);
  EXPECT_EQ(bc->count, 1);
  // One frame later the number differs, and the same contact counts.
  frames(1);
  bc->onContactBegin(contactFrom(b, bc, 90));
  EXPECT_FALSE(bc->isInAir);
}

TEST_F(CharacterTest, ContactWithoutPointsIsNeverALanding) {
  eng::Object* table = box("Table", {0, 0, 0}, {2, 1});
  BottleControl* bc = character({0, 20, 0});
  frames(5);
  bc->isInAir = true;
  eng::Contact c = contactFrom(table, bc, 90);
  // Without points there is no normal to judge, so the flight goes on. The vibration does not
  // depend on the points and still comes.
  c.points.clear();
  bc->onContactBegin(c);
  EXPECT_TRUE(bc->isInAir);
  EXPECT_EQ(pulses, std::vector<int64_t>{6});
}

TEST_F(CharacterTest, LandingSettlesTheBody) {
  eng::Object* table = box("Table", {0, 0, 0}, {2, 1});
  BottleControl* bc = character({0, 20, 0});
  frames(1);
  // Two presses in one frame use up the ground kick and the air kick, so the landing has both
  // counters to reset.
  bc->KickInput();
  bc->KickInput();
  frames(5);
  // The inertia the body had before the test changes it, kept as the value a landing must bring
  // back.
  const float derived = bc->body->inertia();
  bc->body->setInertia(derived * 10);
  bc->body->setInertiaTensorRotation(eng::Quat::euler(0, 0, 30));
  bc->body->setVelocity({3, -4, 0});
  bc->body->setAngularVelocity(5);
  // Five frames have passed since the kicks, so the contact lies outside the window in which
  // landings are refused.
  bc->onContactBegin(contactFrom(table, bc, 90));
  eng::Vec3 v = bc->body->velocity();
  EXPECT_EQ(v.x, 0.f);
  EXPECT_FLOAT_EQ(v.y, -4.f);  // the vertical speed stays
  EXPECT_EQ(bc->body->angularVelocity(), 0.f);
  EXPECT_NEAR(bc->body->inertia(), derived, derived * 1e-4);
  EXPECT_EQ(bc->body->inertiaTensorRotation(), eng::Quat::identity());
  EXPECT_EQ(bc->getJumps(), 0);
  EXPECT_EQ(bc->count, 0);
  EXPECT_FALSE(bc->isInAir);
  EXPECT_FALSE(bc->getNoJumpFlag());

  // Two more kicks are available.
  frames(3);
  bc->KickInput();
  bc->KickInput();
  EXPECT_EQ(bc->getJumps(), 2);
  EXPECT_EQ(bc->count, 1);
}

TEST_F(CharacterTest, LandingOnFurnitureInTheRealWorld) {
  box("Table", {0, 0, 0}, {4, 1});
  // The flight is back at launch height after 2 * 11.138 / 25.082 = 0.888 s, having covered about
  // 2.3 units. From -1.4 that leads to about 0.9, well inside a table that ends at x = 2.
  BottleControl* bc = character({-1.4f, 2, 0});
  frames(3);
  bc->KickInput();
  for (int i = 0; i < 120 && bc->isInAir; ++i) engine.frame(kFrame);
  ASSERT_FALSE(bc->isInAir);
  EXPECT_EQ(bc->body->velocity().x, 0.f);
  // The flip takes 0.71 s and is over before the landing, so the character should touch down
  // upright.
  EXPECT_LT(angleDistance(bc->NormBodyAngle(), 0), 1.f);
  EXPECT_FALSE(bc->getNoJumpFlag());
  EXPECT_TRUE(log.contains("Table"));
}

TEST_F(CharacterTest, FloorByNameOrLayerFailsUnlessGarterMode) {
  const int ground = 8;
  struct Case {
    const char* name;
    int layer;
    bool garter;
    float normalDeg;
    bool miss;
  };
  // Either the name or the layer is enough to make a floor, and garter mode overrides both. The
  // last row shows the order of the checks: the contact must first be a landing before it can be a
  // miss.
  const Case cases[] = {
      {"Floor", 0, false, 90, true},
      {"Room3_Floor_L", 0, false, 90, true},  // contains "Floor"
      {"floor", 0, false, 90, false},         // case-sensitive
      {"Table", ground, false, 90, true},     // by layer
      {"Table", 0, false, 90, false},
      {"Floor", 0, true, 90, false},  // garter mode: an ordinary landing
      {"Table", ground, true, 90, false},
      {"Floor", 0, false, 180, false},  // a floor's side is no landing, so no miss
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " layer " << c.layer << (c.garter ? " garter" : ""));
    eng::Object* other = box(c.name, {0, 0, 0}, {2, 1}, 0, c.layer);
    BottleControl* bc = character({0, 20, 0}, [&](BottleControl& b) { b.isGarterMode = c.garter; });
    frames(5);
    bc->isInAir = true;
    bc->onContactBegin(contactFrom(other, bc, c.normalDeg));
    EXPECT_EQ(bc->getNoJumpFlag(), c.miss);
    EXPECT_EQ(screens->levelFail->activeSelf(), c.miss);
    // A miss on the floor is still a landing: the flight ends in those rows too.
    EXPECT_EQ(!bc->isInAir, c.normalDeg == 90);
    // The screens outlive the cases, so they are put back for the next row to start from an open
    // in-game screen.
    screens->levelFail->setActive(false);
    screens->inGame->setActive(true);
    engine.destroy(other);
    engine.destroy(&bc->object());
    frames(1);
  }
}

TEST_F(CharacterTest, MissOpensTheRightScreenForTheLevelKind) {
  struct Case {
    WorldControl::SceneType type;
    bool continueOffer;
  };
  for (const auto& c : {Case{WorldControl::SceneType::Regular, false}, Case{WorldControl::SceneType::Random, true}}) {
    SCOPED_TRACE(c.continueOffer ? "Random" : "Regular");
    worldControl->CurrentSceneType = c.type;
    screens->inGame->setActive(true);
    screens->levelFail->setActive(false);
    screens->continueLevel->setActive(false);
    audio->clearPlayed();
    // The audio manager is shared by both cases, so its game-over flag is put back together with
    // the play record; each case then expects exactly one game-over sound.
    veggo::AudioManager::Instance->isPlayGameOver = false;
    BottleControl* bc = character({4.25f, 1.5f, 0});
    frames(1);
    bc->Miss();
    // The place of the miss is stored in the level state for both kinds of level, not just where a
    // continue is offered.
    EXPECT_EQ(worldControl->LastCheckpoint, bc->transform().position());
    EXPECT_FALSE(screens->inGame->activeSelf());
    EXPECT_EQ(screens->continueLevel->activeSelf(), c.continueOffer);
    EXPECT_EQ(screens->levelFail->activeSelf(), !c.continueOffer);
    EXPECT_TRUE(bc->getNoJumpFlag());
    bc->Miss();  // a second miss is silent
    EXPECT_EQ(plays("sounds/gameover"), 1);
    engine.destroy(&bc->object());
    frames(1);
  }
}

TEST_F(CharacterTest, MissWithoutLevelOrScreensDoesNotCrash) {
  BottleControl* bc = character({0, 5, 0});
  frames(1);
  engine.destroy(&screens->object());
  engine.destroy(&worldControl->object());
  frames(1);
  // The static instance reads as empty once its object is gone, which is what lets the character
  // notice that there is no level.
  ASSERT_FALSE(WorldControl::Instance);
  log.clear();
  bc->Miss();
  EXPECT_TRUE(bc->getNoJumpFlag());
  // The missing pieces are reported as a warning, and the miss itself still takes hold.
  EXPECT_FALSE(log.texts(eng::LogLevel::Warning).empty());
}

TEST_F(CharacterTest, LandingOnTheCatchPlateEndsTheAttemptAndRemovesTheCharacter) {
  box("UkeZara_01", {0, 0, 0}, {3, 0.5f});
  BottleControl* bc = character({0, 2, 0});
  eng::Object* cam = engine.createObject("Camera");
  auto* follow = cam->addComponent<veggo::CameraFollow>();
  follow->trackingObject = &bc->transform();
  follow->speed = 5;
  engine.addSubsystem<veggo::StepTracer>();
  int steps = 0;
  // The comparison adds 1 for a step entry and 0 for other types, so `steps` counts the traced
  // physics steps.
  eng::Trace::setSink([&](const std::string& type, nlohmann::json) { steps += type == "step"; });
  bc->isInAir = true;
  // The plain pointer dangles once the landing removes the character. This reference turns false
  // at that moment and ends the loop, so nothing reads `bc` afterwards.
  eng::Ref<BottleControl> ref(bc);
  for (int i = 0; i < 60 && ref; ++i) engine.frame(kFrame);
  ASSERT_FALSE(ref);  // gone at the end of the landing frame
  EXPECT_FALSE(BottleControl::Instance);
  EXPECT_TRUE(screens->levelFail->activeSelf());
  EXPECT_FALSE(screens->inGame->activeSelf());
  EXPECT_EQ(plays("sounds/gameover"), 1);
  // The level goes on without its character.
  eng::Vec3 camPos = cam->transform().position();
  int before = steps;
  // Half a second, some 25 physics steps, with neither a camera target nor a character to trace:
  // the camera must stay and no step entry may be added.
  frames(30);
  EXPECT_EQ(cam->transform().position(), camPos);
  EXPECT_EQ(steps, before);
}

// ---------------------------------------------------------------- services

TEST_F(CharacterTest, EnableMaskCoversTheActiveSpritesOfTheSkin) {
  BottleControl* bc = character({0, 5, 0});
  eng::Object* skin = engine.createObject("Skin00", engine.createObject("Skins", &bc->object()));
  auto* body = skin->addComponent<eng::SpriteRenderer>();
  auto* face = engine.createObject("Face", skin)->addComponent<eng::SpriteRenderer>();
  eng::Object* hidden = engine.createObject("Hat", skin);
  auto* hat = hidden->addComponent<eng::SpriteRenderer>();
  // Switched off before the mask is applied, so its renderer must be passed over although it sits
  // under the skin.
  hidden->setActive(false);
  // Stands outside the character's tree, so it shows that the search does not reach beyond it.
  auto* elsewhere = engine.createObject("Lamp")->addComponent<eng::SpriteRenderer>();

  bc->EnableMask();
  EXPECT_EQ(body->maskInteraction, eng::MaskInteraction::VisibleInsideMask);
  EXPECT_EQ(face->maskInteraction, eng::MaskInteraction::VisibleInsideMask);
  EXPECT_EQ(hat->maskInteraction, eng::MaskInteraction::None);
  EXPECT_EQ(elsewhere->maskInteraction, eng::MaskInteraction::None);

  // The skin selector's seam: exactly the objects it hands over (empty entries skipped).
  BottleControl::EnableMask({eng::Ref<eng::Object>(&elsewhere->object()), eng::Ref<eng::Object>()});
  EXPECT_EQ(elsewhere->maskInteraction, eng::MaskInteraction::VisibleInsideMask);
}

// The looks a keeper above the character hands over (the skin collection) are the ones masked,
// not what sits under the character; a keeper with none leaves the fallback.
TEST_F(CharacterTest, EnableMaskCoversTheLooksItsKeeperHandsOver) {
  // A component that also implements the looks interface, so the character can find it among the
  // components without knowing its type.
  struct Keeper : eng::Component, veggo::CharacterLooks {
    std::vector<eng::Ref<eng::Object>> kept;
    const std::vector<eng::Ref<eng::Object>>& looks() const override { return kept; }
  };
  BottleControl* bc = character({0, 5, 0});
  auto* under = engine.createObject("Skin00", &bc->object())->addComponent<eng::SpriteRenderer>();
  eng::Object* shelf = engine.createObject("Economy");
  shelf->setActive(false);  // the keeper is asked even when its object is off
  Keeper* keeper = shelf->addComponent<Keeper>();

  bc->EnableMask();
  EXPECT_EQ(under->maskInteraction, eng::MaskInteraction::VisibleInsideMask) << "no looks: what sits under it";

  // Put back to None so that the second call is judged on its own: had the fallback run again, the
  // mask would return here.
  under->maskInteraction = eng::MaskInteraction::None;
  eng::Object* look = engine.createObject("Look");
  auto* lookSprite = look->addComponent<eng::SpriteRenderer>();
  // The look lives at the root, away from the character, so it can only have been reached through
  // the keeper.
  keeper->kept = {eng::Ref<eng::Object>(look)};
  bc->EnableMask();
  EXPECT_EQ(lookSprite->maskInteraction, eng::MaskInteraction::VisibleInsideMask);
  EXPECT_EQ(under->maskInteraction, eng::MaskInteraction::None);
}

TEST_F(CharacterTest, VibrateForwardsTheDuration) {
  BottleControl* bc = character({0, 5, 0});
  bc->Vibrate(6);
  bc->Vibrate(120);
  EXPECT_EQ(pulses, (std::vector<int64_t>{6, 120}));
}

TEST_F(CharacterTest, StepTraceFollowsTheCharacterAfterTheWorldStep) {
  engine.addSubsystem<veggo::StepTracer>();
  std::vector<nlohmann::json> steps;
  eng::Trace::setSink([&](const std::string& type, nlohmann::json f) {
    if (type == "step") steps.push_back(std::move(f));
  });
  // One full physics step passes, so the empty list means the tracer had nobody to follow and not
  // that no step was run.
  engine.frame(0.02f);
  EXPECT_TRUE(steps.empty());  // no character yet

  BottleControl* bc = character({0, 5, 0});
  frames(1);
  bc->KickInput();
  // Drops the entries of the earlier frame, leaving exactly the one that belongs to the next step.
  steps.clear();
  engine.frame(0.02f);
  ASSERT_EQ(steps.size(), 1u);
  const auto& s = steps[0];
  eng::Vec3 p = bc->transform().position();
  eng::Vec3 v = bc->body->velocity();
  // Compared without tolerance: the trace must hold the very values the body has after the step,
  // with nothing rounded on the way.
  EXPECT_EQ(s["pos"], (nlohmann::json{p.x, p.y, p.z}));
  EXPECT_EQ(s["vel"], (nlohmann::json{v.x, v.y, v.z}));
  EXPECT_FLOAT_EQ(s["angle"].get<float>(), bc->NormBodyAngle());
  EXPECT_EQ(s["isInAir"], true);
  EXPECT_EQ(s["jumps"], 1);
  EXPECT_EQ(s["count"], 0);
  // One step of flight gravity has already been taken off, 11.138 - 0.502 = 10.636; a trace
  // written before the world step would still show the launch speed.
  EXPECT_LT(v.y, 11.138f);  // the state after the step, not before
}

TEST_F(CharacterTest, RegisteredFieldsAndOperations) {
  veggo::registerCharacterComponents();
  veggo::registerCharacterComponents();  // twice is fine
  const eng::ComponentType* t = eng::ComponentRegistry::global().find("BottleControl");
  ASSERT_NE(t, nullptr);

  BottleControl* bc = character({0, 5, 0});
  // The comparison covers names, spelling and order, so renaming, moving or adding a registered
  // field shows up here.
  EXPECT_EQ(testing_support::fieldNamesOf(*t, *bc),
            (std::vector<std::string>{"firstKickPower", "firstKickVector", "firstKickVectorVirtical", "secondKickPower",
                                      "secondKickVector", "torqPower", "overshootTimeKoeff", "gravity", "speedKoeff",
                                      "body", "isInAir", "JumpParticle", "VegAnim", "isGarterMode", "onVirticalJump",
                                      "count"}));
  for (const char* op : {"KickInput", "Kick", "ResetJumps", "Miss", "EnableMask"})
    EXPECT_TRUE(t->operations.count(op)) << op;

  // The kick button reaches the character by operation name.
  frames(1);
  // Returns true when the name is registered. The check after it makes sure that the call really
  // reached the kick.
  EXPECT_TRUE(bc->callOperation("KickInput"));
  EXPECT_TRUE(bc->isInAir);
}

}  // namespace
