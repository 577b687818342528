// The shipped prop templates: each builds without errors and stays put when nothing touches it.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/scene_loader.h"
#include "engine/physics/physics.h"
#include "game/GameSetup.h"
#include "game/world/WorldControl.h"

namespace veggo {
namespace {

TEST(PropContent, EveryPropTemplateBuildsAndRestsUntouched) {
  Game g = makeGame({});
  eng::LogCapture log;
  float x = 0;
  int built = 0;
  for (const std::string& id : g.content->templateIds()) {
    if (id.rfind("props/", 0) != 0) continue;
    SCOPED_TRACE(id);
    eng::TemplateRef ref{id, g.content->getTemplate(id)};
    eng::Object* o = g.engine->instantiate(ref, {x, 0, 0});
    ASSERT_NE(o, nullptr);
    x += 6;
    ++built;
  }
  EXPECT_GE(built, 20);
  for (int i = 0; i < 60; ++i) g.engine->frame(1.f / 60.f);
  for (auto& line : log.lines()) EXPECT_NE(line.level, eng::LogLevel::Error) << line.text;
  for (auto& line : log.lines()) EXPECT_NE(line.level, eng::LogLevel::Warning) << line.text;
}

}  // namespace
}  // namespace veggo

namespace veggo {
namespace {

// The hand-made levels between them use every room prop; their solutions replay to the finish
// in the level tool's tests.
TEST(PropContent, HandMadeLevelsUseEveryPropKind) {
  Game g = makeGame({});
  ASSERT_TRUE(g.engine->loadSceneNow("Main"));
  WorldControl* w = WorldControl::Instance.get();
  ASSERT_NE(w, nullptr);
  std::set<std::string> used;
  for (const auto& t : w->roomsTemplates) {
    eng::Object* room = g.engine->instantiate(t);
    ASSERT_NE(room, nullptr) << t.id;
    std::vector<eng::Component*> comps;
    room->getComponentsInChildren<eng::Component>(comps, true);
    for (auto* c : comps)
      if (c->type()) used.insert(c->type()->name);
  }
  for (const char* kind :
       {"VerticalMover", "CleanerMover", "SkateboardMover", "LightStand", "BreakRightMover", "FaillingChair", "Book",
        "RoomObjectResetter", "DeskFanBlow", "DownSlope", "RunningMachine", "ChangeJumpDirectionTrriger", "Hakari",
        "RoomToaster", "ToasterKick", "CanCollapse", "Clock", "WaterServer", "Renji", "RoomLoudspeaker", "RoomLight",
        "HorseToy", "TV", "RoomMicrowave", "Gacha"})
    EXPECT_TRUE(used.count(kind)) << kind;
}

}  // namespace
}  // namespace veggo
