#include "game/economy/LevelComplete.h"

#include <limits>

#include "engine/core/log.h"
#include "engine/io/settings.h"
#include "game/economy/AdCalls.h"
#include "game/economy/CoinEffectCtrl.h"
#include "game/economy/EconomyKeys.h"
#include "game/economy/GameParameter.h"
#include "game/world/WorldControl.h"

namespace veggo {

namespace {
constexpr float kInsteDelay = 0.5f;
constexpr float kCoinViewDelay = 1.5f;
}  // namespace

void LevelComplete::onCreate() {
  InterstitialWaiter::onCreate();
  if (!worldControl) worldControl = engine().findComponent<WorldControl>(true);
}

void LevelComplete::onDestroy() {
  // The waiting flag lives and dies with its screen: a later interstitial pays nothing here.
  isLevelCompleteInste = false;
}

CoinEffectCtrl* LevelComplete::coinEffect() {
  if (!coinEffectCtrl) coinEffectCtrl = CoinEffectCtrl::Find();
  return coinEffectCtrl.get();
}

void LevelComplete::onFirstFrame() {
  GameParameter* gp = GameParameter::Find();
  if (worldControl) {
    // The next level and the promise of this one's coins are one commit: a kill before the
    // payout starts keeps both, and the next start pays the promise once.
    eng::SettingsStore& st = eng::Settings::of(engine());
    eng::SettingsStore::Batch batch(st);
    // The last int is the last level: it is played again rather than wrapping to a negative one.
    if (worldControl->currentLevel < std::numeric_limits<int32_t>::max()) worldControl->currentLevel += 1;
    st.setInt(keys::kCurrentLevel, worldControl->currentLevel);
    if (gp) gp->AddPendingCoin(gp->ClearCoin);
  } else {
    eng::Log::error("LevelComplete: no WorldControl in the scene; the level number stays", object().name());
    if (gp) gp->AddPendingCoin(gp->ClearCoin);
  }
  if (CoinEffectCtrl* fx = coinEffect()) fx->object().setActive(true);
  if (clearAdGetCoinButton) {
    clearAdGetCoinButton->addListener([] {
      if (GameParameter* gp = GameParameter::Instance()) gp->PushAdGetCoin("clear");
    });
  }
  if (adcalls::CanShowInste())
    invoke("showInste", kInsteDelay);
  else
    GetCoin();
}

void LevelComplete::showInste() {
  isLevelCompleteInste = true;
  // Nothing shown means no dismissal will come to pay: pay now, once (unless a failed display
  // already paid on the way).
  if (!adcalls::AddInsteCountShown() && isLevelCompleteInste) {
    isLevelCompleteInste = false;
    GetCoin();
  }
}

void LevelComplete::interstitialOver() {
  if (!isLevelCompleteInste) return;
  isLevelCompleteInste = false;
  GetCoin();
}

void LevelComplete::GetCoin() {
  GameParameter* gp = GameParameter::Instance();
  if (CoinEffectCtrl* fx = coinEffect(); fx && gp) fx->GetCoinEffect(gp->ClearCoin, true);
  invoke("showCoinViewGet", kCoinViewDelay);
}

void LevelComplete::showCoinViewGet() {
  if (CoinEffectCtrl* fx = coinEffect(); fx && fx->coinViewGet) fx->coinViewGet->setActive(true);
}

void LevelComplete::DisplayButtons() {
  if (clearAdGetCoinButton) clearAdGetCoinButton->object().setActive(true);
  if (tapToContinue) tapToContinue->object().setActive(true);
}

void LevelComplete::loadNextScene() { engine().loadScene(engine().sceneName()); }

void LevelComplete::ClearAdGetCoin() {
  GameParameter* gp = GameParameter::Instance();
  if (CoinEffectCtrl* fx = coinEffect(); fx && gp) fx->GetCoinEffect(gp->clearAdGetCoin.value());
  if (clearAdGetCoinButton) clearAdGetCoinButton->object().setActive(false);
  // One way on: the orange NEXT takes the bonus button's place and the first one goes.
  if (tapToContinue) tapToContinue->object().setActive(false);
  if (tapToContinueOrange) tapToContinueOrange->object().setActive(true);
}

}  // namespace veggo
