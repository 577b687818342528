#pragma once
// The level complete screen: records the next level at once, pays the level's coins (after an
// interstitial when the pacing allows one), offers a coin bonus for a rewarded advertisement
// and reloads the game scene for the next level.

#include "engine/core/engine.h"
#include "engine/ui/ui.h"
#include "game/ads/InterstitialWaiter.h"

namespace veggo {

class CoinEffectCtrl;
class WorldControl;

class LevelComplete : public InterstitialWaiter {
 public:
  eng::Ref<WorldControl> worldControl;
  eng::Ref<eng::Button> tapToContinue;
  eng::Ref<eng::Button> tapToContinueOrange;
  eng::Ref<eng::Button> openSkinPanelButton;
  eng::Ref<eng::Button> clearAdGetCoinButton;
  eng::Ref<eng::Text> clearAdGetCoinText;
  eng::Ref<veggo::CoinEffectCtrl> coinEffectCtrl;
  bool isLevelCompleteInste = false;
  void describe(auto& v) {
    v.field("worldControl", worldControl);
    v.field("tapToContinue", tapToContinue);
    v.field("tapToContinueOrange", tapToContinueOrange);
    v.field("openSkinPanelButton", openSkinPanelButton);
    v.field("clearAdGetCoinButton", clearAdGetCoinButton);
    v.field("clearAdGetCoinText", clearAdGetCoinText);
    v.field("coinEffectCtrl", coinEffectCtrl);
    v.field("isLevelCompleteInste", isLevelCompleteInste);
  }

  void onCreate() override;
  void onFirstFrame() override;
  void onDestroy() override;

  // Only the screen that asked, and only once.
  void interstitialOver() override;
  void GetCoin();
  void showInste();
  void showCoinViewGet();
  void DisplayButtons();
  void loadNextScene();
  void ClearAdGetCoin();
  static void operations(auto& o) {
    o.op("GetCoin", &LevelComplete::GetCoin);
    o.op("showInste", &LevelComplete::showInste);
    o.op("showCoinViewGet", &LevelComplete::showCoinViewGet);
    o.op("DisplayButtons", &LevelComplete::DisplayButtons);
    o.op("loadNextScene", &LevelComplete::loadNextScene);
    o.op("ClearAdGetCoin", &LevelComplete::ClearAdGetCoin);
  }

 private:
  CoinEffectCtrl* coinEffect();
};

}  // namespace veggo
