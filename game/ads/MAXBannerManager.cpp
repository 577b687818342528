/*
 * Passes banner requests to the ad SDK under one ad unit id, and does nothing when there is no
 * SDK.
 */
#include "game/ads/MAXBannerManager.h"

#include "game/ads/AdSdkAccess.h"

namespace veggo {

void MAXBannerManager::onCreate() {
  // An id already set on the component wins over the one in the SDK configuration.
  if (bannerAdUnitId.empty())
    if (auto* sdk = adSdk(engine())) bannerAdUnitId = sdk->config().unit(eng::ads::AdFormat::Banner);
}

void MAXBannerManager::InitializeBannerAds() {
  auto* sdk = adSdk(engine());
  if (!sdk) return;
  sdk->createBanner(bannerAdUnitId, eng::ads::BannerPosition::BottomCenter);
  sdk->showBanner(bannerAdUnitId);
}

void MAXBannerManager::ShowBanner() {
  if (auto* sdk = adSdk(engine())) sdk->showBanner(bannerAdUnitId);
}

void MAXBannerManager::HideBanner() {
  if (auto* sdk = adSdk(engine())) sdk->hideBanner(bannerAdUnitId);
}

}  // namespace veggo
