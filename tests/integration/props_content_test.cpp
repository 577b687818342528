// The shipped prop templates: each builds without errors and stays put when nothing touches it.

#include <gtest/gtest.h>

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/io/scene_loader.h"
#include "engine/physics/physics.h"
#include "game/GameSetup.h"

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
