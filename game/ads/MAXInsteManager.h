#pragma once
// Interstitial controller: keeps one interstitial loaded (reload after every close and display
// failure, retry failed loads after 2^n seconds), shows it on request, and on its close empties
// the ad manager's pacing timer.

#include <string>

#include "engine/adsdk/adsdk.h"
#include "engine/core/engine.h"

namespace veggo {

class MAXInsteManager : public eng::Component {
 public:
  std::string interstitialAdUnitId;
  int retryAttempt = 0;  // consecutive failed loads
  void describe(auto& v) {
    v.field("interstitialAdUnitId", interstitialAdUnitId);
    v.field("retryAttempt", retryAttempt);
  }

  void InitializeInterstitialAds();
  void ShowInterstitial();
  void LoadInterstitial();
  static void operations(auto& o) {
    o.op("InitializeInterstitialAds", &MAXInsteManager::InitializeInterstitialAds);
    o.op("ShowInterstitial", &MAXInsteManager::ShowInterstitial);
    o.op("LoadInterstitial", &MAXInsteManager::LoadInterstitial);
  }
  void OnInterstitialLoadedEvent(const std::string& adUnitId);
  void OnInterstitialFailedEvent(const std::string& adUnitId, int errorCode);
  void InterstitialFailedToDisplayEvent(const std::string& adUnitId, int errorCode);
  void OnInterstitialDismissedEvent(const std::string& adUnitId);
  // True when the latest ShowInterstitial() handed a loaded ad to the SDK.
  bool LastShowStarted() const { return lastShowStarted_; }
  void onCreate() override;

 private:
  void tellTheWaitingScreen();
  bool lastShowStarted_ = false;
};

// Delay before the retry of the n-th consecutive failed load: 2^n seconds.
float retryDelaySeconds(int retryAttempt);

}  // namespace veggo
