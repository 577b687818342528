/*
 * Enters the economy's components in the global registry under fixed names, so that scenes can
 * refer to them by those names.
 */
#include "game/economy/EconomyComponents.h"

#include "engine/core/registry.h"
#include "game/economy/ChangeSpriteAnimation.h"
#include "game/economy/CoinEffectCtrl.h"
#include "game/economy/ContinuePanel.h"
#include "game/economy/DelayedCalls.h"
#include "game/economy/GameParameter.h"
#include "game/economy/LevelComplete.h"
#include "game/economy/LevelFail.h"
#include "game/economy/PageScrollRect.h"
#include "game/economy/SkinSelector.h"
#include "game/world/WorldControl.h"

namespace veggo {

void registerEconomyComponents() {
  auto& reg = eng::ComponentRegistry::global();
  // Only GameParameter is checked, because it is the first one added below. A component added to
  // the list needs no check of its own, but registering GameParameter anywhere else would make
  // this call skip all the others.
  if (reg.has<GameParameter>()) return;

  reg.add<GameParameter>("GameParameter");
  reg.add<CoinEffectCtrl>("CoinEffectCtrl");
  reg.add<LevelComplete>("LevelComplete");
  reg.add<LevelFail>("LevelFail");
  reg.add<ContinuePanel>("ContinuePanel");
  reg.add<SkinSelector>("SkinSelector");
  reg.add<PageScrollRect>("PageScrollRect");
  reg.add<SkinPanelCloser>("SkinPanelCloser");
  reg.add<ChangeSpriteAnimation>("ChangeSpriteAnimation");
  reg.add<DelayedCalls>("DelayedCalls");
  reg.add<ClickSound>("ClickSound");
  reg.add<ActiveMirror>("ActiveMirror");
}

}  // namespace veggo
