/*
 * Turns an earned rewarded advertisement into a reload of the current scene from a saved spawn
 * point, or swaps the continue screen for the fail screen.
 */
#include "game/economy/ContinuePanel.h"

#include "engine/core/log.h"
#include "game/economy/AdCalls.h"
#include "game/base/UI.h"
#include "game/world/WorldControl.h"

namespace veggo {

void ContinuePanel::PushContinue() {
  // The reward may run after this panel is gone, so it goes through a checked reference.
  eng::Ref<ContinuePanel> self(this);
  adcalls::ShowRewardedAd([self] {
    if (self) self->Revive();
  });
}

void ContinuePanel::Revive() {
  adcalls::HideRectangle();
  // The spawn point must be saved before the reload replaces the scene.
  if (WorldControl::Instance)
    WorldControl::Instance->SaveSpawnPoint();
  else
    eng::Log::error("ContinuePanel: no WorldControl in the scene; the level restarts from its start", object().name());
  engine().loadScene(engine().sceneName());
}

void ContinuePanel::levelFail() {
  adcalls::ShowRectangle();
  if (UI* ui = UI::instance.get()) {
    setRootActive(ui->continueLevel, false);
    setRootActive(ui->levelFail, true);
  }
  adcalls::AddInsteCountShown();
}

void ContinuePanel::DisplayTexts() {
  if (noContinueButton) noContinueButton->object().setActive(true);
}

}  // namespace veggo
