#pragma once
// The one way the game uses advertising: sets the ad SDK up once per run, paces interstitials
// by play time, keeps the reward action of the rewarded ad in progress, and forwards banner
// and rectangle requests. Lives on a scene object kept across loads, with its four controllers.

#include <functional>

#include "game/base/SingletonComponent.h"

namespace veggo {

class MAXBannerManager;
class MAXRectanManager;
class MAXInsteManager;
class MAXRewardManager;

class MAXAdManager : public SingletonComponent<MAXAdManager> {
 public:
  bool doInitialize = true;  // false: no SDK key handed over, no initialisation asked for
  eng::Ref<MAXBannerManager> bannerManager;
  eng::Ref<MAXRectanManager> rectanManager;
  eng::Ref<MAXInsteManager> insteManager;
  eng::Ref<MAXRewardManager> rewardManager;
  float insteInterval = 0;      // seconds of play between the close of one interstitial and the next
  float crntInsteInterval = 0;  // play time since the last interstitial closed (scaled seconds)
  bool TestNoInsteFlag = false;  // true: interstitials are never shown
  void describe(auto& v) {
    v.field("doInitialize", doInitialize);
    v.field("bannerManager", bannerManager);
    v.field("rectanManager", rectanManager);
    v.field("insteManager", insteManager);
    v.field("rewardManager", rewardManager);
    v.field("insteInterval", insteInterval);
    v.field("crntInsteInterval", crntInsteInterval);
    v.field("TestNoInsteFlag", TestNoInsteFlag);
  }
  std::function<void()> callback;  // reward action of the latest rewarded request, may be empty

  bool CanShowInste() const { return crntInsteInterval >= insteInterval; }
  void AddInsteCount();
  void ShowInterstitial();
  void resetInsteTimer() { crntInsteInterval = 0; }
  void ShowRewardedAd(std::function<void()> callback);
  void OnRewarded();
  void ShowBanner();
  void HideBanner();
  void ShowRectangle();
  void HideRectangle();
  void LoadAd();
  static void operations(auto& o) {
    o.op("AddInsteCount", &MAXAdManager::AddInsteCount);
    o.op("ShowInterstitial", &MAXAdManager::ShowInterstitial);
    o.op("resetInsteTimer", &MAXAdManager::resetInsteTimer);
    o.op("OnRewarded", &MAXAdManager::OnRewarded);
    o.op("ShowBanner", &MAXAdManager::ShowBanner);
    o.op("HideBanner", &MAXAdManager::HideBanner);
    o.op("ShowRectangle", &MAXAdManager::ShowRectangle);
    o.op("HideRectangle", &MAXAdManager::HideRectangle);
    o.op("LoadAd", &MAXAdManager::LoadAd);
  }
  bool CheckInternet();
  // True when the latest ShowInterstitial() handed a loaded interstitial to the SDK; false
  // when the test switch held it back or none was loaded (no close will follow then).
  bool InterstitialStarted() const { return interstitialStarted_; }
  // The same for the latest ShowRewardedAd(): false when no rewarded ad was ready.
  bool RewardedStarted() const { return rewardedStarted_; }
  // A replay's start puts these back as they were.
  void setInterstitialStarted(bool started) { interstitialStarted_ = started; }
  void setRewardedStarted(bool started) { rewardedStarted_ = started; }
  bool isSetUp() const { return setUp_; }

  void onFirstFrame() override;
  void onFrame() override;
  void onFocus(bool focused) override;

 private:
  bool interstitialStarted_ = false;
  bool rewardedStarted_ = false;
  bool setUp_ = false;
};

// Marks its scene object to survive scene loads; nothing else.
class AdManager : public eng::Component {
 public:
  void onCreate() override;
};

// Registers the ad manager and the four format controllers; safe to call more than once.
void registerAdsComponents();

}  // namespace veggo
