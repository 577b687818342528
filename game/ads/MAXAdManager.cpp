/*
 * Gives the game one component through which to reach the banner, rectangle, interstitial and
 * rewarded managers, skipping a call whose manager is null. Setup happens once, on the first
 * frame, with the SDK started before the managers prepare their ads. After that, frame time feeds
 * the interstitial interval, and a rewarded ad's action waits here until OnRewarded runs it.
 */
#include "game/ads/MAXAdManager.h"

#include "engine/core/log.h"
#include "engine/device/device.h"
#include "game/ads/AdSdkAccess.h"
#include "game/ads/MAXBannerManager.h"
#include "game/ads/MAXInsteManager.h"
#include "game/ads/MAXRectanManager.h"
#include "game/ads/MAXRewardManager.h"

namespace veggo {

void MAXAdManager::onFirstFrame() {
  // A second manager has already removed itself at creation; it sets up nothing.
  if (destroyMarked() || Instance() != this || setUp_) return;
  // A duplicate never gets this far, so its onFrame leaves the interval alone.
  setUp_ = true;
  object().keepAcrossLoads();
  LoadAd();
  crntInsteInterval = insteInterval;  // the first chance of a run is open at once
}

void MAXAdManager::onFrame() {
  if (!setUp_) return;
  // Stops at or just past the limit: with an interval of 30, 29.99 plus a frame of 0.02 gives
  // 30.01, and later frames add nothing.
  if (crntInsteInterval < insteInterval) crntInsteInterval += engine().time().delta();
}

void MAXAdManager::onFocus(bool focused) {
  eng::Log::info(std::string("[MAXAdManager] OnApplicationFocus:") + (focused ? "True" : "False"));
}

void MAXAdManager::LoadAd() {
  if (auto* sdk = adSdk(engine())) {
    if (doInitialize) {
      sdk->setSdkKey(sdk->config().sdkKey);
      sdk->initialize();
    }
    sdk->initialized.subscribe(*this, [] {});  // nothing waits for initialisation
  }
  // These run even without an SDK or with doInitialize off.
  if (bannerManager) bannerManager->InitializeBannerAds();
  if (rectanManager) rectanManager->InitializeMRecAds();
  if (insteManager) insteManager->InitializeInterstitialAds();
  if (rewardManager) rewardManager->InitializeRewardedAds();
}

// The CanShowInste test is made here and not in ShowInterstitial, so a direct call to that one
// skips it.
void MAXAdManager::AddInsteCount() {
  if (!CanShowInste()) return;
  ShowInterstitial();
  eng::Log::info("インステ表示");
}

void MAXAdManager::ShowInterstitial() {
  eng::Log::info("[MAX] ShowInterstitial called.");
  // Cleared first, so that leaving early or having no manager does not report the previous call's
  // result.
  interstitialStarted_ = false;
  if (TestNoInsteFlag) return;
  if (insteManager) {
    insteManager->ShowInterstitial();
    interstitialStarted_ = insteManager->LastShowStarted();
  }
}

void MAXAdManager::ShowRewardedAd(std::function<void()> action) {
  eng::Log::info("[MAX] ShowRewardedAd called.");
  // Stored before the show call, so it is in place however soon the reward arrives; it replaces
  // any action still waiting.
  callback = std::move(action);
  rewardedStarted_ = false;
  if (rewardManager) {
    rewardManager->ShowRewardedAd();
    rewardedStarted_ = rewardManager->LastShowStarted();
  }
}

void MAXAdManager::OnRewarded() {
  eng::Log::info("[MAX] OnRewarded called.");
  if (!callback) return;
  // Emptied before it runs, so an action that asks for the next ad keeps that one's action.
  auto action = std::move(callback);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly; a repeated
  // reward then stops at the check above.
  callback = nullptr;
  action();
}

void MAXAdManager::ShowBanner() {
  eng::Log::info("[MAX] ShowBanner called.");
  if (bannerManager) bannerManager->ShowBanner();
}

void MAXAdManager::HideBanner() {
  eng::Log::info("[MAX] HideBanner called.");
  if (bannerManager) bannerManager->HideBanner();
}

void MAXAdManager::ShowRectangle() {
  eng::Log::info("[MAX] ShowRectangle called.");
  if (rectanManager) rectanManager->ShowRectangle();
}

void MAXAdManager::HideRectangle() {
  eng::Log::info("[MAX] HideRectangle called.");
  if (rectanManager) rectanManager->HideRectangle();
}

bool MAXAdManager::CheckInternet() { return eng::Device::current().networkReachable(); }

void AdManager::onCreate() { object().keepAcrossLoads(); }

void registerAdsComponents() {
  auto& r = eng::ComponentRegistry::global();
  // One name stands for the whole set, since all six are added together.
  if (r.find("MAXAdManager")) return;
  r.add<MAXAdManager>("MAXAdManager");
  r.add<AdManager>("AdManager");
  r.add<MAXBannerManager>("MAXBannerManager");
  r.add<MAXRectanManager>("MAXRectanManager");
  r.add<MAXInsteManager>("MAXInsteManager");
  r.add<MAXRewardManager>("MAXRewardManager");
}

}  // namespace veggo
