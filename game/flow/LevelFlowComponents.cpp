#include "game/flow/LevelFlowComponents.h"

#include <charconv>
#include <string>

#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "game/flow/ConfettiManager.h"
#include "game/flow/FinishTrigger.h"
#include "game/flow/InGame.h"
#include "game/flow/SaveNotice.h"
#include "game/props/Kami.h"

namespace veggo {

void registerLevelFlowComponents() {
  auto& reg = eng::ComponentRegistry::global();
  // Each type on its own, so a second call adds only what is missing.
  if (!reg.has<InGame>())
    reg.add<InGame>("InGame")
        .fields([](InGame& c, eng::FieldVisitor& v) {
          v.field("player", c.player);
          v.field("target", c.target);
          v.field("currentLevel", c.currentLevel);
          v.field("nextLevel", c.nextLevel);
          v.field("fillImage", c.fillImage);
          v.field("DistanceRequired", c.DistanceRequired);
          v.field("CurrentProgressNormalized", c.CurrentProgressNormalized);
          v.field("kickButton", c.kickButton);
          v.field("timeToEnableKickButton", c.timeToEnableKickButton);
          v.field("startPos", c.startPos);
          v.field("endPos", c.endPos);
          v.field("XLength", c.XLength);
          v.field("VegIcon", c.VegIcon);
        })
        .op("Init", &InGame::Init)
        .opWithArg("UpdateDistance", [](InGame& c, std::string_view arg) {
          float d = 0.f;
          auto [end, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), d);
          if (ec != std::errc() || end != arg.data() + arg.size()) {
            eng::Log::warning("InGame: UpdateDistance needs a number, got \"" + std::string(arg) + "\"",
                              c.object().name());
            return;
          }
          c.UpdateDistance(d);
        });
  if (!reg.has<FinishTrigger>())
    reg.add<FinishTrigger>("FinishTrigger")
        .fields([](FinishTrigger& c, eng::FieldVisitor& v) {
          v.field("confettisAmount", c.confettisAmount);
          v.field("confettis", c.confettis);
          v.field("rightWall", c.rightWall);
        })
        .opWithArg("Vib", [](FinishTrigger& c, std::string_view) { c.startRoutine(c.Vib()); });
  if (!reg.has<ConfettiManager>())
    reg.add<ConfettiManager>("ConfettiManager")
        .fields([](ConfettiManager& c, eng::FieldVisitor& v) {
          v.field("Kami", c.Kami);
          v.field("canvas", c.canvas);
        })
        .opWithArg("Confetti", [](ConfettiManager& c, std::string_view) { c.startRoutine(c.Confetti()); });
  if (!reg.has<SaveNotice>())
    reg.add<SaveNotice>("SaveNotice").fields([](SaveNotice& c, eng::FieldVisitor& v) {
      v.field("box", c.box);
      v.field("words", c.words);
      v.field("inUseText", c.inUseText);
      v.field("inUseJapaneseText", c.inUseJapaneseText);
      v.field("inUseChineseText", c.inUseChineseText);
    });
  if (!reg.has<Kami>())
    reg.add<Kami>("Kami").fields([](Kami& c, eng::FieldVisitor& v) {
      v.field("x", c.x);
      v.field("y", c.y);
      v.field("z", c.z);
      v.field("rndX", c.rndX);
      v.field("rndY", c.rndY);
      v.field("destroyPos", c.destroyPos);
    });
}

}  // namespace veggo
