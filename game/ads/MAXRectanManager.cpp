/*
 * Passes rectangle requests to the ad SDK under one ad unit id, filled from the SDK configuration
 * when empty.
 */
#include "game/ads/MAXRectanManager.h"

#include "game/ads/AdSdkAccess.h"

namespace veggo {

void MAXRectanManager::onCreate() {
  if (mrecAdUnitId.empty())
    if (auto* sdk = adSdk(engine())) mrecAdUnitId = sdk->config().unit(eng::ads::AdFormat::MRec);
}

void MAXRectanManager::InitializeMRecAds() {
  auto* sdk = adSdk(engine());
  if (!sdk) return;
  sdk->createMRec(mrecAdUnitId, eng::ads::MRecPosition::Centered);
  // Creation alone must not leave the rectangle over the centre of the screen; it waits for
  // ShowRectangle.
  HideRectangle();
}

void MAXRectanManager::ShowRectangle() {
  if (auto* sdk = adSdk(engine())) sdk->showMRec(mrecAdUnitId);
}

void MAXRectanManager::HideRectangle() {
  if (auto* sdk = adSdk(engine())) sdk->hideMRec(mrecAdUnitId);
}

}  // namespace veggo
