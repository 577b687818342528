#pragma once
// The ad manager's object as the game scene holds it: the manager and its four controllers, built
// in code for tests and fuzz targets that play the result screens against the test ad network.

#include "engine/core/engine.h"
#include "game/ads/MAXAdManager.h"
#include "game/ads/MAXBannerManager.h"
#include "game/ads/MAXInsteManager.h"
#include "game/ads/MAXRectanManager.h"
#include "game/ads/MAXRewardManager.h"

namespace testing_support {

// insteInterval: seconds of play between one interstitial's close and the next.
inline veggo::MAXAdManager* addAdManager(eng::Engine& e, float insteInterval) {
  eng::Object* o = e.constructObject("AdManager");
  o->addComponent<veggo::AdManager>();
  auto* ads = o->addComponent<veggo::MAXAdManager>();
  ads->bannerManager = o->addComponent<veggo::MAXBannerManager>();
  ads->rectanManager = o->addComponent<veggo::MAXRectanManager>();
  ads->insteManager = o->addComponent<veggo::MAXInsteManager>();
  ads->rewardManager = o->addComponent<veggo::MAXRewardManager>();
  ads->insteInterval = insteInterval;
  e.finishConstruction(o);
  return ads;
}

}  // namespace testing_support
