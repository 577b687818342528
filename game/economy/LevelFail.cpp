/*
 * Shows how much of a lost level was covered, offers the coin bonus and reloads the scene for
 * another try. The bonus runs in two halves: the button press just asks through GameParameter, and
 * FailedAdGetCoin, reachable by name as an operation, starts the payout later. The percentage is
 * worked out in DisplayTexts and turned into words by CompleteLine, which depends on nothing but
 * its arguments.
 */
#include "game/economy/LevelFail.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "game/economy/AdCalls.h"
#include "game/economy/CoinEffectCtrl.h"
#include "game/economy/GameParameter.h"
#include "game/flow/InGame.h"
#include "game/services/TextTrace.h"

namespace veggo {

std::string LevelFail::CompleteLine(float completedPercent, DisplayLanguage language) {
  const char* word = language == DisplayLanguage::Japanese  ? "コンプリート"
                     : language == DisplayLanguage::Chinese ? "已完成"
                                                            : "Complete";
  // std::clamp passes NaN through, and converting that to int is undefined, so non-finite values
  // become 0 first; infinity therefore reads 0, not 100.
  if (!std::isfinite(completedPercent)) completedPercent = 0;
  // A hair of slack so 45 computed as 44.99999 still reads 45; 99.9 still reads 99.
  int whole = static_cast<int>(std::floor(std::clamp(completedPercent, 0.f, 100.f) + 1e-3f));
  return std::to_string(whole) + "% " + word;
}

void LevelFail::onFirstFrame() {
  if (failedAdGetCoinButton)
    failedAdGetCoinButton->addListener([] {
      if (GameParameter* gp = GameParameter::Instance()) gp->PushAdGetCoin("failed");
    });
}

void LevelFail::onActivate() {
  // The bar stays on screen while the in-level display is hidden.
  if (progressBar) progressBar->transform().setParent(&transform(), true);
}

void LevelFail::DisplayTexts() {
  // CurrentProgressNormalized is the share still to cover: 0.55 left gives 45 percent. With no
  // InGame the 1 means nothing covered, so the line reads 0%.
  float remaining = InGame::instance ? InGame::instance->CurrentProgressNormalized : 1.f;
  completed = (1.f - remaining) * 100.f;
  SetText(completeText.get(), CompleteLine(completed, currentDisplayLanguage()));
  if (completeText) completeText->object().setActive(true);
  if (tapToContinueText) tapToContinueText->object().setActive(true);
  if (continueButton) continueButton->interactable = true;
}

void LevelFail::SameScene() {
  adcalls::HideRectangle();
  engine().loadScene(engine().sceneName());
}

void LevelFail::FailedAdGetCoin() {
  GameParameter* gp = GameParameter::Instance();
  if (CoinEffectCtrl* fx = CoinEffectCtrl::Find(); fx && gp) fx->GetCoinEffect(gp->failedAdGetCoin.value());
  if (failedAdGetCoinButton) failedAdGetCoinButton->object().setActive(false);
}

}  // namespace veggo
