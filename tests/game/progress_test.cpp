// The in-level progress display: course length, the bar and icon, level numbers and the
// delayed kick button.

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/base/GameContext.h"
#include "game/flow/InGame.h"
#include "game/flow/LevelFlowComponents.h"
#include "game/world/RoomDef.h"
#include "game/world/WorldControl.h"
#include "support/field_names.h"

namespace veggo {
namespace {

// Builds a small course in code, puts the InGame screen over it, runs fixed frames and reads back
// the bar, the icon, the level texts and the kick button. SetUp lays out the rooms and the
// character and publishes them through WorldControl::Instance before a test builds its screen.
// screen() then assembles the widget tree, fills in the component's references and finishes
// construction. Tests move the character and run a frame, or call Init and UpdateDistance
// directly. The measured share is the part of the course still ahead, so it falls from 1 to 0
// while the bar fills.
constexpr float kFrame = 1 / 60.f;

// Rooms laid end to start along x: leading empty [0, 5], first level room [5, 15] with its
// spawn point at x = 7, finish room [15, 25], trailing empty room with its origin at 25.
// The course is 25 - 7 = 18 long; the icon track runs from x = 100 to x = 300.
class ProgressTest : public testing::Test {
 protected:
  // The order matters: room() appends to world->Rooms, so the world has to exist first, and the
  // rooms must be added from left to right because the last one supplies the target.
  void SetUp() override {
    eng::Log::setEcho(false);
    engine.addSubsystem<eng::Tweens>();

    // The level assembly only as the holder of the level's state: never finished, so it
    // builds nothing itself.
    eng::Object* w = engine.constructObject("World");
    world = w->addComponent<WorldControl>();
    WorldControl::Instance = world;
    room("Empty0", 0, 5, 1);
    room("Level", 5, 10, 2);
    room("FinishRoom", 15, 10, 5);
    room("Empty1", 25, 5, 1);
    eng::Object* veggo = engine.createObject("Veggo");
    world->trackedObject = veggo;
    // x = 7 is the level room's origin 5 plus its spawn offset 2, so the character starts with the
    // whole course ahead.
    veggo->transform().setPosition({7, 2, 0});
  }

  void TearDown() override {
    engine.clear();
  }

  // A room whose origin is its start point.
  void room(const std::string& name, float x, float length, float spawnX) {
    eng::Object* o = engine.createObject(name);
    o->transform().setPosition({x, 0, 0});
    auto* r = o->addComponent<RoomDef>();
    r->startPoint = &engine.createObject("Start", o)->transform();
    eng::Object* end = engine.createObject("End", o);
    end->transform().setLocalPosition({length, 0, 0});
    r->endPoint = &end->transform();
    eng::Object* spawn = engine.createObject("Spawn", o);
    spawn->transform().setLocalPosition({spawnX, 2, 0});
    r->spawnPoint = &spawn->transform();
    // Position in this list has meaning: index 2 is the finish room, whose end point closes the
    // course, and the last entry is the trailing empty room.
    world->Rooms.emplace_back(r);
  }

  // The in-level screen with its widgets; `screenActive` false leaves it hidden.
  InGame* screen(bool screenActive = true, float delay = 1.f) {
    eng::Object* root = engine.constructObject("InGame");
    root->setActive(screenActive);
    auto* c = root->addComponent<InGame>();
    c->currentLevel = engine.constructObject("CurrentLevel", root)->addComponent<eng::Text>();
    c->nextLevel = engine.constructObject("NextLevel", root)->addComponent<eng::Text>();
    c->fillImage = engine.constructObject("BarFill", root)->addComponent<eng::Image>();
    c->fillImage->type = eng::Image::Type::Filled;
    eng::Object* kick = engine.constructObject("KickButton", root);
    // Starts hidden, so a later activeSelf() of true can come only from the component's delay.
    kick->setActive(false);
    c->kickButton = kick->addComponent<eng::Button>();
    c->timeToEnableKickButton = delay;
    eng::Object* a = engine.constructObject("TrackStart", root);
    a->transform().setPosition({100, 40, 0});
    eng::Object* b = engine.constructObject("TrackEnd", root);
    b->transform().setPosition({300, 40, 0});
    c->startPos = &a->transform();
    c->endPos = &b->transform();
    eng::Object* icon = engine.constructObject("VegIcon", root);
    // Off the track on purpose: x = -50 shows that the icon really gets placed, and y = 55 and z =
    // 2 differ from the track's 40 and 0, so copying a whole track position would be noticed.
    icon->transform().setPosition({-50, 55, 2});
    c->VegIcon = icon;
    // Construction finishes last, so the component's start-up finds its widgets, track ends and
    // delay already set.
    engine.finishConstruction(root);
    return c;
  }

  eng::Object* veggo() { return world->trackedObject.get(); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine.frame(kFrame);
  }

  eng::Engine engine;
  WorldControl* world = nullptr;
};

TEST_F(ProgressTest, SetUpMeasuresTheCourseAndPlacesTheIconAtTheTrackStart) {
  InGame* c = screen();
  engine.frame(kFrame);
  EXPECT_EQ(InGame::instance.get(), c);
  EXPECT_EQ(c->player.get(), &veggo()->transform());
  EXPECT_EQ(c->target.get(), &world->Rooms.back()->transform());
  EXPECT_FLOAT_EQ(c->DistanceRequired, 18.f);
  EXPECT_FLOAT_EQ(c->XLength, 200.f);
  eng::Vec3 icon = c->VegIcon->transform().position();
  EXPECT_FLOAT_EQ(icon.x, 100.f);
  EXPECT_FLOAT_EQ(icon.y, 55.f);  // its own height and depth are kept
  EXPECT_FLOAT_EQ(icon.z, 2.f);
}

// The expected share is (25 - x) / 18 held within 0 and 1. At x = 11.5 that is 13.5 / 18 = 0.75,
// so the bar is filled to 0.25 and the icon stands at 100 + 0.25 * 200 = 150. At x = 3 the raw
// value 22 / 18 is cut to 1, and at x = 30 the raw value -5 / 18 is raised to 0.
TEST_F(ProgressTest, BarAndIconFollowTheCharacter) {
  struct Case {
    const char* what;
    float characterX;
    float share;  // CurrentProgressNormalized
  };
  const Case cases[] = {
      {"at the spawn point", 7, 1},
      {"at the finish room's end", 25, 0},
      {"halfway", 16, 0.5f},
      {"a quarter in", 11.5f, 0.75f},
      {"behind the spawn point", 3, 1},
      {"past the target", 30, 0},
  };
  InGame* c = screen();
  engine.frame(kFrame);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    veggo()->transform().setPosition({k.characterX, 2, 0});
    engine.frame(kFrame);
    EXPECT_NEAR(c->CurrentProgressNormalized, k.share, 1e-5);
    EXPECT_NEAR(c->fillImage->fillAmount, 1 - k.share, 1e-5);
    eng::Vec3 icon = c->VegIcon->transform().position();
    EXPECT_NEAR(icon.x, 100 + (1 - k.share) * 200, 1e-3);
    EXPECT_FLOAT_EQ(icon.y, 55.f);
    EXPECT_FLOAT_EQ(icon.z, 2.f);
  }
}

// No frame runs between the call and the checks, so the bar and icon must be updated by
// UpdateDistance itself. For 4.5 the share is 4.5 / 18 = 0.25, and 27 would give 1.5 without the
// clamp.
TEST_F(ProgressTest, UpdateDistanceClampsTheShare) {
  struct Case {
    float distanceNow;
    float share;
  };
  const Case cases[] = {{18, 1}, {0, 0}, {9, 0.5f}, {27, 1}, {-4, 0}, {4.5f, 0.25f}};
  InGame* c = screen();
  engine.frame(kFrame);
  for (const auto& k : cases) {
    SCOPED_TRACE(k.distanceNow);
    c->UpdateDistance(k.distanceNow);
    EXPECT_NEAR(c->CurrentProgressNormalized, k.share, 1e-6);
    EXPECT_NEAR(c->fillImage->fillAmount, 1 - k.share, 1e-6);
    EXPECT_NEAR(c->VegIcon->transform().position().x, 100 + (1 - k.share) * 200, 1e-3);
  }
}

// The second label shows the level plus one. The last row is the largest 32-bit int, where adding
// one in int would overflow, so the sum needs a wider type.
TEST_F(ProgressTest, LevelNumbersCountFromZero) {
  struct Case {
    int level;
    const char* current;
    const char* next;
  };
  const Case cases[] = {{0, "0", "1"}, {5, "5", "6"}, {41, "41", "42"}, {1234, "1234", "1235"},
                         {2147483647, "2147483647", "2147483648"}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.level);
    world->currentLevel = k.level;
    InGame* c = screen();
    engine.frame(kFrame);
    EXPECT_EQ(c->currentLevel->text, k.current);
    EXPECT_EQ(c->nextLevel->text, k.next);
    // The old screen is destroyed and a frame is run before the next row builds its own, so two
    // screens do not compete for InGame::instance.
    engine.destroy(&c->object());
    engine.frame(kFrame);
  }
}

TEST_F(ProgressTest, InitZeroesTheProgressAndRemeasures) {
  InGame* c = screen();
  engine.frame(kFrame);
  // At x = 20 the share is 5 / 18, about 0.28; it has to be above zero here or the zero after Init
  // would prove nothing.
  veggo()->transform().setPosition({20, 2, 0});
  engine.frame(kFrame);
  ASSERT_GT(c->CurrentProgressNormalized, 0.f);
  // The finish room starts at 15, so its end moves to 35 and the course becomes 35 - 7 = 28. The
  // character stands at 20 by now, which shows that the length is taken from the spawn point and
  // not from the character.
  world->Rooms[2]->endPoint->setLocalPosition({20, 0, 0});  // a longer finish room
  c->Init();
  EXPECT_FLOAT_EQ(c->CurrentProgressNormalized, 0.f);
  EXPECT_FLOAT_EQ(c->DistanceRequired, 28.f);
}

// At a time scale of 0.01 the 70 frames amount to about 0.012 s of game time, so a delay counted
// in scaled time would leave the button hidden.
TEST_F(ProgressTest, KickButtonWaitsForRealTimeAlsoInSlowMotion) {
  struct Case {
    float timeScale;
  };
  const Case cases[] = {{1.f}, {0.01f}, {0.5f}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.timeScale);
    engine.time().setTimeScale(k.timeScale);
    InGame* c = screen(true, 1.f);
    eng::Object* kick = &c->kickButton->object();
    frames(50);  // 0.83 s of real time
    EXPECT_FALSE(kick->activeSelf());
    frames(20);  // 1.17 s
    EXPECT_TRUE(kick->activeSelf());
    engine.destroy(&c->object());
    engine.frame(kFrame);
  }
  engine.time().setTimeScale(1.f);
}

TEST_F(ProgressTest, AHiddenScreenStartsItsDelayWhenFirstShown) {
  InGame* c = screen(false, 0.5f);
  // One second while hidden is twice the delay. If that time counted, the button would already be
  // there at the first check after showing the screen.
  frames(60);
  EXPECT_FALSE(InGame::instance);
  eng::Object* kick = &c->kickButton->object();
  c->object().setActive(true);
  frames(20);  // 0.33 s since shown
  EXPECT_FALSE(kick->activeSelf());
  frames(20);
  EXPECT_TRUE(kick->activeSelf());
  EXPECT_EQ(InGame::instance.get(), c);
}

TEST_F(ProgressTest, HiddenWidgetsStillFollowWhileTheComponentRuns) {
  InGame* c = screen();
  engine.frame(kFrame);
  c->fillImage->object().setActive(false);
  c->VegIcon->setActive(false);
  // x = 16 leaves 9 of 18 units, hence a bar at 0.5 and an icon at 200.
  veggo()->transform().setPosition({16, 2, 0});
  engine.frame(kFrame);
  EXPECT_NEAR(c->fillImage->fillAmount, 0.5f, 1e-5);
  EXPECT_NEAR(c->VegIcon->transform().position().x, 200.f, 1e-3);
}

struct MissingCase {
  const char* what;
  bool world;
  bool character;
  int rooms;  // rooms kept
};

// GoogleTest finds this overload through the type's namespace and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.what; }

class ProgressMissingTest : public ProgressTest, public testing::WithParamInterface<MissingCase> {};

TEST_P(ProgressMissingTest, MissingLevelPartsLeaveTheDisplayStill) {
  const MissingCase& k = GetParam();
  // Both cuts go through world, so they must come before the block that may destroy it. Resizing
  // keeps the front of the list: with one room left, only the leading empty room remains.
  if (!k.character) world->trackedObject.reset();
  world->Rooms.resize(static_cast<size_t>(k.rooms));
  if (!k.world) {
    engine.destroy(&world->object());
    engine.frame(kFrame);
  }
  eng::LogCapture log;
  InGame* c = screen(true, 0.1f);
  c->currentLevel.reset();  // an unset text is skipped too
  // Half a second, well past the 0.1 s delay.
  frames(30);
  EXPECT_FALSE(log.texts(eng::LogLevel::Warning).empty());
  EXPECT_EQ(c->CurrentProgressNormalized, 0.f);
  EXPECT_TRUE(c->kickButton->object().activeSelf());  // the button still comes
  // With no course measured there is no particular share to expect, so only the agreement of bar
  // and share is checked. A NaN in either would fail the comparison.
  c->UpdateDistance(3.f);
  EXPECT_FLOAT_EQ(c->fillImage->fillAmount, 1.f - c->CurrentProgressNormalized);
}

// The case names become part of the test names, so they must be unique and made of characters
// GoogleTest accepts there.
INSTANTIATE_TEST_SUITE_P(Cases, ProgressMissingTest,
                         testing::Values(MissingCase{"NoLevelAssembly", false, true, 4},
                                         MissingCase{"NoCharacter", true, false, 4},
                                         MissingCase{"NoRooms", true, true, 0},
                                         MissingCase{"OneRoom", true, true, 1}),
                         [](const testing::TestParamInfo<MissingCase>& i) { return std::string(i.param.what); });

TEST_F(ProgressTest, RegisteredFieldsAndOperations) {
  registerLevelFlowComponents();
  registerLevelFlowComponents();  // a second call changes nothing
  const eng::ComponentType* t = eng::ComponentRegistry::global().find("InGame");
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(t->operations.count("Init"));
  EXPECT_TRUE(t->operations.count("UpdateDistance"));

  InGame* c = screen();
  // Comparing vectors makes the order of the registered fields count as well as their names.
  EXPECT_EQ(testing_support::fieldNamesOf(*t, *c), (std::vector<std::string>{"player", "target", "currentLevel", "nextLevel", "fillImage",
                                               "DistanceRequired", "CurrentProgressNormalized", "kickButton",
                                               "timeToEnableKickButton", "startPos", "endPos", "XLength",
                                               "VegIcon"}));
  engine.frame(kFrame);
  ASSERT_TRUE(c->callOperation("UpdateDistance", "9"));
  EXPECT_NEAR(c->CurrentProgressNormalized, 0.5f, 1e-6);
  eng::LogCapture log;
  // A malformed argument still counts as a handled call and returns true; the share keeps its 0.5
  // and the problem shows up only in the log.
  ASSERT_TRUE(c->callOperation("UpdateDistance", "far"));
  EXPECT_NEAR(c->CurrentProgressNormalized, 0.5f, 1e-6);
  EXPECT_TRUE(log.contains("InGame: UpdateDistance needs a number, got \"far\""));
}

}  // namespace
}  // namespace veggo
