/*
 * Runs the load, show and reload cycle of the interstitial from SDK events.
 * InitializeInterstitialAds subscribes the handlers and asks for the first load; a close or a
 * failed display asks for the next ad, and a failed load schedules its own retry. A screen waiting
 * for the ad to end is released on both ways out, close and failed display.
 */
#include "game/ads/MAXInsteManager.h"

#include <cmath>

#include "engine/core/log.h"
#include "game/ads/AdSdkAccess.h"
#include "game/ads/MAXAdManager.h"
#include "game/ads/InterstitialWaiter.h"

namespace veggo {

float retryDelaySeconds(int retryAttempt) { return static_cast<float>(std::pow(2.0, retryAttempt)); }

void MAXInsteManager::onCreate() {
  if (interstitialAdUnitId.empty())
    if (auto* sdk = adSdk(engine())) interstitialAdUnitId = sdk->config().unit(eng::ads::AdFormat::Interstitial);
}

void MAXInsteManager::InitializeInterstitialAds() {
  eng::Log::info("InitializeInterstitialAds!");
  auto* sdk = adSdk(engine());
  if (!sdk) return;
  eng::Ref<MAXInsteManager> self(this);
  auto& ev = sdk->interstitialEvents;
  ev.loaded.subscribe(*this, [self](std::string id) { self->OnInterstitialLoadedEvent(id); });
  ev.loadFailed.subscribe(*this, [self](std::string id, int code) { self->OnInterstitialFailedEvent(id, code); });
  ev.failedToDisplay.subscribe(*this,
                               [self](std::string id, int code) { self->InterstitialFailedToDisplayEvent(id, code); });
  ev.hidden.subscribe(*this, [self](std::string id) { self->OnInterstitialDismissedEvent(id); });
  // Loading starts only after the handlers are subscribed, so the first result cannot be missed.
  LoadInterstitial();
}

void MAXInsteManager::LoadInterstitial() {
  if (auto* sdk = adSdk(engine())) sdk->loadInterstitial(interstitialAdUnitId);
}

void MAXInsteManager::ShowInterstitial() {
  // Cleared first, so a missing SDK or an ad that is not ready leaves it false.
  lastShowStarted_ = false;
  auto* sdk = adSdk(engine());
  if (sdk && sdk->isInterstitialReady(interstitialAdUnitId)) {
    sdk->showInterstitial(interstitialAdUnitId);
    lastShowStarted_ = true;
  } else {
    eng::Log::info("読み込めてません！");
  }
}

void MAXInsteManager::OnInterstitialLoadedEvent(const std::string&) { retryAttempt = 0; }

void MAXInsteManager::OnInterstitialFailedEvent(const std::string&, int) {
  // Counted before the delay is worked out: the first failure waits 2 seconds, the third 8. A
  // successful load sets the count back to 0.
  ++retryAttempt;
  invoke("LoadInterstitial", retryDelaySeconds(retryAttempt));
}

void MAXInsteManager::InterstitialFailedToDisplayEvent(const std::string&, int) {
  LoadInterstitial();
  // No close follows a failed display: a screen waiting for one goes on now instead.
  tellTheWaitingScreen();
}

void MAXInsteManager::OnInterstitialDismissedEvent(const std::string&) {
  LoadInterstitial();
  // Pacing counts from the close; a failed display leaves the timer as it was.
  if (MAXAdManager* m = MAXAdManager::Instance()) m->crntInsteInterval = 0;
  tellTheWaitingScreen();
}

void MAXInsteManager::tellTheWaitingScreen() {
  // A screen gone with a reload waits for nothing.
  if (InterstitialWaiter* screen = InterstitialWaiter::last.get()) screen->interstitialOver();
}

}  // namespace veggo
