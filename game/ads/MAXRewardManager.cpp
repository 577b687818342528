/*
 * Keeps a rewarded ad on hand through SDK events and passes an earned reward to the ad manager.
 * InitializeRewardedAds subscribes the handlers and starts the first load; after that a close or a
 * failed display loads the next ad, and a failed load is retried with a growing delay. Closing and
 * earning arrive as separate events, so the reward does not depend on the dismissal handler.
 */
#include "game/ads/MAXRewardManager.h"

#include "engine/core/log.h"
#include "game/ads/AdSdkAccess.h"
#include "game/ads/MAXAdManager.h"
#include "game/ads/MAXInsteManager.h"

namespace veggo {

void MAXRewardManager::onCreate() {
  if (rewardedAdUnitId.empty())
    if (auto* sdk = adSdk(engine())) rewardedAdUnitId = sdk->config().unit(eng::ads::AdFormat::Rewarded);
}

void MAXRewardManager::InitializeRewardedAds() {
  eng::Log::info("InitializeRewardedAds!");
  auto* sdk = adSdk(engine());
  if (!sdk) return;
  eng::Ref<MAXRewardManager> self(this);
  auto& ev = sdk->rewardedEvents;
  ev.loaded.subscribe(*this, [self](std::string id) { self->OnRewardedAdLoadedEvent(id); });
  ev.loadFailed.subscribe(*this, [self](std::string id, int code) { self->OnRewardedAdFailedEvent(id, code); });
  ev.failedToDisplay.subscribe(*this,
                               [self](std::string id, int code) { self->OnRewardedAdFailedToDisplayEvent(id, code); });
  ev.displayed.subscribe(*this, [self](std::string id) { self->OnRewardedAdDisplayedEvent(id); });
  ev.clicked.subscribe(*this, [self](std::string id) { self->OnRewardedAdClickedEvent(id); });
  ev.hidden.subscribe(*this, [self](std::string id) { self->OnRewardedAdDismissedEvent(id); });
  ev.reward.subscribe(*this,
                      [self](std::string id, eng::ads::AdReward r) { self->OnRewardedAdReceivedRewardEvent(id, r); });
  // Comes after the subscriptions, so that the outcome of this load reaches the handlers.
  LoadRewardedAd();
}

void MAXRewardManager::LoadRewardedAd() {
  if (auto* sdk = adSdk(engine())) sdk->loadRewarded(rewardedAdUnitId);
}

void MAXRewardManager::ShowRewardedAd() {
  auto* sdk = adSdk(engine());
  // True only with a non-null SDK, which is why the branch below uses the pointer without another
  // check.
  lastShowStarted_ = sdk && sdk->isRewardedReady(rewardedAdUnitId);
  if (lastShowStarted_) {
    sdk->showRewarded(rewardedAdUnitId);
    eng::Log::info("広告表示！");
  } else {
    eng::Log::info("読み込めてません！");
  }
}

void MAXRewardManager::OnRewardedAdLoadedEvent(const std::string&) { retryAttempt = 0; }

void MAXRewardManager::OnRewardedAdFailedEvent(const std::string&, int) {
  ++retryAttempt;
  // Uses the interstitial controller's delay rule with this controller's own count: 2 seconds
  // after the first failure, 4 after the second.
  invoke("LoadRewardedAd", retryDelaySeconds(retryAttempt));
}

void MAXRewardManager::OnRewardedAdFailedToDisplayEvent(const std::string&, int) { LoadRewardedAd(); }

void MAXRewardManager::OnRewardedAdDisplayedEvent(const std::string&) {}

void MAXRewardManager::OnRewardedAdClickedEvent(const std::string&) {}

// Only refills the slot; an ad closed without a reward event grants nothing here.
void MAXRewardManager::OnRewardedAdDismissedEvent(const std::string&) { LoadRewardedAd(); }

// The id and the reward's contents are ignored; the ad manager only learns that a reward was
// earned.
void MAXRewardManager::OnRewardedAdReceivedRewardEvent(const std::string&, const eng::ads::AdReward&) {
  if (MAXAdManager* m = MAXAdManager::Instance()) m->OnRewarded();
}

}  // namespace veggo
