/*
 * Tests how WorldControl turns a stored level number, a level list and room templates into a chain
 * of rooms, and how RoomDef and RespawnShelf behave on their own. Templates are built in code
 * through makeTemplate and roomTemplate, and the WorldTest fixture holds the content for the next
 * scene. A test sets those fixture fields first and then calls load, which writes the settings,
 * has buildScene construct the scene and returns the WorldControl instance. The checks then read
 * the Rooms table, the live objects, the captured log and the recorded level trace. ResumeTest
 * adds a fixed generated level for the tests about a stored respawn position.
 */
#include <gtest/gtest.h>

#include <limits>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/trace.h"
#include "engine/io/resources.h"
#include "engine/io/scene_loader.h"
#include "engine/io/settings.h"
#include "engine/physics/contact.h"
#include "engine/physics/physics.h"
#include "game/base/GameContext.h"
#include "game/base/UI.h"
#include "game/world/LevelData.h"
#include "game/world/RespawnShelf.h"
#include "game/world/RoomDef.h"
#include "game/world/WorldControl.h"

namespace eng {
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to sit in the namespace of
// Vec3. With it, a failed position check prints coordinates instead of raw bytes.
static void PrintTo(const Vec3& v, std::ostream* os) { *os << "(" << v.x << ", " << v.y << ", " << v.z << ")"; }
}  // namespace eng

namespace veggo {
namespace {

using eng::Object;
using eng::TemplateRef;
using eng::Vec3;
using SceneType = WorldControl::SceneType;
using Names = std::vector<std::string>;

// ---------------------------------------------------------------- templates built in code

class CodeTemplate : public eng::ObjectTemplate {
 public:
  using Fill = std::function<void(eng::Engine&, Object*)>;
  CodeTemplate(std::string id, Fill fill) : id_(std::move(id)), fill_(std::move(fill)) {}
  const std::string& id() const override { return id_; }
  // Builds a fresh object tree on each call, so one template can be placed several times. The root
  // takes the template id as its name, which is what roomNames and liveNamed rely on. The empty
  // check matters because calling an empty std::function throws. The root is returned without a
  // finishConstruction call here.
  Object* build(eng::Engine& e, Object* parent) const override {
    Object* root = e.constructObject(id_, parent);
    if (fill_) fill_(e, root);
    return root;
  }

 private:
  std::string id_;
  Fill fill_;
};

// The id goes both into the reference and into the template, so the two agree. Without a fill the
// result is a bare root object, which is enough where a test looks only at name, parent and
// position, as with "Finish".
TemplateRef makeTemplate(const std::string& id, CodeTemplate::Fill fill = {}) {
  return {id, std::make_shared<CodeTemplate>(id, std::move(fill))};
}

// A room: its root is named after the template id; points are children start, end, spawn
// (the spawn marker) and, optionally, finishPos.
struct RoomSpec {
  // Tests fill this struct with designated initializers, which must follow the declaration order
  // of the members. A new field put between existing ones is fine, but reordering them breaks the
  // callers.
  std::string id;
  // The default points give a room that is 10 units long in x and climbs 1.5 in y. Placed with its
  // start at (4, 0, 0), its root lands at (5, -0.5, 0), its spawn at (7, 0.5, 0) and its end at
  // (14, 1.5, 0).
  Vec3 start{-1.f, 0.5f, 0.f};
  Vec3 end{9.f, 2.f, 0.f};
  Vec3 spawn{2.f, 1.f, 0.f};
  // Left unset, the room's finishPos stays null. As the last room of a level it then needs the
  // finish room, or the fallback at its own end.
  std::optional<Vec3> finish;
  // Markers start inactive, so a test can tell that the level assembly switched one on.
  bool markerActive = false;
  bool withRoomDef = true;
};

// The spec is taken by value and copied into the lambda, because the fill runs later, at each
// build, when the caller's temporary no longer exists.
TemplateRef roomTemplate(RoomSpec s) {
  return makeTemplate(s.id, [s](eng::Engine& e, Object* root) {
    // Leaves a root without RoomDef or points, the shape that the finish room check has to refuse.
    if (!s.withRoomDef) return;
    auto* r = root->addComponent<RoomDef>();
    // Creates the child at a local position and returns its transform, so RoomDef points at real
    // children that move along when the room root is placed.
    auto point = [&](const char* name, Vec3 p) {
      Object* o = e.constructObject(name, root);
      o->transform().setLocalPosition(p);
      return &o->transform();
    };
    r->startPoint = point("start", s.start);
    r->endPoint = point("end", s.end);
    r->spawnPoint = point("spawn", s.spawn);
    r->spawnPoint->object().setActive(s.markerActive);
    if (s.finish) r->finishPos = point("finishPos", *s.finish);
  });
}

Vec3 startOf(const RoomDef& r) { return r.startPoint->position(); }
Vec3 endOf(const RoomDef& r) { return r.endPoint->position(); }

Names roomNames(const WorldControl& w) {
  Names out;
  // A room reference that has lost its object is listed as "<gone>", so a comparison fails with a
  // readable list instead of following a null reference.
  for (auto& r : w.Rooms) out.push_back(r ? r->object().name() : "<gone>");
  return out;
}

// ---------------------------------------------------------------- the scene

class WorldTest : public ::testing::Test {
 protected:
  // Declared first and therefore destroyed last, after the templates and references below.
  // TearDown clears the scene earlier still, while all of these members are alive.
  eng::Engine e;

  // Content of the next scene load.
  std::vector<TemplateRef> hand;
  // Indexes in the level list refer to positions in this vector. Like the other content fields it
  // is read again at each load, so a test may change it between two loads.
  std::vector<TemplateRef> random;
  bool withRandomRooms = true;
  // One record per line, with room indexes separated by commas: "0,1\n2" is two records, the first
  // with two rooms. nullopt stands for having no list at all.
  std::optional<std::string> levelList = "0";
  // Stands at both ends of each built level. Its start is at the origin and its end at x 4, so the
  // first real room of a level starts at (4, 0, 0).
  TemplateRef emptyRoom = roomTemplate({.id = "rooms/empty", .start = {0, 0, 0}, .end = {4, 0, 0}, .spawn = {1, 1, 0}});
  TemplateRef finishRoom =
      roomTemplate({.id = "rooms/finish", .start = {0, 0, 0}, .end = {5, 0, 0}, .spawn = {1, 1, 0}, .finish = Vec3{3, 1, 0}});
  TemplateRef finish = makeTemplate("Finish");
  TemplateRef shelf = makeTemplate("RespawnShelf", [](eng::Engine&, Object* o) { o->addComponent<RespawnShelf>(); });
  // The template brings its own y 3 and z 1, which lets the title test see that AddTitle changes x
  // alone.
  TemplateRef title = makeTemplate("TitleSign", [](eng::Engine&, Object* o) { o->transform().setPosition({0, 3, 1}); });

  // Objects of the last load.
  eng::Ref<Object> player, titleRoot, inGameRoot, titleCamera, inGameCamera, skinButton;
  std::vector<nlohmann::json> traces;

  // Registers the world components and hooks up the two callbacks that make the fixture work: the
  // trace sink keeps the fields of "level" events and drops other types, and the scene builder
  // runs buildScene whatever scene name is asked for.
  void SetUp() override {
    eng::Log::setEcho(false);
    registerWorldComponents();
    eng::Trace::setSink([this](const std::string& type, nlohmann::json f) {
      if (type == "level") traces.push_back(std::move(f));
    });
    e.setSceneBuilder([this](eng::Engine&, const std::string&) {
      buildScene();
      return true;
    });
  }
  void TearDown() override {
    e.clear();
  }

  eng::SettingsStore& settings() { return eng::Settings::of(e); }

  // Builds the whole scene from the fixture fields. The canvas and the world object are made with
  // constructObject, get their component fields, and only then go through finishConstruction, so
  // WorldControl is not finished with its templates still unset. The UI, cameras and player come
  // first because WorldControl holds references to them or works with them.
  void buildScene() {
    Object* canvas = e.constructObject("Canvas");
    auto* ui = canvas->addComponent<UI>();
    auto root = [&](const char* name, bool active) {
      Object* o = e.constructObject(name, canvas);
      o->setActive(active);
      return o;
    };
    titleRoot = root("Title", true);
    // The scene starts on the title: the in-game root and camera are off, the title root and
    // camera on. The resume tests depend on this starting state to see whether the title was
    // skipped.
    inGameRoot = root("InGame", false);
    ui->title = titleRoot;
    ui->inGame = inGameRoot;
    ui->menu = root("Menu", true);
    e.finishConstruction(canvas);

    titleCamera = e.createObject("TitleCamera");
    inGameCamera = e.createObject("InGameCamera");
    inGameCamera->setActive(false);
    skinButton = e.createObject("OpenSkinPanel");
    player = e.createObject("Bottle");
    player->setTag("Player");
    // Stays null when withRandomRooms is false. WorldControl then reports 0 templates and skips
    // the room indexes of a record.
    RandomRooms* rooms = nullptr;
    if (withRandomRooms) {
      rooms = e.createObject("RandomRoomsData")->addComponent<RandomRooms>();
      rooms->templates = random;
    }

    Object* wo = e.constructObject("World");
    auto* w = wo->addComponent<WorldControl>();
    w->roomsTemplates = hand;
    w->randomRooms = rooms;
    w->emptyRoomTemplate = emptyRoom;
    w->finishRoomTemplate = finishRoom;
    w->finishTemplate = finish;
    w->titleTemplate = title;
    w->shelfTemplate = shelf;
    w->trackedObject = player;
    w->titleCamera = titleCamera;
    w->inGameCamera = inGameCamera;
    w->openSkinPanelButton = skinButton;
    // Must stay after the assignments above, since finishing the object is the last step that
    // buildScene takes before the level is checked.
    e.finishConstruction(wo);
  }

  // Stores the level number (none: a fresh save) and (re)loads the scene, as a retry or continue does.
  WorldControl* load(std::optional<int> level) {
    // Removing the key, rather than writing 0, is what makes the no-value case a real fresh save.
    // The other settings are left alone, so a stored spawnPosX survives into the load, as the
    // resume tests need.
    if (level)
      settings().setInt("currentlevel", *level);
    else
      settings().remove("currentlevel");
    eng::overrideTextResource("VeggoStageId", levelList);
    // Cleared before the load, so that afterwards the vector holds the events of this load alone
    // and a test can demand exactly one.
    traces.clear();
    e.frame(1 / 60.f);  // play passes between loads (and the first-frame queue drains)
    EXPECT_TRUE(e.loadSceneNow("Main"));
    // Can be null if no WorldControl came up, hence the ASSERT_NE after each load. A pointer from
    // an earlier load must not be used again, because the reload replaces the object.
    return WorldControl::Instance.get();
  }

  // Searches the whole tree, inactive objects included. A destroyed object is skipped together
  // with its children. The walk is a std::function because a lambda cannot otherwise call itself
  // by name.
  std::vector<Object*> liveNamed(const std::string& name) const {
    std::vector<Object*> out;
    std::function<void(Object*)> walk = [&](Object* o) {
      if (o->destroyed()) return;
      if (o->name() == name) out.push_back(o);
      for (auto* c : o->children()) walk(c);
    };
    for (auto* r : e.roots()) walk(r);
    return out;
  }
  // Counts among root objects only, which is where rooms are placed. It does not check
  // destroyed(), so tests that clear rooms run a frame before counting.
  size_t liveRooms() const {
    size_t n = 0;
    for (auto* r : e.roots())
      if (r->getComponent<RoomDef>()) ++n;
    return n;
  }
};

// ---------------------------------------------------------------- level selection

TEST_F(WorldTest, LevelNumberSelectsHandMadeTemplateOrRecord) {
  // Two hand-made levels and three records make the wrap visible. Levels 0 and 1 take the
  // hand-made templates; from 2 on the record is (level - 2) modulo 3, so level 5 gives 3 % 3 = 0
  // and level 7 gives 5 % 3 = 2.
  hand = {roomTemplate({.id = "hand/0", .finish = Vec3{5, 1, 0}}), roomTemplate({.id = "hand/1", .finish = Vec3{5, 1, 0}})};
  for (int i = 0; i < 3; ++i) random.push_back(roomTemplate({.id = "random/" + std::to_string(i), .finish = Vec3{5, 1, 0}}));
  levelList = "0\n1\n2";
  struct Case {
    int level;
    SceneType type;
    const char* room;
    // A null record is expected in the trace of a hand-made level, where no line of the level list
    // was used.
    nlohmann::json record;
  };
  // n = 2 hand-made levels, m = 3 records.
  const std::vector<Case> cases = {
      {0, SceneType::Regular, "hand/0", nullptr}, {1, SceneType::Regular, "hand/1", nullptr},
      {2, SceneType::Random, "random/0", 0},      {3, SceneType::Random, "random/1", 1},
      {5, SceneType::Random, "random/0", 0},      {7, SceneType::Random, "random/2", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    WorldControl* w = load(c.level);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->currentLevel, c.level);
    EXPECT_EQ(w->CurrentSceneType, c.type);
    EXPECT_EQ(w->RandomLevelsCount(), 3);
    EXPECT_EQ(w->RandomRoomsTemplates().size(), 3u);
    // A hand-made room and a one-room record give the same shape, because both have a finishPos
    // and so need no finish room.
    EXPECT_EQ(roomNames(*w), (Names{"rooms/empty", c.room, "rooms/empty"}));
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0]["currentLevel"], c.level);
    EXPECT_EQ(traces[0]["sceneType"], c.type == SceneType::Regular ? "Regular" : "Random");
    EXPECT_EQ(traces[0]["record"], c.record);
  }
}

TEST_F(WorldTest, AFreshSaveStartsAtTheFirstHandMadeLevel) {
  hand = {roomTemplate({.id = "hand/0", .finish = Vec3{5, 1, 0}}), roomTemplate({.id = "hand/1", .finish = Vec3{5, 1, 0}})};
  // Passing nullopt deletes the stored number, so this covers the default that is used when the
  // key is absent.
  WorldControl* w = load(std::nullopt);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->currentLevel, 0);
  EXPECT_EQ(roomNames(*w), (Names{"rooms/empty", "hand/0", "rooms/empty"}));
}

TEST_F(WorldTest, ANegativeStoredLevelPlaysAndShowsLevelZero) {
  hand = {roomTemplate({.id = "hand/0", .finish = Vec3{5, 1, 0}}), roomTemplate({.id = "hand/1", .finish = Vec3{5, 1, 0}})};
  random = {roomTemplate({.id = "random/0", .finish = Vec3{5, 1, 0}})};
  eng::LogCapture log;
  WorldControl* w = load(-5);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->currentLevel, 0);  // what the progress display and the result screens read
  EXPECT_EQ(w->CurrentSceneType, SceneType::Regular);
  EXPECT_EQ(roomNames(*w), (Names{"rooms/empty", "hand/0", "rooms/empty"}));
  EXPECT_TRUE(log.contains("WorldControl: level number -5 is negative; building hand-made level 0"));
  EXPECT_EQ(settings().getInt("currentlevel"), -5);  // the store is not rewritten by reading it

  // The largest int has to pass through unchanged and still select a record. With two hand-made
  // levels and a single record, each level from 2 on maps to record 0.
  w = load(2147483647);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->currentLevel, 2147483647);
  EXPECT_EQ(w->CurrentSceneType, SceneType::Random);
}

// ---------------------------------------------------------------- chaining and the Rooms table

TEST_F(WorldTest, RoomsAreChainedAndTheFinishGoesIntoTheLastRoom) {
  struct Case {
    const char* name;
    bool handMade;
    bool lastHasFinish;
    Names rooms;
    const char* finishHolder;
  };
  // The four cases cross hand-made or generated with a last room that has or lacks a finishPos.
  // Only a missing finishPos adds "rooms/finish" before the trailing empty room.
  const std::vector<Case> cases = {
      {"hand-made with finishPos", true, true, {"rooms/empty", "hand/a", "rooms/empty"}, "hand/a"},
      {"hand-made without finishPos",
       true,
       false,
       {"rooms/empty", "hand/a", "rooms/finish", "rooms/empty"},
       "rooms/finish"},
      {"record whose last room has finishPos",
       false,
       true,
       {"rooms/empty", "random/a", "random/b", "random/c", "rooms/empty"},
       "random/c"},
      {"record whose last room has none",
       false,
       false,
       {"rooms/empty", "random/a", "random/b", "random/c", "rooms/finish", "rooms/empty"},
       "rooms/finish"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Vec3> lastFinish;
    if (c.lastHasFinish) lastFinish = Vec3{10, 1, 0};
    // The points differ from room to room, in height as well, so an error in chaining shows. For
    // the generated level the ends run (4, 0), (14, 1.5), (20, -1.5) and (30, -1.5) in x and y;
    // room c starts at local x 2, so its root goes to x 18.
    hand = {roomTemplate({.id = "hand/a", .start = {-1, 0.5f, 0}, .end = {9, 2, 0}, .spawn = {2, 1, 0}, .finish = lastFinish})};
    // a and b have finish positions, which must place nothing.
    random = {roomTemplate({.id = "random/a", .start = {-1, 0.5f, 0}, .end = {9, 2, 0}, .spawn = {2, 1, 0}, .finish = Vec3{5, 1, 0}}),
              roomTemplate({.id = "random/b", .start = {0, 2, 0}, .end = {6, -1, 0}, .spawn = {3, 1, 0}, .finish = Vec3{1, 1, 0}}),
              roomTemplate({.id = "random/c", .start = {2, 0, 0}, .end = {12, 0, 0}, .spawn = {4, 1, 0}, .finish = lastFinish})};
    levelList = "0,1,2";
    WorldControl* w = load(c.handMade ? 0 : 1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(roomNames(*w), c.rooms);
    ASSERT_EQ(w->Rooms.size(), c.rooms.size());

    // Collects the expected trace while walking the rooms: the template id and the world x of the
    // start for each entry, in order.
    nlohmann::json traced = nlohmann::json::array();
    for (size_t i = 0; i < w->Rooms.size(); ++i) {
      const RoomDef& r = *w->Rooms[i];
      // The chaining rule: the first room starts at the origin and each later start equals the
      // previous end. Exact equality works here because the coordinates are halves and whole
      // numbers, which floats hold without rounding.
      EXPECT_EQ(startOf(r), i == 0 ? Vec3{} : endOf(*w->Rooms[i - 1])) << "room " << i;
      EXPECT_EQ(r.EndPointPos(), endOf(r)) << "room " << i;
      // Entry 1 of a generated level keeps its template's marker state; later rooms show it.
      bool shown = i >= 2 || (i == 1 && c.handMade);
      EXPECT_EQ(r.spawnPoint->object().activeSelf(), shown) << "room " << i;
      traced.push_back({{"template", c.rooms[i]}, {"x", startOf(r).x}});
    }
    EXPECT_EQ(w->lastSpawnedPosition, endOf(*w->Rooms.back()));
    // The player goes to the spawn point of entry 1, the first real room, and not to that of the
    // leading empty room.
    EXPECT_EQ(player->transform().position(), w->Rooms[1]->spawnPoint->position());

    auto finishes = liveNamed("Finish");
    ASSERT_EQ(finishes.size(), 1u);
    Object* holder = finishes[0]->parent();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->name(), c.finishHolder);
    // The finish is a child of the room that holds it and sits on that room's finishPos. In the
    // cases without one it is the finish room that supplies it: its start at x 30 plus local x 3
    // gives 33.
    EXPECT_EQ(finishes[0]->transform().position(), holder->getComponent<RoomDef>()->finishPos->position());
    EXPECT_EQ(liveRooms(), c.rooms.size());  // nothing but the placed rooms, no probe left

    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0]["rooms"], traced);
  }
}

TEST_F(WorldTest, ARecordNamingOneTemplateTwicePlacesTwoCopies) {
  hand = {roomTemplate({.id = "hand/0"})};
  random = {roomTemplate({.id = "random/0", .finish = Vec3{5, 1, 0}})};
  levelList = "0,0";
  WorldControl* w = load(1);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(roomNames(*w), (Names{"rooms/empty", "random/0", "random/0", "rooms/empty"}));
  RoomDef* first = w->Rooms[1].get();
  RoomDef* second = w->Rooms[2].get();
  // Two table entries must be two objects. If the second placement reused the first object, moving
  // it would pull the first room out of the chain.
  ASSERT_NE(first, second);
  EXPECT_EQ(startOf(*second), endOf(*first));
  EXPECT_EQ(liveNamed("Finish").size(), 1u);
  EXPECT_EQ(liveNamed("Finish")[0]->parent(), &second->object());
}

TEST_F(WorldTest, RestartLevelClearsTheRoomsAndStartsAgainAtTheOrigin) {
  hand = {roomTemplate({.id = "hand/0", .finish = Vec3{5, 1, 0}})};
  random = {roomTemplate({.id = "random/a"}), roomTemplate({.id = "random/b", .start = {0, 2, 0}})};
  levelList = "0,1";
  // Level 0 is hand-made with three rooms. Level 1 is record 0, whose last room has no finishPos,
  // so it has five: empty, a, b, finish, empty.
  for (int level : {0, 1}) {
    SCOPED_TRACE("level " + std::to_string(level));
    WorldControl* w = load(level);
    ASSERT_NE(w, nullptr);
    Names before = roomNames(*w);
    // Keeps references to the rooms of the first build, so that the test can later see that these
    // very objects are gone and not just that the table changed.
    std::vector<eng::Ref<RoomDef>> old = w->Rooms;
    w->AddTitle({0, 0, 0});
    // Moves the player far away, so its return to the spawn point must come from RestartLevel.
    player->transform().setPosition({50, 50, 0});

    w->RestartLevel();
    EXPECT_EQ(roomNames(*w), before);
    EXPECT_EQ(startOf(*w->Rooms[0]), Vec3{});
    EXPECT_EQ(player->transform().position(), w->Rooms[1]->spawnPoint->position());
    // The references and the room count are checked after a frame has run, which gives the removal
    // of the old rooms time to complete.
    e.frame(1 / 60.f);
    for (auto& r : old) EXPECT_FALSE(r);  // the old rooms went with everything below them
    EXPECT_EQ(liveRooms(), before.size());
    EXPECT_EQ(liveNamed("Finish").size(), 1u);

    w->ClearWorld();
    EXPECT_TRUE(w->Rooms.empty());
    // The chain position must go back to the origin with the rooms, or the next build would start
    // where the last one ended.
    EXPECT_EQ(w->lastSpawnedPosition, Vec3{});
    e.frame(1 / 60.f);
    EXPECT_EQ(liveRooms(), 0u);
    EXPECT_TRUE(w->Title);  // objects outside the rooms stay
    EXPECT_TRUE(player);
  }
}

// ---------------------------------------------------------------- resume after a continue

class ResumeTest : public WorldTest {
 protected:
  // The base SetUp has to run first, since it registers the components and installs the scene
  // builder. The content set here is used at the next load.
  void SetUp() override {
    WorldTest::SetUp();
    hand = {roomTemplate({.id = "hand/0", .finish = Vec3{5, 1, 0}})};
    random = {roomTemplate({.id = "random/a"}), roomTemplate({.id = "random/b", .finish = Vec3{5, 1, 0}})};
    levelList = "0,1";
  }
  // Leading empty room ends at (4, 0, 0); random/a starts at local (-1, 0.5, 0) and spawns at
  // local (2, 1, 0), so the first spawn point of the generated level is at (7, 0.5, 0).
  static constexpr Vec3 kFirstSpawn{7, 0.5f, 0};
  // One hand-made level makes level 1 the first generated one, so it plays record 0, which is
  // random/a followed by random/b. Its course runs from the end of the leading room at x 4 over 14
  // and 24 to 28.
  static constexpr int kRandomLevel = 1;
};

TEST_F(ResumeTest, AContinueResumesOnAShelfAtTheStoredX) {
  WorldControl* w = load(kRandomLevel);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Rooms[1]->SpawnPointPos(), kFirstSpawn);
  EXPECT_EQ(w->LastCheckpoint, kFirstSpawn);
  EXPECT_EQ(player->transform().position(), kFirstSpawn);
  EXPECT_TRUE(liveNamed("RespawnShelf").empty());

  // Two misses before the continue: the newest position counts.
  for (float missX : {13.25f, 21.5f}) {
    SCOPED_TRACE(missX);
    // The odd y 7 and z 1 must not come back: only x is stored, and the resume uses its own height
    // and z 0. Both x values lie on the course, 13.25 in random/a and 21.5 in random/b, and floats
    // hold them exactly.
    w->LastCheckpoint = {missX, 7.f, 1.f};
    w->SaveSpawnPoint();
    EXPECT_EQ(settings().getFloat("spawnPosX", -1.f), missX);
    // A reference rather than a raw pointer, so that it can be tested after the reload has
    // replaced the object.
    eng::Ref<WorldControl> before = w;
    w = load(kRandomLevel);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(before);  // a new assembler for the reloaded scene

    auto shelves = liveNamed("RespawnShelf");
    ASSERT_EQ(shelves.size(), 1u);
    // The shelf stands at the stored x with y 3.5, and the player starts one unit above it.
    // LastCheckpoint gets the player's position, not the shelf's.
    EXPECT_EQ(shelves[0]->transform().position(), (Vec3{missX, 3.5f, 0}));
    EXPECT_EQ(w->LastCheckpoint, (Vec3{missX, 4.5f, 0}));
    EXPECT_EQ(player->transform().position(), (Vec3{missX, 4.5f, 0}));
    // The key is used up by the resume. The next load without a new SaveSpawnPoint therefore
    // starts at the first spawn point.
    EXPECT_FALSE(settings().has("spawnPosX"));
    // Straight into the level: title screen skipped.
    EXPECT_FALSE(titleRoot->activeSelf());
    EXPECT_TRUE(inGameRoot->activeSelf());
    EXPECT_FALSE(titleCamera->activeSelf());
    EXPECT_TRUE(inGameCamera->activeSelf());
    EXPECT_FALSE(skinButton->activeSelf());
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0]["lastCheckpoint"], (nlohmann::json{missX, 4.5f, 0.f}));
  }

  // The key is gone, so a rebuild starts at the first spawn point; the shelf stays put.
  w->RestartLevel();
  EXPECT_EQ(w->LastCheckpoint, kFirstSpawn);
  EXPECT_EQ(player->transform().position(), kFirstSpawn);
  auto shelves = liveNamed("RespawnShelf");
  ASSERT_EQ(shelves.size(), 1u);
  EXPECT_EQ(shelves[0]->transform().position(), (Vec3{21.5f, 3.5f, 0}));
}

TEST_F(ResumeTest, WithoutAUsableStoredXTheLevelStartsOnTheTitle) {
  struct Case {
    const char* name;
    int level;
    std::optional<float> stored;
    std::optional<float> storedAfter;
    Vec3 start;
  };
  // The course of this level starts at x 4, so 0 lies before it. A stored x equal to the first
  // spawn x is dropped without a warning, because resuming there would be the same as a normal
  // start.
  const std::vector<Case> cases = {
      {"nothing stored", kRandomLevel, std::nullopt, std::nullopt, kFirstSpawn},
      {"stored x equal to the first spawn x", kRandomLevel, kFirstSpawn.x, std::nullopt, kFirstSpawn},
      // hand/0 follows the same empty room: its spawn is at (7, 0.5, 0) too.
      {"hand-made level leaves the key alone", 0, 13.25f, 13.25f, kFirstSpawn},
      // Values that cannot be a place on the course are dropped with a warning.
      {"infinity", kRandomLevel, std::numeric_limits<float>::infinity(), std::nullopt, kFirstSpawn},
      {"minus infinity", kRandomLevel, -std::numeric_limits<float>::infinity(), std::nullopt, kFirstSpawn},
      {"the largest float", kRandomLevel, 3.4e38f, std::nullopt, kFirstSpawn},
      {"before the first room", kRandomLevel, 0.f, std::nullopt, kFirstSpawn},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts without the key. The hand-made case leaves it in place on purpose, and it
    // would otherwise reach the case after it.
    settings().remove("spawnPosX");
    if (c.stored) settings().setFloat("spawnPosX", *c.stored);
    eng::LogCapture log;
    WorldControl* w = load(c.level);
    ASSERT_NE(w, nullptr);
    // A warning is expected only when a generated level finds a value off the course. The
    // hand-made level does not read the key, and the first spawn x is a valid place.
    const bool outside = c.stored && c.level == kRandomLevel && *c.stored != kFirstSpawn.x;
    EXPECT_EQ(log.texts(eng::LogLevel::Warning).size(), outside ? 1u : 0u);
    if (outside) {
      EXPECT_NE(log.texts(eng::LogLevel::Warning)[0].find("is outside the course (4 to "), std::string::npos)
          << log.texts(eng::LogLevel::Warning)[0];
    }
    EXPECT_EQ(player->transform().position(), c.start);
    EXPECT_TRUE(liveNamed("RespawnShelf").empty());
    EXPECT_TRUE(titleRoot->activeSelf());
    EXPECT_FALSE(inGameRoot->activeSelf());
    EXPECT_TRUE(titleCamera->activeSelf());
    // Generated levels consume the key whether or not it was usable, while the hand-made level
    // keeps it with its value.
    EXPECT_EQ(settings().has("spawnPosX"), c.storedAfter.has_value());
    if (c.storedAfter) {
      EXPECT_EQ(settings().getFloat("spawnPosX"), *c.storedAfter);
    }
  }
}

// ---------------------------------------------------------------- the respawn shelf

TEST_F(WorldTest, RespawnShelfLiftsTouchingFurnitureButNotTheCharacter) {
  // No scene is loaded here. The handler is called directly on objects made by hand, so the result
  // does not depend on physics.
  auto* shelfComp = e.createObject("RespawnShelf")->addComponent<RespawnShelf>();
  Object* chair = e.createObject("Chair");
  chair->transform().setPosition({5, 0.3f, 1});
  Object* cabinet = e.createObject("Cabinet");
  // Marks the object that is moved as a whole. A touched part is traced up through its parents to
  // this component, from the knob by way of the plank to the cabinet; the chair has no such parent
  // and moves itself.
  cabinet->addComponent<ShelfObject>();
  cabinet->transform().setPosition({3, 1, 0});
  Object* plank = e.createObject("Plank", cabinet);
  plank->transform().setLocalPosition({0, 0.5f, 0});
  Object* knob = e.createObject("Knob", plank);
  knob->transform().setLocalPosition({0.25f, 0, 0});
  Object* bottle = e.createObject("Bottle");
  bottle->setTag("Player");
  bottle->transform().setPosition({1, 4.5f, 0});

  struct Case {
    const char* name;
    Object* touched;
    Object* moved;  // null: nothing moves
    Vec3 expected;
  };
  // Lifting sets y to 2 and keeps x and z. It is a fixed height and not an offset: the chair goes
  // from 0.3 to 2 and the cabinet from 1 to 2.
  const std::vector<Case> cases = {
      {"loose furniture", chair, chair, {5, 2, 1}},
      {"part of shelf furniture", plank, cabinet, {3, 2, 0}},
      {"deeper part of shelf furniture", knob, cabinet, {3, 2, 0}},
      {"the character", bottle, nullptr, {1, 4.5f, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have left the cabinet at y 2 already. Without this reset the position
    // check of the next case would hold even if nothing moved.
    cabinet->transform().setPosition({3, 1, 0});
    eng::LogCapture log;
    eng::Contact contact;
    // The touched object is the only contact field set, so the handler has to work from that
    // alone.
    contact.other = c.touched;
    shelfComp->onContactStay(contact);
    if (!c.moved) {
      EXPECT_TRUE(log.lines().empty());
      EXPECT_EQ(bottle->transform().position(), c.expected);
      continue;
    }
    EXPECT_EQ(c.moved->transform().position(), c.expected);
    EXPECT_EQ(plank->transform().localPosition(), (Vec3{0, 0.5f, 0}));  // moved as a whole
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, eng::LogLevel::Info);
    EXPECT_EQ(log.lines()[0].text, "<color=red>{0}><color>");
    // The moved object is identified by the context of the log line. For the plank and the knob it
    // is the cabinet, not the part that was touched.
    EXPECT_EQ(log.lines()[0].context, c.moved->name());
  }
}

TEST_F(WorldTest, RespawnShelfActsOnContinuingPhysicsContacts) {
  // Adds the physics subsystem, so that the contact callbacks come from simulated steps and not
  // from the test itself.
  e.addSubsystem<eng::Physics>();
  Object* shelfObj = e.createObject("RespawnShelf");
  shelfObj->transform().setPosition({0, 3.5f, 0});
  shelfObj->addComponent<eng::BoxCollider>()->size = {2, 0.5f};
  shelfObj->addComponent<RespawnShelf>();
  // A stool overlapping the shelf, floating (no gravity) so only the shelf moves it.
  Object* stool = e.constructObject("Stool");
  stool->transform().setPosition({0.5f, 3.6f, 0.25f});
  stool->addComponent<eng::PhysicsBody>()->setUseGravity(false);
  stool->addComponent<eng::BoxCollider>()->size = {1, 1};
  e.finishConstruction(stool);
  eng::LogCapture log;
  e.frame(0.02f);  // one step: the contact begins, which the shelf ignores
  EXPECT_TRUE(log.lines().empty());
  // The stool started at y 3.6 and the shelf moves it to 2, so 2.5 separates "not yet moved" from
  // "moved" with room for small shifts by the solver.
  EXPECT_GT(stool->transform().position().y, 2.5f);
  // Allows up to ten more steps and stops once the stool has moved, because the exact step is not
  // what this test is about.
  for (int i = 0; i < 10 && stool->transform().position().y > 2.5f; ++i) e.frame(0.02f);
  // The stool has a physics body, so the step may shift it slightly after the move; hence the
  // tolerance. z is compared exactly, as the shelf must leave it alone.
  EXPECT_NEAR(stool->transform().position().y, 2.f, 0.05f);
  EXPECT_EQ(stool->transform().position().z, 0.25f);
  ASSERT_FALSE(log.lines().empty());
  EXPECT_EQ(log.lines()[0].text, "<color=red>{0}><color>");
  EXPECT_EQ(log.lines()[0].context, "Stool");
}

TEST_F(WorldTest, AKinematicShelfLiftsStaticFurnitureItOverlaps) {
  e.addSubsystem<eng::Physics>();
  Object* shelfObj = e.constructObject("RespawnShelf");
  shelfObj->transform().setPosition({0, 3.5f, 0});
  // A kinematic shelf body lets contacts arise with furniture that has no body of its own. With
  // gravity off as well, the shelf stays at y 3.5.
  auto* body = shelfObj->addComponent<eng::PhysicsBody>();
  body->setKinematic(true);
  body->setUseGravity(false);
  shelfObj->addComponent<eng::BoxCollider>()->size = {2, 0.4f};
  shelfObj->addComponent<RespawnShelf>();
  e.finishConstruction(shelfObj);
  // Static furniture (no body) with its collider on a part, as the room templates build it.
  Object* fridge = e.constructObject("Fridge");
  // The component sits on the root while the collider sits on the door. The contact therefore
  // names a part, and the lift has to find its way up to the fridge.
  fridge->addComponent<ShelfObject>();
  fridge->transform().setPosition({0.5f, 3.f, 0.5f});
  Object* door = e.constructObject("Door", fridge);
  door->addComponent<eng::BoxCollider>()->size = {1, 2};
  e.finishConstruction(fridge);
  // A control object at the same height as the shelf but ten units away. It must not move, which
  // shows that the shelf acts on contacts and not on height.
  Object* far = e.createObject("FarChair");
  far->transform().setPosition({10, 3.5f, 0});
  far->addComponent<eng::BoxCollider>()->size = {1, 1};

  eng::LogCapture log;
  e.frame(0.02f);  // the first step of an overlap is its beginning
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(fridge->transform().position().y, 3.f);
  e.frame(0.02f);
  // Only y changes, from 3 to 2. The door keeps its local position because the root was moved and
  // the door followed.
  EXPECT_EQ(fridge->transform().position(), (Vec3{0.5f, 2.f, 0.5f}));
  EXPECT_EQ(door->transform().localPosition(), (Vec3{0, 0, 0}));
  // Exactly one line: the ignored first step logged nothing and the second step lifted the fridge
  // once.
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text, "<color=red>{0}><color>");
  EXPECT_EQ(log.lines()[0].context, "Fridge");
  EXPECT_EQ(far->transform().position(), (Vec3{10, 3.5f, 0}));
}

// ---------------------------------------------------------------- levels that cannot be built

TEST_F(WorldTest, AnUnbuildableRandomLevelFallsBackToTheLastHandMadeLevel) {
  // Common ending of the error that goes with each fallback. Skipped indexes are warnings, and the
  // error comes only when a record leaves no room at all.
  const std::string noRoom = "; building the last hand-made level instead";
  struct Case {
    const char* name;
    std::optional<std::string> list;
    bool withRandomRooms;
    bool emptySecondTemplate;
    SceneType type;
    Names rooms;
    Names warnings;
    Names errors;
  };
  // The fallback is the last hand-made level, hand/1 here, whatever the stored level number was.
  const Names fallbackRooms = {"rooms/empty", "hand/1", "rooms/empty"};
  // One usable index is enough to build the level: "0,9,1" drops the 9 and keeps both rooms. With
  // "9,2" both indexes lie outside the two templates, so nothing remains. A negative index counts
  // as no room and gives no skip warning. In the empty entry case only random/0 remains, and as it
  // has no finishPos the finish room is added.
  const std::vector<Case> cases = {
      {"no level list", std::nullopt, true, false, SceneType::Regular, fallbackRooms, {},
       {"WorldControl: the level list has no records" + noRoom}},
      {"empty level list", "", true, false, SceneType::Regular, fallbackRooms, {},
       {"WorldControl: the level list has no records" + noRoom}},
      {"an index outside the templates", "0,9,1", true, false, SceneType::Random,
       {"rooms/empty", "random/0", "random/1", "rooms/empty"},
       {"WorldControl: level record 0 skips room index 9: randomRooms has 2 templates"}, {}},
      {"only indexes outside the templates", "9,2\n0", true, false, SceneType::Regular, fallbackRooms,
       {"WorldControl: level record 0 skips room index 9: randomRooms has 2 templates",
        "WorldControl: level record 0 skips room index 2: randomRooms has 2 templates"},
       {"WorldControl: level record 0 has no room to build" + noRoom}},
      {"a record without indexes", "-1\n0", true, false, SceneType::Regular, fallbackRooms, {},
       {"WorldControl: level record 0 has no room to build" + noRoom}},
      {"an empty template entry", "1,0", true, true, SceneType::Random,
       {"rooms/empty", "random/0", "rooms/finish", "rooms/empty"},
       {"WorldControl: level record 0 skips room index 1: its template is empty"}, {}},
      {"no randomRooms", "0", false, false, SceneType::Regular, fallbackRooms,
       {"WorldControl: level record 0 skips room index 0: randomRooms has 0 templates"},
       {"WorldControl: level record 0 has no room to build" + noRoom}},
  };
  hand = {roomTemplate({.id = "hand/0", .finish = Vec3{5, 1, 0}}), roomTemplate({.id = "hand/1", .finish = Vec3{5, 1, 0}})};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    random = {roomTemplate({.id = "random/0"}), c.emptySecondTemplate ? TemplateRef{"random/1", nullptr}
                                                                      : roomTemplate({.id = "random/1", .finish = Vec3{5, 1, 0}})};
    withRandomRooms = c.withRandomRooms;
    levelList = c.list;
    const bool fallsBack = c.type == SceneType::Regular;
    // A resume position cannot apply to a level that was not built; a built one uses it.
    settings().remove("spawnPosX");
    // The fallback course ends at x 18 (4 for the empty room, 14 after hand/1, 18 at the end), so
    // 30 would lie outside it. The exact warning list below shows that the key is dropped without
    // an out-of-course warning.
    if (fallsBack) settings().setFloat("spawnPosX", 30.f);
    eng::LogCapture log;
    WorldControl* w = load(2);  // n = 2: the first generated level, record 0
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->CurrentSceneType, c.type);
    EXPECT_EQ(roomNames(*w), c.rooms);
    EXPECT_EQ(log.texts(eng::LogLevel::Warning), c.warnings);
    EXPECT_EQ(log.texts(eng::LogLevel::Error), c.errors);
    EXPECT_EQ(liveRooms(), c.rooms.size());  // nothing half built is left
    EXPECT_EQ(liveNamed("Finish").size(), 1u);
    EXPECT_EQ(player->transform().position(), w->Rooms[1]->spawnPoint->position());
    EXPECT_FALSE(settings().has("spawnPosX"));
    EXPECT_TRUE(liveNamed("RespawnShelf").empty());
    ASSERT_EQ(traces.size(), 1u);
    EXPECT_EQ(traces[0]["sceneType"], fallsBack ? "Regular" : "Random");
  }
}

TEST_F(WorldTest, AFinishRoomWithoutFinishPosIsRefusedAtLoad) {
  const std::string refused = "' has no RoomDef with a finishPos; it is refused and the finish goes to the end of the last room";
  struct Case {
    const char* name;
    TemplateRef finishRoomTemplate;
    std::string error;
  };
  // Three ways in which the finish room can be unusable: no finishPos, no RoomDef, no template.
  // The first two name the template in the error, the third names the field that is not set.
  const std::vector<Case> cases = {
      {"no finishPos", roomTemplate({.id = "rooms/badfinish", .start = {0, 0, 0}, .end = {5, 0, 0}}),
       "WorldControl: finish room template 'rooms/badfinish" + refused},
      {"no RoomDef", roomTemplate({.id = "rooms/plain", .withRoomDef = false}),
       "WorldControl: finish room template 'rooms/plain" + refused},
      {"not set", TemplateRef{}, "WorldControl: finishRoomTemplate is not set; the finish goes to the end of the last room"},
  };
  random = {roomTemplate({.id = "random/0"}), roomTemplate({.id = "random/1", .finish = Vec3{5, 1, 0}})};
  for (const auto& c : cases) {
    // Each bad template is tried with a hand-made room that needs the finish room and with one
    // that has its own finishPos. The error must be the same in both, since it concerns the
    // content and not the level.
    for (bool needsFinishRoom : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (needsFinishRoom ? ", needed" : ", not needed"));
      std::optional<Vec3> handFinish;
      if (!needsFinishRoom) handFinish = Vec3{5, 1, 0};
      hand = {roomTemplate({.id = "hand/0", .finish = handFinish})};
      finishRoom = c.finishRoomTemplate;
      eng::LogCapture log;
      WorldControl* w = load(0);
      ASSERT_NE(w, nullptr);
      // Reported once, when the content loads, whether or not this level needs a finish room.
      EXPECT_EQ(log.texts(eng::LogLevel::Error), Names{c.error});
      EXPECT_EQ(roomNames(*w), (Names{"rooms/empty", "hand/0", "rooms/empty"}));
      RoomDef& room = *w->Rooms[1];
      auto finishes = liveNamed("Finish");
      ASSERT_EQ(finishes.size(), 1u);
      EXPECT_EQ(finishes[0]->parent(), &room.object());
      // Without a usable finish room the Finish goes to the end point of the last real room, still
      // as its child. A room with its own finishPos is not affected.
      EXPECT_EQ(finishes[0]->transform().position(), needsFinishRoom ? endOf(room) : room.finishPos->position());
      // A refused template must leave no instance in the scene. The unset template has no id to
      // search for, so that case passes by the second condition.
      EXPECT_TRUE(liveNamed(c.finishRoomTemplate.id).empty() || c.finishRoomTemplate.id.empty());

      // Calling the finish operations again neither recurses nor reports again.
      log.clear();
      // The room passed on the next line is the trailing empty room, which has no finishPos.
      // Together the two calls add one more Finish and no room, so the counts go to 2 and stay at
      // 3.
      w->AddFinishRoom();
      w->AddFinish(w->Rooms[2].get());
      EXPECT_TRUE(log.lines().empty());
      EXPECT_EQ(w->Rooms.size(), 3u);
      EXPECT_EQ(liveNamed("Finish").size(), 2u);

      // A generated level whose last room has no finishPos gets the same fallback.
      levelList = "1,0";
      log.clear();
      w = load(1);
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(log.texts(eng::LogLevel::Error), Names{c.error});
      EXPECT_EQ(roomNames(*w), (Names{"rooms/empty", "random/1", "random/0", "rooms/empty"}));
      ASSERT_EQ(liveNamed("Finish").size(), 1u);
      EXPECT_EQ(liveNamed("Finish")[0]->transform().position(), endOf(*w->Rooms[2]));
      // Puts the default list back, so the next round begins with the same content as the first.
      levelList = "0";
    }
  }
}

// ---------------------------------------------------------------- single operations

TEST_F(WorldTest, RoomPointsAndCheckpoint) {
  TemplateRef marker = makeTemplate("Checkpoint");
  Object* o = e.instantiate(roomTemplate({.id = "room", .start = {-1, 0.5f, 0}, .end = {9, 2, 0}, .spawn = {2, 1, 0.5f}}));
  auto* r = o->getComponent<RoomDef>();
  // Placing a room means putting its start point at the given position: the root goes to (10, 0,
  // 0) minus the local start (-1, 0.5, 0), which is (11, -0.5, 0). The other world points follow
  // from that root.
  r->PlaceOnPosition({10, 0, 0});
  EXPECT_EQ(o->transform().position(), (Vec3{11, -0.5f, 0}));
  EXPECT_EQ(startOf(*r), (Vec3{10, 0, 0}));
  EXPECT_EQ(r->EndPointPos(), (Vec3{20, 1.5f, 0}));
  EXPECT_EQ(r->EndPointLocalPos(), (Vec3{9, 2, 0}));
  EXPECT_EQ(r->StartPointLocalPos(), (Vec3{-1, 0.5f, 0}));
  EXPECT_EQ(r->SpawnPointPos(), (Vec3{13, 0.5f, 0.5f}));

  r->HideSpawnPoint();  // leaves the marker as the template made it
  EXPECT_FALSE(r->spawnPoint->object().activeSelf());
  r->ShowSpawnPoint();
  EXPECT_TRUE(r->spawnPoint->object().activeSelf());
  // Hiding after showing leaves the marker active, so code that needs it off cannot rely on this
  // call.
  r->HideSpawnPoint();
  EXPECT_TRUE(r->spawnPoint->object().activeSelf());

  r->AddCheckpoint(marker);
  // The second call must not add another child, so a room can be given its checkpoint repeatedly.
  r->AddCheckpoint(marker);
  Object& spawn = r->spawnPoint->object();
  ASSERT_EQ(spawn.children().size(), 1u);
  EXPECT_EQ(spawn.children()[0]->name(), "Checkpoint");
  // The checkpoint sits one unit below the spawn point, and its local z of -0.5 cancels the spawn
  // point's 0.5, so it ends up at world z 0.
  EXPECT_EQ(spawn.children()[0]->transform().localPosition(), (Vec3{0, -1, -0.5f}));
  EXPECT_EQ(spawn.children()[0]->transform().position(), (Vec3{13, -0.5f, 0}));
}

TEST_F(WorldTest, RoomWithoutPointsIsReportedNotFollowed) {
  // The RoomDef is added with all its points left unset, which roomTemplate does not offer.
  Object* o = e.instantiate(makeTemplate("bare", [](eng::Engine&, Object* root) { root->addComponent<RoomDef>(); }));
  o->transform().setPosition({3, 4, 0});
  auto* r = o->getComponent<RoomDef>();
  eng::LogCapture log;
  // Showing a marker that does not exist does nothing and logs nothing, unlike asking for a
  // position.
  r->ShowSpawnPoint();
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(r->SpawnPointPos(), (Vec3{3, 4, 0}));
  EXPECT_EQ(r->EndPointPos(), (Vec3{3, 4, 0}));
  // One error per missing point that was asked for, in the order of the calls. Both calls still
  // return a usable position, the room's origin.
  EXPECT_EQ(log.texts(eng::LogLevel::Error),
            (Names{"RoomDef: spawnPoint is not set; using the room origin", "RoomDef: endPoint is not set; using the room origin"}));
  EXPECT_EQ(log.lines()[0].context, "bare");
}

TEST_F(WorldTest, TitleIsMadeOnceAndSetInGameSwitchesScreens) {
  hand = {roomTemplate({.id = "hand/0", .finish = Vec3{5, 1, 0}})};
  WorldControl* w = load(0);
  ASSERT_NE(w, nullptr);
  w->AddTitle({4, 9, 9});
  ASSERT_TRUE(w->Title);
  Object* first = w->Title.get();
  // Only the x of the argument counts, plus 1: 4 becomes 5, while y 3 and z 1 come from the title
  // template. The second call with -2 moves the same object to -1.
  EXPECT_EQ(first->transform().position(), (Vec3{5, 3, 1}));
  w->AddTitle({-2, 0, 0});
  EXPECT_EQ(w->Title.get(), first);
  EXPECT_EQ(first->transform().position(), (Vec3{-1, 3, 1}));
  EXPECT_EQ(liveNamed("TitleSign").size(), 1u);

  w->SetInGame();
  EXPECT_FALSE(titleRoot->activeSelf());
  EXPECT_TRUE(inGameRoot->activeSelf());
  EXPECT_FALSE(titleCamera->activeSelf());
  EXPECT_TRUE(inGameCamera->activeSelf());
  EXPECT_FALSE(skinButton->activeSelf());

  // Turns the in-game root off again, so the next check shows that ReviveLevel switches it back
  // on. The room list must stay as it was, since a revive does not rebuild the level.
  inGameRoot->setActive(false);
  w->ReviveLevel();
  EXPECT_TRUE(inGameRoot->activeSelf());
  EXPECT_EQ(roomNames(*w), (Names{"rooms/empty", "hand/0", "rooms/empty"}));

  // Destroys the canvas, the parent of the screen roots and holder of the UI component. The frame
  // that follows lets the removal complete before SetInGame looks for the UI.
  e.destroy(titleRoot->parent());
  e.frame(1 / 60.f);
  eng::LogCapture log;
  w->SetInGame();  // no screen holder: cameras still switch, one warning
  EXPECT_EQ(log.texts(eng::LogLevel::Warning), Names{"WorldControl: SetInGame found no UI; screen roots unchanged"});
}

// ---------------------------------------------------------------- content files

TEST_F(WorldTest, ComponentsLoadFromContentFiles) {
  registerWorldComponents();  // a second call is harmless
  // The library is needed to turn the JSON documents below into templates. The documents
  // themselves are written in the test.
  auto lib = eng::ContentLibrary::create(eng::contentDir());
  auto roomDoc = nlohmann::json::parse(R"({"version":1,"kind":"template","root":{
      "name":"rooms/json",
      "components":[{"type":"RoomDef","fields":{"startPoint":"./start","endPoint":"./end","spawnPoint":"./spawn",
                     "finishPos":"./goal","savePoints":["./spawn"],"canBeSpawnRoom":true,"canBeLastRoom":false}}],
      "children":[{"name":"start","position":[-1,0,0]},{"name":"end","position":[7,0,0]},
                  {"name":"spawn","position":[1,1,0],"active":false},{"name":"goal","position":[6,1,0]}]}})");
  auto tableDoc = nlohmann::json::parse(R"({"version":1,"kind":"template","root":{
      "name":"table",
      "components":[{"type":"Entity_LoadStageIdList","fields":{"sheets":[
          {"name":"Stage","list":[{"room1":1,"room2":2,"room3":3,"room4":4},{"room1":5}]}]}},
        {"type":"RandomLevelsBuilder","fields":{"endIndex":12}}]}})");
  // The JSON room is used as hand-made level 0, next to the finish and empty rooms that are still
  // built in code, so both kinds of template go through the same assembly.
  hand = {TemplateRef{"rooms/json", lib->templateFromJson("rooms/json", roomDoc)}};
  WorldControl* w = load(0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(roomNames(*w), (Names{"rooms/empty", "rooms/json", "rooms/empty"}));
  RoomDef& r = *w->Rooms[1];
  EXPECT_TRUE(r.canBeSpawnRoom);
  ASSERT_EQ(r.savePoints.size(), 1u);
  // Both fields name "./spawn", and they must resolve to the same child of the instance and not to
  // separate copies.
  EXPECT_EQ(r.savePoints[0].get(), r.spawnPoint.get());
  // The room's start is at the end of the leading empty room, x 4. With the local start at x -1
  // the root is at 5, and the goal at local 6 gives world x 11 for the finish.
  EXPECT_EQ(startOf(r), (Vec3{4, 0, 0}));
  ASSERT_EQ(liveNamed("Finish").size(), 1u);
  EXPECT_EQ(liveNamed("Finish")[0]->transform().position(), r.finishPos->position());

  Object* table = e.instantiate(TemplateRef{"table", lib->templateFromJson("table", tableDoc)});
  ASSERT_NE(table, nullptr);
  auto* list = table->getComponent<Entity_LoadStageIdList>();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->sheets.size(), 1u);
  EXPECT_EQ(list->sheets[0].name, "Stage");
  ASSERT_EQ(list->sheets[0].list.size(), 2u);
  EXPECT_EQ(list->sheets[0].list[0].room4, 4);
  EXPECT_EQ(list->sheets[0].list[1].room1, 5);
  // The second entry gives only room1, so room2 keeps its default of 0. In the same way startIndex
  // below is 0, because the document sets only endIndex.
  EXPECT_EQ(list->sheets[0].list[1].room2, 0);
  auto* builder = table->getComponent<RandomLevelsBuilder>();
  ASSERT_NE(builder, nullptr);
  EXPECT_EQ(builder->startIndex, 0);
  EXPECT_EQ(builder->endIndex, 12);
}

}  // namespace
}  // namespace veggo
