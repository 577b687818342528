#include "game/flow/LevelFlowComponents.h"

#include <charconv>
#include <string>

#include "engine/core/from_chars.h"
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
        .op("Init", &InGame::Init)
        .opWithArg("UpdateDistance", [](InGame& c, std::string_view arg) {
          float d = 0.f;
          auto [end, ec] = eng::fromChars(arg.data(), arg.data() + arg.size(), d);
          if (ec != std::errc() || end != arg.data() + arg.size()) {
            eng::Log::warning("InGame: UpdateDistance needs a number, got \"" + std::string(arg) + "\"",
                              c.object().name());
            return;
          }
          c.UpdateDistance(d);
        });
  if (!reg.has<FinishTrigger>())
    reg.add<FinishTrigger>("FinishTrigger")
        .opWithArg("Vib", [](FinishTrigger& c, std::string_view) { c.startRoutine(c.Vib()); });
  if (!reg.has<ConfettiManager>())
    reg.add<ConfettiManager>("ConfettiManager")
        .opWithArg("Confetti", [](ConfettiManager& c, std::string_view) { c.startRoutine(c.Confetti()); });
  if (!reg.has<SaveNotice>()) reg.add<SaveNotice>("SaveNotice");
  if (!reg.has<Kami>()) reg.add<Kami>("Kami");
}

}  // namespace veggo
