#pragma once
// Rewarded controller: keeps one rewarded ad loaded like the interstitial controller, shows it
// on request and reports an earned reward to the ad manager.

#include <string>

#include "engine/adsdk/adsdk.h"
#include "engine/core/engine.h"

namespace veggo {

class MAXRewardManager : public eng::Component {
 public:
  std::string rewardedAdUnitId;
  int retryAttempt = 0;  // consecutive failed loads
  void describe(auto& v) {
    v.field("rewardedAdUnitId", rewardedAdUnitId);
    v.field("retryAttempt", retryAttempt);
  }

  void InitializeRewardedAds();
  void ShowRewardedAd();
  void LoadRewardedAd();
  static void operations(auto& o) {
    o.op("InitializeRewardedAds", &MAXRewardManager::InitializeRewardedAds);
    o.op("ShowRewardedAd", &MAXRewardManager::ShowRewardedAd);
    o.op("LoadRewardedAd", &MAXRewardManager::LoadRewardedAd);
  }
  void OnRewardedAdLoadedEvent(const std::string& adUnitId);
  void OnRewardedAdFailedEvent(const std::string& adUnitId, int errorCode);
  void OnRewardedAdFailedToDisplayEvent(const std::string& adUnitId, int errorCode);
  void OnRewardedAdDisplayedEvent(const std::string& adUnitId);
  void OnRewardedAdClickedEvent(const std::string& adUnitId);
  void OnRewardedAdDismissedEvent(const std::string& adUnitId);
  void OnRewardedAdReceivedRewardEvent(const std::string& adUnitId, const eng::ads::AdReward& reward);
  // True when the latest ShowRewardedAd() handed a loaded ad to the SDK.
  bool LastShowStarted() const { return lastShowStarted_; }
  void onCreate() override;

 private:
  bool lastShowStarted_ = false;
};

}  // namespace veggo
