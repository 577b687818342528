#include "game/flow/LevelFlowComponents.h"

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
  if (!reg.has<InGame>()) reg.add<InGame>("InGame");
  if (!reg.has<FinishTrigger>()) reg.add<FinishTrigger>("FinishTrigger");
  if (!reg.has<ConfettiManager>()) reg.add<ConfettiManager>("ConfettiManager");
  if (!reg.has<SaveNotice>()) reg.add<SaveNotice>("SaveNotice");
  if (!reg.has<Kami>()) reg.add<Kami>("Kami");
}

}  // namespace veggo
