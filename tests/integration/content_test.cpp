// The shipped content: every template and scene loads, and every room can be chained.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/scene_loader.h"
#include "engine/physics/physics.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_body.h"
#include "game/GameSetup.h"
#include "game/character/BottleControl.h"
#include "game/world/LevelData.h"
#include "game/world/RoomDef.h"
#include "game/world/WorldControl.h"

namespace veggo {
namespace {

TEST(Content, EveryTemplateAndSceneLoadsWithoutErrors) {
  Game g = makeGame({});
  eng::LogCapture log;
  for (const std::string& id : g.content->templateIds()) {
    SCOPED_TRACE(id);
    EXPECT_NO_THROW({ EXPECT_NE(g.content->getTemplate(id), nullptr); });
  }
  auto scenes = g.content->sceneNames();
  EXPECT_NE(std::find(scenes.begin(), scenes.end(), "Main"), scenes.end());
  for (const std::string& name : scenes) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(g.engine->loadSceneNow(name));
  }
  for (auto& line : log.lines()) EXPECT_NE(line.level, eng::LogLevel::Error) << line.text;
}

TEST(Content, RoomsHaveTheirPointsAFloorAndFurniture) {
  Game g = makeGame({});
  ASSERT_TRUE(g.engine->loadSceneNow("Main"));
  WorldControl* w = WorldControl::Instance.get();
  ASSERT_NE(w, nullptr);
  std::vector<eng::TemplateRef> rooms = w->roomsTemplates;
  rooms.insert(rooms.end(), w->RandomRoomsTemplates().begin(), w->RandomRoomsTemplates().end());
  rooms.push_back(w->finishRoomTemplate);
  EXPECT_GE(w->roomsTemplates.size(), 10u);
  EXPECT_GE(w->RandomRoomsTemplates().size(), 12u);
  for (const auto& t : rooms) {
    SCOPED_TRACE(t.id);
    eng::Object* o = g.engine->instantiate(t);
    ASSERT_NE(o, nullptr);
    RoomDef* r = o->getComponent<RoomDef>();
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->startPoint && r->endPoint && r->spawnPoint);
    EXPECT_GT(r->EndPointLocalPos().x, r->StartPointLocalPos().x);
    int floors = 0, furniture = 0;
    for (auto& child : o->children()) {
      if (child->name().find("Floor") != std::string::npos) ++floors;
      if (child->layer() == eng::Physics::layerFromName("Furniture")) ++furniture;
    }
    EXPECT_EQ(floors, 1);
    EXPECT_GE(furniture, 2);
  }
  EXPECT_GE(RandomLevelsData::Load().size(), 1u);
}

// Furniture and props stand on each other or side by side, never inside each other: a body
// pushed into another is thrown about by the physics, and the two look broken. Pieces of one
// prop (a chair's seat and legs) may meet.
TEST(Content, NoTwoSolidPiecesOfARoomOverlap) {
  Game g = makeGame({});
  ASSERT_TRUE(g.engine->loadSceneNow("Main"));
  WorldControl* w = WorldControl::Instance.get();
  ASSERT_NE(w, nullptr);
  std::vector<eng::TemplateRef> rooms = w->roomsTemplates;
  rooms.insert(rooms.end(), w->RandomRoomsTemplates().begin(), w->RandomRoomsTemplates().end());
  float x = 1000;  // far from the scene's own rooms
  for (const auto& t : rooms) {
    SCOPED_TRACE(t.id);
    eng::Object* room = g.engine->instantiate(t, {x, 0, 0});
    ASSERT_NE(room, nullptr);
    x += 100;
    g.engine->frame(1.f / 60.f);  // the shapes enter the world
    struct Piece {
      std::string name;
      eng::Vec2 min, max;
    };
    std::vector<std::pair<const eng::Object*, Piece>> pieces;  // by the room's child it belongs to
    for (eng::Object* child : room->children()) {
      std::vector<eng::Collider*> colliders;
      child->getComponentsInChildren<eng::Collider>(colliders);
      for (eng::Collider* c : colliders) {
        if (c->isTrigger || !c->isActiveAndEnabled()) continue;
        Piece p{c->object().path(), {}, {}};
        c->bounds(p.min, p.max);
        pieces.push_back({child, p});
      }
    }
    constexpr float kTouch = 0.03f;  // built shapes carry a thin skin
    for (size_t i = 0; i < pieces.size(); ++i)
      for (size_t j = i + 1; j < pieces.size(); ++j) {
        if (pieces[i].first == pieces[j].first) continue;
        const Piece& a = pieces[i].second;
        const Piece& b = pieces[j].second;
        const float ox = std::min(a.max.x, b.max.x) - std::max(a.min.x, b.min.x);
        const float oy = std::min(a.max.y, b.max.y) - std::max(a.min.y, b.min.y);
        EXPECT_FALSE(ox > kTouch && oy > kTouch) << a.name << " and " << b.name << " overlap by " << ox << " x " << oy;
      }
  }
}

// The empty room before the course has a floor like every room: a character sent left of the
// course, into it or past it, lands and misses instead of falling for ever.
TEST(Content, ACharacterSentLeftOfTheCourseLandsAndMisses) {
  for (float x : {3.f, -1.f, -30.f}) {
    SCOPED_TRACE("dropped at x " + std::to_string(x));
    Game g = makeGame({});
    ASSERT_TRUE(g.engine->loadSceneNow("Main"));
    BottleControl* b = BottleControl::Instance.get();
    ASSERT_NE(b, nullptr);
    b->transform().setPosition({x, 4, 0});
    if (b->body) b->body->setVelocity({0, 0, 0});
    b->isInAir = true;
    for (int i = 0; i < 300 && !b->getNoJumpFlag(); ++i) g.engine->frame(1.f / 60.f);
    EXPECT_TRUE(b->getNoJumpFlag()) << "still falling at y " << b->transform().position().y;
  }
}

}  // namespace
}  // namespace veggo
